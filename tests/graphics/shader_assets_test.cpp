// Game shaders loaded from a data file: compiled on Mesa and drawn with, their
// uniforms and samplers; a shader that fails keeps its log and draws with
// the built-in programs. On the null table: the attribute list's usages and
// the console lines of a failed compile.
#include <gtest/gtest.h>

#include "engine/data/runner_load.h"
#include "engine/graphics/batch.h"
#include "engine/graphics/matrices.h"
#include "engine/graphics/render_state_frontend.h"
#include "engine/graphics/shader.h"
#include "engine/graphics/shader_assets.h"
#include "engine/graphics/texture_table.h"
#include "engine/script/constants.h"
#include "platform/video/null_gl.h"
#include "tests/common/graphics_fixture.h"
#include "tests/common/pixel_colours.h"
#include "tools/writer/corrupt.h"
#include "tools/writer/data_file.h"

namespace {

// Every shader in the test file shares this vertex source. Its attribute names have to match the
// list given to sh_tint, and positions go through element 4 of the matrix array. v_colour is
// written although none of the fragment sources here read it.
const char kVertex[] = R"(#version 120
attribute vec3 in_Position;
attribute vec4 in_Colour;
attribute vec2 in_TextureCoord;
uniform mat4 vt_Matrices[5];
varying vec2 v_uv;
varying vec4 v_colour;
void main() {
    gl_Position = vt_Matrices[4] * vec4(in_Position, 1.0);
    v_uv = in_TextureCoord;
    v_colour = in_Colour;
}
)";

// Draws u_tint times the base texture; u_scale (a vec2) scales red and green.
const char kTintFragment[] = R"(#version 120
uniform sampler2D vt_BaseTexture;
uniform vec4 u_tint;
uniform vec2 u_scale;
varying vec2 v_uv;
void main() {
    vec4 c = u_tint * texture2D(vt_BaseTexture, v_uv);
    gl_FragColor = vec4(c.r * u_scale.x, c.g * u_scale.y, c.b, c.a);
}
)";

// Two samplers, the base texture reported after the other.
const char kTwoSamplerFragment[] = R"(#version 120
uniform sampler2D a_detail;
uniform sampler2D vt_BaseTexture;
varying vec2 v_uv;
void main() {
    gl_FragColor = texture2D(a_detail, v_uv) + texture2D(vt_BaseTexture, v_uv);
}
)";

// Has no base texture, so a_detail is free to take stage 0.
const char kOneSamplerFragment[] = R"(#version 120
uniform sampler2D a_detail;
varying vec2 v_uv;
void main() { gl_FragColor = texture2D(a_detail, v_uv); }
)";

// The undeclared name makes the fragment stage fail to compile, while its vertex source is the
// same working one the other shaders use.
const char kBrokenFragment[] = "#version 120\nvoid main() { gl_FragColor = undeclared; }\n";

// Ids follow the order of the list with the empty slot skipped: sh_tint is 0, sh_broken 1, sh_two
// 2 and sh_one 3. The tests use these numbers directly, so a new shader belongs at the end.
std::vector<uint8_t> ShaderFile() {
    vtwriter::DataFile f;
    const std::vector<std::string> attributes = {"in_Position", "in_Colour", "in_TextureCoord"};
    f.shaders.push_back(vtwriter::ShaderDesc{"sh_tint", 2, kVertex, kTintFragment, attributes});
    f.shaders.push_back(vtwriter::ShaderDesc{"sh_broken", 2, kVertex, kBrokenFragment, {}});
    f.shaders.push_back(std::nullopt);  // an empty slot takes no id
    f.shaders.push_back(vtwriter::ShaderDesc{"sh_two", 2, kVertex, kTwoSamplerFragment, {}});
    f.shaders.push_back(vtwriter::ShaderDesc{"sh_one", 2, kVertex, kOneSamplerFragment, {}});
    return f.Build();
}

class ShaderPixelTest : public PixelTest {
protected:
    void SetUp() override {
        PixelTest::SetUp();
        // A fatal assertion in the base SetUp only leaves that function, so without this check the
        // load would go ahead on a fixture that failed to start.
        if (HasFatalFailure()) return;
        ASSERT_TRUE(Load(ShaderFile()));
        // One white pixel samples as 1 in every channel, so what a shader draws is its uniforms
        // alone.
        const uint8_t white[4] = {255, 255, 255, 255};
        texture = GR_Texture_Create_From_Pixels(1, 1, white, 4);
    }
    void TearDown() override {
        // The selected shader is global state, so it is deselected before the base fixture is torn
        // down.
        shader_set_direct(-1);
        PixelTest::TearDown();
    }
    // A white quad over the left half of the window, drawn and read back.
    std::vector<uint8_t> DrawQuad() {
        GR_D3D_Clear(kBlack, 0, 7, 1);
        // The 1 x 1 texture is scaled to 32 x 64, so x from 32 on keeps the clear colour and
        // serves as a reference.
        EXPECT_TRUE(GR_Texture_Draw_Ext(texture, 0, 0, 0, 0, 32, 64, 0, 0xFFFFFF, 1));
        return Screen();
    }
    int32_t texture = -1;
};

TEST_F(ShaderPixelTest, AssetsCompileOrKeepTheirLog) {
    // Five entries were written, but the empty one takes no id.
    ASSERT_EQ(ShaderAssets.assets.size(), 4u);
    EXPECT_EQ(Shader_Find("sh_two"), 2);
    EXPECT_EQ(Shader_Find("sh_missing"), -1);
    RValue named;
    // Shader names also become script constants whose value is the shader's id.
    ASSERT_TRUE(FindConstant("sh_two", &named));
    EXPECT_EQ(named.val, 2);
    const ShaderAsset* tint = ShaderAsset_Get(0);
    EXPECT_TRUE(tint->compiled);
    EXPECT_GE(tint->program, 0);
    EXPECT_EQ(tint->baseStage, 0);
    EXPECT_GE(tint->uMatrices, 0);
    const ShaderAsset* broken = ShaderAsset_Get(1);
    EXPECT_FALSE(broken->compiled);
    // A failed shader keeps its id and its error text, but has no program, which is marked by -1.
    EXPECT_EQ(broken->program, -1);
    EXPECT_FALSE(broken->error.empty());
    EXPECT_NE(Log().find("Error compiling shader:\n"), std::string::npos);
    EXPECT_NE(Log().find("Copying error "), std::string::npos);
}

TEST_F(ShaderPixelTest, SamplersTakeStagesWithTheBaseTextureOnZero) {
    // The base texture takes stage 0 even though the shader reports a_detail first; a_detail moves
    // to stage 1.
    EXPECT_EQ(Shader_Get_Sampler_Index(2, "vt_BaseTexture"), 0);
    EXPECT_EQ(Shader_Get_Sampler_Index(2, "a_detail"), 1);
    EXPECT_EQ(Shader_Get_Sampler_Index(3, "a_detail"), 0);
    EXPECT_EQ(Shader_Get_Sampler_Index(3, "vt_BaseTexture"), -1);
    // -1 records that the shader has no base texture, although its stage 0 is in use by a_detail.
    EXPECT_EQ(ShaderAsset_Get(3)->baseStage, -1);
    // Samplers are not uniforms.
    EXPECT_EQ(Shader_Get_Uniform(2, "a_detail"), -1);
}

TEST_F(ShaderPixelTest, TheSelectedShaderDrawsWithItsUniforms) {
    shader_set_direct(0);
    // Handles are looked up by name once and then reused for every later change, including the
    // switch to red at the end.
    const int32_t tint = Shader_Get_Uniform(0, "u_tint");
    const int32_t scale = Shader_Get_Uniform(0, "u_scale");
    ASSERT_GE(tint, 0);
    ASSERT_GE(scale, 0);
    const float green[4] = {0, 1, 0, 1};
    Shader_Set_Uniform_F(tint, 4, green);
    // Four values for a vec2: the first two go.
    const float scales[4] = {1, 1, 5, 5};
    Shader_Set_Uniform_F(scale, 4, scales);
    std::vector<uint8_t> s = DrawQuad();
    EXPECT_TRUE(Near(s, kSize, 8, 8, kGreen));
    EXPECT_TRUE(Near(s, kSize, 48, 8, kBlack));

    // An unknown handle and too few values change nothing, with a message.
    ClearLog();
    const float red[4] = {1, 0, 0, 1};
    // Both refused calls carry red, so if either had any effect the quad would no longer be green.
    Shader_Set_Uniform_F(99, 4, red);
    Shader_Set_Uniform_F(tint, 1, red);
    s = DrawQuad();
    EXPECT_TRUE(Near(s, kSize, 8, 8, kGreen));
    EXPECT_NE(Log().find("Shader uniform 99 does not exist"), std::string::npos);
    EXPECT_NE(Log().find("Shader uniform u_tint takes 4 values, 1 given"), std::string::npos);

    // With the right count the same handle still works, so a refused call does no lasting harm to
    // the uniform.
    Shader_Set_Uniform_F(tint, 4, red);
    s = DrawQuad();
    EXPECT_TRUE(Near(s, kSize, 8, 8, kRed));
}

TEST_F(ShaderPixelTest, AFailedShaderDrawsWithTheBuiltInPrograms) {
    // Selecting a failed shader is allowed: its id is recorded as applied, and the draw falls back
    // to the built-in programs.
    shader_set_direct(1);
    EXPECT_EQ(ShaderAssets.applied, 1);
    std::vector<uint8_t> s = DrawQuad();
    // The built-in program draws the vertex colour; no texture is bound.
    EXPECT_TRUE(Near(s, kSize, 8, 8, 0xFFFFFFFF));
    shader_set_direct(-1);
    // Deselecting brings the base texture back to stage 0; while a failed shader is selected the
    // batch's stage is -1.
    EXPECT_EQ(Batch.stage, 0);
}

class ShaderNullTest : public NullDeviceTest {
protected:
    void TearDown() override {
        // The forced compile result belongs to the null GL table and outlives a test, so it is set
        // back to success here, even when a test stopped at a fatal assertion.
        NullGL_SetCompileResult(true, "");
        NullDeviceTest::TearDown();
    }
};

TEST_F(ShaderNullTest, AttributeNamesGiveUsagesAndUsageIndices) {
    // A usage comes from the name: position gives 1, colour 2 and other names 4. Each usage counts
    // its own indices in list order, so in_Second is the second of usage 4. in_Color16 is still
    // taken as a colour, but in_Colour17 is not and becomes the third of usage 4, with index 2.
    const std::vector<std::string> names = {"in_Position", "in_TextureCoord", "in_Second",
                                            "in_Colour", "in_Color16", "in_Colour17"};
    const int32_t p = Shader_Create_Program("v", "f", nullptr, &names);
    ASSERT_GE(p, 0);
    const auto& a = Shader_Program(p)->attributes;
    ASSERT_EQ(a.size(), names.size());
    const int32_t usages[] = {1, 4, 4, 2, 2, 4};
    const int32_t indices[] = {0, 0, 1, 0, 1, 2};
    for (size_t i = 0; i < a.size(); ++i) {
        EXPECT_EQ(a[i].usage, usages[i]) << names[i];
        EXPECT_EQ(a[i].usageIndex, indices[i]) << names[i];
    }
}

TEST_F(ShaderNullTest, FailedAndMissingSourcesLeaveAnErrorText) {
    NullGL_SetCompileResult(false, "0:1: syntax error");
    const int32_t failed = ShaderAsset_Add("sh_bad", 2, "v", "f", {});
    // Compiling works again before the next shader is added, so its error can only come from the
    // empty sources and not from the forced failure.
    NullGL_SetCompileResult(true, "");
    const int32_t missing = ShaderAsset_Add("sh_other_target", 2, "", "", {});
    EXPECT_EQ(ShaderAsset_Get(failed)->error, "0:1: syntax error");
    EXPECT_EQ(ShaderAsset_Get(missing)->error, "Invalid shader");
    // The compiler's text reaches the console as well as the asset's error field.
    EXPECT_EQ(CountLines("Copying error 0:1: syntax error"), 1);
    EXPECT_EQ(CountLines("Invalid shader (is it marked as incompatible type for this target?) "
                         "\"sh_other_target\":"),
              1);
    // Selecting either binds no program of its own.
    shader_set_direct(failed);
    // No stage is given to the base texture while a shader without a program is selected.
    EXPECT_EQ(Batch.stage, -1);
    shader_set_direct(-1);
}

TEST_F(ShaderNullTest, OffsetsAndCountsOutsideTheFileFailTheLoad) {
    struct Case {
        const char* what;
        // Counts 32-bit words from the start of the entry, so word 10 is at byte 40.
        size_t word;  // of the entry
        uint32_t value;
    };
    // The values sit where 32-bit arithmetic breaks: 0x40000000 items of four bytes wrap to a
    // length of 0, and an offset of 0xFFFFFFF0 plus 16 wraps to 0 as well. A bounds check that
    // overflowed would let them through.
    const Case cases[] = {
        {"attribute count", 10, 0x40000000},
        {"name", 0, 0xFFFFFF00},
        {"GLSL vertex source", 4, 0x7FFFFFF0},
        {"attribute name", 11, 0xFFFFFFF0},
    };
    for (const Case& c : cases) {
        vtwriter::DataFile f;
        // The file is built afresh for each case, so exactly one word is wrong at a time. It has
        // one attribute so that word 11, the first attribute name, exists.
        f.shaders.push_back(vtwriter::ShaderDesc{"sh_a", 2, "v", "f", {"in_Position"}});
        std::vector<uint8_t> bytes = f.Build();
        const size_t entry = vtwriter::ListRecord(bytes, "SHDR", 0);
        vtwriter::WriteU32(bytes, entry + 4 * c.word, c.value);
        EXPECT_FALSE(Load(bytes)) << c.what;
        // The error has to name the chunk, which shows that the load failed on the damaged entry
        // and not elsewhere.
        EXPECT_NE(LoadGame_Error().find("SHDR"), std::string::npos) << c.what << ": "
                                                                    << LoadGame_Error();
    }
    // An entry offset past the end of the file.
    vtwriter::DataFile f;
    f.shaders.push_back(vtwriter::ShaderDesc{"sh_a", 2, "v", "f", {}});
    std::vector<uint8_t> bytes = f.Build();
    // This overwrites the list's own offset to the entry, whereas the cases above damage fields
    // inside it.
    vtwriter::WriteU32(bytes, vtwriter::ListSlot(bytes, "SHDR", 0), 0xFFFFFFF0);
    EXPECT_FALSE(Load(bytes));
}

}  // namespace
