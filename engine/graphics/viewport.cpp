/*
 * Keeps the viewport and view area, turns them into GL state, matrices and culling rectangles, and
 * reads pixels back. A new view area sets the integer bounds and the matrices, then marks the
 * culling rectangle stale; GR_D3D_Update_View_Bounds recomputes it from the world matrix only when
 * asked and only while that mark stands. State changes and read-backs that depend on finished
 * drawing flush the batcher first, so queued primitives are drawn under the state they were queued
 * for.
 */
#include "engine/graphics/viewport.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/graphics/batch.h"
#include "engine/graphics/device.h"
#include "engine/graphics/gl_render_state.h"
#include "engine/graphics/gl_texture.h"
#include "engine/graphics/image_png.h"
#include "engine/graphics/matrices.h"
#include "engine/graphics/matrix_math.h"
#include "engine/graphics/render_state.h"
#include "engine/graphics/surfaces.h"
#include "engine/graphics/window_hooks.h"
#include "engine/graphics/window_state.h"
#include "engine/runtime/memory_manager.h"
#include "platform/video/gl_dispatch.h"

CViewport Viewport;

namespace {

constexpr float kPi = 3.14159265358979f;

// A w x h RGBA block, or null when the size is empty or too large.
uint8_t* NewBlock(int32_t w, int32_t h) {
    // The product is taken in 64 bits so that it cannot wrap before the test. The limit is 2^28
    // pixels, or 1 GiB at 4 bytes each; 16384 x 16384 just passes.
    if (w < 1 || h < 1 || int64_t{w} * h > (int64_t{1} << 28)) return nullptr;
    return static_cast<uint8_t*>(VT_ALLOC(static_cast<size_t>(w) * h * 4));
}

}  // namespace

void GR_D3D_Set_View_Port(int32_t x, int32_t y, int32_t w, int32_t h) {
    if (!GraphicsDevice.initialised) return;
    GR_Batch_Flush();
    Viewport.x = x;
    Viewport.y = y;
    Viewport.width = w;
    Viewport.height = h;
    GR_GL_Set_Viewport(x, y, w, h);
}

// The rectangle is remembered as given, before any turning over, so GR_GL_Restore_Viewport can
// pass it back through here and have it placed for the orientation of that moment. With
// orientation 1 and a window height of 1080, y = 100 and h = 200 give GL row 780.
void GR_GL_Set_Viewport(int32_t x, int32_t y, int32_t w, int32_t h) {
    Viewport.glX = x;
    Viewport.glY = y;
    Viewport.glWidth = w;
    Viewport.glHeight = h;
    // The window counts rows from the bottom of its drawable (which is larger
    // than the drawing area in full screen); surfaces hold theirs the other
    // way up and take the rectangle as it is.
    const int32_t gy = GLRenderState.orientation == 1 ? GR_Window_Get_Height() - y - h : y;
    // With the scissor test on, clears are confined to the rectangle as well; the viewport alone
    // would not limit them.
    vtgl::Enable(GL_SCISSOR_TEST);
    vtgl::Viewport(x, gy, w, h);
    vtgl::Scissor(x, gy, w, h);
}

void GR_GL_Restore_Viewport() {
    const CViewport& v = Viewport;
    GR_GL_Set_Viewport(v.glX, v.glY, v.glWidth, v.glHeight);
}

void GR_D3D_Set_View_Bounds(float x, float y, float w, float h, float angle) {
    tagZKRECT& b = Viewport.bounds;
    if (std::fabs(angle) < 0.001f) {
        // The casts cut toward zero, so the 0.999 margins round each edge outward: x = 10.5 and w
        // = 100 give left 9 and right 111.
        b.left = static_cast<int32_t>(x - 0.999f);
        b.top = static_cast<int32_t>(y - 0.999f);
        b.right = static_cast<int32_t>(x + 0.999f + w);
        b.bottom = static_cast<int32_t>(y + 0.999f + h);
        return;
    }
    const float a = angle * kPi / 180.0f;
    // Absolute values give the size of the upright box around the turned rectangle whatever the
    // quadrant. A 640 x 480 area at 90 degrees needs about 480 x 640 around the same centre, so
    // left moves in by 80 and top moves out by 80.
    const float s = std::fabs(std::sin(a)), c = std::fabs(std::cos(a));
    const float bw = c * w + s * h, bh = s * w + c * h;
    b.left = static_cast<int32_t>(x + (w - bw) / 2);
    b.right = static_cast<int32_t>(x + (w + bw) / 2);
    b.top = static_cast<int32_t>(y + (h - bh) / 2);
    b.bottom = static_cast<int32_t>(y + (h + bh) / 2);
}

void GR_D3D_Record_View_Area(float x, float y, float w, float h, float angle) {
    CViewport& v = Viewport;
    v.areaX = x;
    v.areaY = y;
    v.areaWidth = w;
    v.areaHeight = h;
    v.areaAngle = angle;
    GR_D3D_Set_View_Bounds(x, y, w, h, angle);
}

void GR_D3D_Set_View_Area(float x, float y, float w, float h, float angle) {
    GR_D3D_Record_View_Area(x, y, w, h, angle);
    const float a = angle * kPi / 180.0f;
    const float cx = x + w / 2, cy = y + h / 2;
    // Turning the up vector by the negative angle rotates the picture about the view's centre; at
    // angle 0 it is plain +y.
    const float up[3] = {std::sin(-a), std::cos(-a), 0};
    const float target[3] = {cx, cy, 0};
    const float s = static_cast<float>(GLRenderState.orientation);
    float view[16], projection[16];
    if (MatrixState.mode3D && RenderFrontEnd.perspective) {
        // The eye stands one view width in front of the z = 0 plane, and the projection takes the
        // view's own proportions, 1 to h / w.
        const float eye[3] = {cx, cy, -w};
        Matrix_LookAt(view, eye, target, up);
        Matrix_Perspective(projection, 1.0f, s * h / w, 1.0f, 32000.0f);
    } else {
        const float eye[3] = {cx, cy, -16000.0f};
        Matrix_LookAt(view, eye, target, up);
        // The height's sign depends on both the target's orientation and the 3D mode; changing
        // either one alone turns the picture over.
        Matrix_Ortho(projection, w, (MatrixState.mode3D ? s : -s) * h, 1.0f, 32000.0f);
    }
    GR_D3D_Set_Matrices(nullptr, view, projection);
    GR_D3D_Invalidate_View_Bounds();
}

void GR_D3D_Invalidate_View_Bounds() {
    Viewport.stale = true;
}

// Taking the mark makes the next GR_D3D_Update_View_Bounds do nothing, so a caller that gets true
// takes over whatever the change called for.
bool GR_D3D_TakeViewBoundsInvalid() {
    const bool stale = Viewport.stale;
    Viewport.stale = false;
    return stale;
}

void GR_D3D_Update_View_Bounds() {
    CViewport& v = Viewport;
    if (!v.stale) return;
    v.stale = false;
    float inv[16];
    // The inverse is made in place, so it works on a copy and the live world matrix stays intact.
    std::memcpy(inv, MatrixState.slots[kMatrixWorld], sizeof inv);
    Matrix_Inverse(inv);
    const float xs[2] = {static_cast<float>(v.bounds.left), static_cast<float>(v.bounds.right)};
    const float ys[2] = {static_cast<float>(v.bounds.top), static_cast<float>(v.bounds.bottom)};
    bool first = true;
    // All four corners are needed because a rotation can make any of them the extreme one. Under a
    // world matrix that only moves things 100 to the right, bounds of 0..640 become a culling
    // range of -100..540.
    for (float py : ys) {
        for (float px : xs) {
            const int32_t tx = static_cast<int32_t>(inv[0] * px + inv[4] * py + inv[12]);
            const int32_t ty = static_cast<int32_t>(inv[1] * px + inv[5] * py + inv[13]);
            // The first corner replaces the old rectangle; merging into it instead would let the
            // area only ever grow.
            if (first) {
                v.cull = {tx, ty, tx, ty};
                first = false;
                continue;
            }
            v.cull.left = std::min(v.cull.left, tx);
            v.cull.right = std::max(v.cull.right, tx);
            v.cull.top = std::min(v.cull.top, ty);
            v.cull.bottom = std::max(v.cull.bottom, ty);
        }
    }
}

void GR_D3D_Resize(int32_t width, int32_t height) {
    CGraphicsDevice& d = GraphicsDevice;
    width = std::min(width, d.displayWidth);
    height = std::min(height, d.displayHeight);
    // Tested after the clamp, so a request beyond the display changes nothing when the area
    // already fills it.
    if (width == d.windowWidth && height == d.windowHeight) return;
    d.windowWidth = width;
    d.windowHeight = height;
    // Before the device is up only the sizes, the view area and the window follow; no GL call is
    // made here.
    if (d.initialised) {
        GR_Batch_Flush();
        Viewport.x = Viewport.y = 0;
        Viewport.width = width;
        Viewport.height = height;
        GR_GL_Set_Viewport(0, 0, width, height);
    }
    GR_D3D_Set_View_Area(0, 0, static_cast<float>(width), static_cast<float>(height), 0);
    // The window follows the drawing area (the shell fits it to its screen).
    if (WindowHooks.setWindowSize) WindowHooks.setWindowSize(width, height);
}

void GR_D3D_Get_Window_Size(int32_t* width, int32_t* height) {
    *width = GraphicsDevice.windowWidth;
    *height = GraphicsDevice.windowHeight;
}

uint8_t* GR_GL_Read_Screen_Pixels(int32_t x, int32_t y, int32_t w, int32_t h) {
    // The block passes to the caller, who releases it with VT_FREE as GR_D3D_Get_Pixel does.
    uint8_t* out = NewBlock(w, h);
    if (!out) return nullptr;
    GR_Batch_Flush();
    const size_t row = static_cast<size_t>(w) * 4;
    std::vector<uint8_t> rows(row * static_cast<size_t>(h));
    vtgl::PixelStorei(GL_PACK_ALIGNMENT, 4);
    // The rows of the bound target: the window and the application surface
    // hold the picture bottom-up, counted from the bottom of their own
    // height; any other surface holds its first row at GL row 0.
    const RenderTargetEntry& target = GR_GL_Current_Target();
    const int32_t height = target.framebuffer != 0 ? target.height : GR_Window_Get_Height();
    const bool bottomUp = target.framebuffer == 0 ||
                          target.framebuffer == GR_Application_Surface_Framebuffer();
    // For a height of 720, y = 10 and h = 20 start the read at GL row 690. The rows then arrive
    // last one first, and the copy below reverses them.
    vtgl::ReadPixels(x, bottomUp ? height - y - h : y, w, h, GL_RGBA, GL_UNSIGNED_BYTE,
                     rows.data());
    for (int32_t r = 0; r < h; ++r)
        std::memcpy(out + static_cast<size_t>(r) * row,
                    rows.data() + static_cast<size_t>(bottomUp ? h - 1 - r : r) * row, row);
    return out;
}

uint32_t GR_D3D_Get_Pixel(int32_t x, int32_t y) {
    uint8_t* p = GR_GL_Read_Screen_Pixels(x, y, 1, 1);
    // A pixel whose four bytes are all 0 also reads as 0, so that result alone does not tell a
    // failure.
    if (!p) return 0;
    const uint32_t value =
        uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
    VT_FREE(p);
    return value;
}

uint8_t* GR_GL_Read_GLTexture_Pixels(GLTexture* t, int32_t x, int32_t y, int32_t w, int32_t h) {
    if (!t || x < 0 || y < 0 || w < 1 || h < 1) return nullptr;
    // Textures of page data or pixel blocks are read from their source, which
    // holds exactly what was uploaded; render targets only live in GL.
    if (!t->framebuffer) {
        bool decoded = false;
        int32_t tw = 0, th = 0;
        const uint8_t* pixels = GLTexture_DecodePixels(t, &decoded, &tw, &th);
        uint8_t* out = nullptr;
        // The block is allocated last, once the rectangle is known to fit, so a refusal leaves
        // nothing to free. The sums are 64-bit so that a large x or y cannot wrap past the test.
        if (pixels && int64_t{x} + w <= tw && int64_t{y} + h <= th && (out = NewBlock(w, h))) {
            for (int32_t r = 0; r < h; ++r)
                std::memcpy(out + static_cast<size_t>(r) * w * 4,
                            pixels + (static_cast<size_t>(y + r) * tw + x) * 4,
                            static_cast<size_t>(w) * 4);
        }
        // The decoded pixels are released only after the rows have been copied out of them.
        if (decoded) PNG_Free_Decoded();
        return out;
    }
    if (!t->name || int64_t{x} + w > t->width || int64_t{y} + h > t->height) return nullptr;
    uint8_t* out = NewBlock(w, h);
    if (!out) return nullptr;
    GR_Batch_Flush();
    vtgl::PixelStorei(GL_PACK_ALIGNMENT, 4);
    vtgl::Flush();
    // A texture cannot be read directly through ReadPixels, so a temporary framebuffer is wrapped
    // around it. The rows are kept in GL order, without the reversal done for the window.
    GLuint fb = 0;
    vtgl::GenFramebuffers(1, &fb);
    vtgl::BindFramebuffer(GL_FRAMEBUFFER, fb);
    vtgl::FramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, t->name, 0);
    vtgl::Flush();
    vtgl::ReadPixels(x, y, w, h, GL_RGBA, GL_UNSIGNED_BYTE, out);
    vtgl::DeleteFramebuffers(1, &fb);
    // The temporary framebuffer took the binding, so the current target is bound again; otherwise
    // later drawing would miss it.
    GR_GL_Bind_Framebuffer(GLTextures.currentFramebuffer);
    return out;
}
