// Draws whose transparent texels change nothing (see transparent_draw.h).
#include "engine/graphics/transparent_draw.h"

#include "engine/graphics/batch.h"
#include "engine/graphics/gl_render_state.h"
#include "engine/graphics/gl_texture.h"
#include "engine/graphics/render_state.h"
#include "engine/graphics/shader.h"

namespace {

// Mip modes of the stage's mip-enable state: off, on, on for textures that ask.
constexpr uint32_t kMipsOff = 0, kMipsOnRequest = 2;

}  // namespace

bool GR_Transparent_Texels_Change_Nothing(const GLTexture* t) {
    if (!t || t->renderTarget) return false;
    // A game shader may do anything with a texel of alpha 0.
    if (Shaders.user || Shader_Change_Pending()) return false;
    const CRenderStateManager& rs = RenderStateManager;
    const int32_t stage = Batch.stage;
    if (stage < 0 || stage >= kTextureStages) return false;
    // Only the base level: no mips now, and none made when the stage binds it.
    const uint32_t mips = rs.GetSamplerState(stage, kSsMipEnable);
    const bool baseOnly = mips == kMipsOff || (mips == kMipsOnRequest &&
                                               !(t->flags & (kGLTexMipmapped | kGLTexWantsMips)));
    if (!baseOnly) return false;
    // The test discards alpha at or below its reference: alpha 0 whenever
    // the reference is not negative (a script may set one that is).
    if (rs.GetRenderState(kRsAlphaTestEnable) != 0 &&
        static_cast<int32_t>(rs.GetRenderState(kRsAlphaTestRef)) >= 0)
        return true;
    if (rs.GetRenderState(kRsBlendEnable) == 0) return false;
    // The factors as GL is given them.
    const GLenum src = GR_GL_Blend_Factor(rs.GetRenderState(kRsSrcBlend));
    const GLenum dest = GR_GL_Blend_Factor(rs.GetRenderState(kRsDestBlend));
    const bool sourceByAlpha = src == GL_SRC_ALPHA || src == GL_ZERO;
    const bool keepsDestination = dest == GL_ONE || dest == GL_ONE_MINUS_SRC_ALPHA;
    const bool writesDepth =
        rs.GetRenderState(kRsZTestEnable) != 0 && rs.GetRenderState(kRsZWriteEnable) != 0;
    return sourceByAlpha && keepsDestination && !writesDepth &&
           rs.GetRenderState(kRsStencilEnable) == 0;
}
