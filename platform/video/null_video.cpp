// The null back end: no surface, the null GL table, and a record of what it
// was asked to show.
#include "platform/video/null_gl.h"
#include "platform/video/video.h"

// A size that is not positive fails before any state changes. The drawable size goes to the null
// GL before its table is installed, so 640 x 480 is already the starting viewport and scissor box
// when callers first reach GL.
bool TNullVideo::Open(const VideoConfig& config, std::string* error) {
    if (config.width <= 0 || config.height <= 0) {
        if (error)
            *error = "window size " + std::to_string(config.width) + " x " +
                     std::to_string(config.height) + " is not positive";
        return false;
    }
    m_window.width = config.width;
    m_window.height = config.height;
    m_window.title = config.title;
    m_window.fullScreen = config.fullScreen;
    m_open = true;
    NullGL_SetDrawableSize(config.width, config.height);
    GL_Install(&NullGL_Dispatch());
    return true;
}

void TNullVideo::Close() {
    // Without this test a second Close would withdraw a table that another back end may have
    // installed since.
    if (!m_open) return;
    m_open = false;
    GL_Install(nullptr);
}

void TNullVideo::GetDrawableSize(int32_t* width, int32_t* height) const {
    if (width) *width = m_open ? m_window.width : 0;
    if (height) *height = m_open ? m_window.height : 0;
}

void TNullVideo::Present(int32_t swapInterval) {
    if (!m_open) return;
    ++m_presents;
    m_lastSwapInterval = swapInterval;
    m_window.swapInterval = swapInterval;
}

bool TNullVideo::PollEvent(VideoEvent* event) {
    if (m_events.empty()) return false;
    *event = m_events.front();
    // Events come out oldest first, one per call.
    m_events.erase(m_events.begin());
    return true;
}

int32_t TNullVideo::ShowMessageBox(const MessageBoxSpec& spec) {
    m_boxes.push_back(spec);
    // A preset answer of 0 or more wins; a negative one leaves the choice to the box's own
    // default.
    return m_boxAnswer >= 0 ? m_boxAnswer : spec.defaultButton;
}
