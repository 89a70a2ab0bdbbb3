// Sections: [life cycle] [the step] [record and playback] [keyboard] [mouse]
#include "engine/run/input_state.h"

#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>

#include "engine/graphics/batch.h"
#include "engine/graphics/debug_overlay.h"
#include "engine/graphics/window_state.h"
#include "engine/room/room_draw.h"
#include "engine/room/room_table.h"
#include "engine/room/window_mapping.h"
#include "engine/run/frame_loop.h"
#include "engine/run/keyboard_mouse.h"
#include "engine/runtime/command_line.h"
#include "engine/runtime/console.h"
#include "engine/runtime/utf8.h"

// The step functions read and write this record without a lock. What is shared with the view sits
// in ViewInput, and the code here takes ViewInput.lock before touching it.
CInputState Input;

namespace {

using ViewLock = std::lock_guard<std::recursive_mutex>;

bool ValidKey(int32_t key) {
    return key >= 0 && key < IO_KEYS;
}
bool ValidDevice(int32_t device) {
    return device >= 0 && device < IO_DEVICES;
}
// Buttons count from 1 while the flag tables count from 0, so callers index with button - 1:
// button 3 is entry 2. Button 0, meaning none, fails this test.
bool ValidButton(int32_t button) {
    return button >= 1 && button <= IO_BUTTONS;
}

// The down tables stay, because they hold levels rather than events. This has to run before the
// latch, which sets a mouse button's pressed or released flag but does not take back one left from
// the step before.
void ClearStepFlags() {
    std::memset(Input.keyPressed, 0, sizeof Input.keyPressed);
    std::memset(Input.keyReleased, 0, sizeof Input.keyReleased);
    std::memset(Input.buttonPressed, 0, sizeof Input.buttonPressed);
    std::memset(Input.buttonReleased, 0, sizeof Input.buttonReleased);
    std::memset(Input.wheelUp, 0, sizeof Input.wheelUp);
    std::memset(Input.wheelDown, 0, sizeof Input.wheelDown);
}

// The null pointer makes a second call do nothing, and it also marks the end of a recording or
// playback: IO_WriteFrame and IO_ReadFrame return at once without a file.
void CloseRecordFile() {
    if (Input.recordFile) std::fclose(Input.recordFile);
    Input.recordFile = nullptr;
}

void OpenRecordFile() {
    const CommandLineSettings& s = CommandLine_Settings();
    Input.playback = s.playback;
    // At most one of the two flags is set, so a step is either read from the file or written to
    // it.
    Input.recording = s.record && !s.playback;
    Input.recordPath = s.playback ? s.playbackFile : s.recordFile;
    if (!Input.playback && !Input.recording) return;
    if (Input.recordPath.empty()) {
        ErrorConsole.Output("Input %s: no file named; the live input is used\n",
                            Input.playback ? "playback" : "recording");
        Input.playback = Input.recording = false;
        return;
    }
    // A folder opens for reading but reads as empty: a playback would
    // silently take no input at all. A FIFO would block the open (and each
    // step's read) for ever, and a device such as /dev/zero plays endless
    // zero records: a playback reads only a regular file.
    struct stat st;
    // A failed stat is not an error yet: a recording may create its file, and a playback whose
    // file is missing fails at the fopen below and is reported there.
    const bool there = stat(Input.recordPath.c_str(), &st) == 0;
    if (there && (S_ISDIR(st.st_mode) || (Input.playback && !S_ISREG(st.st_mode)))) {
        ErrorConsole.Output("Input %s: %s is %s; the live input is used\n",
                            Input.playback ? "playback" : "recording", Input.recordPath.c_str(),
                            S_ISDIR(st.st_mode) ? "a directory" : "not a regular file");
        Input.playback = Input.recording = false;
        return;
    }
    // Mode w+b empties an existing file, so a recording starts at byte 0 and does not append to an
    // earlier one.
    Input.recordFile = std::fopen(Input.recordPath.c_str(), Input.playback ? "rb" : "w+b");
    if (!Input.recordFile) {
        // Without its file a playback would leave the game with no input at all.
        ErrorConsole.Output("Input %s: cannot open %s; the live input is used\n",
                            Input.playback ? "playback" : "recording", Input.recordPath.c_str());
        Input.playback = Input.recording = false;
        return;
    }
    // Unbuffered, so that a step's record goes to the system within that step and not when some
    // buffer fills. The C library wants this call after the open and before any read or write.
    std::setvbuf(Input.recordFile, nullptr, _IONBF, 0);
}

}  // namespace

// [life cycle] ----------------------------------------------------------------------

void IO_Init() {
    // The close comes before the assignment below, which sets recordFile to null and would lose an
    // open handle.
    CloseRecordFile();
    // The options file was read while the game loaded, before this.
    std::vector<VirtualButton> optionButtons = std::move(Input.optionButtons);
    std::string texture = std::move(Input.buttonTexture);
    const int32_t clickOnTap = Input.clickOnTap;
    // This wipes every field, so the options file's values are moved aside above and put back
    // after it. Any new field that is filled before IO_Init needs the same treatment.
    Input = CInputState{};
    Input.optionButtons = std::move(optionButtons);
    Input.buttonTexture = std::move(texture);
    Input.clickOnTap = clickOnTap;
    IO_Clear();
    IO_ResetKeyMap();
    OpenRecordFile();
    Input.slotsAllocated = true;
    for (int32_t i = 0; i < IO_VIRTUAL_BUTTONS; ++i) {
        Input.slots[i] = VirtualButton{};
        // The index is the slot's bit number in the hit sets, so it has to equal the slot's place
        // in the array.
        Input.slots[i].index = static_cast<uint16_t>(i);
    }
    IO_PlaceOptionButtons();
}

void IO_End() {
    CloseRecordFile();
    Input.recording = Input.playback = false;
    Input.slotsAllocated = false;
    // With flags 0 a slot is neither in use nor shown, so a later draw counts no buttons and
    // returns early.
    for (VirtualButton& b : Input.slots) b.flags = 0;
    Input.optionButtons.clear();
}

void IO_Reset() {
    // IO_End has to come first, because the assignment would drop recordFile without closing it.
    IO_End();
    Input = CInputState();
}

// Clears this record and the view's pending data together, since the next latch would otherwise
// copy the old string and keys back. The view's key and button levels are not touched, so a key
// still held reads down again after the next latch. previousButtonMask also stays, so a mouse
// button held across the clear reads down but does not count as a new press.
void IO_Clear() {
    Input.keyboardStringLength = 0;
    Input.keyboardString[0] = 0;
    Input.lastKey = Input.currentKey = 0;
    Input.lastChar = 0;
    {
        ViewLock lock(ViewInput.lock);
        ViewInputState& view = ViewInput.state;
        std::memset(view.keyboardString, 0, sizeof view.keyboardString);
        view.keyboardStringLength = 0;
        view.currentKey = view.lastKey = 0;
        // A click that answered a dialog is not a press for the game.
        view.mouseWentDown = view.mouseWentUp = 0;
    }
    std::memset(Input.keyDown, 0, sizeof Input.keyDown);
    std::memset(Input.keyPressed, 0, sizeof Input.keyPressed);
    std::memset(Input.keyReleased, 0, sizeof Input.keyReleased);
    // Of the mouse state only device 0 is cleared; devices 1-9 keep their buttons and wheel flags.
    Input.currentButton[0] = Input.lastButton[0] = 0;
    for (int32_t b = 0; b < IO_BUTTONS; ++b)
        Input.buttonDown[0][b] = Input.buttonPressed[0][b] = Input.buttonReleased[0][b] = 0;
    Input.wheelUp[0] = Input.wheelDown[0] = 0;
}

// [the step] ---------------------------------------------------------------------------

void IO_Update() {
    ClearStepFlags();
    if (Input.playback) {
        // The step is the file's alone: no view, pad or virtual-button input.
        IO_ReadFrame();
    } else {
        IO_LatchViewState();
        // The hook is optional; with none set, the step simply has no gamepad phase.
        if (FrameLoopHooks.updateGamepads) FrameLoopHooks.updateGamepads();
        // This follows the latch because it ORs its hits into the key and button tables, which the
        // latch overwrites.
        IO_UpdateVirtualButtons();
    }
    // The record is written last so that it includes the gamepad phase and the virtual buttons'
    // hits: a playback runs neither and has just the file to go by.
    if (Input.recording) IO_WriteFrame();
}

void IO_LatchViewState() {
    ViewLock lock(ViewInput.lock);
    ViewInputState& view = ViewInput.state;
    Input.pointerX[0] = view.mouseX;
    Input.pointerY[0] = view.mouseY;
    GR_Window_SetMouseWindowPosition(0, view.mouseX, view.mouseY);
    const int32_t mask = view.mouseButtons;
    // The left (bit 0) and right (bit 1) buttons; the view reports no middle
    // one. A button that went down since the last step reads down and
    // pressed in this step even when it came up again before it (a tap); its
    // release then shows in the next step, because the mask of what this
    // step showed (previousButtonMask) holds it as down.
    int32_t shown = 0;
    for (int32_t bit = 0; bit < 2; ++bit) {
        const bool now = (mask >> bit) & 1;
        const bool before = (Input.previousButtonMask >> bit) & 1;
        // Two ways to see a press: the view noted one, or the level rose. For a tap between steps
        // now is 0, before is 0 and the view's bit is 1, so down and pressed become 1 and shown
        // keeps the bit. In the next step before is 1 and now is 0, which gives released 1 and
        // down 0.
        const bool wentDown = ((view.mouseWentDown >> bit) & 1) || (now && !before);
        const bool wentUp = ((view.mouseWentUp >> bit) & 1) || !now;
        const bool down = now || wentDown;
        Input.buttonDown[0][bit] = static_cast<uint8_t>(down);
        if (wentDown) Input.buttonPressed[0][bit] = 1;
        // The test on before keeps a release from showing in the same step as a tap's press. A
        // held button let go and pressed again between two steps has before, now and both view
        // bits set, so it reads down, pressed and released at once.
        if (before && wentUp) Input.buttonReleased[0][bit] = 1;
        if (down) shown |= 1 << bit;
    }
    view.mouseWentDown = view.mouseWentUp = 0;
    // When the view saw both directions in one step, up wins and down is dropped. Both view flags
    // are then cleared, so a wheel movement lasts one step.
    Input.wheelUp[0] = view.wheelUp ? 1 : 0;
    Input.wheelDown[0] = view.wheelDown && !view.wheelUp ? 1 : 0;
    view.wheelUp = view.wheelDown = false;
    std::memcpy(Input.keyboardString, view.keyboardString, sizeof Input.keyboardString);
    // The forced terminator and the clamp to 1024 hold whatever the view supplied, so readers of
    // the string stay inside the array.
    Input.keyboardString[IO_STRING_UNITS - 1] = 0;
    Input.keyboardStringLength = std::clamp(view.keyboardStringLength, 0, IO_STRING_UNITS - 1);
    Input.lastChar = static_cast<uint16_t>(view.lastChar);
    // This stores what the step showed and not the raw mask; with the raw mask a tap would never
    // report its release.
    Input.previousButtonMask = shown;
    Input.currentKey = view.currentKey;
    Input.lastKey = view.lastKey;
    // Entries 0-254: key 255 never reaches the tables.
    for (int32_t k = 0; k < IO_KEYS - 1; ++k) {
        Input.keyDown[k] = view.keyDown[k];
        Input.keyPressed[k] = view.keyPressed[k];
        Input.keyReleased[k] = view.keyReleased[k];
        // Press and release marks are used up here, so they show in one step. The view's keyDown
        // is left alone, as it must keep reporting a held key in later steps.
        view.keyPressed[k] = view.keyReleased[k] = 0;
    }
}

// Turns a pointer sample into key or button flags by comparing this step's hits with the last
// step's. A slot newly hit gives pressed, one hit again gives down, and one no longer hit gives
// released. A sample on slot 3 in one step and none in the next gives pressed, then released; a
// second sample there instead gives down.
void IO_UpdateVirtualButtons() {
    if (!Input.slotsAllocated) return;
    // Starts empty, so a step without a fresh sample counts as nothing hit and releases whatever
    // the previous step had hit.
    std::bitset<IO_VIRTUAL_BUTTONS> hits;
    {
        ViewLock lock(ViewInput.lock);
        ViewPointerEvent& sample = ViewInput.state.pointerEvent;
        if (sample.state < 0) {
            // The buttons are placed in GUI space; the sample is in window
            // pixels. Single precision, truncated toward zero.
            float fx = 0.0f, fy = 0.0f;
            GUI_DeviceToGui(static_cast<float>(sample.x), static_cast<float>(sample.y), &fx, &fy);
            const int32_t gx = static_cast<int32_t>(fx);
            const int32_t gy = static_cast<int32_t>(fy);
            for (const VirtualButton& slot : Input.slots) {
                // The right and bottom edges are outside the button: with x 10 and right 20,
                // positions 10 to 19 hit. Buttons that overlap can all be hit by one sample.
                if ((slot.flags & 1) && slot.x <= gx && gx < slot.right && slot.y <= gy &&
                    gy < slot.bottom)
                    hits.set(slot.index);
            }
            // Setting the state to 0 uses the sample up, so the next step does not hit the same
            // buttons again unless the view stores a new one.
            sample.state = 0;
        }
    }
    const std::bitset<IO_VIRTUAL_BUTTONS> changed = Input.previousHits ^ hits;
    for (const VirtualButton& slot : Input.slots) {
        if (!(slot.flags & 1)) continue;
        const bool now = hits.test(slot.index);
        const bool ch = changed.test(slot.index);
        uint8_t* pressed = nullptr;
        uint8_t* down = nullptr;
        uint8_t* released = nullptr;
        // A key takes precedence over the mouse button. The button counts only when key is exactly
        // 0, so a slot with key 300 and button 1 raises nothing.
        if (slot.key > 0 && slot.key < IO_KEYS) {
            pressed = &Input.keyPressed[slot.key];
            down = &Input.keyDown[slot.key];
            released = &Input.keyReleased[slot.key];
        } else if (slot.key == 0 && ValidButton(slot.button)) {
            pressed = &Input.buttonPressed[0][slot.button - 1];
            down = &Input.buttonDown[0][slot.button - 1];
            released = &Input.buttonReleased[0][slot.button - 1];
        } else {
            continue;
        }
        *pressed |= static_cast<uint8_t>(now && ch);
        *down |= static_cast<uint8_t>(now && !ch);
        *released |= static_cast<uint8_t>(!now && ch);
    }
    Input.previousHits = hits;
}

void IO_DrawVirtualButtons() {
    int32_t shown = 0;
    // Counts first because the vertices are reserved in one block. The loop that fills them has to
    // test the same flag bit, or it would write more or fewer vertices than were reserved.
    for (const VirtualButton& slot : Input.slots)
        if (slot.flags & 2) ++shown;
    if (shown == 0) return;
    DebugOverlay_Begin2D();
    // Six vertices (two triangles) per button in one reservation.
    auto* v = static_cast<Vertex24*>(GR_Batch_Alloc(kPrimTriangleList, nullptr, 24, 6 * shown));
    // If the reservation fails, just the vertices are skipped; DebugOverlay_End2D still runs to
    // match the Begin2D above.
    if (v) {
        // GUI units to window pixels: the GUI size (the window's while none
        // is set) spread over the application surface's place in the window.
        const RoomDisplayState& display = Room_DisplayState();
        const float ww = static_cast<float>(GR_Window_Get_Width());
        const float wh = static_cast<float>(GR_Window_Get_Height());
        // A GUI size of 0 would divide by zero: it counts as not set.
        const float rw = display.guiWidth > 0 ? static_cast<float>(display.guiWidth) : ww;
        const float rh = display.guiHeight > 0 ? static_cast<float>(display.guiHeight) : wh;
        int32_t l = 0, t = 0, r = 0, b = 0;
        GR_Window_Get_Letterbox(&l, &t, &r, &b);
        const float lx = static_cast<float>(l), ly = static_cast<float>(t);
        // Takes the right border to be as wide as the left one, so r and b go unused. With a
        // window 1280 wide, a border of 160 and a GUI width of 640, x 0 maps to 160, x 320 to 640
        // and x 640 to 1120.
        const auto mapX = [&](int32_t x) {
            return static_cast<float>(x) * (ww - 2 * lx) / rw + lx;
        };
        const auto mapY = [&](int32_t y) {
            return static_cast<float>(y) * (wh - 2 * ly) / rh + ly;
        };
        constexpr uint32_t kOpaqueWhite = 0xFFFFFFFFu;
        for (const VirtualButton& slot : Input.slots) {
            if (!(slot.flags & 2)) continue;
            const float x1 = mapX(slot.x), y1 = mapY(slot.y);
            const float x2 = mapX(slot.right), y2 = mapY(slot.bottom);
            const float corners[6][2] = {{x1, y1}, {x2, y1}, {x2, y2},
                                         {x2, y2}, {x1, y2}, {x1, y1}};
            for (const auto& c : corners) *v++ = {c[0], c[1], 0.5f, kOpaqueWhite, 0.0f, 0.0f};
        }
    }
    DebugOverlay_End2D();
}

// [record and playback] -------------------------------------------------------------

namespace {

// Writes the low byte first whatever the machine's byte order and moves the caller's pointer on;
// bits above 16 are dropped.
void Put16(uint8_t*& p, uint32_t v) {
    *p++ = static_cast<uint8_t>(v);
    *p++ = static_cast<uint8_t>(v >> 8);
}
void Put32(uint8_t*& p, int32_t value) {
    // Shifting the unsigned value makes negative numbers well defined: -2 is written as FE FF FF
    // FF and Get32 turns it back into -2.
    const uint32_t v = static_cast<uint32_t>(value);
    for (int shift = 0; shift < 32; shift += 8) *p++ = static_cast<uint8_t>(v >> shift);
}
uint16_t Get16(const uint8_t*& p) {
    const uint16_t v = static_cast<uint16_t>(p[0] | p[1] << 8);
    p += 2;
    return v;
}
int32_t Get32(const uint8_t*& p) {
    // Each byte is widened to unsigned before its shift; as a plain int, a high byte of 0x80 or
    // more would be shifted into the sign bit.
    const uint32_t v = static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
                       static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
    p += 4;
    return static_cast<int32_t>(v);
}
void PutBytes(uint8_t*& p, const void* data, size_t n) {
    std::memcpy(p, data, n);
    p += n;
}
// Flags come back as 0 or 1 whatever the file holds.
void GetFlags(const uint8_t*& p, uint8_t* out, size_t n) {
    for (size_t i = 0; i < n; ++i) out[i] = p[i] ? 1 : 0;
    p += n;
}
int32_t KeyInRange(int32_t key) {
    return ValidKey(key) ? key : 0;
}
// Unlike ValidButton this lets 0 through, because 0 is the stored value for no button.
int32_t ButtonInRange(int32_t button) {
    return button >= 0 && button <= IO_BUTTONS ? button : 0;
}

}  // namespace

// The caller provides IO_RECORD_SIZE bytes; nothing here checks the room. The order of the calls
// is the file layout, so IO_DecodeFrame has to change with it, and note that released comes before
// pressed. The string's length is not stored.
void IO_EncodeFrame(uint8_t* record) {
    uint8_t* p = record;
    Put16(p, Input.lastChar);
    for (uint16_t unit : Input.keyboardString) Put16(p, unit);
    Put32(p, Input.lastKey);
    Put32(p, Input.currentKey);
    PutBytes(p, Input.keyDown, IO_KEYS);
    PutBytes(p, Input.keyReleased, IO_KEYS);
    PutBytes(p, Input.keyPressed, IO_KEYS);
    for (int32_t b : Input.lastButton) Put32(p, b);
    for (int32_t b : Input.currentButton) Put32(p, b);
    PutBytes(p, Input.buttonDown, sizeof Input.buttonDown);
    PutBytes(p, Input.buttonReleased, sizeof Input.buttonReleased);
    PutBytes(p, Input.buttonPressed, sizeof Input.buttonPressed);
    PutBytes(p, Input.wheelUp, IO_DEVICES);
    PutBytes(p, Input.wheelDown, IO_DEVICES);
    std::memset(p, 0, 8);
    p += 8;
    // Of the pointer positions only device 0's is recorded; a playback leaves those of the other
    // devices as they are.
    Put32(p, Input.pointerX[0]);
    Put32(p, Input.pointerY[0]);
}

// Reads the fields in the order IO_EncodeFrame wrote them and forces each into range on the way,
// since key and button numbers from the file may later serve as table indexes.
void IO_DecodeFrame(const uint8_t* record) {
    const uint8_t* p = record;
    Input.lastChar = Get16(p);
    for (uint16_t& unit : Input.keyboardString) unit = Get16(p);
    // A record's string is trusted only up to its own terminator.
    Input.keyboardString[IO_STRING_UNITS - 1] = 0;
    // The length is found by counting up to the first zero unit. The terminator forced in above
    // guarantees that the loop stops by index 1024.
    int32_t length = 0;
    while (Input.keyboardString[length]) ++length;
    Input.keyboardStringLength = length;
    Input.lastKey = KeyInRange(Get32(p));
    Input.currentKey = KeyInRange(Get32(p));
    GetFlags(p, Input.keyDown, IO_KEYS);
    GetFlags(p, Input.keyReleased, IO_KEYS);
    GetFlags(p, Input.keyPressed, IO_KEYS);
    for (int32_t& b : Input.lastButton) b = ButtonInRange(Get32(p));
    for (int32_t& b : Input.currentButton) b = ButtonInRange(Get32(p));
    GetFlags(p, &Input.buttonDown[0][0], sizeof Input.buttonDown);
    GetFlags(p, &Input.buttonReleased[0][0], sizeof Input.buttonReleased);
    GetFlags(p, &Input.buttonPressed[0][0], sizeof Input.buttonPressed);
    GetFlags(p, Input.wheelUp, IO_DEVICES);
    GetFlags(p, Input.wheelDown, IO_DEVICES);
    p += 8;
    Input.pointerX[0] = Get32(p);
    Input.pointerY[0] = Get32(p);
    // The live path passes the pointer to the window code in IO_LatchViewState, which a playback
    // skips, so it is done here as well.
    GR_Window_SetMouseWindowPosition(0, Input.pointerX[0], Input.pointerY[0]);
}

void IO_WriteFrame() {
    if (!Input.recordFile) return;
    uint8_t record[IO_RECORD_SIZE];
    IO_EncodeFrame(record);
    // A partial write counts as a failure. Closing the file is enough to stop: the recording flag
    // stays set, but later calls return at the null file, so the message appears once.
    if (std::fwrite(record, 1, sizeof record, Input.recordFile) != sizeof record) {
        ErrorConsole.Output("Input recording: cannot write %s; recording stops\n",
                            Input.recordPath.c_str());
        CloseRecordFile();
        return;
    }
    std::fflush(Input.recordFile);
}

bool IO_ReadFrame() {
    if (!Input.recordFile) return false;
    uint8_t record[IO_RECORD_SIZE];
    const size_t got = std::fread(record, 1, sizeof record, Input.recordFile);
    if (got != sizeof record) {
        // Zero bytes is the normal end and passes without a message; 1000 of 3034 bytes is a
        // cut-short record and is reported.
        if (got > 0)
            ErrorConsole.Output(
                "Input playback: %s ends in a cut-short record (%zu of %zu "
                "bytes); it is ignored\n",
                Input.recordPath.c_str(), got, sizeof record);
        // The end of the file: the state stays as the last record left it.
        CloseRecordFile();
        // The playback flag stays set, so live input does not take over. Later steps still clear
        // the one-step flags, and keys that were down in the last record stay down.
        return false;
    }
    IO_DecodeFrame(record);
    return true;
}

// [keyboard] ---------------------------------------------------------------------------

bool IO_KeyCheck(int32_t key) {
    // The range test runs before the table is indexed. Codes 0 and 1 read their own entries here,
    // without the pseudo-key meaning they have in IO_KeyboardCheck.
    return ValidKey(key) && Input.keyDown[key];
}
namespace {

// The pseudo-keys ask about every code 0-255, their own codes included.
bool KeyboardCheck(const uint8_t (&flags)[IO_KEYS], int32_t key) {
    constexpr int32_t kNoKey = 0, kAnyKey = 1;
    // Ordinary keys 2-255 are settled here, and a negative key or one above 255 gives false. With
    // only key 65 set, key 1 answers true and key 0 false; with nothing set it is the other way
    // round.
    if (key != kNoKey && key != kAnyKey) return key > kAnyKey && key < IO_KEYS && flags[key];
    bool any = false;
    for (int32_t k = 0; k < IO_KEYS && !any; ++k) any = flags[k] != 0;
    return key == kAnyKey ? any : !any;
}

}  // namespace

bool IO_KeyboardCheck(int32_t key) {
    return KeyboardCheck(Input.keyDown, key);
}
bool IO_KeyboardCheckPressed(int32_t key) {
    return KeyboardCheck(Input.keyPressed, key);
}
bool IO_KeyboardCheckReleased(int32_t key) {
    return KeyboardCheck(Input.keyReleased, key);
}
bool IO_KeyPressed(int32_t key) {
    return ValidKey(key) && Input.keyPressed[key];
}
bool IO_KeyReleased(int32_t key) {
    return ValidKey(key) && Input.keyReleased[key];
}

// Clears this step's flags and leaves the view's alone, so a key still held reads down again after
// the next latch.
void IO_ClearKey(int32_t key) {
    if (!ValidKey(key)) return;
    Input.keyDown[key] = Input.keyPressed[key] = Input.keyReleased[key] = 0;
}

int32_t IO_GetCurrentKey() {
    return Input.currentKey;
}
void IO_SetCurrentKey(int32_t key) {
    // The view is not told, so the value lasts until the next latch, playback record or clear. An
    // invalid key leaves the old one in place.
    if (ValidKey(key)) Input.currentKey = key;
}
int32_t IO_GetLastKey() {
    return Input.lastKey;
}
void IO_SetLastKey(int32_t key) {
    // Stored without a range check. The view gets the value too, because the next latch copies the
    // view's last key over this one; the view's current key is set to 0 as well, while
    // Input.currentKey keeps its value until that latch.
    Input.lastKey = key;
    ViewLock lock(ViewInput.lock);
    ViewInput.state.lastKey = key;
    ViewInput.state.currentKey = 0;
}
uint16_t IO_GetLastChar() {
    return Input.lastChar;
}
void IO_SetLastChar(uint16_t character) {
    Input.lastChar = character;
    ViewLock lock(ViewInput.lock);
    ViewInput.state.lastChar = character;
}

const char* IO_GetKeyboardString() {
    std::string& out = Input.keyboardStringUtf8;
    // A 16-bit unit needs at most three bytes in UTF-8, so the buffer is sized for the worst case,
    // 1025 * 3 + 1 = 3076 bytes, and then cut to what was written.
    out.assign(static_cast<size_t>(IO_STRING_UNITS) * 3 + 1, '\0');
    char* cursor = out.data();
    for (int32_t i = 0; i < Input.keyboardStringLength && Input.keyboardString[i]; ++i)
        UTF8_PutChar(&cursor, Input.keyboardString[i]);
    out.resize(static_cast<size_t>(cursor - out.data()));
    return out.c_str();
}

// The text may be the pointer IO_GetKeyboardString returned: that buffer is separate from the
// array filled here, so the source is not overwritten while it is read.
void IO_SetKeyboardString(const char* text) {
    int32_t length = 0;
    if (text) {
        const char* cursor = text;
        while (*cursor && length < IO_STRING_UNITS - 1)
            Input.keyboardString[length++] = UTF8_GetChar(&cursor);
    }
    // Zeroing the whole tail removes the rest of a longer old string, which a recording would
    // otherwise store. As length is at most 1024, the last unit is always zero.
    std::fill(Input.keyboardString + length, Input.keyboardString + IO_STRING_UNITS, 0);
    Input.keyboardStringLength = length;
    // Typing continues from the new string.
    ViewLock lock(ViewInput.lock);
    std::memcpy(ViewInput.state.keyboardString, Input.keyboardString, sizeof Input.keyboardString);
    ViewInput.state.keyboardStringLength = length;
}

int32_t IO_GetKeyMap(int32_t key) {
    // A key outside the table maps to itself, so 300 gives 300. The values in the table are not
    // checked when set, so the result may itself lie outside 0-255.
    return ValidKey(key) ? Input.keyMap[key] : key;
}
int32_t IO_MapKey(int32_t key) {
    return IO_GetKeyMap(key);
}
void IO_SetKeyMap(int32_t key, int32_t value) {
    if (ValidKey(key)) Input.keyMap[key] = value;
}
void IO_ResetKeyMap() {
    for (int32_t k = 0; k < IO_KEYS; ++k) Input.keyMap[k] = k;
}

// [mouse] ---------------------------------------------------------------------------------

bool IO_MouseButtonDown(int32_t button, int32_t device) {
    return ValidDevice(device) && ValidButton(button) && Input.buttonDown[device][button - 1];
}
bool IO_MouseButtonPressed(int32_t button, int32_t device) {
    return ValidDevice(device) && ValidButton(button) && Input.buttonPressed[device][button - 1];
}
bool IO_MouseButtonReleased(int32_t button, int32_t device) {
    return ValidDevice(device) && ValidButton(button) && Input.buttonReleased[device][button - 1];
}

namespace {

// The device is tested first, so an invalid device gives false even for button 0. With only button
// 2 set, buttons -1 and 2 answer true, and 0, 1 and 3 false.
bool MouseCheck(const uint8_t (&flags)[IO_DEVICES][IO_BUTTONS], int32_t button, int32_t device) {
    if (!ValidDevice(device)) return false;
    const uint8_t* f = flags[device];
    const bool any = f[0] || f[1] || f[2];
    if (button == -1) return any;
    if (button == 0) return !any;
    return ValidButton(button) && f[button - 1];
}

}  // namespace

bool IO_MouseCheckDown(int32_t button, int32_t device) {
    return MouseCheck(Input.buttonDown, button, device);
}
bool IO_MouseCheckPressed(int32_t button, int32_t device) {
    return MouseCheck(Input.buttonPressed, button, device);
}
bool IO_MouseCheckReleased(int32_t button, int32_t device) {
    return MouseCheck(Input.buttonReleased, button, device);
}

// previousButtonMask is not changed, so a button still held reads down again after the next latch
// without a new press, and its release is still reported.
void IO_ClearMouseButton(int32_t button, int32_t device) {
    if (!ValidDevice(device) || !ValidButton(button)) return;
    Input.buttonDown[device][button - 1] = 0;
    Input.buttonPressed[device][button - 1] = 0;
    Input.buttonReleased[device][button - 1] = 0;
}
bool IO_WheelUp(int32_t device) {
    return ValidDevice(device) && Input.wheelUp[device];
}
bool IO_WheelDown(int32_t device) {
    return ValidDevice(device) && Input.wheelDown[device];
}
int32_t IO_GetMouseButton(int32_t device) {
    return ValidDevice(device) ? Input.currentButton[device] : 0;
}
int32_t IO_GetMouseLastButton(int32_t device) {
    return ValidDevice(device) ? Input.lastButton[device] : 0;
}
void IO_SetMouseButton(int32_t button, int32_t device) {
    // Button 0 is refused, so this setter cannot put the value back to none; for device 0 IO_Clear
    // does that.
    if (ValidDevice(device) && ValidButton(button)) Input.currentButton[device] = button;
}
void IO_SetMouseLastButton(int32_t button, int32_t device) {
    if (ValidDevice(device) && ValidButton(button)) Input.lastButton[device] = button;
}
int32_t IO_PointerX(int32_t device) {
    return ValidDevice(device) ? Input.pointerX[device] : 0;
}
int32_t IO_PointerY(int32_t device) {
    return ValidDevice(device) ? Input.pointerY[device] : 0;
}
