/*
 * Opens the game window through the video back end, measures it and sets up GL state around each
 * frame drawn into it. GR_GL_Set_Display_Size comes first; until a window is open, the frame
 * functions return without touching GL. In a frame, GR_View_BeginRender measures the window and
 * prepares or clears it, GR_View_EndRender finishes the drawing, and GR_Display_Present shows the
 * result. GLView carries the sizes and the pending clear from one call to the next.
 */
#include "engine/graphics/display.h"

#include <cstring>
#include <string>

#include "engine/runtime/console.h"
#include "engine/runtime/platform_services.h"
#include "platform/video/gl_dispatch.h"

CGLView GLView;

void GR_Display_Reset() {
    GLView = CGLView();
}
CDisplayHooks DisplayHooks;

namespace {

bool Open() {
    return Engine.video && Engine.video->IsOpen();
}

// The pointer is scaled from window points to drawable pixels; the
// drawable's size is kept for the frame.
void SyncViewSize() {
    // Callers must have checked that the back end is open, as it is used here without a test. A
    // window of 640 x 480 points may have a drawable of 1280 x 960 pixels, so both sizes are
    // passed on.
    int32_t points[2] = {0, 0}, pixels[2] = {0, 0};
    Engine.video->GetWindowSize(&points[0], &points[1]);
    Engine.video->GetDrawableSize(&pixels[0], &pixels[1]);
    if (DisplayHooks.viewSized) DisplayHooks.viewSized(points[0], points[1], pixels[0], pixels[1]);
    GLView.frameWidth = pixels[0];
    GLView.frameHeight = pixels[1];
}

void SetFullViewport() {
    int32_t w = 0, h = 0;
    GR_Display_GetDrawableSize(&w, &h);
    vtgl::Viewport(0, 0, w, h);
    vtgl::Scissor(0, 0, w, h);
}

}  // namespace

bool GR_GL_Set_Display_Size(int32_t width, int32_t height) {
    IVideo* video = Engine.video.get();
    // An open window is left alone, so a later call with another size neither resizes it nor
    // changes the render size.
    if (!video || video->IsOpen()) return true;
    VideoConfig config;
    // A size of zero or less keeps the default in VideoConfig. The render size below is taken from
    // config for the same reason.
    if (width > 0) config.width = width;
    if (height > 0) config.height = height;
    std::string error;
    if (!video->Open(config, &error)) {
        ErrorConsole.Output("The window could not be opened: %s\n", error.c_str());
        return false;
    }
    GR_View_SetRenderSize(config.width, config.height);
    SyncViewSize();
    return true;
}

void GR_Display_Present(int32_t swapInterval) {
    if (Open()) Engine.video->Present(swapInterval);
}

double GR_Display_RefreshRate() {
    return Engine.video ? Engine.video->RefreshRate() : 0.0;
}

bool GR_Display_IsOpen() {
    return Open();
}

void GR_Display_GetDrawableSize(int32_t* width, int32_t* height) {
    if (Open()) {
        Engine.video->GetDrawableSize(width, height);
        return;
    }
    if (width) *width = 0;
    if (height) *height = 0;
}

// On failure the outputs are left untouched. On success framebuffer 0 stays bound, so a caller
// drawing elsewhere must bind its own target again.
bool GR_Display_ReadPixels(std::vector<uint8_t>* rgba, int32_t* width, int32_t* height) {
    int32_t w = 0, h = 0;
    GR_Display_GetDrawableSize(&w, &h);
    if (w <= 0 || h <= 0) return false;
    const size_t row = static_cast<size_t>(w) * 4;
    std::vector<uint8_t> bottomUp(row * static_cast<size_t>(h));
    vtgl::BindFramebuffer(GL_FRAMEBUFFER, 0);
    // The buffer has no padding between rows. With an alignment of 8, a 3 pixel row of 12 bytes
    // would take 16 and the read would run past the end.
    vtgl::PixelStorei(GL_PACK_ALIGNMENT, 1);
    vtgl::ReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, bottomUp.data());
    // GL counts rows from the bottom; images from the top.
    rgba->resize(bottomUp.size());
    // With h = 4, image row 0 is copied from GL row 3 and row 3 from GL row 0.
    for (int32_t y = 0; y < h; ++y)
        std::memcpy(rgba->data() + static_cast<size_t>(y) * row,
                    bottomUp.data() + static_cast<size_t>(h - 1 - y) * row, row);
    *width = w;
    *height = h;
    return true;
}

void GR_View_SetRenderSize(int32_t width, int32_t height) {
    if (width == GLView.renderWidth && height == GLView.renderHeight) return;
    GLView.requiresClear = true;
    GLView.renderWidth = width;
    GLView.renderHeight = height;
}

void GR_View_BeginRender(bool clear) {
    if (!Open()) return;
    SyncViewSize();
    SetFullViewport();
    // glClear obeys the depth mask, the scissor test and the colour mask, so all three are opened
    // up before it. The colour mask alone is saved and put back.
    vtgl::DepthMask(GL_TRUE);
    vtgl::Disable(GL_SCISSOR_TEST);
    vtgl::ClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    vtgl::ClearDepth(1.0);
    GLboolean mask[4] = {GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE};
    vtgl::GetBooleanv(GL_COLOR_WRITEMASK, mask);
    vtgl::ColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    if (GLView.requiresClear || clear) {
        // The request is dropped only once a clear is really done; while no window is open it
        // stays pending.
        GLView.requiresClear = false;
        vtgl::Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    }
    vtgl::ColorMask(mask[0], mask[1], mask[2], mask[3]);
    vtgl::Enable(GL_SCISSOR_TEST);
    vtgl::Enable(GL_BLEND);
    vtgl::Enable(GL_DEPTH_TEST);
}

void GR_View_SyncSize() {
    if (Open()) SyncViewSize();
}

void GR_View_EndRender(bool flip) {
    if (!Open()) return;
    vtgl::BindFramebuffer(GL_FRAMEBUFFER, 0);
    if (flip) {
        GLboolean mask[4] = {GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE};
        vtgl::GetBooleanv(GL_COLOR_WRITEMASK, mask);
        vtgl::ColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        SetFullViewport();
        vtgl::Disable(GL_SCISSOR_TEST);
        vtgl::ClearColor(0.0f, 0.0f, 0.0f, 1.0f);
        vtgl::ClearDepth(1.0);
        vtgl::ColorMask(mask[0], mask[1], mask[2], mask[3]);
    }
    // Waits until GL has completed all commands, with or without flip.
    vtgl::Finish();
}
