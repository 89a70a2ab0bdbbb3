// The render-state manager on the null GL table: what reaches OpenGL and
// when, the state stack, and the translation of state values to GL calls.
#include <gtest/gtest.h>

#include "engine/graphics/batch.h"
#include "engine/graphics/gl_render_state.h"
#include "engine/graphics/render_state.h"
#include "engine/graphics/render_state_frontend.h"
#include "platform/video/null_gl.h"
#include "tests/common/graphics_fixture.h"

namespace {

using RenderStateTest = NullDeviceTest;

TEST_F(RenderStateTest, RestoringARequestedStateSendsNothing) {
    CRenderStateManager& rs = RenderStateManager;
    // The fixture leaves blending at 1 and anisotropy at 16. These two changes make the manager
    // dirty, and asking for the old values again below cancels them before anything is sent.
    rs.SetRenderState(kRsBlendEnable, 0);
    rs.SetSamplerState(3, kSsMaxAniso, 4);
    EXPECT_TRUE(rs.Dirty());
    rs.SetRenderState(kRsBlendEnable, 1);
    rs.SetSamplerState(3, kSsMaxAniso, 16);
    EXPECT_FALSE(rs.Dirty());
    // The counters are running totals, so tests compare them with a value taken beforehand.
    const int64_t render = rs.RenderStatesSent(), sampler = rs.SamplerStatesSent();
    rs.Flush();
    EXPECT_EQ(rs.RenderStatesSent(), render);
    EXPECT_EQ(rs.SamplerStatesSent(), sampler);
    EXPECT_TRUE(NullGL_Log().empty());
}

TEST_F(RenderStateTest, TheFirstFlushAfterDefaultsSendsEveryState) {
    CRenderStateManager& rs = RenderStateManager;
    // After the defaults are set every state counts as unsent: 36 render states, and 8 stages of
    // 10 sampler states, which makes 80.
    rs.SetDefaults();
    const int64_t render = rs.RenderStatesSent(), sampler = rs.SamplerStatesSent();
    rs.Flush();
    EXPECT_EQ(rs.RenderStatesSent() - render, 36);
    EXPECT_EQ(rs.SamplerStatesSent() - sampler, 80);
    // Nothing has changed since the last flush, so this one adds nothing.
    rs.Flush();
    EXPECT_EQ(rs.RenderStatesSent() - render, 36);
    // A forced flush sends every render state and stage 0's samplers.
    rs.ForceFlush();
    // The forced flush adds another 36 render states, 72 in total, and ten samplers for stage 0,
    // which takes 80 to 90.
    EXPECT_EQ(rs.RenderStatesSent() - render, 72);
    EXPECT_EQ(rs.SamplerStatesSent() - sampler, 90);
}

TEST_F(RenderStateTest, TheStackHoldsThirtyTwoSetsAndPopsRestoreThem) {
    CRenderStateManager& rs = RenderStateManager;
    // The 33rd push, with the reference at 32, finds the stack full: it logs one line and the
    // depth stays at 32.
    for (uint32_t i = 0; i < 33; ++i) {
        rs.SetRenderState(kRsAlphaTestRef, i);
        rs.PushStates();
    }
    EXPECT_EQ(rs.StackDepth(), 32);
    EXPECT_EQ(CountLines("GPU state stack has run out of space"), 1) << Log();
    // The pops run back through the saved sets to the first one, which was pushed with the
    // reference at 0.
    for (int i = 0; i < 32; ++i) rs.PopStates();
    EXPECT_EQ(rs.GetRenderState(kRsAlphaTestRef), 0u);
    rs.SetRenderState(kRsAlphaTestRef, 77);
    // Popping an empty stack logs a line and keeps the depth at 0, yet it still loads the bottom
    // set again: the 77 just requested gives way to 0.
    rs.PopStates();
    EXPECT_EQ(CountLines("Attempting to drop below bottom of GPU state stack"), 1);
    EXPECT_EQ(rs.StackDepth(), 0);
    EXPECT_EQ(rs.GetRenderState(kRsAlphaTestRef), 0u);
}

TEST_F(RenderStateTest, OutOfRangeIdsAreIgnoredAndReadAsZero) {
    CRenderStateManager& rs = RenderStateManager;
    // Render states run from 0 to 35, stages from 0 to 7 and sampler states from 0 to 9, so each
    // of these calls is one step past an end. A bad id must not mark the manager dirty.
    rs.SetRenderState(36, 5);
    rs.SetRenderState(-1, 5);
    rs.SetSamplerState(8, 0, 5);
    rs.SetSamplerState(0, 10, 5);
    EXPECT_FALSE(rs.Dirty());
    EXPECT_EQ(rs.GetRenderState(40), 0u);
    EXPECT_EQ(rs.GetSamplerState(9, 0), 0u);
}

TEST_F(RenderStateTest, ValuesTranslateToGLWithTheirFallbacks) {
    EXPECT_EQ(GR_GL_Blend_Factor(5), static_cast<GLenum>(GL_SRC_ALPHA));
    EXPECT_EQ(GR_GL_Blend_Factor(6), static_cast<GLenum>(GL_ONE_MINUS_SRC_ALPHA));
    // Values without a translation fall back to GL_ZERO for blend factors, GL_ALWAYS for
    // comparisons and GL_KEEP for stencil operations.
    EXPECT_EQ(GR_GL_Blend_Factor(14), static_cast<GLenum>(GL_ZERO));
    EXPECT_EQ(GR_GL_Compare_Function(8), static_cast<GLenum>(GL_ALWAYS));
    EXPECT_EQ(GR_GL_Compare_Function(0), static_cast<GLenum>(GL_ALWAYS));
    EXPECT_EQ(GR_GL_Compare_Function(4), static_cast<GLenum>(GL_LEQUAL));
    EXPECT_EQ(GR_GL_Stencil_Op(7), static_cast<GLenum>(GL_INCR));
    EXPECT_EQ(GR_GL_Stencil_Op(9), static_cast<GLenum>(GL_KEEP));

    ClearCalls();
    // 7 is binary 0111: the three low bits enable red, green and blue, and the clear fourth bit
    // masks alpha.
    GR_GL_Apply_Render_State(kRsColourWriteEnable, 7);
    GR_GL_Apply_Render_State(kRsStencilRef, 3);
    ASSERT_EQ(NullGL_Log().size(), 2u);
    EXPECT_EQ(NullGL_Log()[0], "ColorMask(1, 1, 1, 0)");
    // GL takes the stencil function, reference and mask in one call, so a new reference sends all
    // three: 519 is GL_ALWAYS and 4294967295 is a mask with all 32 bits set.
    EXPECT_EQ(NullGL_Log()[1], "StencilFunc(519, 3, 4294967295)");
}

TEST_F(RenderStateTest, CullingTurnsItsFrontFaceWithTheTarget) {
    ClearCalls();
    GR_GL_Apply_Render_State(kRsCullMode, 1);
    // A reversed orientation swaps which winding counts as the front. Each apply logs two calls
    // with FrontFace second, hence entries 1 and 3 below. The orientation is global and is set
    // back to 1 afterwards.
    GLRenderState.orientation = -1;
    GR_GL_Apply_Render_State(kRsCullMode, 1);
    GLRenderState.orientation = 1;
    const std::vector<std::string>& log = NullGL_Log();
    ASSERT_EQ(log.size(), 4u);
    EXPECT_EQ(log[1], "FrontFace(" + std::to_string(GL_CCW) + ")");
    EXPECT_EQ(log[3], "FrontFace(" + std::to_string(GL_CW) + ")");
}

TEST_F(RenderStateTest, BuiltInBackEndsRequestTheirStates) {
    CRenderStateManager& rs = RenderStateManager;
    // Mode 7 requests factors 5 and 6, which translate to GL_SRC_ALPHA and GL_ONE_MINUS_SRC_ALPHA.
    GR_Draw_Set_BlendMode(7);
    EXPECT_EQ(rs.GetRenderState(kRsSrcBlend), 5u);
    EXPECT_EQ(rs.GetRenderState(kRsDestBlend), 6u);
    GR_Draw_Set_BlendMode(3);
    EXPECT_EQ(rs.GetRenderState(kRsSrcBlend), 1u);
    EXPECT_EQ(rs.GetRenderState(kRsDestBlendAlpha), 4u);
    // Stages end at 7, so this call changes nothing; reading a stage out of range gives true for
    // interpolation and false for repeat.
    GR_Texture_Set_Interpolation_Ext(8, false);
    EXPECT_TRUE(GR_Texture_Get_Interpolation_Ext(9));
    EXPECT_FALSE(GR_Texture_Get_Repeat_Ext(9));
    GR_Texture_Set_Repeat(true);
    EXPECT_EQ(rs.GetSamplerState(7, kSsAddressV), 0u);
    GR_D3D_Set_Fog(true, 0x123456, 10, 20);
    // The fog colour is passed without alpha and stored with 0xFF in the top byte.
    EXPECT_EQ(rs.GetRenderState(kRsFogColour), 0xFF123456u);
    EXPECT_EQ(RenderStateFloat(rs.GetRenderState(kRsFogEnd)), 20.0f);
    // Fog beyond 16-bit distances keeps its value through the state reset.
    GR_D3D_Set_Fog(true, 0, 1000, 40000);
    GR_D3D_Reset_State();
    EXPECT_EQ(RenderStateFloat(rs.GetRenderState(kRsFogEnd)), 40000.0f);
}

}  // namespace
