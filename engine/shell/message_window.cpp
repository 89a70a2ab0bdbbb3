#include "engine/shell/message_window.h"

#include "engine/graphics/display.h"
#include "engine/run/frame_loop.h"
#include "engine/run/keyboard_mouse.h"
#include "engine/runtime/command_line.h"
#include "engine/runtime/console.h"
#include "engine/runtime/platform_services.h"
#include "engine/shell/shell_events.h"
#include "engine/shell/splash.h"

_windowMessage WindowMessage;

namespace {

constexpr int64_t kMessageSleepMicros = 50000;
constexpr int32_t kButtonRowGap = 20;
constexpr int32_t kDefaultButtonHeight = 20;

bool PointerOver(const MessageRect& r) {
    const float x = static_cast<float>(ViewInput.state.pointerEvent.x);
    const float y = static_cast<float>(ViewInput.state.pointerEvent.y);
    return x >= r.x && x < r.x + r.width && y >= r.y && y < r.y + r.height;
}

// View pixels per render point, so the window follows a drawable larger
// than the render size.
void Scale(float* sx, float* sy) {
    int32_t w = 0, h = 0;
    GR_Display_GetDrawableSize(&w, &h);
    *sx = GLView.renderWidth > 0 ? static_cast<float>(w) / GLView.renderWidth : 1.0f;
    *sy = GLView.renderHeight > 0 ? static_cast<float>(h) / GLView.renderHeight : 1.0f;
}

bool UpdateRenderMessageWindow() {
    if (!WindowMessage.bIsInMessageMode) return false;
    const MessageRect r = Message_WindowRect(GLView.renderWidth, GLView.renderHeight);
    float sx = 1.0f, sy = 1.0f;
    Scale(&sx, &sy);
    // The background image and the texts need the game's renderer; until it
    // draws them the window is plain grey.
    Shell_FillRect(r.x * sx, r.y * sy, r.width * sx, r.height * sy, 128, 128, 128);
    MessageRect rects[3];
    int32_t shown[3];
    const int32_t n = Message_ButtonRects(r, rects, shown);
    bool hit = false;
    for (int32_t i = 0; i < n; ++i) hit = Message_RenderButton(shown[i], rects[i]) || hit;
    if (hit) {
        ExitMessageWindowMode();
        ClearKeys();
    }
    return hit;
}

}  // namespace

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

int32_t Message_ButtonWidth(int32_t buttons, int32_t width, int32_t spacing) {
    if (WindowMessage.buttonSprite) return WindowMessage.buttonSpriteWidth;
    return (width - spacing * (buttons + 1)) / buttons;
}

int32_t Message_ButtonHeight() {
    return WindowMessage.buttonSprite ? WindowMessage.buttonSpriteHeight : kDefaultButtonHeight;
}

int32_t Message_ButtonCentreX(int32_t index, int32_t buttons, int32_t width) {
    if (buttons == 1) return width / 2;
    return (width / (buttons + 1)) * (index + 1);
}

int32_t Message_ButtonRects(const MessageRect& r, MessageRect rects[3], int32_t shown[3]) {
    int32_t n = 0;
    for (int32_t k = 0; k < 3; ++k)
        if (!WindowMessage.button[k].text.empty()) shown[n++] = k;
    // At least one button: with no texts the first, empty one closes the window.
    if (n == 0) shown[n++] = 0;
    const auto w = static_cast<int32_t>(r.width);
    const int32_t gap = Message_InterButtonDist(n, w);
    const int32_t bw = Message_ButtonWidth(n, w, gap);
    const int32_t bh = Message_ButtonHeight();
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
    const bool click = !down && b.bMouseWasDownOver && over;
    float sx = 1.0f, sy = 1.0f;
    Scale(&sx, &sy);
    const float x = rect.x * sx, y = rect.y * sy, w = rect.width * sx, h = rect.height * sy;
    if (!over)
        Shell_FillRect(x, y, w, h, 64, 64, 64);
    else if (down)
        Shell_FillRect(x, y, w, h, 192, 192, 192);
    else
        Shell_FillRect(x, y, w, h, 192, 192, 255);
    Shell_OutlineRect(x, y, w, h, 0, 0, 0);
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
    for (int32_t k = 0; k < 3; ++k) m.button[k] = {false, texts[k] ? texts[k] : ""};
    ReleaseConsole.Output("%s\n", m.message.c_str());
    // Nobody could click: the answer policy closes it straight away.
    if (!Engine.video || !Engine.video->HasWindow() || CommandLine_Settings().headless) return 0;
    EnterMessageWindowMode(0);
    while (m.bIsInMessageMode) {
        Shell_PumpEvents();
        if (ShellEvents.quitRequested) {
            ExitMessageWindowMode();
            break;
        }
        Engine_Clock().SleepMicros(kMessageSleepMicros);
        PerformMessageStep();
    }
    return 0;
}

void MessageSetBackgroundM(const void* background) {
    WindowMessage.backgroundTexture = background;
}

void MessageSetButtonSpriteM(const void* sprite, int32_t width, int32_t height) {
    WindowMessage.buttonSprite = sprite;
    WindowMessage.buttonSpriteWidth = width;
    WindowMessage.buttonSpriteHeight = height;
}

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
    GR_View_BeginRender(false);
    ViewInput_UpdateMouseEvents();
    UpdateRenderMessageWindow();
    GR_View_EndRender(true);
    GR_Display_Present(0);
}
