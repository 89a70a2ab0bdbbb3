#include "engine/graphics/window_clear.h"

#include "engine/graphics/batch.h"
#include "engine/graphics/gl_texture.h"
#include "engine/graphics/matrices.h"
#include "engine/graphics/viewport.h"
#include "engine/graphics/window_state.h"
#include "platform/video/gl_dispatch.h"

CWindowClear WindowClear;

namespace {

// Whether a clear of the viewport (its scissor) reaches all the held-back
// clear would.
bool Covers() {
    const CWindowClear& c = WindowClear;
    const CViewport& vp = Viewport;
    return vp.glX <= c.left && vp.glY <= c.top && vp.glX + vp.glWidth >= c.left + c.width &&
           vp.glY + vp.glHeight >= c.top + c.height;
}

void Make() {
    CWindowClear& c = WindowClear;
    c.pending = false;
    // The clear writes through the depth and stencil write masks: both are
    // opened for it and given back as they were.
    GLboolean depthMask = GL_TRUE;
    GLint stencilMask = -1;
    vtgl::GetBooleanv(GL_DEPTH_WRITEMASK, &depthMask);
    vtgl::GetIntegerv(GL_STENCIL_WRITEMASK, &stencilMask);
    vtgl::DepthMask(GL_TRUE);
    vtgl::StencilMask(0xFFFFFFFFu);
    vtgl::ClearDepth(1.0);
    vtgl::ClearStencil(c.stencil);
    if (c.whole) {
        vtgl::Disable(GL_SCISSOR_TEST);
    } else {
        vtgl::Scissor(c.x, c.y, c.width, c.height);
    }
    vtgl::Clear(GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    vtgl::Enable(GL_SCISSOR_TEST);
    GR_GL_Restore_Viewport();
    vtgl::DepthMask(depthMask);
    vtgl::StencilMask(static_cast<GLuint>(stencilMask));
}

}  // namespace

bool GR_D3D_Clear_Window_Depth_Later(int32_t stencil) {
    if (GLTextures.currentFramebuffer != 0 || MatrixState.quadClear) return false;
    GR_Batch_Flush();
    // One held back and not yet needed is taken over by this one where it
    // lies inside it: nothing has tested or written depth or stencil since.
    if (WindowClear.pending && !Covers()) Make();
    CWindowClear& c = WindowClear;
    const CViewport& vp = Viewport;
    c.pending = true;
    c.stencil = stencil;
    c.whole = vp.glX == 0 && vp.glY == 0 && vp.glWidth == GR_Window_Get_Width() &&
              vp.glHeight == GR_Window_Get_Height();
    c.left = vp.glX;
    c.top = vp.glY;
    c.x = vp.glX;
    c.y = GR_Window_Get_Height() - vp.glY - vp.glHeight;
    c.width = vp.glWidth;
    c.height = vp.glHeight;
    return true;
}

void GR_GL_Settle_Window_Clear() {
    if (!WindowClear.pending || GLTextures.currentFramebuffer != 0) return;
    if (vtgl::IsEnabled(GL_DEPTH_TEST) || vtgl::IsEnabled(GL_STENCIL_TEST)) Make();
}

void GR_GL_Settle_Window_Clear_Before_Clear(bool depthAndStencil) {
    if (!WindowClear.pending || GLTextures.currentFramebuffer != 0) return;
    if (depthAndStencil && !MatrixState.quadClear && Covers())
        WindowClear.pending = false;
    else
        Make();
}
