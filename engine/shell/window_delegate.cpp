/*
 * Keeps the window's state in the global WindowDelegate and carries changes over to the video back
 * end when one is open. The setters update the record whether or not a window exists, then act
 * through Video(). SetWindowOptions turns the game's option bits into settings and marks them
 * applied, which WindowWillResize depends on. UpdateRoomSize is the path for a new room size: fit
 * the window, apply the cursor rule, set the render size.
 */
#include "engine/shell/window_delegate.h"

#include <algorithm>

#include "engine/graphics/display.h"
#include "engine/graphics/render_state_frontend.h"
#include "engine/graphics/window_state.h"
#include "engine/run/frame_loop.h"
#include "engine/runtime/console.h"
#include "engine/runtime/platform_services.h"

CWindowDelegate WindowDelegate;

namespace {

// Gives null both when there is no back end and when it is not open, so callers need just one test
// before they use it.
IVideo* Video() {
    return Engine.video && Engine.video->IsOpen() ? Engine.video.get() : nullptr;
}

bool Option(uint32_t bit) {
    return (WindowDelegate.optionFlags & bit) != 0;
}

// A window that grew past its screen's edge moves back onto it (its top-left
// corner first, for a window larger than the screen).
void KeepOnScreen(IVideo* video, const VideoRect& usable) {
    int32_t x = 0, y = 0, w = 0, h = 0;
    video->GetWindowPosition(&x, &y);
    video->GetWindowSize(&w, &h);
    // The inner min pulls the window back from the right edge and the outer max then protects the
    // left one. On a usable width of 1920 starting at 0, an 800-wide window at x = 1500 moves to
    // 1120; a 2000-wide one gets -80 from the min and 0 from the max.
    const int32_t nx = std::max(std::min(x, usable.x + usable.width - w), usable.x);
    const int32_t ny = std::max(std::min(y, usable.y + usable.height - h), usable.y);
    if (nx != x || ny != y) video->SetWindowPosition(nx, ny);
}

}  // namespace

void WindowDelegate_Reset() {
    WindowDelegate = CWindowDelegate{};
}

void SetWindowOptions() {
    CWindowDelegate& d = WindowDelegate;
    if (Option(kOptionAutoHide)) d.autoHide = true;
    // When no size has been asked for, the window's current size becomes both the wanted and the
    // stored size. This must come before the centring below, which reads the stored size.
    if (d.wantedWidth <= 0 || d.wantedHeight <= 0) {
        int32_t w = 0, h = 0;
        if (IVideo* video = Video()) video->GetWindowSize(&w, &h);
        d.wantedWidth = d.storedWidth = w;
        d.wantedHeight = d.storedHeight = h;
    }
    // The window is centred on the first display's full bounds, not its usable area. In full
    // screen the position is left alone.
    if (!d.fullScreenActive && Video()) {
        const VideoDisplay screen = Video()->Displays().front();
        Video()->SetWindowPosition(screen.bounds.x + (screen.bounds.width - d.storedWidth) / 2,
                                   screen.bounds.y + (screen.bounds.height - d.storedHeight) / 2);
    }
    GR_Texture_Set_Interpolation(Option(kOptionInterpolate));
    if (!Option(kOptionShowCursor)) HideMouseCursor();
    d.waitForVBlank = Option(kOptionWaitVBlank);
    // The frame loop reads its own copy of this setting, so the two are set together.
    FrameLoop.verticalSync = d.waitForVBlank ? 1 : 0;
    if (IVideo* video = Video()) video->SetResizable(Option(kOptionResizable));
    // From here on WindowWillResize holds a non-resizable window at its current size.
    d.optionsApplied = true;
}

void ToggleFullScreen() {
    CWindowDelegate& d = WindowDelegate;
    // The flag flips before anything else runs, because UpdateRoomSize and SetContentSize read it
    // to tell whether the window is in full screen.
    d.fullScreenActive = !d.fullScreenActive;
    // What the window shows is what is asked for from now on (a start in full
    // screen included), so a later display reset keeps it.
    WindowState.fullscreen = d.fullScreenActive;
    if (IVideo* video = Video()) video->SetFullScreen(d.fullScreenActive);
    if (!d.fullScreenActive && d.needsResize) {
        ReleaseConsole.Output("Call to updateRoomSize as we exited full screen\n");
        UpdateRoomSize();
    }
}

void SafeToggleFullScreen() {
    if (Option(kOptionFullScreenSwitch)) ToggleFullScreen();
}

// Both steps scale the two sides by the same factor, and the window is never enlarged. A wanted
// 1600 x 1200 in a usable 1280 x 720 with minHeight 0 becomes 1280 x 960 by width, then 960 x 720
// by height. A limit of zero or less skips its step, which also avoids a division by zero.
void FitContentSize(int32_t wantedWidth, int32_t wantedHeight, int32_t usableWidth,
                    int32_t usableHeight, int32_t minHeight, float* width, float* height) {
    float w = static_cast<float>(wantedWidth);
    float h = static_cast<float>(wantedHeight);
    const float limitWidth = static_cast<float>(usableWidth);
    const float limitHeight = static_cast<float>(usableHeight - minHeight);
    if (w > limitWidth && limitWidth > 0.0f) {
        h = h / (w / limitWidth);
        w = limitWidth;
    }
    if (h > limitHeight && limitHeight > 0.0f) {
        w = w / (h / limitHeight);
        h = limitHeight;
    }
    *width = w;
    *height = h;
}

void SetContentSize() {
    IVideo* video = Video();
    if (!video) return;
    const VideoDisplay screen = video->Displays().front();
    float w = 0.0f, h = 0.0f;
    FitContentSize(WindowDelegate.wantedWidth, WindowDelegate.wantedHeight, screen.usable.width,
                   screen.usable.height, video->Window().minHeight, &w, &h);
    ReleaseConsole.Output("Setting content size to %f %f\n", w, h);
    // Fractions are cut off, so rounding cannot push the window past the fitted size.
    video->SetWindowSize(static_cast<int32_t>(w), static_cast<int32_t>(h));
    if (!WindowDelegate.fullScreenActive) KeepOnScreen(video, screen.usable);
}

void UpdateRoomSize() {
    SetContentSize();
    ApplyCursorRule();
    if (!WindowDelegate.fullScreenActive)
        ReleaseConsole.Output("Not updating glView as not fullscreen (1)\n");
    // The render size is the wanted size, not the fitted one, so a window shrunk to fit the screen
    // does not lower it.
    GR_View_SetRenderSize(WindowDelegate.wantedWidth, WindowDelegate.wantedHeight);
}

void WindowWillResize(float proposedWidth, float proposedHeight, float currentWidth,
                      float currentHeight, float dw, float dh, float* width, float* height) {
    const CWindowDelegate& d = WindowDelegate;
    if (d.optionsApplied && !Option(kOptionResizable)) {
        *width = currentWidth;
        *height = currentHeight;
        return;
    }
    // The limits are for the content, so the decoration is added before comparing: a minWidth of
    // 320 with dw = 16 allows no less than 336. The maximum is applied last and wins if the two
    // conflict; a maximum of 0 sets no limit.
    float w = std::max(proposedWidth, static_cast<float>(d.minWidth) + dw);
    if (d.maxWidth > 0) w = std::min(w, static_cast<float>(d.maxWidth) + dw);
    float h = std::max(proposedHeight, static_cast<float>(d.minHeight) + dh);
    if (d.maxHeight > 0) h = std::min(h, static_cast<float>(d.maxHeight) + dh);
    *width = w;
    *height = h;
}

void HideMouseCursor() {
    if (WindowDelegate.cursorHidden) return;
    WindowDelegate.cursorHidden = true;
    if (IVideo* video = Video()) video->SetCursorVisible(false);
}

void ShowMouseCursor() {
    if (!WindowDelegate.cursorHidden) return;
    WindowDelegate.cursorHidden = false;
    if (IVideo* video = Video()) video->SetCursorVisible(true);
}

void ApplyCursorRule() {
    if (WindowDelegate.cursorHidden || WindowDelegate.windowCursor == -1)
        HideMouseCursor();
    else
        ShowMouseCursor();
}

void MouseEntered() {
    ApplyCursorRule();
}

void MouseExited() {
    // The desktop's own cursor is always visible outside the window.
    if (IVideo* video = Video()) video->SetCursorVisible(true);
}

void PropagateGameName(const char* name) {
    // The name is recorded even without a window; the title is set only when one is open.
    WindowDelegate.gameName = name ? name : kBundleDisplayName;
    if (IVideo* video = Video()) video->SetTitle(WindowDelegate.gameName);
}

void PropagateCopyright(const char* text) {
    WindowDelegate.copyright = text ? text : "";
}

void MainWindowResized(int32_t width, int32_t height) {
    if (!WindowDelegate.windowResizable) return;
    // The sizes are converted because %f in the format expects doubles.
    ReleaseConsole.Output("window width = %f, window height = %f\n", static_cast<double>(width),
                          static_cast<double>(height));
}
