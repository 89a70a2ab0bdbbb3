/*
 * Turns the engine's numbered render and sampler states into GL calls and keeps in GLRenderState
 * the values that must be combined or read back later. Blend factors, stencil operations and the
 * stencil function are set in GL several at a time, so a change to one state resends its stored
 * partners with it. Alpha test, fog and lighting are only stored. Sampler values are stored for
 * their stage before the texture layer is asked to apply them. A GL context must be current.
 */
#include "engine/graphics/gl_render_state.h"

#include "engine/graphics/gl_texture.h"
#include "platform/video/gl_dispatch.h"

CGLRenderState GLRenderState;

// The numbering starts at 1, so entry 0 is a filler that keeps the index equal to the value: 5
// gives GL_SRC_ALPHA and 6 GL_ONE_MINUS_SRC_ALPHA. Keep the bound in step with the table's length.
GLenum GR_GL_Blend_Factor(uint32_t value) {
    static const GLenum kFactors[] = {GL_ZERO,
                                      GL_ZERO,
                                      GL_ONE,
                                      GL_SRC_COLOR,
                                      GL_ONE_MINUS_SRC_COLOR,
                                      GL_SRC_ALPHA,
                                      GL_ONE_MINUS_SRC_ALPHA,
                                      GL_DST_ALPHA,
                                      GL_ONE_MINUS_DST_ALPHA,
                                      GL_DST_COLOR,
                                      GL_ONE_MINUS_DST_COLOR,
                                      GL_SRC_ALPHA_SATURATE};
    return value < 12 ? kFactors[value] : GL_ZERO;
}

// Values 1 to 7 run from GL_NEVER to GL_GEQUAL, so 4 gives GL_LEQUAL. Direct3D's 8, always, lies
// past the table and gets GL_ALWAYS from the fallback.
GLenum GR_GL_Compare_Function(uint32_t value) {
    static const GLenum kFunctions[] = {GL_ALWAYS, GL_NEVER,   GL_LESS,     GL_EQUAL,
                                        GL_LEQUAL, GL_GREATER, GL_NOTEQUAL, GL_GEQUAL};
    return value < 8 ? kFunctions[value] : GL_ALWAYS;
}

// 7 and 8 are the wrapping increment and decrement of the engine's
// numbering; both map to the saturating GL operations.
GLenum GR_GL_Stencil_Op(uint32_t value) {
    static const GLenum kOps[] = {GL_KEEP, GL_KEEP,   GL_ZERO, GL_REPLACE, GL_INCR,
                                  GL_DECR, GL_INVERT, GL_INCR, GL_DECR};
    return value < 9 ? kOps[value] : GL_KEEP;
}

namespace {

void EnableIf(GLenum cap, bool on) {
    if (on)
        vtgl::Enable(cap);
    else
        vtgl::Disable(cap);
}

}  // namespace

void GR_GL_Apply_Render_State(int32_t id, uint32_t value) {
    CGLRenderState& s = GLRenderState;
    switch (id) {
        case kRsZTestEnable:
            s.depthTest = value != 0;
            EnableIf(GL_DEPTH_TEST, s.depthTest);
            break;
        case kRsZWriteEnable:
            // Not recorded in GLRenderState. In GL this mask also governs depth clears, so a clear
            // made while it is off leaves the depth buffer unchanged.
            vtgl::DepthMask(value != 0 ? GL_TRUE : GL_FALSE);
            break;
        case kRsAlphaTestEnable:
            s.alphaTest = value != 0;
            break;
        case kRsSrcBlend:
            s.srcBlend = GR_GL_Blend_Factor(value);
            // GL takes both factors at once, so the stored destination goes along. Changing both
            // states takes two calls, and between them GL holds the new source with the old
            // destination.
            vtgl::BlendFunc(s.srcBlend, s.destBlend);
            break;
        case kRsDestBlend:
            s.destBlend = GR_GL_Blend_Factor(value);
            vtgl::BlendFunc(s.srcBlend, s.destBlend);
            break;
        case kRsCullMode:
            s.cullMode = value;
            if (value == 1 || value == 2) {
                vtgl::Enable(GL_CULL_FACE);
                // Culling is steered by which winding counts as front; no call here chooses the
                // face to cull. With orientation 1, value 1 gives GL_CCW and 2 gives GL_CW; with
                // orientation -1 the two swap, so value 1 gives GL_CW. Orientation is read only at
                // this moment, so after it changes the cull mode has to be applied again for this
                // choice to follow.
                const bool ccw = (value == 1) == (s.orientation == 1);
                vtgl::FrontFace(ccw ? GL_CCW : GL_CW);
            } else {
                vtgl::Disable(GL_CULL_FACE);
            }
            break;
        case kRsZFunc:
            vtgl::DepthFunc(GR_GL_Compare_Function(value));
            break;
        case kRsAlphaTestRef:
            s.alphaRef = static_cast<int32_t>(value);
            break;
        case kRsBlendEnable:
            EnableIf(GL_BLEND, value != 0);
            break;
        case kRsFogEnable:
            s.fog = value != 0;
            break;
        case kRsFogColour:
            // Red is the low byte and the top byte is ignored: 0xFF8000 gives red 0, green 128/255
            // (about 0.5) and blue 1.
            s.fogColour[0] = static_cast<float>(value & 0xFF) / 255.0f;
            s.fogColour[1] = static_cast<float>(value >> 8 & 0xFF) / 255.0f;
            s.fogColour[2] = static_cast<float>(value >> 16 & 0xFF) / 255.0f;
            s.fogColour[3] = 1.0f;
            break;
        case kRsFogStart:
            s.fogStart = RenderStateFloat(value);
            break;
        case kRsFogEnd:
            s.fogEnd = RenderStateFloat(value);
            break;
        case kRsLighting:
            s.lighting = value != 0;
            break;
        case kRsColourWriteEnable:
            // Bits 0 to 3 stand for red, green, blue and alpha, so 7 writes colour and leaves the
            // target's alpha as it is.
            vtgl::ColorMask((value & 1) != 0, (value & 2) != 0, (value & 4) != 0, (value & 8) != 0);
            break;
        case kRsStencilEnable:
            EnableIf(GL_STENCIL_TEST, value != 0);
            break;
        // The id picks which one of the three stored operations is replaced; all three are then
        // sent, since GL sets them in a single call.
        case kRsStencilFail:
        case kRsStencilZFail:
        case kRsStencilPass:
            (id == kRsStencilFail    ? s.stencilFail
             : id == kRsStencilZFail ? s.stencilZFail
                                     : s.stencilPass) = GR_GL_Stencil_Op(value);
            vtgl::StencilOp(s.stencilFail, s.stencilZFail, s.stencilPass);
            break;
        // Exactly one of the three tests below matches, and the other two values come from the
        // store. Sending only the changed one is not possible, as GL takes function, reference and
        // mask together.
        case kRsStencilFunc:
        case kRsStencilRef:
        case kRsStencilReadMask:
            if (id == kRsStencilFunc) s.stencilFunc = GR_GL_Compare_Function(value);
            if (id == kRsStencilRef) s.stencilRef = static_cast<int32_t>(value);
            if (id == kRsStencilReadMask) s.stencilReadMask = value;
            vtgl::StencilFunc(s.stencilFunc, s.stencilRef, s.stencilReadMask);
            break;
        case kRsStencilWriteMask:
            // Separate from the read mask above: this one limits which stencil bits are written,
            // stencil clears included.
            vtgl::StencilMask(value);
            break;
        default:
            break;
    }
}

void GR_GL_Apply_Sampler_State_Value(int32_t stage, int32_t id, uint32_t value) {
    // Rejects bad numbers before the stage is used as an array index; nothing is stored and the
    // active stage does not change.
    if (stage < 0 || stage >= kTextureStages || id < 0 || id >= kSamplerStatesPerStage) return;
    CGLRenderState::Sampler& s = GLRenderState.stage[stage];
    switch (id) {
        case kSsMagFilter:
            // Filter and address values are kept in the engine's numbering, not as GL enums.
            s.magFilter = value;
            break;
        case kSsMinFilter:
            s.minFilter = value;
            break;
        case kSsAddressU:
            s.addressU = value;
            break;
        case kSsAddressV:
            s.addressV = value;
            break;
        case kSsMipFilter:
            s.mipFilter = value;
            break;
        case kSsMinMip:
            s.minMip = RenderStateFloat(value);
            break;
        case kSsMaxMip:
            s.maxMip = RenderStateFloat(value);
            break;
        case kSsMipBias:
            s.mipBias = RenderStateFloat(value);
            break;
        case kSsMaxAniso:
            s.maxAniso = value;
            break;
        default:
            break;
    }
    // Must follow the store, because the stage's values are applied from there. Code that was
    // working on another stage has to select it again afterwards.
    GR_GL_Set_Active_Stage(stage);
}
