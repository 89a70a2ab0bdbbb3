// The 3D switches and fog as requested render states, the lights and their
// copy read back through the layer format's getters, and the gpu_ state
// built-ins with their stack and map form.
#include <cmath>
#include <string>

#include "engine/builtins/ds/ds_builtins.h"
#include "engine/graphics/batch.h"
#include "engine/graphics/gl_render_state.h"
#include "engine/graphics/shader.h"
#include "engine/support/ds_map.h"
#include "tests/builtins/d3d/d3d_fixture.h"

namespace {

using D3DStateBuiltins = D3DBuiltinsTest;
using D3DLayerStateBuiltins = D3DLayerBuiltinsTest;

// Returns the raw 32-bit word requested for a state. States that hold a fraction, such as the fog
// range, keep the float's bits in that word, so the tests pass them through RenderStateFloat
// before comparing.
uint32_t Rs(int32_t id) {
    return RenderStateManager.GetRenderState(id);
}

// Walks one 3D session after another, because the switches act differently inside and outside 3D
// mode: d3d_set_hidden requests the depth test only while the mode is on, and each entry sets the
// hidden and perspective flags afresh whatever the last session left.
TEST_F(D3DStateBuiltins, EnteringThreeDModeForcesDepthTestAndPerspective) {
    Call("d3d_set_hidden", {N(1)});
    EXPECT_EQ(Rs(kRsZTestEnable), 0u);  // outside 3D mode
    EXPECT_EQ(Call("d3d_start"), 1);
    EXPECT_EQ(Rs(kRsZTestEnable), 1u);
    EXPECT_EQ(Call("d3d_start"), 1);  // again: nothing changes
    EXPECT_TRUE(MatrixState.mode3D);
    // Both flags are turned off inside 3D mode so that the checks after the next d3d_start can
    // tell a forced value from one that merely survived.
    Call("d3d_set_hidden", {N(0)});
    Call("d3d_set_perspective", {N(0)});
    EXPECT_EQ(Rs(kRsZTestEnable), 0u);
    // The session has to end first: a second d3d_start inside 3D mode changes nothing, as checked
    // above, so it would not force the flags back on.
    EXPECT_EQ(Call("d3d_end"), 1);
    EXPECT_EQ(Call("d3d_start"), 1);
    EXPECT_EQ(Rs(kRsZTestEnable), 1u);
    EXPECT_TRUE(RenderFrontEnd.perspective);
    EXPECT_TRUE(RenderFrontEnd.hidden);
    Call("d3d_end");
    EXPECT_EQ(Rs(kRsZTestEnable), 0u);
}

// The orthographic camera sets the flag that stops sprites being culled
// against the visible area; the two perspective cameras clear it. On a
// surface (drawn upside down) the cameras turn y over and keep x.
TEST_F(D3DStateBuiltins, CamerasSetTheirProjectionAndTheSkipCullingFlag) {
    // Copies the sixteen floats of the projection slot afresh at each call, so it has to be called
    // after the camera built-in of the row has run.
    auto projection = [] {
        return std::vector<double>(MatrixState.slots[kMatrixProjection],
                                   MatrixState.slots[kMatrixProjection] + 16);
    };
    // Each row expects the opposite culling flag from the row before, so a camera that left the
    // flag alone would fail. The scales come from the arguments: a 640 by 480 orthographic view
    // gives 2/640 and 2/480, while 90 degrees with aspect 2 gives 1/tan(45) = 1 for y and 1/2 for
    // x. The last row has x scale 2 and y scale 2 times 640/480, negated.
    struct Row {
        const char* name;
        std::vector<double> args;
        int32_t orientation;
        bool skipCulling;
        double e0, e5;  // the projection's x and y scale
    } rows[] = {
        {"d3d_set_projection_ortho", {0, 0, 640, 480, 0}, 1, true, 2.0 / 640, -2.0 / 480},
        {"d3d_set_projection_ext", {0, 0, 0, 0, 0, 1, 0, 1, 0, 90, 2, 1, 100}, 1, false, 0.5, 1},
        {"d3d_set_projection_ortho", {0, 0, 640, 480, 0}, -1, true, 2.0 / 640, 2.0 / 480},
        {"d3d_set_projection_ext", {0, 0, 0, 0, 0, 1, 0, 1, 0, 90, 2, 1, 100}, -1, false, 0.5, -1},
        {"d3d_set_projection_ortho", {0, 0, 640, 480, 0}, 1, true, 2.0 / 640, -2.0 / 480},
        {"d3d_set_projection_perspective", {0, 0, 640, 480, 0}, 1, false, 2, -2.0 * 640 / 480},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(std::string(r.name) + (r.orientation < 0 ? " on a surface" : ""));
        // The orientation is an input to the camera built-ins, so it is set before the call. With
        // -1 the y scale changes sign: -2/480 becomes 2/480 for the orthographic camera and 1
        // becomes -1 for the perspective one.
        GLRenderState.orientation = r.orientation;
        std::vector<RValue> args;
        for (double a : r.args) args.push_back(N(a));
        Call(r.name, args);
        EXPECT_EQ(MatrixState.ortho, r.skipCulling);
        EXPECT_NEAR(projection()[0], r.e0, 1e-6);
        // The two signs of 2/480 lie about 0.0083 apart, so a tolerance of 1e-6 still catches a
        // missing flip while allowing for float rounding.
        EXPECT_NEAR(projection()[5], r.e5, 1e-6);
    }
    // The orientation is global state. Resetting it here keeps -1 from reaching later tests
    // whatever row the table ends with.
    GLRenderState.orientation = 1;
}

// The same call is made before and after d3d_start: outside 3D mode 20000 is dropped and the depth
// stays 0, inside it is cut to 16000. The value -123.5 lies within the range and is exact in a
// float, so it can be compared for equality.
TEST_F(D3DStateBuiltins, TheTwoDDepthMovesOnlyInThreeDModeAndIsClamped) {
    Call("d3d_set_depth", {N(20000)});
    EXPECT_EQ(MatrixState.depth, 0);
    Call("d3d_start");
    Call("d3d_set_depth", {N(20000)});
    EXPECT_EQ(MatrixState.depth, 16000);
    Call("d3d_set_depth", {N(-123.5)});
    EXPECT_EQ(MatrixState.depth, -123.5f);
}

// The arguments 0.7 and 0.2 pin down how a flag is read: 0.7 has to count as on, which truncation
// to an integer would miss, and 0.2 as off, which a test for non-zero would miss.
TEST_F(D3DStateBuiltins, SwitchesRequestTheirRenderStates) {
    // The wanted word is not always the flag itself: culling on requests 2, and shading requests 2
    // or 1 but not 0. Each state appears twice with different wanted words, so the second request
    // has to overwrite the first.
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

// Traces the conversions of the arguments. The colour 255.5 is a tie and rounds to the even 256,
// giving 0x000100, and 254.5 rounds to 254, giving 0x0000FE; both get an opaque top byte. The end
// 40000 does not fit a signed 16-bit number and wraps to 40000 - 65536 = -25536.
TEST_F(D3DStateBuiltins, FogEndsAreSixteenBitAndColoursRoundToEven) {
    Call("d3d_set_fog", Ns({1, 255.5, 10, 40000}));
    EXPECT_EQ(Rs(kRsFogEnable), 1u);
    EXPECT_EQ(Rs(kRsFogMode), 3u);
    EXPECT_EQ(Rs(kRsFogColour), 0xFF000100u);
    // The fog range is stored as float bits, so comparing the raw word with 10 would fail.
    EXPECT_EQ(RenderStateFloat(Rs(kRsFogStart)), 10.0f);
    EXPECT_EQ(RenderStateFloat(Rs(kRsFogEnd)), -25536.0f);
    Call("d3d_set_fog", Ns({1, 254.5, 10, 100}));
    EXPECT_EQ(Rs(kRsFogColour), 0xFF0000FEu);
    // Off leaves the colour and range as they were.
    Call("d3d_set_fog", Ns({0, 0xFF, 1, 2}));
    // The call that switched fog off also passed colour 0xFF and end 2. Finding 0xFE and 100 still
    // in place shows that only the enable state was requested.
    EXPECT_EQ(Rs(kRsFogEnable), 0u);
    EXPECT_EQ(Rs(kRsFogColour), 0xFF0000FEu);
    EXPECT_EQ(RenderStateFloat(Rs(kRsFogEnd)), 100.0f);
}

// Checks what reaches the renderer's light table and that indices just outside 0 to 7 raise an
// error without altering the lights that count as enabled.
TEST_F(D3DStateBuiltins, LightsGoToTheRendererAndBadIndicesChangeNothing) {
    Call("d3d_light_define_point", Ns({2, 10, 20, 30, -5, 0x0000FF}));
    // A reference into the live table, not a copy, so the checks below read what the call has just
    // written.
    const ShaderLight& l = Shaders.lights[2];
    EXPECT_EQ(l.type, 1);
    EXPECT_EQ(l.vector[3], 0.001f);  // a range not above 0
    // The low byte of the colour goes into the first component: 0x0000FF gives 255/255 = 1.
    EXPECT_NEAR(l.colour[0], 1.0, 1e-6);
    Call("d3d_light_define_direction", Ns({0, 0, 0, 2, 0x00FF00}));
    // The direction (0, 0, 2) is scaled to length 1, so z is 1. Its sign is kept here, whereas the
    // copy that draw_light_get reads for a direction defined through draw_light_define_direction
    // holds it negated.
    EXPECT_EQ(Shaders.lights[0].vector[2], 1.0f);  // the unit direction itself
    Call("d3d_light_enable", Ns({2, 1}));
    // The counts cover enabled lights only: light 0 has been defined as directional but not
    // enabled, so just the point light 2 is counted.
    int32_t directional = 0, point = 0;
    GR_Light_Counts(&directional, &point);
    EXPECT_EQ(point, 1);
    // The values 8 and -1 are the nearest indices past either end of the range. Both the define
    // and the enable call are tried with each, since each checks its index itself.
    for (double bad : {8.0, -1.0}) {
        Call("d3d_light_define_direction", Ns({bad, 1, 0, 0, 0xFFFFFF}));
        EXPECT_TRUE(Raised("Light index out of range - must be between 0 and 7 (inclusive)"));
        Call("d3d_light_enable", Ns({bad, 1}));
        EXPECT_TRUE(Raised("Light index out of range"));
    }
    // Counted again after the refused calls: a directional light that had slipped in through a bad
    // index and been enabled would show up here.
    GR_Light_Counts(&directional, &point);
    EXPECT_EQ(directional, 0);
    Call("d3d_light_define_ambient", {N(0x102030)});
    // The low byte 0x30, which is 48, lands in component 0 as 48/255, about 0.188.
    EXPECT_NEAR(Shaders.ambient[0], 0x30 / 255.0, 1e-6);
}

TEST_F(D3DLayerStateBuiltins, LightCopiesReadBackAsDefined) {
    // Colours are handed back as unsigned 32-bit numbers: the starting value is 0xFFFFFFFF rather
    // than -1, and -2 comes back as 4294967296 - 2 = 4294967294.
    EXPECT_EQ(Call("draw_light_get_ambient"), 4294967295.0);
    Call("draw_light_define_ambient", {N(-2)});
    EXPECT_EQ(Call("draw_light_get_ambient"), 4294967294.0);
    Call("draw_light_define_direction", Ns({1, 0, 0, 2, 0x123456}));
    // The seven values are the enabled flag and the kind (both 0 here), three coordinates, the
    // range and the colour. The direction (0, 0, 2) reads back as (0, 0, -1), scaled to length 1
    // and negated, and the colour gains an opaque top byte.
    EXPECT_EQ(Reals(CallBuiltin("draw_light_get", {N(1)})),
              (std::vector<double>{0, 0, 0, 0, -1, 1, 0xFF123456}));
    Call("draw_light_enable", Ns({1, 1}));
    // The copy keeps -5 as the range, unlike the renderer's entry, where d3d_light_define_point
    // turns a range not above 0 into 0.001.
    Call("draw_light_define_point", Ns({1, 5, 6, 7, -5, 0xFF}));
    // Redefining keeps it enabled; the range comes back as given.
    EXPECT_EQ(Reals(CallBuiltin("draw_light_get", {N(1)})),
              (std::vector<double>{1, 1, 5, 6, 7, -5, 0xFF0000FF}));
    // Index 8 is the first one past the last light. The index and the argument count have separate
    // messages.
    CallBuiltin("draw_light_get", {N(8)});
    EXPECT_TRUE(Raised("draw_light_get() - light index out of range"));
    CallBuiltin("draw_light_get", {N(1), N(2)});
    EXPECT_TRUE(Raised("draw_light_get() - wrong number of arguments - should take light index"));
    EXPECT_EQ(Call("draw_get_lighting"), 0);
    Call("draw_set_lighting", {N(1)});
    EXPECT_EQ(Call("draw_get_lighting"), 1);
    // Registration made the draw colour opaque white.
    EXPECT_EQ(DrawColour.colour, 0xFFFFFFFFu);
    // A direction of length zero is not a number in the copy and the renderer.
    Call("draw_light_define_direction", Ns({2, 0, 0, 0, 0xFF}));
    const std::vector<double> zero = Reals(CallBuiltin("draw_light_get", {N(2)}));
    // An assertion that stops the test, because the loop below indexes up to element 4 and a
    // shorter result would be read past its end.
    ASSERT_EQ(zero.size(), 7u);
    // NaN is unequal even to itself, so a comparison of whole vectors could not pass. The
    // direction sits at positions 2 to 4 of the result and at 0 to 2 of the renderer's vector.
    for (int k = 2; k < 5; ++k) EXPECT_TRUE(std::isnan(zero[k])) << k;
    for (int k = 0; k < 3; ++k) EXPECT_TRUE(std::isnan(Shaders.lights[2].vector[k])) << k;
}

// The flushes draw the pending batch and answer 0; the alpha-blend switch
// (two names) sets blending and answers nothing.
TEST_F(D3DStateBuiltins, FlushesDrawThePendingBatchAndTheBlendSwitchSetsBlending) {
    for (const char* flush : {"draw_flush", "draw_texture_flush"}) {
        SCOPED_TRACE(flush);
        // Empties the batch so that the count of 3 below comes from this round's triangle alone,
        // whatever the round before left.
        GR_Batch_Reset();
        Call("d3d_primitive_begin", {N(kPrimTriangleList)});
        for (int i = 0; i < 3; ++i) Call("d3d_vertex", Ns({static_cast<double>(i), 0, 0}));
        Call("d3d_primitive_end");
        // Ending the primitive only queues its vertices. If nothing were pending here, the checks
        // after the flush would prove nothing, so the test stops.
        ASSERT_EQ(Batch.count, 3);
        // Sampled after the primitive has ended and before the flush, so that only the built-in
        // under test can raise the counter.
        const int64_t flushes = GR_Batch_FlushCount();
        const RValue got = CallBuiltin(flush);
        // Checks the kind as well as the value, since the contract is a real 0 and not undefined,
        // which is what the blend switch further down answers.
        EXPECT_EQ(got.Kind(), VALUE_REAL);
        EXPECT_EQ(got.val, 0);
        EXPECT_EQ(Batch.count, 0);
        EXPECT_GT(GR_Batch_FlushCount(), flushes);
    }
    EXPECT_EQ(CallBuiltin("draw_enable_alphablend", {N(0)}).Kind(), VALUE_UNDEFINED);
    EXPECT_EQ(Rs(kRsBlendEnable), 0u);
    // Switching on through the second name after switching off through the first shows that both
    // reach the same render state.
    CallBuiltin("Zeko_EnableAlphaBlend", {N(1)});
    EXPECT_EQ(Rs(kRsBlendEnable), 1u);
}

// The older format's registration leaves the draw colour as it stands.
TEST_F(D3DStateBuiltins, RegistrationLeavesTheDrawColour) {
    // The fixture's functions are removed before Init3DFunctions registers again. The colour is
    // set between the two and has a top byte of 0x80, so it cannot be mistaken for the opaque
    // white that the layer format's registration writes.
    FreeBuiltinFunctions();
    DrawColour.colour = 0x80123456u;
    Init3DFunctions();
    EXPECT_EQ(DrawColour.colour, 0x80123456u);
}

// Sets states through one built-in and reads them back through its getter or the render state
// manager. The order matters in places: several checks rely on the value left by the call before
// them.
TEST_F(D3DLayerStateBuiltins, GpuSettersAndGettersByRow) {
    CallBuiltin("gpu_set_blendenable", {N(0.7)});
    EXPECT_EQ(Rs(kRsBlendEnable), 0u);  // truncated
    CallBuiltin("gpu_set_zwriteenable", {N(0.7)});
    EXPECT_EQ(Rs(kRsZWriteEnable), 1u);  // a flag above 0.5
    EXPECT_EQ(Call("gpu_get_zwriteenable"), 1);
    CallBuiltin("gpu_set_blendmode", {N(1)});
    EXPECT_EQ(Call("gpu_get_blendmode"), 1);
    CallBuiltin("gpu_set_blendmode_ext_sepalpha", Ns({5, 6, 1, 2}));
    // Once colour and alpha have separate factors the mode getter answers -1, as no single mode
    // describes them.
    EXPECT_EQ(Call("gpu_get_blendmode"), -1);
    EXPECT_EQ(Rs(kRsSepAlphaEnable), 1u);
    // The array form needs at least two values and ignores the surplus 9. The pair 1, 4 reads back
    // as mode 3, and setting a plain pair switches separate alpha off again.
    CallBuiltin("gpu_set_blendmode_ext", {Array({1, 4, 9})});
    EXPECT_EQ(Call("gpu_get_blendmode"), 3);
    EXPECT_EQ(Rs(kRsSepAlphaEnable), 0u);
    CallBuiltin("gpu_set_fog", Ns({1, 255, 10, 100}));
    // The colour 255 comes back as 0xFF0000FF, which is 4278190335: the top byte is made opaque
    // and the word is read as unsigned.
    EXPECT_EQ(Reals(CallBuiltin("gpu_get_fog")), (std::vector<double>{1, 4278190335.0, 10, 100}));
    CallBuiltin("gpu_set_fog", {Array({1, 2, 3})});
    EXPECT_TRUE(Raised("gpu_set_fog() - invalid array (must be 4 values)"));
    CallBuiltin("gpu_set_colourwriteenable", {Array({1, 0, 1, 0})});
    // Written through one spelling and read through the other, so the two names have to share one
    // state.
    EXPECT_EQ(Reals(CallBuiltin("gpu_get_colorwriteenable")), (std::vector<double>{1, 0, 1, 0}));
    EXPECT_EQ(CallBuiltin("gpu_set_zfunc", Ns({1, 2})).val, -1);
    EXPECT_TRUE(Raised("gpu_set_zfunc() - should be passed a single parameter"));
    EXPECT_EQ(CallBuiltin("gpu_get_zfunc", {N(1)}).val, 0);
    EXPECT_TRUE(Raised("gpu_get_zfunc() - shouldn't take any arguments"));

    EXPECT_EQ(Call("gpu_get_tex_max_aniso"), 16);
    // Changes stage 3 alone. The getter without a stage still answers 16 afterwards, so it does
    // not report the stage changed last.
    CallBuiltin("gpu_set_tex_max_aniso_ext", Ns({3, 4}));
    EXPECT_EQ(Call("gpu_get_tex_max_aniso_ext", {N(3)}), 4);
    EXPECT_EQ(Call("gpu_get_tex_max_aniso"), 16);
    // A value outside 1 to 16 is reported on the console log, not as a raised error, and it is
    // dropped: the loop below still finds 16 on each stage but the third, which keeps its 4.
    const std::string logged = Logged([] { CallBuiltin("gpu_set_tex_max_aniso", {N(0)}); });
    EXPECT_NE(logged.find("gpu_set_tex_max_aniso() - value must be between 1 and 16"),
              std::string::npos);
    for (int s = 0; s < kTextureStages; ++s)
        EXPECT_EQ(RenderStateManager.GetSamplerState(s, kSsMaxAniso), s == 3 ? 4u : 16u);
    // Stage 8 is one past the last. The setter ignores it without raising an error, and the getter
    // answers 0 for it.
    CallBuiltin("gpu_set_texfilter_ext", Ns({8, 0}));
    EXPECT_FALSE(Raised(""));
    EXPECT_EQ(Call("gpu_get_texfilter_ext", {N(8)}), 0);
    CallBuiltin("gpu_set_tex_mip_bias_ext", Ns({2, 0.25}));
    EXPECT_EQ(Call("gpu_get_tex_mip_bias_ext", {N(2)}), 0.25);
    CallBuiltin("gpu_set_tex_repeat", {N(1)});
    EXPECT_EQ(Call("gpu_get_texrepeat"), 1);
}

// A wrong count or a bad array answers the built-in's first result, says
// why, and changes no state.
TEST_F(D3DLayerStateBuiltins, WrongCountsAnswerTheFirstResultAndChangeNothing) {
    // The state map taken here is the reference for the whole table: after all the rows a second
    // one has to hold the same text, which shows that the refused calls left no trace.
    const int32_t before = static_cast<int32_t>(Call("gpu_get_state"));
    // The result on refusal is -1 for some built-ins and 0 for others, so each row carries its
    // own. The messages are compared as written, and the name inside one can differ from the name
    // called: gpu_set_tex_max_aniso_ext reports itself as gpu_set_texmaxaniso_ext.
    struct Row {
        const char* name;
        std::vector<RValue> args;
        double result;
        const char* message;  // "" for none
    } rows[] = {
        {"gpu_set_blendenable", {}, -1,
         "gpu_set_blendenable() - wrong number of parameters (takes a single true\\false "
         "parameter)"},
        {"gpu_set_fog", Ns({1, 255}), -1,
         "gpu_set_fog() - wrong number of parameters (parameters are (enable, color, start, end))"},
        {"gpu_set_blendmode_ext", Ns({1, 2, 3}), -1,
         "gpu_set_blendmode_ext() - should be passed two parameters"},
        {"gpu_set_blendmode_ext", {Array({1})}, -1,
         "gpu_set_blendmode_ext() - invalid array (must be 2 values)"},
        {"gpu_set_blendmode_ext_sepalpha", {Array({1, 2, 3})}, -1,
         "gpu_set_blendmode_ext_sepalpha() - invalid array (must be 4 values)"},
        {"gpu_set_blendmode_ext_sepalpha", Ns({1, 2}), -1,
         "gpu_set_blendmode_ext_sepalpha() - should be passed four parameters"},
        {"gpu_set_colourwriteenable", {Array({1, 1, 1, 1, 1})}, -1,
         "gpu_set_colourwriteenable() - invalid array (must be 4 values)"},
        {"gpu_set_colorwriteenable", {N(0)}, -1,
         "gpu_set_colourwriteenable() - invalid array (must be 4 values)"},
        {"gpu_set_alphatestref", Ns({1, 2}), -1, ""},
        {"gpu_set_texfilter_ext", {N(0)}, -1,
         "gpu_set_texfilter_ext() - incorrect number of parameters, should be (stage,linear)"},
        {"gpu_set_tex_max_aniso_ext", {N(4)}, -1,
         "gpu_set_texmaxaniso_ext() - incorrect number of parameters, should be (stage,maxaniso)"},
        {"gpu_set_tex_mip_enable", {}, -1,
         "gpu_set_texmipenable() - should be passed a single parameter"},
        {"gpu_get_blendenable", {N(1)}, 0, "gpu_get_blendenable() - shouldn't take any arguments"},
        {"gpu_get_blendmode", {N(1)}, -1, "gpu_get_blendmode() - shouldn't take any arguments"},
        {"gpu_get_blendmode_ext", {N(1)}, -1,
         "gpu_get_blendmode_ext() - shouldn't take any arguments"},
        {"gpu_get_colourwriteenable", {N(1)}, 0,
         "gpu_get_colorwriteenable_r() - shouldn't take any arguments"},
        {"gpu_get_tex_mip_filter", {N(1)}, -1,
         "gpu_get_texmipfilter() - shouldn't take any arguments"},
        {"gpu_get_tex_mip_bias_ext", {}, -1,
         "gpu_get_texmipbias_ext() - incorrect number of parameters, should take stage index"},
        {"gpu_get_texrepeat_ext", Ns({0, 1}), 0,
         "gpu_get_texrepeat_ext() - wrong number of arguments - should take stage index"},
        {"gpu_get_tex_max_aniso_ext", {N(9)}, -1, ""},  // a stage outside 0..7
        {"gpu_set_state", {}, -1, "gpu_set_state() - wrong number of arguments - should take ds_map"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        const RValue got = CallBuiltin(r.name, r.args);
        // A refused call still answers a real number and not undefined.
        EXPECT_EQ(got.Kind(), VALUE_REAL);
        EXPECT_EQ(got.val, r.result);
        if (*r.message)
            EXPECT_TRUE(Raised(r.message)) << Errors();
        else
            Raised("");
    }
    const int32_t after = static_cast<int32_t>(Call("gpu_get_state"));
    EXPECT_EQ(DsMapText(after), DsMapText(before));
    // Fog switched off leaves its colour and range.
    CallBuiltin("gpu_set_fog", Ns({1, 255, 10, 100}));
    // Fog was switched on with known values just before, so the different colour and range passed
    // here would show if they were taken.
    CallBuiltin("gpu_set_fog", Ns({0, 0xFF00, 1, 2}));
    EXPECT_EQ(Reals(CallBuiltin("gpu_get_fog")), (std::vector<double>{0, 4278190335.0, 10, 100}));
    // The map form gives words as unsigned numbers and fractions as numbers.
    CallBuiltin("gpu_set_tex_mip_bias_ext", Ns({5, -0.75}));
    const std::string map = DsMapText(static_cast<int32_t>(Call("gpu_get_state")));
    // Per-stage entries carry the stage number at the end of their key. Both the text and the
    // entry are padded with spaces so that fogend=100 cannot match the start of a longer number.
    for (const char* entry : {"fogcolor=4278190335", "fogend=100", "mipbias5=-0.75", "maxmip0=16",
                              "fogenable=0", "colorwriteenable=15"})
        EXPECT_NE((" " + map + " ").find(std::string(" ") + entry + " "), std::string::npos)
            << entry;
}

TEST_F(D3DLayerStateBuiltins, TheStateMapRoundTripsAndNamesStagesByNumber) {
    CallBuiltin("gpu_set_cullmode", {N(1)});
    const int32_t map = static_cast<int32_t>(Call("gpu_get_state"));
    const std::string before = DsMapText(map);
    // The text form has one equals sign for each entry, so counting them gives the number of keys.
    size_t keys = 0;
    for (char c : before) keys += c == '=';
    EXPECT_EQ(keys, 98u);
    CallBuiltin("gpu_set_cullmode", {N(0)});
    // The answer is -1 on success too, the same as for a wrong argument count, so it says nothing
    // about the outcome. The cull mode below is what shows that the map was applied.
    EXPECT_EQ(Call("gpu_set_state", {N(map)}), -1);
    EXPECT_EQ(Rs(kRsCullMode), 1u);
    const int32_t again = static_cast<int32_t>(Call("gpu_get_state"));
    EXPECT_EQ(DsMapText(again), before);

    // A hand-made map with one numbered stage, the plain key, a stage number beyond the last and
    // an unknown key. The first two take effect; the plain key is the one read by the getter that
    // takes no stage.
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
    // Pushes 33 levels, each holding its own number as the alpha reference. The last push, with
    // 32, finds the stack full.
    for (int i = 0; i < 33; ++i) {
        CallBuiltin("gpu_set_alphatestref", {N(i)});
        Call("gpu_push_state");
    }
    EXPECT_EQ(RenderStateManager.StackDepth(), 32);
    // A value that was not pushed, so the first pop has to restore 31 to pass. Getting 31 and not
    // 32 shows that the full stack refused the newest level and did not drop the oldest.
    CallBuiltin("gpu_set_alphatestref", {N(99)});
    for (int i = 31; i >= 0; --i) {
        Call("gpu_pop_state");
        ASSERT_EQ(Call("gpu_get_alphatestref"), i);
    }
    // One pop more than there are levels: the depth stays at 0 and does not go negative.
    Call("gpu_pop_state");
    EXPECT_EQ(RenderStateManager.StackDepth(), 0);
}

}  // namespace
