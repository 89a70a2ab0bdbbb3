// Sections: [initialisation] [frames] [reset and release] [display answers]
#include "engine/graphics/device.h"

#include <algorithm>
#include <chrono>

#include "engine/graphics/batch.h"
#include "engine/graphics/debug_overlay.h"
#include "engine/graphics/gl_caps.h"
#include "engine/graphics/gl_render_state.h"
#include "engine/graphics/gl_texture.h"
#include "engine/graphics/matrices.h"
#include "engine/graphics/matrix_math.h"
#include "engine/graphics/render_state.h"
#include "engine/graphics/render_state_frontend.h"
#include "engine/graphics/shader.h"
#include "engine/graphics/shader_assets.h"
#include "engine/graphics/surfaces.h"
#include "engine/graphics/texture_table.h"
#include "engine/graphics/vertex_format.h"
#include "engine/graphics/viewport.h"
#include "engine/graphics/window_clear.h"
#include "engine/graphics/window_hooks.h"
#include "engine/runtime/platform_services.h"
#include "engine/runtime/profiler_markers.h"
#include "platform/video/gl_dispatch.h"

CGraphicsDevice GraphicsDevice;

// [initialisation] ------------------------------------------------------------

namespace {

// Takes the size of the first display listed. With no video back end, no display or no positive
// width, the size already in the record stays, 1024 x 768 at first.
void ReadDisplaySize() {
    if (!Engine.video) return;
    const std::vector<VideoDisplay> displays = Engine.video->Displays();
    if (displays.empty() || displays[0].bounds.width <= 0) return;
    GraphicsDevice.displayWidth = displays[0].bounds.width;
    GraphicsDevice.displayHeight = displays[0].bounds.height;
}

}  // namespace

// Shared by the first start and by GR_D3D_Restore_Device, so it must cope with records left from
// an earlier context as well as with none. It stores the size as given; clamping is done by
// GR_D3D_Init.
bool GR_D3D_Device_Init(int32_t width, int32_t height, uint32_t flags) {
    CGraphicsDevice& d = GraphicsDevice;
    d.initialised = true;
    DebugOverlay_Init();
    d.windowWidth = width;
    d.windowHeight = height;
    vtgl::DepthRange(0.0, 1.0);
    vtgl::Enable(GL_SCISSOR_TEST);
    vtgl::Disable(GL_BLEND);
    vtgl::Disable(GL_CULL_FACE);
    vtgl::Disable(GL_STENCIL_TEST);
    vtgl::Disable(GL_DITHER);
    vtgl::DepthFunc(GL_LEQUAL);
    GR_GL_Probe_Capabilities();
    // A new context (and the probe's own parameter calls): no texture holds
    // what its record says.
    GR_GL_Forget_Sampler_State();
    // Flags of 0x18 switch both options on, and 0x08 only interpolation.
    d.interpolate = (flags & (1u << 3)) != 0;
    d.keepAspect = (flags & (1u << 4)) != 0;
    GR_GL_Recreate_White_Texture();
    Shader_Start();
    GR_GL_Build_Default_Shaders();
    // After a device reset the programs kept their records: link them again.
    Shader_Restore_Programs();
    return true;
}

// Brings up the device, then puts matrices, render states, viewport and view area into a known
// state for the clamped size.
bool GR_D3D_Init(uint32_t width, uint32_t height, uint32_t flags) {
    CGraphicsDevice& d = GraphicsDevice;
    // Must come before the clamping below, which would otherwise use the old display size.
    ReadDisplaySize();
    // The unsigned cap comes before the cast: 0xFFFFFFFF would turn into -1 and win the outer
    // minimum. A width of 1920 on a display 1366 wide becomes 1366.
    const int32_t w =
        std::min(static_cast<int32_t>(std::min<uint32_t>(width, 1u << 30)), d.displayWidth);
    const int32_t h =
        std::min(static_cast<int32_t>(std::min<uint32_t>(height, 1u << 30)), d.displayHeight);
    if (!GR_D3D_Device_Init(w, h, flags)) return false;
    float identity[16];
    Matrix_Identity(identity);
    GR_D3D_Set_Matrix(kMatrixWorld, identity);
    GR_Texture_Free_Handles();
    RenderStateManager.SetDefaults();
    GR_D3D_Reset_State();
    GR_D3D_Clear(0, 0, 7, 1.0f);
    GR_Batch_Flush();
    Viewport.x = Viewport.y = 0;
    Viewport.width = w;
    Viewport.height = h;
    GR_GL_Set_Viewport(0, 0, w, h);
    GR_D3D_Set_View_Area(0, 0, static_cast<float>(w), static_cast<float>(h), 0);
    if (d.whiteTexture < 0) GR_D3D_Create_White_Texture();
    return true;
}

void GR_D3D_Set_Display_Mode() {}

void GR_D3D_Create_White_Texture() {
    const uint8_t white[4] = {0xFF, 0xFF, 0xFF, 0xFF};
    GraphicsDevice.whiteTexture = GR_Texture_Create_From_Pixels(1, 1, white, 4);
}

// Setting the handle to -1 makes a second call harmless and lets GR_D3D_Init create the texture
// again.
void GR_D3D_Free_White_Texture() {
    if (GraphicsDevice.whiteTexture >= 0) GR_Texture_Free(GraphicsDevice.whiteTexture);
    GraphicsDevice.whiteTexture = -1;
}

// [frames] --------------------------------------------------------------------

bool Start_Frame() {
    CGraphicsDevice& d = GraphicsDevice;
    if (!d.initialised) return false;
    ProfilerScope marker(PROFILE_CATEGORY_RUNNER, PROFILE_START_FRAME);
    if (!d.inFrame) {
        d.inFrame = true;
        ++d.frameNumber;
        DebugTiming_FrameStart();
        // Cleared when a new frame starts, not when one ends, so the request made by End_Frame can
        // still be read between frames.
        d.presentRequest = false;
        Batch.batchesFlushed = 0;
        GLTextures.binds = 0;
        GR_GL_Bind_White_Texture();
    }
    return true;
}

bool End_Frame(bool present) {
    CGraphicsDevice& d = GraphicsDevice;
    if (!d.initialised) return false;
    const auto start = std::chrono::steady_clock::now();
    if (d.inFrame) {
        ProfilerScope marker(PROFILE_CATEGORY_RUNNER, PROFILE_END_FRAME);
        // Drawn while the frame is open and before the flush, so whatever the overlay adds to the
        // batch goes out with this frame.
        DebugOverlay_Draw();
        GR_Batch_Flush();
        GR_Batch_Reset();
        vtgl::ActiveTexture(GL_TEXTURE0);
        // The record has to follow the GL call above, or later code would believe another texture
        // unit is active.
        GLTextures.activeStage = 0;
        d.inFrame = false;
    }
    // Stands outside the frame test, so a present can be requested with no frame open. The time
    // stored is that spent in this function; the window is not shown here.
    if (present) {
        d.presentRequest = true;
        d.presentMicros = std::chrono::duration_cast<std::chrono::microseconds>(
                              std::chrono::steady_clock::now() - start)
                              .count();
    }
    return true;
}

bool GR_Frame_Presented() {
    return GraphicsDevice.presentRequest;
}

void GR_Frame_SetPresented(bool presented) {
    GraphicsDevice.presentRequest = presented;
}

// Ends the open frame if there is one. Otherwise Start_Frame opens a new one first, which also
// advances the frame number.
bool GR_D3D_Present_Frame() {
    Start_Frame();
    End_Frame(true);
    return true;
}

// [reset and release] ---------------------------------------------------------

void GR_D3D_Prepare_Reset() {}

bool GR_D3D_Reset_Display() {
    GR_Surface_Free_All();
    // The shell brings the window to the full-screen state asked for and
    // applies the vertical-blank wait.
    if (WindowHooks.toggleFullScreen) WindowHooks.toggleFullScreen();
    GR_D3D_Clear(0, 0, 7, 1.0f);
    // In newMode the current render states are kept and flushed again; otherwise they go through a
    // full reset.
    if (GraphicsDevice.newMode)
        RenderStateManager.ForceFlush();
    else
        GR_D3D_Reset_State();
    return true;
}

void GR_D3D_Shutdown() {
    GR_D3D_Free_White_Texture();
    GR_Surface_Free_All();
}

// The order matters: pending batch geometry is drawn first, while the programs and textures it
// uses still exist.
void GR_D3D_Release_Device() {
    if (GraphicsDevice.inFrame) {
        GR_Batch_Flush();
        GR_Batch_Reset();
    }
    Shader_Release_GL();
    GR_Batch_Release_Stream();
    GR_GL_Free_White_Texture();
    // The flag is up only for the flush below and must come down again, or later texture work
    // would run as if surfaces were still being released.
    GLTextures.releasingSurfaces = true;
    GR_Texture_Flush(true);
    GLTextures.releasingSurfaces = false;
    GR_GL_Forget_Sampler_State();
    // What the old context had bound means nothing in the next one.
    for (GLTexture*& b : GLTextures.bound) b = nullptr;
    // No texture unit has the number -1, so the record cannot match the first unit selected in the
    // next context.
    GLTextures.activeStage = -1;
    GLTextures.currentFramebuffer = 0;
    // A frame cut short by the release is dropped, so the next Start_Frame begins a new one.
    GraphicsDevice.inFrame = false;
}

bool GR_D3D_Restore_Device(int32_t width, int32_t height, uint32_t flags) {
    if (!GR_D3D_Device_Init(width, height, flags)) return false;
    // A new context starts from GL's defaults: every render state is sent
    // again, and the viewport and matrices with it.
    GR_D3D_Reset_State();
    // The Viewport record outlives the release, so the new context gets the same rectangle as the
    // old one.
    GR_GL_Set_Viewport(Viewport.x, Viewport.y, Viewport.width, Viewport.height);
    float world[16];
    // Read and set back unchanged: the value is already right, and the call is made for its effect
    // on the new context.
    GR_D3D_Get_Matrix(kMatrixWorld, world);
    GR_D3D_Set_Matrix(kMatrixWorld, world);
    ShaderAssets_Resend_Applied();
    return true;
}

// GL objects go first, while the program records that refer to them still exist; only then are the
// records dropped.
void GR_D3D_FreeDeviceObjects() {
    GR_D3D_Release_Device();
    Shader_Free_All();
    Shader_Reset();
    ShaderAssets_Forget_Programs();
}

// Puts whole records back to their initial values, so the display size returns to 1024 x 768, the
// frame number to 0 and the white texture handle to -1. GR_D3D_Init is needed before drawing
// again.
void GR_Device_Reset() {
    WindowClear = CWindowClear{};
    GR_Surface_Reset();
    GR_Texture_Reset_Table();
    GR_Batch_Reset();
    GR_Batch_Forget_Stream();
    Shader_Reset();
    ShaderAssets_Free();
    GR_GL_Textures_Reset();
    VertexFormat_Free_All();
    GraphicsDevice = CGraphicsDevice{};
    GLCaps = CGLCaps{};
    GLRenderState = CGLRenderState{};
    MatrixState = CMatrixState{};
    Viewport = CViewport{};
    RenderStateManager.SetDefaults();
}

// [display answers] -----------------------------------------------------------

int32_t GR_D3D_Get_Display_Width() {
    // The display's size, not the window's; it stays at the default until GR_D3D_Init has read the
    // display.
    return GraphicsDevice.displayWidth;
}

int32_t GR_D3D_Get_Display_Height() {
    return GraphicsDevice.displayHeight;
}
