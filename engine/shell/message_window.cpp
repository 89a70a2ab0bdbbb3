/*
 * Shows a message with up to three buttons by running a loop of its own. ShowMessageExtM fills the
 * shared WindowMessage record and enters message mode, then repeats event pumping, a sleep and
 * PerformMessageStep until the mode flag drops. Each step refreshes the pointer record, then lays
 * out, draws and hit-tests the buttons in one pass, so a click is judged against the rectangles
 * just drawn. A click or a quit request leaves the mode, which also lets go of FrameLoop.held.
 */
#include "engine/shell/message_window.h"

#include "engine/data/background.h"
#include "engine/data/sprite.h"
#include "engine/data/sprite_table.h"
#include "engine/data/text_draw.h"
#include "engine/graphics/batch.h"
#include "engine/graphics/device.h"
#include "engine/graphics/display.h"
#include "engine/graphics/draw_colour.h"
#include "engine/graphics/primitives.h"
#include "engine/graphics/viewport.h"
#include "engine/run/frame_loop.h"
#include "engine/run/keyboard_mouse.h"
#include "engine/runtime/command_line.h"
#include "engine/runtime/console.h"
#include "engine/runtime/platform_services.h"
#include "engine/shell/shell_events.h"

_windowMessage WindowMessage;

namespace {

// 50 ms between frames, so the nested loop draws at most about 20 frames a second.
constexpr int64_t kMessageSleepMicros = 50000;
constexpr int32_t kButtonRowGap = 20;
constexpr int32_t kDefaultButtonHeight = 20;

// Texts are cut to the bytes their buffers hold, at a character boundary.
constexpr size_t kMessageBytes = 250;
constexpr size_t kButtonTextBytes = 100;
constexpr int32_t kMessageSeparation = 20;
constexpr int32_t kButtonSeparation = 10;
constexpr float kMessageInsetX = 30.0f, kMessageInsetY = 50.0f;
constexpr uint32_t kWhite = 0xFFFFFF;

// The left and top edges count as inside, the right and bottom ones as outside, so two rectangles
// that share an edge are never both hit.
bool PointerOver(const MessageRect& r) {
    const float x = static_cast<float>(ViewInput.state.pointerEvent.x);
    const float y = static_cast<float>(ViewInput.state.pointerEvent.y);
    return x >= r.x && x < r.x + r.width && y >= r.y && y < r.y + r.height;
}

// Keeps at most bytes - 1 bytes, which leaves room for a terminator; bytes must be at least 1.
// While text[n] is a UTF-8 continuation byte the cut moves back, so no character is split. With
// bytes = 100 and a two-byte character at offsets 98 and 99, n goes from 99 to 98 and 98 bytes are
// kept.
std::string Cut(const std::string& text, size_t bytes) {
    if (text.size() < bytes) return text;
    size_t n = bytes - 1;
    while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) --n;
    return text.substr(0, n);
}

// Null when no sprite is set or its index no longer exists; callers then fall back to the plain
// button and its default size.
CSprite* ButtonSprite() {
    const int32_t index = WindowMessage.buttonSprite;
    return index >= 0 && Sprite_Exists(index) ? Sprite_Data(index) : nullptr;
}

// A filled rectangle covering the rectangle's pixels, in a colour 0xBBGGRR.
void Fill(const MessageRect& r, uint32_t colour) {
    GR_Draw_Set_Colour(colour);
    GR_Draw_Set_Alpha(1.0f);
    // The far corner names the last covered pixel, hence the - 1: x 10 with width 100 runs from 10
    // to 109.
    GR_Draw_Rectangle(false, r.x, r.y, r.x + r.width - 1.0f, r.y + r.height - 1.0f);
}

// A missing or deleted background falls back to a plain grey fill, so the message still has
// something behind it.
void RenderBackground(const MessageRect& r) {
    const int32_t index = WindowMessage.background;
    if (index >= 0 && Background_Exists(index)) {
        Background_Data(index)->DrawStretched(kWhite, r.x, r.y, r.width, r.height, 1.0f);
        return;
    }
    Fill(r, 0x808080);
}

void RenderMessage(const MessageRect& inset) {
    const std::string text = Cut(WindowMessage.message, kMessageBytes);
    const auto width = static_cast<int32_t>(inset.width);
    GR_Draw_Set_Colour(0);
    GR_Draw_Set_Alpha(1.0f);
    // The text is measured with the same separation and wrap width it is drawn with; other values
    // would put it off centre.
    const float textWidth =
        static_cast<float>(GR_Text_String_Width(text.c_str(), kMessageSeparation, width));
    GR_Text_Draw(text.c_str(), kMessageSeparation, width,
                 inset.x + inset.width / 2.0f - textWidth / 2.0f, inset.y);
}

// The window in render-size points over the whole drawable.
void SetWindowProjection() {
    int32_t w = 0, h = 0;
    GR_Display_GetDrawableSize(&w, &h);
    // The view port is in drawable pixels and the view area in render-size points, so the layout
    // scales with the drawable: at 1600x1200 with a render size of 800x600, one point covers 2x2
    // pixels.
    GR_D3D_Set_View_Port(0, 0, w, h);
    GR_D3D_Set_View_Area(0, 0, static_cast<float>(GLView.renderWidth),
                         static_cast<float>(GLView.renderHeight), 0);
}

bool UpdateRenderMessageWindow() {
    if (!WindowMessage.bIsInMessageMode) return false;
    const MessageRect r = Message_WindowRect(GLView.renderWidth, GLView.renderHeight);
    // The game's draw colour and alpha are its own again afterwards.
    const uint32_t colour = GR_Draw_Get_Colour();
    const float alpha = GR_Draw_Get_Alpha();
    RenderBackground(r);
    RenderMessage({r.x + kMessageInsetX, r.y + kMessageInsetY, r.width - 2 * kMessageInsetX,
                   r.height - 2 * kMessageInsetY});
    MessageRect rects[3];
    int32_t shown[3];
    const int32_t n = Message_ButtonRects(r, rects, shown);
    bool hit = false;
    // The render call stands before || so that it runs for each shown button even after a hit; the
    // other way round, the buttons after a clicked one would be neither drawn nor have their
    // pressed state updated.
    for (int32_t i = 0; i < n; ++i) hit = Message_RenderButton(shown[i], rects[i]) || hit;
    GR_Draw_Set_Colour(colour);
    GR_Draw_Set_Alpha(alpha);
    if (hit) {
        // Dropping the mode flag here is what ends the loop in ShowMessageExtM, once this frame is
        // finished.
        ExitMessageWindowMode();
        ClearKeys();
    }
    return hit;
}

}  // namespace

// Each zero field takes its default by itself, so an explicit position of 0 cannot be asked for.
// With all four at zero, an 800x600 render size gives x 200, y 150, width 400, height 300.
MessageRect Message_WindowRect(int32_t renderWidth, int32_t renderHeight) {
    const _windowMessage& m = WindowMessage;
    const float w = static_cast<float>(renderWidth), h = static_cast<float>(renderHeight);
    return {m.positionX ? static_cast<float>(m.positionX) : w / 4.0f,
            m.positionY ? static_cast<float>(m.positionY) : h / 4.0f,
            m.width ? static_cast<float>(m.width) : w / 2.0f,
            m.height ? static_cast<float>(m.height) : h / 2.0f};
}

int32_t Message_InterButtonDist(int32_t buttons, int32_t width) {
    return buttons == 1 ? width / 4 : width / (buttons + 1);
}

// The count is a divisor and must not be 0; Message_ButtonRects ensures at least 1. A single plain
// button in a 400 wide window has a spacing of 100, so it is (400 - 200) / 1 = 200 wide.
int32_t Message_ButtonWidth(int32_t buttons, int32_t width, int32_t spacing) {
    if (const CSprite* sprite = ButtonSprite()) return sprite->m_width;
    return (width - spacing * (buttons + 1)) / buttons;
}

int32_t Message_ButtonHeight() {
    const CSprite* sprite = ButtonSprite();
    return sprite ? sprite->m_height : kDefaultButtonHeight;
}

// Measured from the window's left edge, with index counting shown buttons from 0. Three buttons in
// a width of 400 are centred at 100, 200 and 300.
int32_t Message_ButtonCentreX(int32_t index, int32_t buttons, int32_t width) {
    if (buttons == 1) return width / 2;
    return (width / (buttons + 1)) * (index + 1);
}

int32_t Message_ButtonRects(const MessageRect& r, MessageRect rects[3], int32_t shown[3]) {
    int32_t n = 0;
    // Buttons without text are closed up: with texts in records 0 and 2 only, shown becomes {0, 2}
    // and the two share the row evenly.
    for (int32_t k = 0; k < 3; ++k)
        if (!WindowMessage.button[k].text.empty()) shown[n++] = k;
    // At least one button: with no texts the first, empty one closes the window.
    if (n == 0) shown[n++] = 0;
    const auto w = static_cast<int32_t>(r.width);
    const int32_t gap = Message_InterButtonDist(n, w);
    const int32_t bw = Message_ButtonWidth(n, w, gap);
    const int32_t bh = Message_ButtonHeight();
    // For a window at y 150 with height 300 and default buttons this is 450 - 40 = 410, so the row
    // ends at 430.
    const float y = r.y + r.height - static_cast<float>(kButtonRowGap + bh);
    for (int32_t i = 0; i < n; ++i) {
        const int32_t cx = Message_ButtonCentreX(i, n, w);
        rects[i] = {r.x + static_cast<float>(cx - bw / 2), y, static_cast<float>(bw),
                    static_cast<float>(bh)};
    }
    return n;
}

bool Message_RenderButton(int32_t index, const MessageRect& rect) {
    _windowMessageButton& b = WindowMessage.button[index];
    const bool over = PointerOver(rect);
    // The frame's pointer record, so that a tap (down and up within one
    // frame) is seen down for a frame and then clicks.
    const bool down = ViewInput.state.mouseButtons != 0 || ViewInput.state.pointerEvent.state != 0;
    // A click is a release: no button is down now, one was down in the frame before, and the
    // pointer is over this rectangle.
    const bool click = !down && b.bMouseWasDownOver && over;
    if (CSprite* sprite = ButtonSprite()) {
        // Image 0 is idle, 1 is hovered and 2 is pressed. A press elsewhere shows the idle image,
        // and a sprite with too few images falls back to 0.
        int32_t frame = down ? (over ? 2 : 0) : (over ? 1 : 0);
        if (frame >= sprite->GetCount()) frame = 0;
        sprite->DrawStretched(frame, kWhite, rect.x, rect.y, rect.width, rect.height, 1.0f);
    } else {
        Fill(rect, !over ? 0x404040 : down ? 0xC0C0C0 : 0xFFC0C0);
        GR_Draw_Set_Colour(0);
        GR_Draw_Rectangle(true, rect.x, rect.y, rect.x + rect.width - 1.0f,
                          rect.y + rect.height - 1.0f);
    }
    const std::string text = Cut(b.text, kButtonTextBytes);
    const auto width = static_cast<int32_t>(rect.width);
    const float textWidth =
        static_cast<float>(GR_Text_String_Width(text.c_str(), kButtonSeparation, width));
    GR_Text_Draw(text.c_str(), kButtonSeparation, width,
                 rect.x + rect.width / 2.0f - textWidth / 2.0f, rect.y);
    // Stored after click is worked out, since storing it earlier would wipe the previous frame's
    // press. It holds any press, wherever the pointer was, so a press begun off the button and
    // released over it also clicks.
    b.bMouseWasDownOver = down;
    return click;
}

int32_t ShowMessageExtM(const char* message, const char* button1, const char* button2,
                        const char* button3) {
    if (!FrameLoop.running) {
        ReleaseConsole.Output("Messages are disabled whilst game is quitting on Mac (%s)\n",
                              message ? message : "");
        return 0;
    }
    _windowMessage& m = WindowMessage;
    m.message = message ? message : "";
    m.getStringText.clear();
    const char* texts[3] = {button1, button2, button3};
    // Each record is replaced whole, so a press remembered from an earlier message cannot click a
    // button of this one. A null text becomes empty, meaning no button.
    for (int32_t k = 0; k < 3; ++k) m.button[k] = {false, texts[k] ? texts[k] : ""};
    ReleaseConsole.Output("%s\n", m.message.c_str());
    // Nobody could click: the answer policy closes it straight away.
    if (!Engine.video || !Engine.video->HasWindow() || CommandLine_Settings().headless) return 0;
    EnterMessageWindowMode(0);
    while (m.bIsInMessageMode) {
        Shell_PumpEvents();
        // Without this exit a quit request would leave the loop waiting for a click. The request
        // is not cleared here, so it is still set after the return.
        if (ShellEvents.quitRequested) {
            ExitMessageWindowMode();
            break;
        }
        Engine_Clock().SleepMicros(kMessageSleepMicros);
        PerformMessageStep();
    }
    return 0;
}

void MessageSetBackgroundM(int32_t background) {
    WindowMessage.background = background;
}

void MessageSetButtonSpriteM(int32_t sprite) {
    WindowMessage.buttonSprite = sprite;
}

// The mode flag and FrameLoop.held are set together and must be cleared together through
// ExitMessageWindowMode, or the runner would stay held after the window is gone.
void EnterMessageWindowMode(int32_t mode) {
    WindowMessage.messageMode = mode;
    WindowMessage.bIsInMessageMode = true;
    FrameLoop.held = true;
}

void ExitMessageWindowMode() {
    WindowMessage.bIsInMessageMode = false;
    FrameLoop.held = false;
}

void PerformMessageStep() {
    // Shown from a drawing event, the window draws into the game's frame,
    // which stays open for the rest of the event.
    const bool gameFrame = GraphicsDevice.inFrame;
    if (!gameFrame) GR_View_BeginRender(false);
    // Comes before the drawing because the hit test reads the pointer record this call refreshes.
    ViewInput_UpdateMouseEvents();
    if (gameFrame) {
        UpdateRenderMessageWindow();
        // This path returns without ending the frame, so the queued drawing is flushed here.
        GR_Batch_Flush();
        return;
    }
    Start_Frame();
    // Only a frame of the window's own gets this projection; inside the game's frame the current
    // one is left as it is.
    SetWindowProjection();
    UpdateRenderMessageWindow();
    End_Frame(true);
    GR_View_EndRender(true);
    GR_Display_Present(0);
}
