// The shader built-ins on the null GL table: handle checks and their
// messages, array arguments, selection state and texel sizes.
#include <gtest/gtest.h>

#include "engine/builtins/shaders/shader_builtins.h"
#include "engine/graphics/batch.h"
#include "engine/graphics/gl_texture.h"
#include "engine/graphics/shader.h"
#include "engine/graphics/shader_assets.h"
#include "engine/graphics/texture_table.h"
#include "engine/runtime/ref_array.h"
#include "engine/script/builtin_functions.h"
#include "platform/video/null_gl.h"
#include "tests/common/builtin_call.h"
#include "tests/common/graphics_fixture.h"

namespace {

// Calls the shader and texture built-ins by name on a null GL device and checks the errors they
// record, the state they leave in ShaderAssets, Batch and GLTextures, and the GL calls they log.
// The fixture registers the built-ins and adds two shaders, good and bad, of which the second
// fails to compile. That state is global, so TearDown drops the selected shader before the device
// goes away. One test replays the same selections through the built-ins and the typed functions
// and compares the outcomes.
class ShaderBuiltins : public NullDeviceTest {
protected:
    void SetUp() override {
        NullDeviceTest::SetUp();
        FreeBuiltinFunctions();
        GR_Shader_Register_Builtins();
        good = ShaderAsset_Add("sh_good", 2, "v", "f", {});
        // The compile result is a setting that stays in force, so it is turned to failure only for
        // the second shader and back again before a test runs.
        NullGL_SetCompileResult(false, "bad");
        bad = ShaderAsset_Add("sh_bad", 2, "v", "f", {});
        NullGL_SetCompileResult(true, "");
    }
    void TearDown() override {
        shader_set_direct(-1);
        FreeBuiltinFunctions();
        NullDeviceTest::TearDown();
    }
    static double Number(const char* name, std::vector<RValue> args = {}) {
        return CallBuiltin(name, std::move(args)).val;
    }
    static RValue ArrayOf(int32_t n) {
        RValue a;
        // Counting down makes the first access reach the highest index, so the array has its full
        // length from the start. ArrayOf(3) writes 2, 1, 0 and holds {0, 1, 2}; with n = 0 the
        // value stays a default RValue.
        for (int32_t i = n - 1; i >= 0; --i) *GetArrayElementRef(&a, i) = RValue::Real(i);
        return a;
    }
    int32_t good = -1, bad = -1;
};

TEST_F(ShaderBuiltins, HandlesOutsideTheTableRaiseErrors) {
    struct Case {
        const char* name;
        std::vector<RValue> args;
        const char* error;
    };
    // The fixture adds two shaders, so 2 is the first handle past the table. ArrayOf(15) is one
    // value short of the 16 that a 4 x 4 matrix takes.
    const Case cases[] = {
        {"shader_set", {RValue::Real(2)}, "Illegal shader handle"},
        {"shader_set", {RValue::Real(-2)}, "Illegal shader handle"},
        {"shader_is_compiled", {RValue::Real(7)}, "Illegal shader handle"},
        {"shader_get_uniform", {RValue::Real(-1), RValue::Text("u")}, "Illegal shader handle"},
        {"shader_get_sampler_index", {RValue::Real(9), RValue::Text("s")},
         "Illegal shader handle"},
        {"shader_get_name", {RValue::Real(5)}, "Illegal shader index 5"},
        {"shader_set_uniform_f_array", {RValue::Real(0), RValue::Real(3)}, "Illegal argument type"},
        {"shader_set_uniform_i_array", {RValue::Real(0), RValue()}, "Illegal argument type"},
        {"shader_set_uniform_matrix_array", {RValue::Real(0), ArrayOf(15)}, "Illegal array count"},
        {"shader_set_uniform_matrix_array", {RValue::Real(0), RValue::Real(1)},
         "Illegal argument type"},
    };
    for (const Case& c : cases) {
        // Recorded errors pile up, so they are cleared to compare each message with its own call
        // alone.
        RuntimeError_ClearRecorded();
        CallBuiltin(c.name, c.args);
        EXPECT_EQ(Errors(), c.error) << c.name;
    }
    // The refused shader_set calls must leave no shader selected.
    EXPECT_EQ(Number("shader_current"), -1);
}

TEST_F(ShaderBuiltins, NamesCompileStatusAndSelection) {
    EXPECT_EQ(ResultText(CallBuiltin("shader_get_name", {RValue::Real(bad)})), "sh_bad");
    EXPECT_EQ(Number("shader_is_compiled", {RValue::Real(good)}), 1);
    EXPECT_EQ(Number("shader_is_compiled", {RValue::Real(bad)}), 0);
    EXPECT_EQ(Number("shaders_are_supported"), 1);
    CallBuiltin("shader_set", {RValue::Real(good)});
    EXPECT_EQ(Number("shader_current"), good);
    // The shader is applied as soon as it is set; no draw or flush by the test is needed in
    // between.
    EXPECT_EQ(ShaderAssets.applied, good);
    // Selecting the applied shader again flushes nothing.
    const int64_t flushes = Batch.flushCalls;
    CallBuiltin("shader_set", {RValue::Real(good)});
    EXPECT_EQ(Batch.flushCalls, flushes);
    CallBuiltin("shader_reset", {RValue::Real(0)});
    EXPECT_EQ(Number("shader_current"), -1);
    EXPECT_EQ(ShaderAssets.applied, -1);
    EXPECT_EQ(Errors(), "");
}

TEST_F(ShaderBuiltins, TexelSizesOfATextureOrOne) {
    const int32_t t = GR_Texture_Create(4, 2, false, 0, 0);
    // A texel is one over the size: 1 / 4 = 0.25 across and 1 / 2 = 0.5 down.
    EXPECT_EQ(Number("texture_get_texel_width", {RValue::Real(t)}), 0.25);
    EXPECT_EQ(Number("texture_get_texel_height", {RValue::Real(t)}), 0.5);
    // Without a texture behind the handle the answer is 1, and no division by a missing size takes
    // place.
    EXPECT_EQ(Number("texture_get_texel_width", {RValue::Real(-1)}), 1);
    EXPECT_EQ(Number("texture_get_texel_height", {RValue::Real(t + 100)}), 1);
}

// The typed forms leave the same selection, batch flushes and errors behind
// as the built-ins, call for call.
TEST_F(ShaderBuiltins, TypedFormsMatchTheBuiltins) {
    // What one run leaves behind. The defaulted comparison covers all five fields, so a difference
    // in any of them fails the test.
    struct After {
        int32_t requested, applied;
        bool pending;
        int64_t flushes;
        std::string errors;
        bool operator==(const After&) const = default;
    };
    // -9 stands for a reset; its built-in gets an argument it ignores.
    constexpr int32_t kReset = -9;
    // Here 0 and 1 stand for the good and the bad shader; other numbers are passed on as raw
    // handles. {0, 5} thus selects a shader and then tries an illegal handle, which shows what an
    // error does to an existing selection.
    const std::vector<std::vector<int32_t>> sequences = {
        {0},          {0, 0},       {0, 1},  {1, 1},          {2},
        {-2},         {0, 5},       {0, -1}, {0, kReset},     {kReset},
        {1, kReset, 0}, {-1, -1},
    };
    auto run = [&](const std::vector<int32_t>& seq, bool typed) {
        shader_set_direct(-1);
        RuntimeError_ClearRecorded();
        // Read after the selection is dropped, so a flush caused by that clean start is not
        // counted for the sequence.
        const int64_t before = Batch.flushCalls;
        for (int32_t step : seq) {
            // Negative steps pass through unchanged, 0 becomes good, 1 becomes bad and the rest
            // stay as they are: {1, kReset, 0} runs as bad, reset, good.
            const int32_t index = step == kReset || step < 0 ? step : step == 0 ? good
                                  : step == 1                ? bad
                                                             : step;
            if (step == kReset) {
                if (typed) shader_reset_direct();
                else CallBuiltin("shader_reset", {RValue::Real(3)});
            } else if (typed) {
                shader_set_direct(index);
            } else {
                CallBuiltin("shader_set", {RValue::Real(index)});
            }
        }
        return After{ShaderAssets.requested, ShaderAssets.applied, ShaderAssets.changePending,
                     Batch.flushCalls - before, Errors()};
    };
    for (const auto& seq : sequences) {
        // Both runs start from no selection and no errors, so the second is not affected by the
        // first.
        const After builtin = run(seq, false);
        const After typed = run(seq, true);
        std::string name;
        for (int32_t s : seq) name += std::to_string(s) + " ";
        EXPECT_EQ(typed, builtin) << name << "typed " << typed.requested << "/" << typed.applied
                                  << "/" << typed.flushes << " [" << typed.errors << "]; built-in "
                                  << builtin.requested << "/" << builtin.applied << "/"
                                  << builtin.flushes << " [" << builtin.errors << "]";
    }
    // The sequences reach every outcome: an error, a selection, a reset.
    EXPECT_EQ(run({2}, true).errors, "Illegal shader handle");
    // A shader that failed to compile can still be selected and applied.
    EXPECT_EQ(run({0, 1}, true).applied, bad);
    EXPECT_EQ(run({0, kReset}, true).applied, -1);
}

// What the setters send for a uniform of c components (or a matrix): at most
// c of the values given, arrays in whole groups, whole 4 x 4 matrices from a
// matrix array. The null table lists no uniforms, so the applied program is
// given a table of its own.
TEST_F(ShaderBuiltins, SettersSendWholeGroupsOfTheUniformsSize) {
    CallBuiltin("shader_set", {RValue::Real(good)});
    GR_Batch_Flush();
    // The pointer leads to the program the setters will use, so the uniforms written through it
    // are the ones they find.
    ShaderProgram* p = Shader_Program(ShaderAsset_Get(good)->program);
    ASSERT_NE(p, nullptr);
    // The second value of an entry is the location, which comes back as the first argument in the
    // expected calls.
    p->uniforms = {{"u_mat", 11, GL_FLOAT_MAT4, 4, 4, 3}, {"u_pair", 12, GL_FLOAT_VEC2, 2, 1, 4},
                   {"u_four", 13, GL_FLOAT_VEC4, 4, 1, 1}};
    // A uniform handle is the position in the list above, which makes 3 the first handle without a
    // uniform.
    const RValue mat = RValue::Real(0), pair = RValue::Real(1), four = RValue::Real(2);
    struct Case {
        const char* name;
        std::vector<RValue> args;
        const char* sent;  // "" nothing
    };
    // Counts are rounded down to whole groups: 40 values hold two matrices of 16 with 8 left over,
    // 5 values hold two pairs, and 15 values hold no matrix, so nothing is sent. Six separate
    // values for u_pair still send one pair. The single matrix setter sends to the four-component
    // uniform but not to the pair, and handle 3 is passed over without an error.
    const Case cases[] = {
        {"shader_set_uniform_matrix_array", {mat, ArrayOf(40)}, "UniformMatrix4fv(11, 2, 0, ptr)"},
        {"shader_set_uniform_f_array", {mat, ArrayOf(40)}, "UniformMatrix4fv(11, 2, 0, ptr)"},
        {"shader_set_uniform_f_array", {mat, ArrayOf(15)}, ""},
        {"shader_set_uniform_f_array", {pair, ArrayOf(5)}, "Uniform2fv(12, 2, ptr)"},
        {"shader_set_uniform_i_array", {pair, ArrayOf(4)}, "Uniform2iv(12, 2, ptr)"},
        {"shader_set_uniform_f",
         {pair, RValue::Real(1), RValue::Real(2), RValue::Real(3), RValue::Real(4), RValue::Real(5),
          RValue::Real(6)},
         "Uniform2fv(12, 1, ptr)"},
        {"shader_set_uniform_i",
         {four, RValue::Real(1), RValue::Real(2), RValue::Real(3), RValue::Real(4)},
         "Uniform4iv(13, 1, ptr)"},
        {"shader_set_uniform_matrix", {four}, "UniformMatrix4fv(13, 1, 0, ptr)"},
        {"shader_set_uniform_matrix", {pair}, ""},
        {"shader_set_uniform_f", {RValue::Real(3), RValue::Real(1)}, ""},
    };
    for (const Case& c : cases) {
        NullGL_ClearLog();
        CallBuiltin(c.name, c.args);
        // Matching lines are joined, so an unexpected second upload changes the string and fails
        // the comparison, while no upload leaves it empty.
        std::string sent;
        for (const std::string& line : NullGL_Log())
            if (line.rfind("Uniform", 0) == 0) sent += line;
        EXPECT_EQ(sent, c.sent) << c.name;
    }
    EXPECT_EQ(Errors(), "");
}

// texture_set_stage: a handle binds its texture; -1 and a handle not in use
// bind the white texture; a value past the handles that names no live page
// entry binds nothing, so the stage keeps what it had.
TEST_F(ShaderBuiltins, StagesTakeAHandleTheWhiteTextureOrKeepTheirs) {
    const int32_t t = GR_Texture_Create(4, 2, false, 0, 0);
    // Created and freed again to get a handle that was valid once but no longer has a texture.
    const int32_t freed = GR_Texture_Create(4, 2, false, 0, 0);
    GR_Texture_Free(freed);
    GLTexture* texture = GR_Texture_Get(t);
    ASSERT_NE(texture, nullptr);
    struct Case {
        double value;
        bool keeps;  // else: the white texture
    };
    for (const Case c : {Case{-1, false}, Case{static_cast<double>(freed), false},
                         Case{1000000, true}, Case{static_cast<double>(t) + 5000, true}}) {
        // Binding the texture afresh in each round tells the outcomes apart; otherwise a stage
        // left white by the round before would look the same as one just set to white.
        CallBuiltin("texture_set_stage", {RValue::Real(1), RValue::Real(t)});
        ASSERT_EQ(GLTextures.bound[1], texture);
        CallBuiltin("texture_set_stage", {RValue::Real(1), RValue::Real(c.value)});
        // A null entry in bound stands for the white texture.
        EXPECT_EQ(GLTextures.bound[1], c.keeps ? texture : nullptr) << c.value;
    }
    EXPECT_EQ(Errors(), "");
}

}  // namespace
