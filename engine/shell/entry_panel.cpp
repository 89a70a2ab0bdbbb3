/*
 * Runs a modal one-line text prompt inside the engine's own window. EntryPanel_Run opens the
 * record, then repeats input, drawing, presenting, a sleep and the event pump until the open flag
 * falls. Typing is taken from ViewInput under its lock and removed there as it is used, while
 * FrameLoop.held stays raised for the whole loop. The text comes back only if the accepted flag
 * was set; any other way out gives the empty string.
 */
#include "engine/shell/entry_panel.h"

#include <mutex>

#include "engine/graphics/debug_overlay.h"
#include "engine/graphics/device.h"
#include "engine/graphics/display.h"
#include "engine/run/frame_loop.h"
#include "engine/run/keyboard_mouse.h"
#include "engine/runtime/command_line.h"
#include "engine/runtime/platform_services.h"
#include "engine/shell/shell_events.h"

CEntryPanel EntryPanel;

namespace {

// Virtual keys of the panel's controls.
constexpr int32_t kBackspace = 8, kReturn = 13, kEscape = 27;
// One turn of the modal loop sleeps 16 ms, about 62 turns a second at most on a real clock.
constexpr int64_t kFrameMicros = 16000;
// Colours 0xAABBGGRR.
constexpr uint32_t kPanel = 0xFF505050u, kField = 0xFFFFFFFFu, kFrame = 0xFF000000u;
constexpr uint32_t kLabel = 0xFFFFFFFFu, kTyped = 0xFF000000u, kHint = 0xFFC0C0C0u;

// Counts characters, not bytes, by skipping UTF-8 continuation bytes (10xxxxxx): é is C3 A9, and
// only C3 is counted.
size_t CharacterCount(const std::string& utf8) {
    size_t n = 0;
    for (char c : utf8) n += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    return n;
}

// Characters 32-255 as UTF-8.
void AppendCharacter(std::string* text, uint16_t c) {
    if (c < 0x80) {
        text->push_back(static_cast<char>(c));
        return;
    }
    // Two bytes hold the rest of the range: 0xE9 gives 0xC3 from its upper bits and 0xA9 from its
    // lower six.
    text->push_back(static_cast<char>(0xC0 | (c >> 6)));
    text->push_back(static_cast<char>(0x80 | (c & 0x3F)));
}

// Takes back the last whole character.
void RemoveCharacter(std::string* text) {
    // Bytes go until a lead or ASCII byte has gone too, so é loses both its bytes; empty text
    // stays empty.
    while (!text->empty()) {
        const auto c = static_cast<unsigned char>(text->back());
        text->pop_back();
        if ((c & 0xC0) != 0x80) break;
    }
}

// Takes the key's press edge out of the view; true when it was there.
bool TakePress(ViewInputState& s, int32_t key) {
    const bool pressed = s.keyPressed[key] != 0;
    s.keyPressed[key] = 0;
    s.keyReleased[key] = 0;
    return pressed;
}

}  // namespace

void EntryPanel_Open(const char* label, const char* text) {
    // The fresh record also clears accepted, so an earlier Return cannot count for this entry.
    EntryPanel = CEntryPanel{};
    EntryPanel.open = true;
    EntryPanel.label = label ? label : "";
    EntryPanel.text = text ? text : "";
    std::lock_guard<std::recursive_mutex> lock(ViewInput.lock);
    ViewInputState& s = ViewInput.state;
    s.keyboardStringLength = 0;
    s.keyboardString[0] = 0;
    ClearKeys();
}

bool EntryPanel_TakeInput() {
    CEntryPanel& p = EntryPanel;
    if (!p.open) return false;
    std::lock_guard<std::recursive_mutex> lock(ViewInput.lock);
    ViewInputState& s = ViewInput.state;
    // A Backspace in the same frame as typing comes before it: the common
    // quick sequence is a correction followed by the right character.
    if (TakePress(s, kBackspace)) RemoveCharacter(&p.text);
    // The limit is in characters, so the count is taken once here and kept in step below. A
    // default text already past the limit is kept, but nothing can be added to it.
    size_t count = CharacterCount(p.text);
    for (int32_t i = 0; i < s.keyboardStringLength && i < ViewInputState::kStringUnits; ++i) {
        if (count >= kEntryPanelLimit) break;
        AppendCharacter(&p.text, s.keyboardString[i]);
        ++count;
    }
    // Emptied even when the limit stopped the loop, or the refused characters would be tried again
    // in the next frame.
    s.keyboardStringLength = 0;
    s.keyboardString[0] = 0;
    // Tested after the typing was added, so characters arriving in the same frame as Return are
    // part of the accepted text. Return wins over Escape.
    if (TakePress(s, kReturn)) {
        p.accepted = true;
        p.open = false;
    } else if (TakePress(s, kEscape)) {
        p.open = false;
    }
    return p.open;
}

void EntryPanel_Draw() {
    if (!GraphicsDevice.initialised) return;
    const float w = static_cast<float>(GraphicsDevice.windowWidth);
    const float h = static_cast<float>(GraphicsDevice.windowHeight);
    // The middle half of the window, the field across its middle.
    const float x = w / 4, y = h / 4, pw = w / 2, ph = h / 2;
    const float fieldY = y + ph / 2 - 12;
    DebugOverlay_Begin2D();
    DebugOverlay_DrawRect(kPanel, x, y, pw, ph);
    DebugOverlay_DrawRect(kFrame, x + 7, fieldY - 1, pw - 14, 26);
    DebugOverlay_DrawRect(kField, x + 8, fieldY, pw - 16, 24);
    DebugOverlay_DrawTextPlain(kLabel, x + 8, y + 8, "%s", EntryPanel.label.c_str());
    // The end of a long line stays in sight.
    const std::string& t = EntryPanel.text;
    // In a window 800 wide pw is 400, which leaves 368 pixels for the text.
    const int32_t room = static_cast<int32_t>(pw - 32);
    // Walks back from the end, adding up widths, until one more byte would pass the room; the loop
    // after it then moves forward off any continuation byte, so drawing starts at a whole
    // character.
    size_t from = t.size();
    for (int32_t width = 0; from > 0;) {
        width += DebugOverlay_TextWidth(t.c_str() + from - 1, 1);
        if (width > room) break;
        --from;
    }
    while (from < t.size() && (static_cast<unsigned char>(t[from]) & 0xC0) == 0x80) ++from;
    DebugOverlay_DrawTextPlain(kTyped, x + 12, fieldY + 6, "%s_", t.c_str() + from);
    DebugOverlay_DrawTextPlain(kHint, x + 8, y + ph - 20, "Return: OK   Escape: Cancel");
    DebugOverlay_End2D();
}

std::string EntryPanel_Run(const char* label, const char* text) {
    if (!Engine.video || !Engine.video->HasWindow() || CommandLine_Settings().headless)
        return text ? text : "";
    EntryPanel_Open(label, text);
    // The former value is put back at the end, since the runner may already have been held by
    // someone else.
    const bool held = FrameLoop.held;
    FrameLoop.held = true;
    while (EntryPanel_TakeInput()) {
        GR_View_BeginRender(true);
        EntryPanel_Draw();
        GR_View_EndRender(true);
        GR_Display_Present(0);
        Engine_Clock().SleepMicros(kFrameMicros);
        Shell_PumpEvents();
        // Closing the window cancels the entry; the quit stays requested.
        if (ShellEvents.quitRequested) EntryPanel.open = false;
    }
    FrameLoop.held = held;
    EntryPanel.open = false;
    ClearKeys();
    return EntryPanel.accepted ? EntryPanel.text : std::string();
}
