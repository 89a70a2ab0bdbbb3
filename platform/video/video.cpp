// The video back ends' names and factory, and the window record every back
// end keeps of the requests it was given.
#include "platform/video/video.h"

#include <memory>

namespace {

// The off-screen screen: a common desktop size at the DPI and refresh rate
// desktop systems assume when they know nothing better.
constexpr int32_t kHeadlessScreenWidth = 1920;
constexpr int32_t kHeadlessScreenHeight = 1080;
constexpr double kHeadlessRefreshRate = 60.0;
constexpr double kHeadlessDpi = 96.0;

}  // namespace

// Declared here and not in video.h, so a changed parameter list at either definition must be
// repeated here; a mismatch shows only when the program is linked.
std::unique_ptr<IVideo> SdlVideo_Create();
std::unique_ptr<IVideo> EglVideo_Create();

const char* VideoBackend_Name(VideoBackendKind kind) {
    switch (kind) {
        case VideoBackendKind::Sdl:
            return "sdl";
        case VideoBackendKind::Egl:
            return "egl";
        case VideoBackendKind::Null:
            return "null";
    }
    // Reached only by a value outside the enum, such as one cast from an integer.
    return "?";
}

// Compares with VideoBackend_Name, so both directions share one spelling, but a new kind must also
// join this list. The match is exact: "SDL" fails, and *kind then keeps its old value.
bool VideoBackend_FromName(const std::string& name, VideoBackendKind* kind) {
    for (VideoBackendKind k :
         {VideoBackendKind::Sdl, VideoBackendKind::Egl, VideoBackendKind::Null}) {
        if (name == VideoBackend_Name(k)) {
            *kind = k;
            return true;
        }
    }
    return false;
}

std::unique_ptr<IVideo> Video_Create(VideoBackendKind kind, std::string* error) {
    switch (kind) {
        case VideoBackendKind::Sdl:
            return SdlVideo_Create();
        case VideoBackendKind::Egl:
            return EglVideo_Create();
        case VideoBackendKind::Null:
            return std::make_unique<TNullVideo>();
    }
    if (error) *error = "unknown video back end";
    return nullptr;
}

VideoDisplay Video_HeadlessDisplay() {
    VideoDisplay display;
    display.bounds = {0, 0, kHeadlessScreenWidth, kHeadlessScreenHeight};
    // There are no panels or docks off screen, so windows may use the whole area.
    display.usable = display.bounds;
    display.refreshRate = kHeadlessRefreshRate;
    display.dpi = kHeadlessDpi;
    return display;
}

void IVideo::SetWindowSize(int32_t width, int32_t height) {
    // A bad side drops the whole request: after 640 x 480, asking for 800 x 0 leaves 640 x 480,
    // not 800 x 480.
    if (width <= 0 || height <= 0) return;
    m_window.width = width;
    m_window.height = height;
}

void IVideo::SetWindowPosition(int32_t x, int32_t y) {
    m_window.x = x;
    m_window.y = y;
}

void IVideo::GetWindowPosition(int32_t* x, int32_t* y) const {
    if (x) *x = m_window.x;
    if (y) *y = m_window.y;
}

void IVideo::GetWindowSize(int32_t* width, int32_t* height) const {
    // The record keeps its size while the window is closed, so the closed case has to be answered
    // here. Either pointer may be null.
    if (width) *width = IsOpen() ? m_window.width : 0;
    if (height) *height = IsOpen() ? m_window.height : 0;
}

void IVideo::SetSizeLimits(int32_t minWidth, int32_t minHeight, int32_t maxWidth,
                           int32_t maxHeight) {
    // Kept as given; SetWindowSize above does not clamp to these limits.
    m_window.minWidth = minWidth;
    m_window.minHeight = minHeight;
    m_window.maxWidth = maxWidth;
    m_window.maxHeight = maxHeight;
}

void IVideo::WarpMouse(int32_t x, int32_t y) {
    m_window.warpX = x;
    m_window.warpY = y;
}

std::vector<VideoDisplay> IVideo::Displays() const {
    return {Video_HeadlessDisplay()};
}
