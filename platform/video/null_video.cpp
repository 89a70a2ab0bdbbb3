// The video back ends' names and factory, and the null back end.
#include "platform/video/null_gl.h"
#include "platform/video/video.h"

const char* VideoBackend_Name(VideoBackendKind kind) {
    switch (kind) {
        case VideoBackendKind::Sdl:
            return "sdl";
        case VideoBackendKind::Egl:
            return "egl";
        case VideoBackendKind::Null:
            return "null";
    }
    return "?";
}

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
    if (kind == VideoBackendKind::Null) return std::make_unique<TNullVideo>();
    if (error)
        *error = std::string("the ") + VideoBackend_Name(kind) +
                 " video back end is not available in this build";
    return nullptr;
}

bool TNullVideo::Open(const VideoConfig& config, std::string* error) {
    if (config.width <= 0 || config.height <= 0) {
        if (error)
            *error = "window size " + std::to_string(config.width) + " x " +
                     std::to_string(config.height) + " is not positive";
        return false;
    }
    m_config = config;
    m_open = true;
    NullGL_SetDrawableSize(config.width, config.height);
    GL_Install(&NullGL_Dispatch());
    return true;
}

void TNullVideo::Close() {
    if (!m_open) return;
    m_open = false;
    GL_Install(nullptr);
}

void TNullVideo::GetDrawableSize(int32_t* width, int32_t* height) const {
    if (width) *width = m_open ? m_config.width : 0;
    if (height) *height = m_open ? m_config.height : 0;
}

void TNullVideo::Present(int32_t swapInterval) {
    if (!m_open) return;
    ++m_presents;
    m_lastSwapInterval = swapInterval;
}
