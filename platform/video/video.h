// The video layer: a window (or an off-screen surface) with an OpenGL 2.1
// context, and the GL dispatch table that reaches it. Back ends:
// - "sdl": a real window with a compatibility-profile context (later);
// - "egl": Mesa off-screen rendering for pixel tests (later);
// - "null": no GL at all; the null GL table answers every call.
// Opening a back end installs its GL table as the current one (gl_dispatch.h);
// closing it goes back to the null table.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

enum class VideoBackendKind { Sdl, Egl, Null };

// "sdl", "egl", "null".
const char* VideoBackend_Name(VideoBackendKind kind);
// False for any other name.
bool VideoBackend_FromName(const std::string& name, VideoBackendKind* kind);

struct VideoConfig {
    int32_t width = 640;  // drawable size in pixels
    int32_t height = 480;
    std::string title;
    bool fullScreen = false;
};

class IVideo {
public:
    virtual ~IVideo() = default;
    virtual VideoBackendKind Kind() const = 0;
    // Creates the surface and its context and makes its GL table current.
    // False with a reason when it cannot.
    virtual bool Open(const VideoConfig& config, std::string* error) = 0;
    // Releases the surface; the null GL table becomes current again.
    virtual void Close() = 0;
    virtual bool IsOpen() const = 0;
    // Drawable size in pixels (0, 0 when closed).
    virtual void GetDrawableSize(int32_t* width, int32_t* height) const = 0;
    // Shows the frame drawn since the last Present, after waiting for
    // swapInterval vertical blanks (0: at once).
    virtual void Present(int32_t swapInterval) = 0;
    // Refresh rate of the display in Hz.
    virtual double RefreshRate() const = 0;
};

// A back end, not yet open; null with a reason when it is not available in
// this build.
std::unique_ptr<IVideo> Video_Create(VideoBackendKind kind, std::string* error);

// The null back end's own record of what it was asked to do, for tests.
class TNullVideo final : public IVideo {
public:
    static constexpr double kRefreshRate = 60.0;

    ~TNullVideo() override { Close(); }

    VideoBackendKind Kind() const override { return VideoBackendKind::Null; }
    bool Open(const VideoConfig& config, std::string* error) override;
    void Close() override;
    bool IsOpen() const override { return m_open; }
    void GetDrawableSize(int32_t* width, int32_t* height) const override;
    void Present(int32_t swapInterval) override;
    double RefreshRate() const override { return kRefreshRate; }

    int64_t PresentCount() const { return m_presents; }
    int32_t LastSwapInterval() const { return m_lastSwapInterval; }

private:
    bool m_open = false;
    VideoConfig m_config;
    int64_t m_presents = 0;
    int32_t m_lastSwapInterval = 0;
};
