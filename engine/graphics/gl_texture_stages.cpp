// The eight texture stages: the active stage, the texture each shows (the
// white texture for none) and the sampler values sent to the texture bound
// there, only those its GL object does not hold yet.
#include "engine/graphics/gl_texture.h"

#include <algorithm>

#include "engine/graphics/device.h"
#include "engine/graphics/gl_caps.h"
#include "engine/graphics/gl_render_state.h"
#include "engine/graphics/render_state.h"
#include "engine/runtime/console.h"
#include "platform/video/gl_dispatch.h"

void GR_GL_Set_Active_Stage(int32_t stage) {
    if (stage < 0 || stage >= kTextureStages) return;
    if (GLTextures.activeStage != stage) {
        vtgl::ActiveTexture(GL_TEXTURE0 + stage);
        GLTextures.activeStage = stage;
    }
    GR_GL_Apply_Sampler_State(stage);
}

void GR_GL_Bind_White_Texture() {
    const int32_t stage = std::max(GLTextures.activeStage, 0);
    ++GLTextures.binds;
    GLTextures.bound[stage] = nullptr;
    GLTexture* white = GLTextures.white;
    if (!white) return;
    GLTexture_EnsureUploaded(white, false, 0);
    vtgl::BindTexture(GL_TEXTURE_2D, white->name);
    GR_GL_Apply_Sampler_State(stage);
}

namespace {

// What the stage's sampler values ask of a texture. Parameters the texture
// does not use (the mip ones of a texture without mips, those GL lacks) keep
// what the record held, so they never count as a change.
GLSamplerParams WantedParams(const CGLRenderState::Sampler& s, bool mipped,
                             const GLSamplerParams& held) {
    GLSamplerParams p = held;
    p.magFilter = s.magFilter == 1 ? GL_LINEAR : GL_NEAREST;
    p.wrapS = s.addressU == 1 ? GL_CLAMP_TO_EDGE : GL_REPEAT;
    p.wrapT = s.addressV == 1 ? GL_CLAMP_TO_EDGE : GL_REPEAT;
    if (!mipped) {
        p.minFilter = s.minFilter == 1 ? GL_LINEAR : GL_NEAREST;
        return p;
    }
    const bool linearMin = s.minFilter == 1 || s.minFilter == 2;
    if (s.mipFilter == 0)
        p.minFilter = linearMin ? GL_LINEAR_MIPMAP_NEAREST : GL_NEAREST_MIPMAP_NEAREST;
    else
        p.minFilter = linearMin ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_LINEAR;
    if (GLCaps.lodBias) p.lodBias = s.mipBias;
    if (GLCaps.anisotropy) {
        const int32_t aniso =
            s.mipFilter == 2 ? std::min(static_cast<int32_t>(s.maxAniso), GLCaps.maxAnisotropy) : 1;
        p.anisotropy = static_cast<float>(std::max(aniso, 1));
    }
    if (GLCaps.lodClamp) {
        p.minLod = s.minMip;
        p.maxLod = s.maxMip;
    }
    return p;
}

}  // namespace

void GR_GL_Apply_Sampler_State(int32_t stage) {
    if (stage < 0 || stage >= kTextureStages) return;
    const GLTexture* bound = GLTextures.bound[stage];
    GLTexture* shown = bound ? GLTextures.bound[stage] : GLTextures.white;
    const bool mipped = bound && (bound->flags & kGLTexMipmapped);
    // Only a texture with a GL object keeps a record; without one the
    // parameters go to whatever GL has bound, every time.
    const bool recorded = shown && shown->name != 0;
    const bool valid = recorded && shown->samplerEpoch == GLTextures.samplerEpoch;
    const GLSamplerParams held = valid ? shown->sampler : GLSamplerParams{};
    const GLSamplerParams p = WantedParams(GLRenderState.stage[stage], mipped, held);
    if (valid && p == held) return;
    // Parameters land on the object bound to the active unit: make sure it
    // is this stage's (an upload may have bound another since).
    if (recorded) vtgl::BindTexture(GL_TEXTURE_2D, shown->name);
    const auto seti = [valid](GLenum name, GLint value, GLint old) {
        if (!valid || value != old) vtgl::TexParameteri(GL_TEXTURE_2D, name, value);
    };
    const auto setf = [valid](GLenum name, float value, float old) {
        if (!valid || value != old) vtgl::TexParameterf(GL_TEXTURE_2D, name, value);
    };
    seti(GL_TEXTURE_MAG_FILTER, p.magFilter, held.magFilter);
    seti(GL_TEXTURE_MIN_FILTER, p.minFilter, held.minFilter);
    if (mipped) {
        if (GLCaps.lodBias) setf(GL_TEXTURE_LOD_BIAS, p.lodBias, held.lodBias);
        if (GLCaps.anisotropy) setf(GL_TEXTURE_MAX_ANISOTROPY_EXT, p.anisotropy, held.anisotropy);
        if (GLCaps.lodClamp) {
            setf(GL_TEXTURE_MIN_LOD, p.minLod, held.minLod);
            setf(GL_TEXTURE_MAX_LOD, p.maxLod, held.maxLod);
        }
    }
    seti(GL_TEXTURE_WRAP_S, p.wrapS, held.wrapS);
    seti(GL_TEXTURE_WRAP_T, p.wrapT, held.wrapT);
    if (!recorded) return;
    shown->sampler = p;
    shown->samplerEpoch = GLTextures.samplerEpoch;
}

void GR_GL_Forget_Sampler_State() {
    // Past the last epoch every record starts again from stale.
    if (++GLTextures.samplerEpoch == 0) {
        GLTextures.samplerEpoch = 1;
        for (const auto& t : GLTextures.list) t->samplerEpoch = 0;
    }
}

void GR_GL_Set_Texture(int32_t stage, GLTexture* texture) {
    if (stage < 0 || stage >= kTextureStages) return;
    if (GLTextures.bound[stage] == texture && (texture ? texture->name != 0 : true) &&
        GLTextures.activeStage >= 0)
        return;
    if (!GraphicsDevice.initialised) return;
    if (GLTextures.activeStage != stage) {
        vtgl::ActiveTexture(GL_TEXTURE0 + stage);
        GLTextures.activeStage = stage;
    }
    if (texture) {
        const RenderTargetEntry& top = GR_GL_Current_Target();
        bool attached = texture->framebuffer != 0 && texture->framebuffer == top.framebuffer;
        for (int i = 1; i < 4; ++i)
            attached = attached || (texture->name != 0 && top.attachments[i] == texture->name);
        if (attached) {
            DebugConsole.Output(
                "Trying to set texture that is also bound as surface - bailing...\n");
            return;
        }
        const int32_t mip =
            static_cast<int32_t>(RenderStateManager.GetSamplerState(stage, kSsMipEnable));
        if (!GLTexture_EnsureUploaded(texture, false, mip)) texture = nullptr;
    }
    ++GLTextures.binds;
    GLTexture* shown = texture ? texture : GLTextures.white;
    if (shown && !shown->name) GLTexture_EnsureUploaded(shown, false, 0);
    vtgl::BindTexture(GL_TEXTURE_2D, shown ? shown->name : 0);
    GLTextures.bound[stage] = texture;
    GR_GL_Apply_Sampler_State(stage);
}

void GR_GL_Restore_Stage_Texture() {
    const CGLTextures& g = GLTextures;
    const GLTexture* t = g.activeStage >= 0 ? g.bound[g.activeStage] : nullptr;
    if (!t) t = g.white;
    vtgl::BindTexture(GL_TEXTURE_2D, t ? t->name : 0);
}
