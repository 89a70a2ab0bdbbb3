// The 3D switches and fog as requested render states, the lights and their
// copy read back through the layer format's getters, and the gpu_ state
// built-ins with their stack and map form.
#include <string>

#include "engine/builtins/ds/ds_builtins.h"
#include "engine/graphics/shader.h"
#include "engine/support/ds_map.h"
#include "tests/builtins/d3d/d3d_fixture.h"

namespace {

using D3DStateBuiltins = D3DBuiltinsTest;
using D3DLayerStateBuiltins = D3DLayerBuiltinsTest;

uint32_t Rs(int32_t id) {
    return RenderStateManager.GetRenderState(id);
}

TEST_F(D3DStateBuiltins, EnteringThreeDModeForcesDepthTestAndPerspective) {
    Call("d3d_set_hidden", {N(1)});
    EXPECT_EQ(Rs(kRsZTestEnable), 0u);  // outside 3D mode
    EXPECT_EQ(Call("d3d_start"), 1);
    EXPECT_EQ(Rs(kRsZTestEnable), 1u);
    EXPECT_EQ(Call("d3d_start"), 1);  // again: nothing changes
    EXPECT_TRUE(MatrixState.mode3D);
    Call("d3d_set_hidden", {N(0)});
    Call("d3d_set_perspective", {N(0)});
    EXPECT_EQ(Rs(kRsZTestEnable), 0u);
    EXPECT_EQ(Call("d3d_end"), 1);
    EXPECT_EQ(Call("d3d_start"), 1);
    EXPECT_EQ(Rs(kRsZTestEnable), 1u);
    EXPECT_TRUE(RenderFrontEnd.perspective);
    EXPECT_TRUE(RenderFrontEnd.hidden);
    Call("d3d_end");
    EXPECT_EQ(Rs(kRsZTestEnable), 0u);
}

TEST_F(D3DStateBuiltins, TheTwoDDepthMovesOnlyInThreeDModeAndIsClamped) {
    Call("d3d_set_depth", {N(20000)});
    EXPECT_EQ(MatrixState.depth, 0);
    Call("d3d_start");
    Call("d3d_set_depth", {N(20000)});
    EXPECT_EQ(MatrixState.depth, 16000);
    Call("d3d_set_depth", {N(-123.5)});
    EXPECT_EQ(MatrixState.depth, -123.5f);
}

TEST_F(D3DStateBuiltins, SwitchesRequestTheirRenderStates) {
    struct Row {
        const char* name;
        double arg;
        int32_t id;
        uint32_t want;
    } rows[] = {
        {"d3d_set_culling", 1, kRsCullMode, 2},
        {"d3d_set_culling", 0, kRsCullMode, 0},
        {"d3d_set_zwriteenable", 0, kRsZWriteEnable, 0},
        {"d3d_set_zwriteenable", 0.7, kRsZWriteEnable, 1},
        {"d3d_set_shading", 1, kRsShading, 2},
        {"d3d_set_shading", 0, kRsShading, 1},
        {"d3d_set_lighting", 1, kRsLighting, 1},
        {"d3d_set_lighting", 0.2, kRsLighting, 0},
    };
    for (const Row& r : rows) {
        Call(r.name, {N(r.arg)});
        EXPECT_EQ(Rs(r.id), r.want) << r.name << " " << r.arg;
    }
}

TEST_F(D3DStateBuiltins, FogEndsAreSixteenBitAndColoursRoundToEven) {
    Call("d3d_set_fog", Ns({1, 255.5, 10, 40000}));
    EXPECT_EQ(Rs(kRsFogEnable), 1u);
    EXPECT_EQ(Rs(kRsFogMode), 3u);
    EXPECT_EQ(Rs(kRsFogColour), 0xFF000100u);
    EXPECT_EQ(RenderStateFloat(Rs(kRsFogStart)), 10.0f);
    EXPECT_EQ(RenderStateFloat(Rs(kRsFogEnd)), -25536.0f);
    Call("d3d_set_fog", Ns({1, 254.5, 10, 100}));
    EXPECT_EQ(Rs(kRsFogColour), 0xFF0000FEu);
    // Off leaves the colour and range as they were.
    Call("d3d_set_fog", Ns({0, 0xFF, 1, 2}));
    EXPECT_EQ(Rs(kRsFogEnable), 0u);
    EXPECT_EQ(Rs(kRsFogColour), 0xFF0000FEu);
    EXPECT_EQ(RenderStateFloat(Rs(kRsFogEnd)), 100.0f);
}

TEST_F(D3DStateBuiltins, LightsGoToTheRendererAndBadIndicesChangeNothing) {
    Call("d3d_light_define_point", Ns({2, 10, 20, 30, -5, 0x0000FF}));
    const ShaderLight& l = Shaders.lights[2];
    EXPECT_EQ(l.type, 1);
    EXPECT_EQ(l.vector[3], 0.001f);  // a range not above 0
    EXPECT_NEAR(l.colour[0], 1.0, 1e-6);
    Call("d3d_light_define_direction", Ns({0, 0, 0, 2, 0x00FF00}));
    EXPECT_EQ(Shaders.lights[0].vector[2], 1.0f);  // the unit direction itself
    Call("d3d_light_enable", Ns({2, 1}));
    int32_t directional = 0, point = 0;
    GR_Light_Counts(&directional, &point);
    EXPECT_EQ(point, 1);
    for (double bad : {8.0, -1.0}) {
        Call("d3d_light_define_direction", Ns({bad, 1, 0, 0, 0xFFFFFF}));
        EXPECT_TRUE(Raised("Light index out of range - must be between 0 and 7 (inclusive)"));
        Call("d3d_light_enable", Ns({bad, 1}));
        EXPECT_TRUE(Raised("Light index out of range"));
    }
    GR_Light_Counts(&directional, &point);
    EXPECT_EQ(directional, 0);
    Call("d3d_light_define_ambient", {N(0x102030)});
    EXPECT_NEAR(Shaders.ambient[0], 0x30 / 255.0, 1e-6);
}

TEST_F(D3DLayerStateBuiltins, LightCopiesReadBackAsDefined) {
    EXPECT_EQ(Call("draw_light_get_ambient"), 4294967295.0);
    Call("draw_light_define_ambient", {N(-2)});
    EXPECT_EQ(Call("draw_light_get_ambient"), 4294967294.0);
    Call("draw_light_define_direction", Ns({1, 0, 0, 2, 0x123456}));
    EXPECT_EQ(Reals(CallBuiltin("draw_light_get", {N(1)})),
              (std::vector<double>{0, 0, 0, 0, -1, 1, 0xFF123456}));
    Call("draw_light_enable", Ns({1, 1}));
    Call("draw_light_define_point", Ns({1, 5, 6, 7, -5, 0xFF}));
    // Redefining keeps it enabled; the range comes back as given.
    EXPECT_EQ(Reals(CallBuiltin("draw_light_get", {N(1)})),
              (std::vector<double>{1, 1, 5, 6, 7, -5, 0xFF0000FF}));
    CallBuiltin("draw_light_get", {N(8)});
    EXPECT_TRUE(Raised("draw_light_get() - light index out of range"));
    CallBuiltin("draw_light_get", {N(1), N(2)});
    EXPECT_TRUE(Raised("draw_light_get() - wrong number of arguments - should take light index"));
    EXPECT_EQ(Call("draw_get_lighting"), 0);
    Call("draw_set_lighting", {N(1)});
    EXPECT_EQ(Call("draw_get_lighting"), 1);
    // Registration made the draw colour opaque white.
    EXPECT_EQ(DrawColour.colour, 0xFFFFFFFFu);
}

TEST_F(D3DLayerStateBuiltins, GpuSettersAndGettersByRow) {
    CallBuiltin("gpu_set_blendenable", {N(0.7)});
    EXPECT_EQ(Rs(kRsBlendEnable), 0u);  // truncated
    CallBuiltin("gpu_set_zwriteenable", {N(0.7)});
    EXPECT_EQ(Rs(kRsZWriteEnable), 1u);  // a flag above 0.5
    EXPECT_EQ(Call("gpu_get_zwriteenable"), 1);
    CallBuiltin("gpu_set_blendmode", {N(1)});
    EXPECT_EQ(Call("gpu_get_blendmode"), 1);
    CallBuiltin("gpu_set_blendmode_ext_sepalpha", Ns({5, 6, 1, 2}));
    EXPECT_EQ(Call("gpu_get_blendmode"), -1);
    EXPECT_EQ(Rs(kRsSepAlphaEnable), 1u);
    CallBuiltin("gpu_set_blendmode_ext", {Array({1, 4, 9})});
    EXPECT_EQ(Call("gpu_get_blendmode"), 3);
    EXPECT_EQ(Rs(kRsSepAlphaEnable), 0u);
    CallBuiltin("gpu_set_fog", Ns({1, 255, 10, 100}));
    EXPECT_EQ(Reals(CallBuiltin("gpu_get_fog")), (std::vector<double>{1, 4278190335.0, 10, 100}));
    CallBuiltin("gpu_set_fog", {Array({1, 2, 3})});
    EXPECT_TRUE(Raised("gpu_set_fog() - invalid array (must be 4 values)"));
    CallBuiltin("gpu_set_colourwriteenable", {Array({1, 0, 1, 0})});
    EXPECT_EQ(Reals(CallBuiltin("gpu_get_colorwriteenable")), (std::vector<double>{1, 0, 1, 0}));
    EXPECT_EQ(CallBuiltin("gpu_set_zfunc", Ns({1, 2})).val, -1);
    EXPECT_TRUE(Raised("gpu_set_zfunc() - should be passed a single parameter"));
    EXPECT_EQ(CallBuiltin("gpu_get_zfunc", {N(1)}).val, 0);
    EXPECT_TRUE(Raised("gpu_get_zfunc() - shouldn't take any arguments"));

    EXPECT_EQ(Call("gpu_get_tex_max_aniso"), 16);
    CallBuiltin("gpu_set_tex_max_aniso_ext", Ns({3, 4}));
    EXPECT_EQ(Call("gpu_get_tex_max_aniso_ext", {N(3)}), 4);
    EXPECT_EQ(Call("gpu_get_tex_max_aniso"), 16);
    const std::string logged = Logged([] { CallBuiltin("gpu_set_tex_max_aniso", {N(0)}); });
    EXPECT_NE(logged.find("gpu_set_tex_max_aniso() - value must be between 1 and 16"),
              std::string::npos);
    for (int s = 0; s < kTextureStages; ++s)
        EXPECT_EQ(RenderStateManager.GetSamplerState(s, kSsMaxAniso), s == 3 ? 4u : 16u);
    CallBuiltin("gpu_set_texfilter_ext", Ns({8, 0}));
    EXPECT_FALSE(Raised(""));
    EXPECT_EQ(Call("gpu_get_texfilter_ext", {N(8)}), 0);
    CallBuiltin("gpu_set_tex_mip_bias_ext", Ns({2, 0.25}));
    EXPECT_EQ(Call("gpu_get_tex_mip_bias_ext", {N(2)}), 0.25);
    CallBuiltin("gpu_set_tex_repeat", {N(1)});
    EXPECT_EQ(Call("gpu_get_texrepeat"), 1);
}

TEST_F(D3DLayerStateBuiltins, TheStateMapRoundTripsAndNamesStagesByNumber) {
    CallBuiltin("gpu_set_cullmode", {N(1)});
    const int32_t map = static_cast<int32_t>(Call("gpu_get_state"));
    const std::string before = DsMapText(map);
    size_t keys = 0;
    for (char c : before) keys += c == '=';
    EXPECT_EQ(keys, 98u);
    CallBuiltin("gpu_set_cullmode", {N(0)});
    EXPECT_EQ(Call("gpu_set_state", {N(map)}), -1);
    EXPECT_EQ(Rs(kRsCullMode), 1u);
    const int32_t again = static_cast<int32_t>(Call("gpu_get_state"));
    EXPECT_EQ(DsMapText(again), before);

    const int32_t edits = DsMap_Create();
    DsMapAddRealByHandle(edits, "mipbias3", 0.5);
    DsMapAddRealByHandle(edits, "mipbias", 0.25);
    DsMapAddRealByHandle(edits, "mipbias9", 7);
    DsMapAddRealByHandle(edits, "nonsense", 7);
    Call("gpu_set_state", {N(edits)});
    EXPECT_EQ(Call("gpu_get_tex_mip_bias_ext", {N(3)}), 0.5);
    EXPECT_EQ(Call("gpu_get_tex_mip_bias"), 0.25);
    Call("gpu_set_state", {N(9999)});
    EXPECT_TRUE(Raised("gpu_set_state() - ds_map index is invalid"));
}

TEST_F(D3DLayerStateBuiltins, TheStateStackHoldsThirtyTwoLevels) {
    for (int i = 0; i < 33; ++i) {
        CallBuiltin("gpu_set_alphatestref", {N(i)});
        Call("gpu_push_state");
    }
    EXPECT_EQ(RenderStateManager.StackDepth(), 32);
    CallBuiltin("gpu_set_alphatestref", {N(99)});
    for (int i = 31; i >= 0; --i) {
        Call("gpu_pop_state");
        ASSERT_EQ(Call("gpu_get_alphatestref"), i);
    }
    Call("gpu_pop_state");
    EXPECT_EQ(RenderStateManager.StackDepth(), 0);
}

}  // namespace
