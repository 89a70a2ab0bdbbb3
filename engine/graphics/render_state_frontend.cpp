/*
 * Turns drawing settings into requests on RenderStateManager and records some of them as flags in
 * RenderFrontEnd. The interpolation and repeat getters answer from those flags, while the alpha
 * test getters read the manager's requested values. The setters send nothing to OpenGL themselves;
 * that waits for a flush. GR_D3D_Reset_State rebuilds the drawing state from the flags, the device
 * and the matrix mode, then forces it out.
 */
#include "engine/graphics/render_state_frontend.h"

#include <algorithm>
#include <cmath>

#include "engine/graphics/batch.h"
#include "engine/graphics/device.h"
#include "engine/graphics/gl_texture.h"
#include "engine/graphics/matrices.h"
#include "engine/graphics/render_state.h"

namespace {

CRenderStateManager& Rs() {
    return RenderStateManager;
}

// Whole numbers, truncated toward zero and kept inside int32.
float Truncated(float v) {
    if (std::isnan(v)) return 0.0f;
    return std::trunc(std::clamp(v, -2.0e9f, 2.0e9f));
}

}  // namespace

void GR_Draw_Set_BlendMode(int32_t mode) {
    // Mode 0 and any unlisted mode keep 5 and 6. Mode 1 gives 5 and 2, mode 2 gives 5 and 4, mode
    // 3 gives 1 and 4.
    uint32_t src = 5, dest = 6;
    if (mode == 1) {
        dest = 2;
    } else if (mode == 2) {
        dest = 4;
    } else if (mode == 3) {
        src = 1;
        dest = 4;
    }
    GR_Draw_Set_BlendMode_Ext(static_cast<int32_t>(src), static_cast<int32_t>(dest));
}

// The alpha factors follow the colour factors, so a separate alpha pair requested earlier is
// overwritten.
void GR_Draw_Set_BlendMode_Ext(int32_t src, int32_t dest) {
    Rs().SetRenderState(kRsSrcBlend, static_cast<uint32_t>(src));
    Rs().SetRenderState(kRsDestBlend, static_cast<uint32_t>(dest));
    Rs().SetRenderState(kRsSrcBlendAlpha, static_cast<uint32_t>(src));
    Rs().SetRenderState(kRsDestBlendAlpha, static_cast<uint32_t>(dest));
}

// One bit per channel: red and blue alone give 1 + 4 = 5.
void GR_Draw_Set_Colour_Write_Enable(bool r, bool g, bool b, bool a) {
    Rs().SetRenderState(kRsColourWriteEnable,
                        (r ? 1u : 0u) | (g ? 2u : 0u) | (b ? 4u : 0u) | (a ? 8u : 0u));
}

void GR_D3D_Set_Culling(bool on) {
    Rs().SetRenderState(kRsCullMode, on ? 2 : 0);
}

// The wish is remembered even outside 3D mode, where the depth test stays off; GR_D3D_Reset_State
// combines the flag and the mode again.
void GR_D3D_Set_Hidden(bool on) {
    RenderFrontEnd.hidden = on;
    Rs().SetRenderState(kRsZTestEnable, on && MatrixState.mode3D ? 1 : 0);
}

// Sets the flag alone; no render state is requested.
void GR_D3D_Set_Perspective(bool on) {
    RenderFrontEnd.perspective = on;
}

void GR_D3D_Set_Lighting(bool on) {
    Rs().SetRenderState(kRsLighting, on ? 1 : 0);
}

void GR_D3D_Set_Shading(bool smooth) {
    Rs().SetRenderState(kRsShading, smooth ? 2 : 1);
}

void GR_D3D_Set_ZWriteEnable(bool on) {
    Rs().SetRenderState(kRsZWriteEnable, on ? 1 : 0);
}

void GR_D3D_Set_Fog(bool enable, uint32_t colour, double start, double end) {
    CRenderFrontEnd& f = RenderFrontEnd;
    f.fogEnable = enable;
    // The top byte is forced to full, so 0x00123456 is kept as 0xFF123456.
    f.fogColour = (colour & 0xFFFFFF) | 0xFF000000u;
    f.fogStart = static_cast<float>(start);
    f.fogEnd = static_cast<float>(end);
    // The new colour and range are kept in the flags only; the manager's fog colour and range stay
    // at their earlier requests.
    if (!enable) {
        Rs().SetRenderState(kRsFogEnable, 0);
        return;
    }
    Rs().SetRenderState(kRsFogEnable, 1);
    Rs().SetRenderState(kRsFogMode, 3);
    Rs().SetRenderState(kRsFogColour, f.fogColour);
    Rs().SetRenderState(kRsFogStart, RenderStateBits(f.fogStart));
    Rs().SetRenderState(kRsFogEnd, RenderStateBits(f.fogEnd));
}

// Requests the stored range whether or not fog is enabled, which covers a range that
// GR_D3D_Set_Fog only stored.
void GR_D3D_Apply_Fog_Range() {
    Rs().SetRenderState(kRsFogStart, RenderStateBits(RenderFrontEnd.fogStart));
    Rs().SetRenderState(kRsFogEnd, RenderStateBits(RenderFrontEnd.fogEnd));
}

void GR_Draw_Set_Alpha_Test(bool on) {
    if (!GraphicsDevice.initialised) return;
    Rs().SetRenderState(kRsAlphaTestEnable, on ? 1 : 0);
}
bool GR_Draw_Get_Alpha_Test() {
    return Rs().GetRenderState(kRsAlphaTestEnable) != 0;
}
void GR_Draw_Set_Alpha_Test_Ref(int32_t value) {
    Rs().SetRenderState(kRsAlphaTestRef, static_cast<uint32_t>(value));
}
// The casts keep the bits, so a negative reference value set above reads back unchanged.
int32_t GR_Draw_Get_Alpha_Test_Ref() {
    return static_cast<int32_t>(Rs().GetRenderState(kRsAlphaTestRef));
}
void GR_Draw_Set_Alpha_Test_Func(int32_t value) {
    Rs().SetRenderState(kRsAlphaTestFunc, static_cast<uint32_t>(value));
}
int32_t GR_Draw_Get_Alpha_Test_Func() {
    return static_cast<int32_t>(Rs().GetRenderState(kRsAlphaTestFunc));
}

// One switch drives both the magnifying and the minifying filter; the mip filter is left alone.
// Sampler states set directly on the manager do not update the flag.
void GR_Texture_Set_Interpolation_Ext(int32_t stage, bool on) {
    if (stage < 0 || stage >= kTextureStages) return;
    RenderFrontEnd.interpolation[stage] = on;
    Rs().SetSamplerState(stage, kSsMagFilter, on ? 1 : 0);
    Rs().SetSamplerState(stage, kSsMinFilter, on ? 1 : 0);
}

void GR_Texture_Set_Interpolation(bool on) {
    for (int32_t s = 0; s < kTextureStages; ++s) GR_Texture_Set_Interpolation_Ext(s, on);
}

void GR_Texture_Set_Repeat_Ext(int32_t stage, bool on) {
    if (stage < 0 || stage >= kTextureStages) return;
    RenderFrontEnd.repeat[stage] = on;
    // Address value 0 repeats and 1 does not, the reverse of the flag, and both axes change
    // together.
    Rs().SetSamplerState(stage, kSsAddressU, on ? 0 : 1);
    Rs().SetSamplerState(stage, kSsAddressV, on ? 0 : 1);
}

void GR_Texture_Set_Repeat(bool on) {
    for (int32_t s = 0; s < kTextureStages; ++s) GR_Texture_Set_Repeat_Ext(s, on);
}

// The argument has no effect; the call only flushes the batch.
void GR_Texture_Set_Blending(bool) {
    GR_Batch_Flush();
}

bool GR_Texture_Get_Interpolation() {
    return RenderFrontEnd.interpolation[0];
}
bool GR_Texture_Get_Repeat() {
    return RenderFrontEnd.repeat[0];
}
// A stage out of range reads as interpolated here, but as not repeating in
// GR_Texture_Get_Repeat_Ext.
bool GR_Texture_Get_Interpolation_Ext(int32_t stage) {
    return stage < 0 || stage >= kTextureStages || RenderFrontEnd.interpolation[stage];
}
bool GR_Texture_Get_Repeat_Ext(int32_t stage) {
    return stage >= 0 && stage < kTextureStages && RenderFrontEnd.repeat[stage];
}

void GR_D3D_Reset_State() {
    if (!GraphicsDevice.initialised) return;
    Batch.stage = 0;
    Rs().SetRenderState(kRsBlendEnable, 1);
    Rs().SetRenderState(kRsZTestEnable, RenderFrontEnd.hidden && MatrixState.mode3D ? 1 : 0);
    // Fog start and end go in as whole numbers; they are not squeezed
    // through 16 bits, so distances above 32767 keep their value.
    const CRenderFrontEnd f = RenderFrontEnd;
    // This also writes the truncated range back to the flags, so a start of 10.7 becomes 10 for
    // later readers.
    GR_D3D_Set_Fog(f.fogEnable, f.fogColour, Truncated(f.fogStart), Truncated(f.fogEnd));
    GR_GL_Set_Texture(0, nullptr);
    // The device's setting replaces the flags of all eight stages.
    GR_Texture_Set_Interpolation(GraphicsDevice.interpolate);
    GR_Batch_Flush();
    GR_Texture_Set_Blending(true);
    // Stage 0's flag is spread over every stage, replacing their own settings.
    GR_Texture_Set_Repeat(RenderFrontEnd.repeat[0]);
    // Comes last so that it sends the requests made above, including those equal to what was
    // applied before.
    Rs().ForceFlush();
}
