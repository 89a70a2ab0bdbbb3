// The video layer: a window (or an off-screen surface) with an OpenGL 2.1
// context, the GL dispatch table that reaches it, the desktop events it
// receives and the window requests it serves. Back ends:
// - "sdl": a real window with a compatibility-profile context (sdl_video.cpp);
// - "egl": Mesa off-screen rendering, surfaceless EGL with a pbuffer or
//   OSMesa, as framebuffer 0, for pixel tests and CI (egl_video.cpp);
// - "null": no GL at all; the null GL table answers every call.
// Opening a back end installs its GL table as the current one (gl_dispatch.h);
// closing it goes back to the null table.
//
// Window requests (title, size, position, cursor, full screen) are kept in
// the back end's window record, so the off-screen back ends answer them as a
// window that does what it is told would; the sdl back end also passes them
// to the window system. Off-screen back ends stand on one screen at 96 DPI
// and 60 Hz: 1920 x 1080 for the null one; for the egl one the window's size
// when it opened (offscreen_video.h), which it covers in full screen, as a
// desktop full-screen window does.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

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

// What the desktop tells a window. Key events carry the USB HID usage of the
// physical key (the numbering SDL's scancodes use), pointer positions are in
// window points (the drawable may have more pixels on a high-DPI screen).
enum class VideoEventKind {
    Quit,         // the window's close button, or the session asks to end
    KeyDown,      // scancode, repeat
    KeyUp,        // scancode
    Text,         // text: UTF-8 of what the key typed
    MouseMove,    // x, y
    MouseButton,  // x, y, button (1 left, 2 middle, 3 right), down
    Wheel,        // wheelY (> 0 away from the user)
    Enter,
    Leave,
    FocusGained,
    FocusLost,
    Resized,  // width, height in points
    Minimized,
    Restored,
};

// Modifier bits held with an event.
constexpr uint32_t kVideoModShift = 1u << 0;
constexpr uint32_t kVideoModControl = 1u << 1;
constexpr uint32_t kVideoModAlt = 1u << 2;
constexpr uint32_t kVideoModSuper = 1u << 3;

struct VideoEvent {
    VideoEventKind kind = VideoEventKind::Quit;
    int32_t scancode = 0;
    bool repeat = false;
    uint32_t modifiers = 0;
    int32_t x = 0, y = 0;
    int32_t button = 0;
    bool down = false;
    int32_t wheelY = 0;
    int32_t width = 0, height = 0;
    char text[32] = {};  // zero-terminated
};

// A rectangle on the desktop, top-left origin.
struct VideoRect {
    int32_t x = 0, y = 0, width = 0, height = 0;
};

// One screen: its whole area and the part windows may use (without panels
// and docks).
struct VideoDisplay {
    VideoRect bounds;
    VideoRect usable;
    double refreshRate = 60.0;
    double dpi = 96.0;
};

enum class MessageBoxKind { Information, Warning, Error };

struct MessageBoxSpec {
    MessageBoxKind kind = MessageBoxKind::Information;
    std::string title;
    std::string message;
    std::vector<std::string> buttons;  // left to right; none: one "OK"
    int32_t defaultButton = 0;         // chosen by Return, and the answer policy's choice
};

// What a window was last asked to be. Sizes are in points.
struct VideoWindowRecord {
    std::string title;
    int32_t x = 0, y = 0;
    int32_t width = 0, height = 0;
    int32_t minWidth = 0, minHeight = 0;
    int32_t maxWidth = 0, maxHeight = 0;  // 0: no limit
    bool resizable = false;
    bool cursorVisible = true;
    bool fullScreen = false;
    bool minimized = false;
    int32_t warpX = -1, warpY = -1;  // last pointer warp, -1 none
    int32_t swapInterval = 0;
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
    // The back end's OpenGL context handle (SDL_GLContext, EGLContext), null
    // without one; only handed to scripts as an opaque pointer.
    virtual void* GLContext() const { return nullptr; }

    // --- Desktop events (none without a window system) -----------------------
    // The next pending event; false when there is none.
    virtual bool PollEvent(VideoEvent* event) { return false; }
    // True when the back end has a window a person can see and answer.
    virtual bool HasWindow() const { return false; }

    // --- Window requests ---------------------------------------------------------
    const VideoWindowRecord& Window() const { return m_window; }
    virtual void SetTitle(const std::string& title) { m_window.title = title; }
    // The content size in points; the drawable follows it.
    virtual void SetWindowSize(int32_t width, int32_t height);
    virtual void SetWindowPosition(int32_t x, int32_t y);
    virtual void GetWindowPosition(int32_t* x, int32_t* y) const;
    virtual void GetWindowSize(int32_t* width, int32_t* height) const;
    virtual void SetSizeLimits(int32_t minWidth, int32_t minHeight, int32_t maxWidth,
                               int32_t maxHeight);
    virtual void SetResizable(bool resizable) { m_window.resizable = resizable; }
    virtual void SetCursorVisible(bool visible) { m_window.cursorVisible = visible; }
    virtual void SetFullScreen(bool on) { m_window.fullScreen = on; }
    // Moves the pointer to (x, y) in window points.
    virtual void WarpMouse(int32_t x, int32_t y);
    // The screens, the first one primary; off-screen back ends have one.
    virtual std::vector<VideoDisplay> Displays() const;
    // Shows a modal message box and answers the index of the button chosen.
    // Without a window the answer policy answers: the default button.
    virtual int32_t ShowMessageBox(const MessageBoxSpec& spec) { return spec.defaultButton; }

protected:
    VideoWindowRecord m_window;
};

// The one screen of the null back end (and of the sdl one when SDL lists
// none); the others take its DPI and refresh rate.
VideoDisplay Video_HeadlessDisplay();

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
    bool PollEvent(VideoEvent* event) override;

    int64_t PresentCount() const { return m_presents; }
    int32_t LastSwapInterval() const { return m_lastSwapInterval; }
    // Events handed out by PollEvent, first in first out (tests feed them).
    void QueueEvent(const VideoEvent& event) { m_events.push_back(event); }
    // Message boxes shown, and the answer given to the next ones (-1: the
    // default button).
    const std::vector<MessageBoxSpec>& MessageBoxes() const { return m_boxes; }
    void SetMessageBoxAnswer(int32_t answer) { m_boxAnswer = answer; }
    int32_t ShowMessageBox(const MessageBoxSpec& spec) override;

private:
    bool m_open = false;
    int64_t m_presents = 0;
    int32_t m_lastSwapInterval = 0;
    std::vector<VideoEvent> m_events;
    std::vector<MessageBoxSpec> m_boxes;
    int32_t m_boxAnswer = -1;
};
