// The sdl video back end: an SDL2 window with an OpenGL 2.1 compatibility
// context, its desktop events, and the window requests passed on to SDL.
//
// Dependencies: SDL2 (video subsystem only; audio opens its own); Xlib for
// the loss of the X server.
#include <SDL2/SDL.h>

#include <algorithm>
#include <cstring>
#include <memory>

#include "platform/sdl_events.h"
#include "platform/video/gl_dispatch.h"
#include "platform/video/video.h"
#include "platform/video/x11_display_loss.h"

namespace {

// Refresh rate assumed when the display does not report one.
constexpr double kDefaultRefreshRate = 60.0;

// Adapts SDL's lookup to the loader that GL_LoadDispatch takes. Open uses it only once a context
// is current, because the addresses found belong to that context.
void* SdlProcAddress(const char* name) {
    return SDL_GL_GetProcAddress(name);
}

// Each KMOD mask covers the left and right key, so either Shift, or both together, gives the one
// kVideoModShift bit. Lock keys such as Caps Lock are dropped.
uint32_t Modifiers(uint16_t mod) {
    uint32_t bits = 0;
    if (mod & KMOD_SHIFT) bits |= kVideoModShift;
    if (mod & KMOD_CTRL) bits |= kVideoModControl;
    if (mod & KMOD_ALT) bits |= kVideoModAlt;
    if (mod & KMOD_GUI) bits |= kVideoModSuper;
    return bits;
}

// Left, middle and right are pinned to 1, 2 and 3; further buttons keep SDL's own number, so the
// first side button stays 4.
int32_t ButtonNumber(uint8_t button) {
    switch (button) {
        case SDL_BUTTON_LEFT:
            return 1;
        case SDL_BUTTON_MIDDLE:
            return 2;
        case SDL_BUTTON_RIGHT:
            return 3;
        default:
            return static_cast<int32_t>(button);
    }
}

// Owns three things taken in order by Open: the video subsystem, the window and the context. Each
// has its own member that says whether it is held, so Close can undo an Open that stopped halfway.
// Events flow from SDL's queue through PollEvent and Translate, which also keeps m_window in step
// with what the desktop did.
class TSdlVideo final : public IVideo {
public:
    ~TSdlVideo() override { Close(); }

    VideoBackendKind Kind() const override { return VideoBackendKind::Sdl; }
    bool Open(const VideoConfig& config, std::string* error) override;
    void Close() override;
    // The context is the last of the three to be taken, so being open implies that the window and
    // the subsystem are there too.
    bool IsOpen() const override { return m_context != nullptr; }
    void* GLContext() const override { return m_context; }
    void GetDrawableSize(int32_t* width, int32_t* height) const override;
    void Present(int32_t swapInterval) override;
    double RefreshRate() const override;
    bool PollEvent(VideoEvent* event) override;
    bool HasWindow() const override { return m_sdlWindow != nullptr; }

    void SetTitle(const std::string& title) override;
    void SetWindowSize(int32_t width, int32_t height) override;
    void SetWindowPosition(int32_t x, int32_t y) override;
    void GetWindowPosition(int32_t* x, int32_t* y) const override;
    void GetWindowSize(int32_t* width, int32_t* height) const override;
    void SetSizeLimits(int32_t minWidth, int32_t minHeight, int32_t maxWidth,
                       int32_t maxHeight) override;
    void SetResizable(bool resizable) override;
    void SetCursorVisible(bool visible) override;
    void SetFullScreen(bool on) override;
    void WarpMouse(int32_t x, int32_t y) override;
    std::vector<VideoDisplay> Displays() const override;
    int32_t ShowMessageBox(const MessageBoxSpec& spec) override;

private:
    bool Fail(const std::string& why, std::string* error);
    bool Translate(const SDL_Event& in, VideoEvent* out);

    // Kept apart from the window pointer because Open can fail after the subsystem has started and
    // before a window exists.
    bool m_videoInit = false;
    bool m_draining = false;  // pumped, and the queue not yet found empty
    SDL_Window* m_sdlWindow = nullptr;
    SDL_GLContext m_context = nullptr;
    // GL_Install is handed this member's address, so the table has to stay put until Close
    // installs null in its place.
    GLDispatch m_gl;
    int32_t m_swapInterval = -1;  // as last given to SDL; -1 not yet
};

// Lets every failing step of Open end in one return statement. The text is stored before Close
// runs, and Close then releases whatever had been acquired up to that point.
bool TSdlVideo::Fail(const std::string& why, std::string* error) {
    if (error) *error = why;
    Close();
    return false;
}

bool TSdlVideo::Open(const VideoConfig& config, std::string* error) {
    // A second Open changes nothing: the new config is ignored, and the caller gets the existing
    // window.
    if (IsOpen()) return true;
    if (config.width <= 0 || config.height <= 0)
        return Fail("window size " + std::to_string(config.width) + " x " +
                        std::to_string(config.height) + " is not positive",
                    error);
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
        return Fail(std::string("no display: ") + SDL_GetError(), error);
    // Set only after success, so a failed start is not matched by a quit in Close; SDL counts
    // these calls per subsystem.
    m_videoInit = true;
    // SDL falls back to drivers that show nothing (offscreen, dummy); a
    // window nobody can see is no window: that is the egl back end's work.
    const char* driver = SDL_GetCurrentVideoDriver();
    if (!driver || (std::strcmp(driver, "x11") != 0 && std::strcmp(driver, "wayland") != 0))
        return Fail(std::string("no display (SDL video driver ") + (driver ? driver : "none") +
                        "); use --video=egl to run without one",
                    error);
    // A window whose X server goes away ends the process with a message;
    // Xlib's own exit() would hang in the teardown run at exit.
    if (std::strcmp(driver, "x11") == 0) X11_EndOnDisplayLoss();

    // SDL reads these attributes when it creates the window and the context, so they have to be
    // set before both. The sizes are minimums: the driver may give more bits.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 2);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 1);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_COMPATIBILITY);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);

    // With high DPI allowed, the drawable may have more pixels than the window has units: at a
    // scale of 2, a 640 x 480 window draws 1280 x 960. That is why GetDrawableSize and
    // GetWindowSize ask SDL different questions.
    uint32_t flags = SDL_WINDOW_OPENGL | SDL_WINDOW_ALLOW_HIGHDPI | SDL_WINDOW_SHOWN;
    // The desktop variant covers the screen at its current mode instead of switching to config's
    // width and height.
    if (config.fullScreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    m_sdlWindow = SDL_CreateWindow(config.title.c_str(), SDL_WINDOWPOS_CENTERED,
                                   SDL_WINDOWPOS_CENTERED, config.width, config.height, flags);
    if (!m_sdlWindow) return Fail(std::string("the window did not open: ") + SDL_GetError(), error);
    m_context = SDL_GL_CreateContext(m_sdlWindow);
    if (!m_context) return Fail(std::string("no OpenGL 2.1 context: ") + SDL_GetError(), error);
    // The function lookup and the check below work on the current context.
    SDL_GL_MakeCurrent(m_sdlWindow, m_context);

    // Starts from a blank table so that a reopened window keeps no pointer from the context before
    // it.
    m_gl = GLDispatch{};
    const std::vector<std::string> missing = GL_LoadDispatch(&m_gl, SdlProcAddress);
    std::string why;
    // The check comes before the install, so callers never get a table that failed it.
    if (!GL_CheckContext(m_gl, missing, &why)) return Fail(why, error);
    GL_Install(&m_gl);

    // m_window is filled only when everything has worked; a failed Open leaves it as it was.
    m_window.title = config.title;
    m_window.width = config.width;
    m_window.height = config.height;
    m_window.fullScreen = config.fullScreen;
    // SDL was asked to centre the window, so the position is known only by reading it back.
    SDL_GetWindowPosition(m_sdlWindow, &m_window.x, &m_window.y);
    // Text events, which Translate turns into VideoEventKind::Text, arrive only while text input
    // is started.
    SDL_StartTextInput();
    return true;
}

// Releases in the reverse order of Open. The table is withdrawn while the context still exists, so
// no one can call through functions of a deleted context. Each step tests and clears its own
// member, which makes repeated calls and half-finished opens work.
void TSdlVideo::Close() {
    if (m_context) {
        GL_Install(nullptr);
        SDL_GL_DeleteContext(m_context);
        m_context = nullptr;
    }
    if (m_sdlWindow) {
        SDL_DestroyWindow(m_sdlWindow);
        m_sdlWindow = nullptr;
    }
    if (m_videoInit) {
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        m_videoInit = false;
    }
    // The swap interval belongs to the context that is now gone; -1 matches neither 0 nor 1, so
    // the first Present after a reopen sends it again.
    m_swapInterval = -1;
}

// Measured in pixels, for viewports. Without a window both answers are 0.
void TSdlVideo::GetDrawableSize(int32_t* width, int32_t* height) const {
    int w = 0, h = 0;
    if (m_sdlWindow) SDL_GL_GetDrawableSize(m_sdlWindow, &w, &h);
    if (width) *width = w;
    if (height) *height = h;
}

void TSdlVideo::Present(int32_t swapInterval) {
    if (!IsOpen()) return;
    // The driver waits for at most one blank per swap; longer waits are the
    // shell's.
    const int32_t interval = swapInterval > 0 ? 1 : 0;
    // SDL is told only when the value changes, not on every frame. Going from 1 to 2 sends
    // nothing, since both become 1.
    if (interval != m_swapInterval) {
        SDL_GL_SetSwapInterval(interval);
        m_swapInterval = interval;
    }
    // Keeps the number as requested, so a 2 is recorded as 2 although SDL was given 1.
    m_window.swapInterval = swapInterval;
    SDL_GL_SwapWindow(m_sdlWindow);
}

// Asked afresh on each call, so the answer follows the window to another display. SDL reports a
// rate of 0 when it does not know, which also ends in the default.
double TSdlVideo::RefreshRate() const {
    if (!m_sdlWindow) return kDefaultRefreshRate;
    SDL_DisplayMode mode;
    const int display = SDL_GetWindowDisplayIndex(m_sdlWindow);
    if (display >= 0 && SDL_GetCurrentDisplayMode(display, &mode) == 0 && mode.refresh_rate > 0)
        return mode.refresh_rate;
    return kDefaultRefreshRate;
}

// Returns true when the caller should see the event. False means it was swallowed, though it may
// still have updated m_window. The output is blanked first, so fields that a kind does not use
// hold their defaults and not the previous event's data.
bool TSdlVideo::Translate(const SDL_Event& in, VideoEvent* out) {
    *out = VideoEvent{};
    switch (in.type) {
        case SDL_QUIT:
            out->kind = VideoEventKind::Quit;
            return true;
        case SDL_KEYDOWN:
        case SDL_KEYUP:
            out->kind = in.type == SDL_KEYDOWN ? VideoEventKind::KeyDown : VideoEventKind::KeyUp;
            out->scancode = static_cast<int32_t>(in.key.keysym.scancode);
            // Set on the key-down events that a held key keeps producing, so callers can tell them
            // from the first press.
            out->repeat = in.key.repeat != 0;
            out->modifiers = Modifiers(in.key.keysym.mod);
            return true;
        case SDL_TEXTINPUT:
            out->kind = VideoEventKind::Text;
            // SDL's text is at most 31 bytes and zero-terminated, as ours.
            std::memcpy(out->text, in.text.text, sizeof out->text - 1);
            out->text[sizeof out->text - 1] = '\0';
            return true;
        case SDL_MOUSEMOTION:
            out->kind = VideoEventKind::MouseMove;
            out->x = in.motion.x;
            out->y = in.motion.y;
            return true;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
            out->kind = VideoEventKind::MouseButton;
            out->x = in.button.x;
            out->y = in.button.y;
            out->button = ButtonNumber(in.button.button);
            out->down = in.type == SDL_MOUSEBUTTONDOWN;
            // SDL's button events carry no modifiers, so the keyboard state is read here, at
            // translation time.
            out->modifiers = Modifiers(static_cast<uint16_t>(SDL_GetModState()));
            return true;
        case SDL_MOUSEWHEEL:
            out->kind = VideoEventKind::Wheel;
            // A flipped wheel reports the opposite sign; negating it gives one direction for all
            // settings, so a flipped -1 becomes 1.
            out->wheelY = in.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -in.wheel.y : in.wheel.y;
            // A purely horizontal scroll has no vertical part and is dropped.
            return out->wheelY != 0;
        case SDL_WINDOWEVENT:
            switch (in.window.event) {
                case SDL_WINDOWEVENT_ENTER:
                    out->kind = VideoEventKind::Enter;
                    return true;
                case SDL_WINDOWEVENT_LEAVE:
                    out->kind = VideoEventKind::Leave;
                    return true;
                case SDL_WINDOWEVENT_FOCUS_GAINED:
                    out->kind = VideoEventKind::FocusGained;
                    return true;
                case SDL_WINDOWEVENT_FOCUS_LOST:
                    out->kind = VideoEventKind::FocusLost;
                    return true;
                // SDL sends this for size changes made by the program as well as by the user,
                // whereas its RESIZED event covers only the latter.
                case SDL_WINDOWEVENT_SIZE_CHANGED:
                    out->kind = VideoEventKind::Resized;
                    out->width = in.window.data1;
                    out->height = in.window.data2;
                    m_window.width = out->width;
                    m_window.height = out->height;
                    return true;
                case SDL_WINDOWEVENT_MINIMIZED:
                    out->kind = VideoEventKind::Minimized;
                    m_window.minimized = true;
                    return true;
                case SDL_WINDOWEVENT_RESTORED:
                    out->kind = VideoEventKind::Restored;
                    m_window.minimized = false;
                    return true;
                // A move is noted in m_window but not reported; PollEvent goes on to the next
                // event.
                case SDL_WINDOWEVENT_MOVED:
                    m_window.x = in.window.data1;
                    m_window.y = in.window.data2;
                    return false;
                // Closing by the window's button is only a request: the window stays until Close
                // is called.
                case SDL_WINDOWEVENT_CLOSE:
                    out->kind = VideoEventKind::Quit;
                    return true;
                default:
                    return false;
            }
        default:
            return false;
    }
}

// Meant to be called until it returns false, which ends the drain and lets the next call pump
// again. With a key press, a window move and a click queued, the first call gives the key, the
// second skips the move and gives the click, and the third finds the queue empty. A caller that
// stops early resumes later without a new pump.
bool TSdlVideo::PollEvent(VideoEvent* event) {
    if (!m_videoInit) return false;
    // One pump per drain: pumping on every read would never end the drain
    // while a stick moves.
    if (!m_draining) {
        SdlEvents_Pump();
        m_draining = true;
    }
    SDL_Event in;
    // Unlike SDL_PollEvent, this call does not pump by itself, so the single pump above holds. It
    // removes what it reads: an event that Translate refuses is gone.
    while (SDL_PeepEvents(&in, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0) {
        if (Translate(in, event)) return true;
    }
    m_draining = false;
    return false;
}

// Like the setters below, it calls the base class whether or not a window exists, and SDL only
// when there is something to act on.
void TSdlVideo::SetTitle(const std::string& title) {
    IVideo::SetTitle(title);
    if (m_sdlWindow) SDL_SetWindowTitle(m_sdlWindow, title.c_str());
}

void TSdlVideo::SetWindowSize(int32_t width, int32_t height) {
    IVideo::SetWindowSize(width, height);
    // A size that is not positive reaches the base class but not the real window.
    if (m_sdlWindow && width > 0 && height > 0) SDL_SetWindowSize(m_sdlWindow, width, height);
}

void TSdlVideo::SetWindowPosition(int32_t x, int32_t y) {
    IVideo::SetWindowPosition(x, y);
    if (m_sdlWindow) SDL_SetWindowPosition(m_sdlWindow, x, y);
}

// Asks SDL directly, because m_window learns of a move only when its event is drained.
void TSdlVideo::GetWindowPosition(int32_t* x, int32_t* y) const {
    int wx = 0, wy = 0;
    if (m_sdlWindow) SDL_GetWindowPosition(m_sdlWindow, &wx, &wy);
    if (x) *x = wx;
    if (y) *y = wy;
}

// In window units, not pixels; see GetDrawableSize for the size to render at.
void TSdlVideo::GetWindowSize(int32_t* width, int32_t* height) const {
    int w = 0, h = 0;
    if (m_sdlWindow) SDL_GetWindowSize(m_sdlWindow, &w, &h);
    if (width) *width = w;
    if (height) *height = h;
}

void TSdlVideo::SetSizeLimits(int32_t minWidth, int32_t minHeight, int32_t maxWidth,
                              int32_t maxHeight) {
    IVideo::SetSizeLimits(minWidth, minHeight, maxWidth, maxHeight);
    if (!m_sdlWindow) return;
    // SDL rejects a minimum of 0 or less, so "no minimum" is passed as 1.
    SDL_SetWindowMinimumSize(m_sdlWindow, std::max(minWidth, 1), std::max(minHeight, 1));
    // SDL has no "no limit": a limit of 0 is the largest size it takes.
    constexpr int kNoLimit = 16384;
    // Width and height are treated separately: a maximum of 800 x 0 becomes 800 x 16384.
    SDL_SetWindowMaximumSize(m_sdlWindow, maxWidth > 0 ? maxWidth : kNoLimit,
                             maxHeight > 0 ? maxHeight : kNoLimit);
}

void TSdlVideo::SetResizable(bool resizable) {
    IVideo::SetResizable(resizable);
    if (m_sdlWindow) SDL_SetWindowResizable(m_sdlWindow, resizable ? SDL_TRUE : SDL_FALSE);
}

void TSdlVideo::SetCursorVisible(bool visible) {
    IVideo::SetCursorVisible(visible);
    // The cursor belongs to the video subsystem, not to a window, hence the different test.
    if (m_videoInit) SDL_ShowCursor(visible ? SDL_ENABLE : SDL_DISABLE);
}

void TSdlVideo::SetFullScreen(bool on) {
    IVideo::SetFullScreen(on);
    // A flag of 0 takes the window out of full screen.
    if (m_sdlWindow) SDL_SetWindowFullscreen(m_sdlWindow, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
}

void TSdlVideo::WarpMouse(int32_t x, int32_t y) {
    IVideo::WarpMouse(x, y);
    // The coordinates are relative to the window, not the desktop.
    if (m_sdlWindow) SDL_WarpMouseInWindow(m_sdlWindow, x, y);
}

// Lists displays in SDL's order, but one whose bounds cannot be read is left out. Positions in the
// result may therefore differ from SDL's indices: if display 0 fails, display 1 comes first.
std::vector<VideoDisplay> TSdlVideo::Displays() const {
    std::vector<VideoDisplay> displays;
    const int count = m_videoInit ? SDL_GetNumVideoDisplays() : 0;
    for (int i = 0; i < count; ++i) {
        SDL_Rect r;
        if (SDL_GetDisplayBounds(i, &r) != 0) continue;
        VideoDisplay d;
        d.bounds = {r.x, r.y, r.w, r.h};
        // The usable area leaves out parts the desktop keeps for itself, such as panels. If SDL
        // cannot tell, the full bounds stand in.
        d.usable =
            SDL_GetDisplayUsableBounds(i, &r) == 0 ? VideoRect{r.x, r.y, r.w, r.h} : d.bounds;
        SDL_DisplayMode mode;
        if (SDL_GetCurrentDisplayMode(i, &mode) == 0 && mode.refresh_rate > 0)
            d.refreshRate = mode.refresh_rate;
        float ddpi = 0.0f;
        // On failure, as with the refresh rate above, the field keeps the value VideoDisplay
        // starts with.
        if (SDL_GetDisplayDPI(i, &ddpi, nullptr, nullptr) == 0 && ddpi > 0.0f) d.dpi = ddpi;
        displays.push_back(d);
    }
    // Callers get at least one display, even when closed.
    if (displays.empty()) displays.push_back(Video_HeadlessDisplay());
    return displays;
}

// The answer is an index into spec.buttons, because each button's id is its position there. The
// call blocks until the box is dismissed.
int32_t TSdlVideo::ShowMessageBox(const MessageBoxSpec& spec) {
    std::vector<std::string> labels = spec.buttons;
    // The added button gets id 0, so pressing it answers 0.
    if (labels.empty()) labels.push_back("OK");
    std::vector<SDL_MessageBoxButtonData> buttons(labels.size());
    for (size_t i = 0; i < labels.size(); ++i) {
        // A default outside the list matches no index, and then no button reacts to Return.
        buttons[i].flags = static_cast<int32_t>(i) == spec.defaultButton
                               ? SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT
                               : 0;
        buttons[i].buttonid = static_cast<int>(i);
        // Points into labels, which must stay alive and unchanged until SDL has shown the box.
        buttons[i].text = labels[i].c_str();
    }
    SDL_MessageBoxData data{};
    data.flags = spec.kind == MessageBoxKind::Error     ? SDL_MESSAGEBOX_ERROR
                 : spec.kind == MessageBoxKind::Warning ? SDL_MESSAGEBOX_WARNING
                                                        : SDL_MESSAGEBOX_INFORMATION;
    data.window = m_sdlWindow;
    data.title = spec.title.c_str();
    data.message = spec.message.c_str();
    data.numbuttons = static_cast<int>(buttons.size());
    data.buttons = buttons.data();
    // SDL also reports -1 when the box is closed without a button, so both cases meet in the test
    // below.
    int chosen = -1;
    // A box that cannot be shown, or closed without a choice, gets the
    // answer policy's answer.
    if (!m_sdlWindow || SDL_ShowMessageBox(&data, &chosen) != 0 || chosen < 0)
        return spec.defaultButton;
    return chosen;
}

}  // namespace

// The object holds no SDL resources yet; Open acquires them, and destroying it closes whatever is
// open.
std::unique_ptr<IVideo> SdlVideo_Create() {
    return std::make_unique<TSdlVideo>();
}
