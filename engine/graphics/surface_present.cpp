// The window's copy of a surface made as a framebuffer blit where a textured
// quad would write exactly the surface's texels, one to a pixel. The blit
// leaves GL's drawing state untouched and a software rasteriser turns it into
// row copies when the two buffers share their byte order; the quad costs a
// texture fetch for every pixel.
#include <cmath>

#include "engine/graphics/batch.h"
#include "engine/graphics/gl_render_state.h"
#include "engine/graphics/gl_texture.h"
#include "engine/graphics/matrices.h"
#include "engine/graphics/render_state.h"
#include "engine/graphics/shader.h"
#include "engine/graphics/surfaces.h"
#include "engine/graphics/texture_table.h"
#include "engine/graphics/viewport.h"
#include "engine/graphics/window_state.h"
#include "platform/video/gl_dispatch.h"

namespace {

// Within this of a whole pixel a corner samples its texel's centre: the
// rasteriser's own sub-pixel grid is coarser.
constexpr float kPixelSlack = 1.0f / 512;

bool Whole(float v, int32_t* out) {
    const float r = std::round(v);
    if (std::fabs(v - r) > kPixelSlack || std::fabs(r) > 1e8f) return false;
    *out = static_cast<int32_t>(r);
    return true;
}

// The window pixel (from the top left) that room point (x, y) lands on
// through the world-view-projection and the viewport, when the transform is
// a plain scale and offset with its depth inside the clip volume.
bool WindowPixel(const float m[16], float x, float y, float* px, float* py) {
    const float z = MatrixState.depth;
    const float cz = m[2] * x + m[6] * y + m[10] * z + m[14];
    if (!(cz >= -1.0f && cz <= 1.0f)) return false;
    const float cx = m[0] * x + m[12], cy = m[5] * y + m[13];
    const CViewport& v = Viewport;
    *px = static_cast<float>(v.glX) + (cx + 1.0f) * 0.5f * static_cast<float>(v.glWidth);
    *py = static_cast<float>(v.glY) + (1.0f - cy) * 0.5f * static_cast<float>(v.glHeight);
    return true;
}

}  // namespace

bool GR_Surface_Present_As_Copy(int32_t id, float x, float y, float w, float h) {
    // Drawn into the window with nothing but the texels reaching it: no game
    // shader, every channel written, no colour but white (the caller turned
    // blending, alpha test, fog, depth and stencil tests off in GL).
    if (GLTextures.currentFramebuffer != 0 || GLRenderState.orientation != 1) return false;
    if (GLRenderState.fog || GLRenderState.alphaTest) return false;
    if (Shaders.user || (Shaders.changePending && Shaders.pending)) return false;
    if ((RenderStateManager.GetRenderState(kRsColourWriteEnable) & 15u) != 15u) return false;
    const int32_t texture = GR_Surface_Get_Texture(id);
    const GLTexture* t = GR_Texture_Get(texture);
    const int32_t sw = GR_Surface_Get_Width(id), sh = GR_Surface_Get_Height(id);
    if (!t || !t->framebuffer || t->width != sw || t->height != sh || sw <= 0 || sh <= 0)
        return false;
    // The quad's corners must land on whole pixels, one texel to a pixel,
    // the right way up and round.
    const float* m = MatrixState.slots[kMatrixWorldViewProjection];
    if (m[1] != 0 || m[3] != 0 || m[4] != 0 || m[7] != 0 || m[11] != 0 || m[15] != 1) return false;
    float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    if (!WindowPixel(m, x, y, &x0, &y0) || !WindowPixel(m, x + w, y + h, &x1, &y1)) return false;
    int32_t left = 0, top = 0, right = 0, bottom = 0;
    if (!Whole(x0, &left) || !Whole(y0, &top) || !Whole(x1, &right) || !Whole(y1, &bottom))
        return false;
    if (right - left != sw || bottom - top != sh) return false;
    // A blit into a multisampled window is refused by GL (a driver may give
    // one unasked): the quad is drawn there.
    GLint sampleBuffers = 0;
    vtgl::GetIntegerv(GL_SAMPLE_BUFFERS, &sampleBuffers);
    if (sampleBuffers != 0) return false;
    GR_Batch_Flush();
    // The surface holds its top row at GL row 0; the window counts rows from
    // its bottom. The scissor, which both a quad and a blit honour, stays.
    const int32_t windowHeight = GR_Window_Get_Height();
    vtgl::BindFramebuffer(GL_READ_FRAMEBUFFER, t->framebuffer);
    vtgl::BindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    vtgl::BlitFramebuffer(0, 0, sw, sh, left, windowHeight - top, right, windowHeight - bottom,
                          GL_COLOR_BUFFER_BIT, GL_NEAREST);
    vtgl::BindFramebuffer(GL_FRAMEBUFFER, 0);
    return true;
}
