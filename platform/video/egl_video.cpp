// The egl video back end: off-screen OpenGL through Mesa, for pixel tests and
// runs without a display. First choice: surfaceless EGL with a pbuffer as
// framebuffer 0; when that cannot be had, OSMesa rendering into memory
// (loaded at run time, so a machine without it still has the first).
// Resizing the "window" makes a new surface of the new size; in full screen
// the surface has the screen's size. The one screen is as large as the
// window was when it opened, so a run that goes to full screen keeps the
// frame size it started with; a test may ask for another screen.
//
// Dependencies: libEGL (Mesa); libOSMesa, optional, through dlopen.
#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GL/osmesa.h>
#include <dlfcn.h>

#include <memory>
#include <vector>

#include "platform/platform_log.h"
#include "platform/video/gl_dispatch.h"
#include "platform/video/offscreen_video.h"
#include "platform/video/video.h"

namespace {

// A nominal figure: no screen refreshes here, and Present does not pace itself by it.
constexpr double kOffscreenRefreshRate = 60.0;

void* EglProcAddress(const char* name) {
    return reinterpret_cast<void*>(eglGetProcAddress(name));
}

// OSMesa's entry points, looked up once the library is loaded.
struct OsMesaLibrary {
    void* handle = nullptr;
    OSMesaContext (*createContextExt)(GLenum, GLint, GLint, GLint, OSMesaContext) = nullptr;
    GLboolean (*makeCurrent)(OSMesaContext, void*, GLenum, GLsizei, GLsizei) = nullptr;
    void (*destroyContext)(OSMesaContext) = nullptr;
    OSMESAproc (*getProcAddress)(const char*) = nullptr;

    // Takes the first name that opens, numbered ones first, then looks up the four functions; all
    // four must be there. The handle is not closed again, so later contexts share the library.
    // error must not be null.
    bool Load(std::string* error) {
        if (handle) return true;
        for (const char* name : {"libOSMesa.so.8", "libOSMesa.so.6", "libOSMesa.so"}) {
            // RTLD_NOW makes an unresolved symbol fail here instead of at a later call; RTLD_LOCAL
            // keeps the library's symbols from serving lookups by other libraries.
            handle = dlopen(name, RTLD_NOW | RTLD_LOCAL);
            if (handle) break;
        }
        if (!handle) {
            *error = "libOSMesa is not installed";
            return false;
        }
        createContextExt =
            reinterpret_cast<decltype(createContextExt)>(dlsym(handle, "OSMesaCreateContextExt"));
        makeCurrent = reinterpret_cast<decltype(makeCurrent)>(dlsym(handle, "OSMesaMakeCurrent"));
        destroyContext =
            reinterpret_cast<decltype(destroyContext)>(dlsym(handle, "OSMesaDestroyContext"));
        getProcAddress =
            reinterpret_cast<decltype(getProcAddress)>(dlsym(handle, "OSMesaGetProcAddress"));
        if (createContextExt && makeCurrent && destroyContext && getProcAddress) return true;
        *error = "libOSMesa lacks its entry points";
        return false;
    }
};

// The loader callback has no user pointer: the library is process-wide.
OsMesaLibrary g_osmesa;

// Usable only after Load has succeeded, since getProcAddress is null until then; OpenOsMesa loads
// the library before it passes this on.
void* OsMesaProcAddress(const char* name) {
    return reinterpret_cast<void*>(g_osmesa.getProcAddress(name));
}

// Holds the state of both ways to render, of which m_using tells the live one: the EGL handles, or
// m_osmesa with m_pixels. The size asked for lives in m_window, the size the surface really has in
// m_width and m_height; they differ in full screen or after a failed resize.
class TEglVideo final : public IVideo {
public:
    explicit TEglVideo(OffscreenKind kind) : m_want(kind) {}
    ~TEglVideo() override { Close(); }

    VideoBackendKind Kind() const override { return VideoBackendKind::Egl; }
    bool Open(const VideoConfig& config, std::string* error) override;
    void Close() override;
    bool IsOpen() const override { return m_open; }
    void* GLContext() const override { return m_context; }
    void GetDrawableSize(int32_t* width, int32_t* height) const override;
    void Present(int32_t swapInterval) override;
    double RefreshRate() const override { return kOffscreenRefreshRate; }
    void SetWindowSize(int32_t width, int32_t height) override;
    void GetWindowSize(int32_t* width, int32_t* height) const override;
    void SetFullScreen(bool on) override;
    std::vector<VideoDisplay> Displays() const override;

    OffscreenKind Using() const { return m_using; }
    void SetScreen(int32_t width, int32_t height);

private:
    void ResizeSurface(int32_t width, int32_t height);
    bool OpenEgl(int32_t width, int32_t height, std::string* error);
    bool MakeEglSurface(int32_t width, int32_t height, std::string* error);
    bool OpenOsMesa(int32_t width, int32_t height, std::string* error);
    bool Finish(std::string* error);
    void Release();

    // Taking the front is sound because Displays returns exactly one entry.
    VideoRect Screen() const { return Displays().front().bounds; }

    // What the creator asked for, kept across Close and Open; Auto here means EGL first, then
    // OSMesa.
    OffscreenKind m_want;
    OffscreenKind m_using = OffscreenKind::Auto;  // Auto: not open
    // The screen's size; 0 x 0: the window's size when it opens.
    int32_t m_screenWidth = 0, m_screenHeight = 0;
    // Set once SetScreen has given a size, so that Open no longer replaces it with the window's.
    bool m_screenAsked = false;
    bool m_open = false;
    // GL_Install is given this table's address, so Close uninstalls it before the context goes.
    GLDispatch m_gl;
    int32_t m_width = 0, m_height = 0;

    EGLDisplay m_display = EGL_NO_DISPLAY;
    EGLConfig m_config = nullptr;
    EGLSurface m_surface = EGL_NO_SURFACE;
    EGLContext m_context = EGL_NO_CONTEXT;

    OSMesaContext m_osmesa = nullptr;
    std::vector<uint8_t> m_pixels;  // OSMesa's framebuffer 0, RGBA rows bottom up
};

bool TEglVideo::Open(const VideoConfig& config, std::string* error) {
    if (m_open) return true;
    if (config.width <= 0 || config.height <= 0) {
        if (error)
            *error = "window size " + std::to_string(config.width) + " x " +
                     std::to_string(config.height) + " is not positive";
        return false;
    }
    // The helpers write their reason without a null check, so they get these strings and not the
    // caller's error, which may be null. Keeping two lets the final message name both failures.
    std::string eglWhy, mesaWhy;
    bool ok = false;
    if (m_want != OffscreenKind::OsMesa) {
        ok = OpenEgl(config.width, config.height, &eglWhy);
        // A failed attempt can leave a display, a context or m_using behind; this clears them
        // before OSMesa is tried.
        if (!ok) Release();
    }
    if (!ok && m_want != OffscreenKind::Egl) {
        if (m_want == OffscreenKind::Auto)
            PlatformLog_Line("Surfaceless EGL is not available (%s); using OSMesa\n",
                             eglWhy.c_str());
        ok = OpenOsMesa(config.width, config.height, &mesaWhy);
        if (!ok) Release();
    }
    if (!ok) {
        if (error) {
            *error = "off-screen OpenGL could not be set up:";
            if (!eglWhy.empty()) *error += " EGL: " + eglWhy + ";";
            if (!mesaWhy.empty()) *error += " OSMesa: " + mesaWhy;
        }
        return false;
    }
    m_window.title = config.title;
    m_window.width = config.width;
    m_window.height = config.height;
    // Without a screen asked for, each opening takes the window's size anew: opened at 640 x 480,
    // the screen is 640 x 480 too.
    if (!m_screenAsked) {
        m_screenWidth = config.width;
        m_screenHeight = config.height;
    }
    // Comes last, since it needs m_open and the screen size set above. A 640 x 480 window on its
    // default screen keeps its surface; after SetScreen(1920, 1080) the surface is remade at 1920
    // x 1080.
    if (config.fullScreen) SetFullScreen(true);
    return true;
}

bool TEglVideo::OpenEgl(int32_t width, int32_t height, std::string* error) {
    auto getPlatformDisplay = reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(
        eglGetProcAddress("eglGetPlatformDisplayEXT"));
    if (!getPlatformDisplay) {
        *error = "no eglGetPlatformDisplayEXT";
        return false;
    }
    m_display = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    EGLint major = 0, minor = 0;
    if (m_display == EGL_NO_DISPLAY || !eglInitialize(m_display, &major, &minor)) {
        *error = "the surfaceless display did not initialise";
        // Forgotten so that Release makes no EGL calls on a display that was not initialised.
        m_display = EGL_NO_DISPLAY;
        return false;
    }
    // Has to come before eglCreateContext, which makes a context for the bound API; EGL starts out
    // bound to OpenGL ES.
    if (!eglBindAPI(EGL_OPENGL_API)) {
        *error = "desktop OpenGL is not offered";
        return false;
    }
    // Pairs of name and value ended by EGL_NONE. The colour, depth and stencil sizes are minimums,
    // so the chosen configuration may have more bits.
    const EGLint attributes[] = {EGL_SURFACE_TYPE,
                                 EGL_PBUFFER_BIT,
                                 EGL_RENDERABLE_TYPE,
                                 EGL_OPENGL_BIT,
                                 EGL_RED_SIZE,
                                 8,
                                 EGL_GREEN_SIZE,
                                 8,
                                 EGL_BLUE_SIZE,
                                 8,
                                 EGL_ALPHA_SIZE,
                                 8,
                                 EGL_DEPTH_SIZE,
                                 24,
                                 EGL_STENCIL_SIZE,
                                 8,
                                 EGL_NONE};
    EGLint count = 0;
    // The call also succeeds when nothing matches, hence the test of count.
    if (!eglChooseConfig(m_display, attributes, &m_config, 1, &count) || count < 1) {
        *error = "no RGBA8 pbuffer configuration";
        return false;
    }
    m_context = eglCreateContext(m_display, m_config, EGL_NO_CONTEXT, nullptr);
    if (m_context == EGL_NO_CONTEXT) {
        *error = "no OpenGL context";
        return false;
    }
    // The context must be current before the GL functions are loaded and checked below.
    if (!MakeEglSurface(width, height, error)) return false;
    m_using = OffscreenKind::Egl;
    m_gl = GLDispatch{};
    const std::vector<std::string> missing = GL_LoadDispatch(&m_gl, EglProcAddress);
    if (!GL_CheckContext(m_gl, missing, error)) return false;
    return Finish(error);
}

// Makes the new surface current before it gives up the old one, so a failure leaves m_surface,
// m_width and m_height as they were. Serves both the first opening, when there is no old surface,
// and later resizes.
bool TEglVideo::MakeEglSurface(int32_t width, int32_t height, std::string* error) {
    const EGLint size[] = {EGL_WIDTH, width, EGL_HEIGHT, height, EGL_NONE};
    EGLSurface surface = eglCreatePbufferSurface(m_display, m_config, size);
    if (surface == EGL_NO_SURFACE) {
        *error = "no pbuffer of " + std::to_string(width) + " x " + std::to_string(height);
        return false;
    }
    if (!eglMakeCurrent(m_display, surface, surface, m_context)) {
        eglDestroySurface(m_display, surface);
        *error = "the context could not be made current";
        return false;
    }
    if (m_surface != EGL_NO_SURFACE) eglDestroySurface(m_display, m_surface);
    m_surface = surface;
    m_width = width;
    m_height = height;
    return true;
}

bool TEglVideo::OpenOsMesa(int32_t width, int32_t height, std::string* error) {
    if (!g_osmesa.Load(error)) return false;
    // RGBA colour with 24 depth bits, 8 stencil bits, no accumulation buffer and no shared
    // context, in line with what the EGL path asks for.
    m_osmesa = g_osmesa.createContextExt(OSMESA_RGBA, 24, 8, 0, nullptr);
    if (!m_osmesa) {
        *error = "no OSMesa context";
        return false;
    }
    // Four bytes a pixel: 640 x 480 takes 1,228,800. The casts come before the product, so it is
    // not computed in 32 bits. OSMesa draws straight into this memory, which must stay in place
    // while the context uses it.
    m_pixels.assign(static_cast<size_t>(width) * static_cast<size_t>(height) * 4, 0);
    if (!g_osmesa.makeCurrent(m_osmesa, m_pixels.data(), GL_UNSIGNED_BYTE, width, height)) {
        *error = "the OSMesa context could not be made current";
        return false;
    }
    m_width = width;
    m_height = height;
    m_using = OffscreenKind::OsMesa;
    // Starts from an empty table, so no pointer loaded by a failed EGL attempt survives into this
    // one.
    m_gl = GLDispatch{};
    const std::vector<std::string> missing = GL_LoadDispatch(&m_gl, OsMesaProcAddress);
    if (!GL_CheckContext(m_gl, missing, error)) return false;
    return Finish(error);
}

// The common last step of both paths: the object counts as open only once its context is current
// and its GL table has passed the check.
bool TEglVideo::Finish(std::string* error) {
    m_open = true;
    GL_Install(&m_gl);
    return true;
}

// Tests each handle, so it serves a half-finished opening as well as Close. It leaves m_open and
// the installed GL table alone; Close deals with those first.
void TEglVideo::Release() {
    if (m_display != EGL_NO_DISPLAY) {
        // EGL puts off destroying a surface or context that is still current, so both are let go
        // first.
        eglMakeCurrent(m_display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
        if (m_surface != EGL_NO_SURFACE) eglDestroySurface(m_display, m_surface);
        if (m_context != EGL_NO_CONTEXT) eglDestroyContext(m_display, m_context);
        // The display stays initialised: it is one per process, and its
        // driver keeps process-wide state that must not be unloaded under it.
    }
    m_display = EGL_NO_DISPLAY;
    m_surface = EGL_NO_SURFACE;
    m_context = EGL_NO_CONTEXT;
    // The context goes before m_pixels is cleared, since that memory is its framebuffer.
    if (m_osmesa) g_osmesa.destroyContext(m_osmesa);
    m_osmesa = nullptr;
    m_pixels.clear();
    m_using = OffscreenKind::Auto;
    m_width = m_height = 0;
}

// Uninstalls the GL table while its context still exists, then releases. Calling it again, or from
// the destructor after a failed Open, finds nothing left to free.
void TEglVideo::Close() {
    if (m_open) GL_Install(nullptr);
    m_open = false;
    Release();
}

void TEglVideo::GetDrawableSize(int32_t* width, int32_t* height) const {
    if (width) *width = m_open ? m_width : 0;
    if (height) *height = m_open ? m_height : 0;
}

// The interval is only recorded, as there is no refresh to wait for. OSMesa has no buffers to
// swap; finishing the GL work is what leaves the complete frame in m_pixels.
void TEglVideo::Present(int32_t swapInterval) {
    if (!m_open) return;
    m_window.swapInterval = swapInterval;
    if (m_using == OffscreenKind::Egl)
        eglSwapBuffers(m_display, m_surface);
    else
        m_gl.Finish();
}

// A window in full screen covers the one screen, as a desktop full-screen
// window does: the surface takes the screen's size, and a size asked for
// meanwhile is kept for when full screen ends.
void TEglVideo::SetWindowSize(int32_t width, int32_t height) {
    if (width <= 0 || height <= 0) return;
    IVideo::SetWindowSize(width, height);
    if (!m_window.fullScreen) ResizeSurface(width, height);
}

// In full screen the answer is the screen's size, not the window size held for later; otherwise
// the base class answers.
void TEglVideo::GetWindowSize(int32_t* width, int32_t* height) const {
    if (!m_open || !m_window.fullScreen) return IVideo::GetWindowSize(width, height);
    const VideoRect screen = Screen();
    if (width) *width = screen.width;
    if (height) *height = screen.height;
}

// Leaving full screen goes back to the size in m_window, which may have changed meanwhile: 640 x
// 480 on entry and 800 x 600 asked for since gives an 800 x 600 surface.
void TEglVideo::SetFullScreen(bool on) {
    IVideo::SetFullScreen(on);
    const VideoRect screen = Screen();
    ResizeSurface(on ? screen.width : m_window.width, on ? screen.height : m_window.height);
}

// Until a screen size is known, the headless display's own bounds stand. After that both bounds
// and usable are the whole screen, with its corner at 0, 0.
std::vector<VideoDisplay> TEglVideo::Displays() const {
    VideoDisplay display = Video_HeadlessDisplay();
    if (m_screenWidth > 0 && m_screenHeight > 0)
        display.bounds = display.usable = {0, 0, m_screenWidth, m_screenHeight};
    return {display};
}

// May be called before Open, which then keeps this size. A windowed surface is not touched; it
// takes the new size when full screen begins.
void TEglVideo::SetScreen(int32_t width, int32_t height) {
    if (width <= 0 || height <= 0) return;
    m_screenWidth = width;
    m_screenHeight = height;
    m_screenAsked = true;
    if (m_window.fullScreen) ResizeSurface(width, height);
}

// Does nothing while closed or when the size is unchanged, so callers need not check either. A
// failed resize is logged and not returned, and the old surface stays in use.
void TEglVideo::ResizeSurface(int32_t width, int32_t height) {
    if (!m_open || width <= 0 || height <= 0 || (width == m_width && height == m_height)) return;
    std::string why;
    bool ok = true;
    if (m_using == OffscreenKind::Egl) {
        ok = MakeEglSurface(width, height, &why);
    } else {
        // A second buffer, so the old one remains valid until OSMesa has accepted the new.
        std::vector<uint8_t> pixels(static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
        ok = g_osmesa.makeCurrent(m_osmesa, pixels.data(), GL_UNSIGNED_BYTE, width, height);
        if (ok) {
            // Swapping vectors moves no elements, so the address just given to OSMesa now belongs
            // to m_pixels; the old memory is freed when pixels goes out of scope.
            m_pixels.swap(pixels);
            m_width = width;
            m_height = height;
        }
    }
    if (!ok) PlatformLog_Line("The off-screen surface keeps its size: %s\n", why.c_str());
}

}  // namespace

std::unique_ptr<IVideo> Video_CreateOffscreen(OffscreenKind kind) {
    return std::make_unique<TEglVideo>(kind);
}

// Auto answers for another back end and for one that is not open. The cast rests on Kind() being
// Egl for TEglVideo objects alone.
OffscreenKind Video_OffscreenKind(const IVideo& video) {
    if (video.Kind() != VideoBackendKind::Egl) return OffscreenKind::Auto;
    return static_cast<const TEglVideo&>(video).Using();
}

// A null video or another back end is passed over silently, so callers need not know which one
// they hold.
void Video_SetOffscreenScreen(IVideo* video, int32_t width, int32_t height) {
    if (video && video->Kind() == VideoBackendKind::Egl)
        static_cast<TEglVideo*>(video)->SetScreen(width, height);
}

std::unique_ptr<IVideo> EglVideo_Create() {
    return Video_CreateOffscreen(OffscreenKind::Auto);
}
