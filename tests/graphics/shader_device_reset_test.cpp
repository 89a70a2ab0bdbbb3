// A device reset: the GL context is lost and another made in its place. The
// program records keep their sources, so the built-in programs and the game
// shaders link again in the new context at the same indices, with the same
// uniform handles, and the game shader that was in use is bound again; the
// same frame drawn before and after matches pixel for pixel.
#include <gtest/gtest.h>

#include "engine/graphics/batch.h"
#include "engine/graphics/device.h"
#include "engine/graphics/draw_colour.h"
#include "engine/graphics/gl_texture.h"
#include "engine/graphics/matrices.h"
#include "engine/graphics/primitives.h"
#include "engine/graphics/shader.h"
#include "engine/graphics/shader_assets.h"
#include "engine/graphics/texture_table.h"
#include "platform/video/offscreen_video.h"
#include "tests/common/graphics_fixture.h"
#include "tests/common/pixel_colours.h"
#include "tools/writer/data_file.h"

namespace {

const char kResetVertex[] = R"(#version 120
attribute vec3 in_Position;
attribute vec4 in_Colour;
attribute vec2 in_TextureCoord;
uniform mat4 vt_Matrices[5];
varying vec2 v_uv;
void main() {
    gl_Position = vt_Matrices[4] * vec4(in_Position, 1.0);
    v_uv = in_TextureCoord;
}
)";

const char kResetTintFragment[] = R"(#version 120
uniform sampler2D vt_BaseTexture;
uniform vec4 u_tint;
uniform vec2 u_scale;
varying vec2 v_uv;
void main() {
    vec4 c = u_tint * texture2D(vt_BaseTexture, v_uv);
    gl_FragColor = vec4(c.r * u_scale.x, c.g * u_scale.y, c.b, c.a);
}
)";

// The detail sampler is reported before the base texture and reads stage 1;
// the base texture (stage 0) is white, so the quad shows the detail texel.
const char kResetDetailFragment[] = R"(#version 120
uniform sampler2D a_detail;
uniform sampler2D vt_BaseTexture;
varying vec2 v_uv;
void main() {
    gl_FragColor = texture2D(a_detail, v_uv) * texture2D(vt_BaseTexture, v_uv);
}
)";

class ShaderDeviceResetTest : public PixelTest {
protected:
    void SetUp() override {
        PixelTest::SetUp();
        if (HasFatalFailure()) return;
        vtwriter::DataFile f;
        const std::vector<std::string> attributes = {"in_Position", "in_Colour", "in_TextureCoord"};
        f.shaders.push_back(vtwriter::ShaderDesc{"sh_tint", 2, kResetVertex, kResetTintFragment, attributes});
        f.shaders.push_back(vtwriter::ShaderDesc{"sh_detail", 2, kResetVertex, kResetDetailFragment, attributes});
        ASSERT_TRUE(Load(f.Build()));
        const uint8_t texels[16] = {255, 255, 255, 255, 128, 128, 128, 255,
                                    64, 64, 64, 255, 255, 255, 255, 255};
        texture = GR_Texture_Create_From_Pixels(2, 2, texels, sizeof texels);
        tint = Shader_Get_Uniform(0, "u_tint");
        scale = Shader_Get_Uniform(0, "u_scale");
        ASSERT_GE(tint, 0);
        ASSERT_GE(scale, 0);
    }
    void TearDown() override {
        shader_set_direct(-1);
        PixelTest::TearDown();
    }

    // One frame as a game draws it: the game shader in use from the frame
    // before gets its uniforms and draws a textured quad; the built-in
    // programs draw a rectangle; the game shader is selected again for the
    // next frame.
    std::vector<uint8_t> Frame() {
        GR_D3D_Clear(kBlack, 0, 7, 1);
        const float colour[4] = {0.25f, 1.0f, 0.75f, 1.0f};
        const float scales[2] = {1.0f, 0.5f};
        Shader_Set_Uniform_F(tint, 4, colour);
        Shader_Set_Uniform_F(scale, 2, scales);
        EXPECT_TRUE(GR_Texture_Draw_Ext(texture, 0, 0, 0, 0, 32, 64, 0, 0xFFFFFF, 1));
        shader_reset_direct();
        GR_Draw_Set_Colour(0xFF2080C0u);
        GR_Draw_Rectangle(false, 36, 8, 60, 40);
        shader_set_direct(0);
        return Screen();
    }

    // The context goes and another takes its place, as when the display
    // is lost and comes back.
    void LoseAndRecreateTheContext() {
        GR_D3D_Release_Device();
        video->Close();
        video = Video_CreateOffscreen(OffscreenKind::Auto);
        VideoConfig config;
        config.width = screenWidth;
        config.height = screenHeight;
        std::string error;
        ASSERT_TRUE(video->Open(config, &error)) << error;
        ASSERT_TRUE(GR_D3D_Restore_Device(screenWidth, screenHeight, 0));
        Start_Frame();
    }

    // A white quad drawn with the detail shader while a red texture is on
    // stage 1: the colour at its middle.
    bool DetailQuadIsRed() {
        const uint8_t white[4] = {255, 255, 255, 255};
        const uint8_t red[4] = {255, 0, 0, 255};
        const int32_t base = GR_Texture_Create_From_Pixels(1, 1, white, 4);
        const int32_t detail = GR_Texture_Create_From_Pixels(1, 1, red, 4);
        GR_D3D_Clear(kBlack, 0, 7, 1);
        shader_set_direct(1);
        GR_GL_Set_Texture(1, GR_Texture_Get(detail));
        EXPECT_TRUE(GR_Texture_Draw_Ext(base, 0, 0, 0, 0, 32, 64, 0, 0xFFFFFF, 1));
        const std::vector<uint8_t> pixels = Screen();
        GR_GL_Set_Texture(1, nullptr);
        shader_reset_direct();
        return Near(pixels, kSize, 16, 32, 0xFF0000FFu);
    }

    int32_t texture = -1;
    int32_t tint = -1;
    int32_t scale = -1;
};

TEST_F(ShaderDeviceResetTest, TheSameFrameDrawsTheSameAfterTheContextIsRecreated) {
    shader_set_direct(0);
    const std::vector<uint8_t> before = Frame();
    // The frame shows both programs' work, not an empty screen.
    EXPECT_FALSE(Near(before, kSize, 8, 8, kBlack));
    EXPECT_FALSE(Near(before, kSize, 48, 20, kBlack));
    const size_t programs = Shaders.programs.size();
    const ShaderProgram* inUse = Shaders.user;
    ASSERT_NE(inUse, nullptr);

    LoseAndRecreateTheContext();
    if (HasFatalFailure()) return;
    EXPECT_EQ(Shaders.programs.size(), programs);  // relinked, not built again
    EXPECT_EQ(Shaders.user, inUse);
    EXPECT_NE(Shaders.bound, 0u);
    EXPECT_EQ(Shaders.bound, inUse->program);
    EXPECT_FALSE(Shader_Change_Pending());
    EXPECT_EQ(Shader_Get_Uniform(0, "u_tint"), tint);
    EXPECT_EQ(Shader_Get_Uniform(0, "u_scale"), scale);

    const std::vector<uint8_t> after = Frame();
    ASSERT_EQ(after.size(), before.size());
    size_t differing = 0;
    for (size_t i = 0; i < before.size(); ++i) differing += before[i] != after[i];
    EXPECT_EQ(differing, 0u);
}

TEST_F(ShaderDeviceResetTest, ReleasedProgramsKeepTheirRecordsAndDrawNothingUntilRestored) {
    const ShaderProgram* record = Shaders.programs[0].get();
    GR_D3D_Release_Device();
    for (const auto& p : Shaders.programs) {
        EXPECT_EQ(p->program, 0u);
        EXPECT_EQ(p->vertex, 0u);
        EXPECT_EQ(p->fragment, 0u);
        EXPECT_FALSE(p->vertexSource.empty());
        EXPECT_FALSE(p->fragmentSource.empty());
    }
    EXPECT_EQ(Shaders.programs[0].get(), record);
    EXPECT_EQ(Shader_Program(0), nullptr);
    EXPECT_EQ(Shaders.bound, 0u);
    ASSERT_TRUE(GR_D3D_Restore_Device(screenWidth, screenHeight, 0));
    EXPECT_EQ(Shader_Program(0), record);
    EXPECT_NE(record->program, 0u);
    // The game shader's attribute names kept their order and usages.
    const ShaderProgram* game = Shader_Program(ShaderAsset_Get(0)->program);
    ASSERT_NE(game, nullptr);
    ASSERT_EQ(game->attributes.size(), 3u);
    EXPECT_EQ(game->attributes[2].name, "in_TextureCoord");
    EXPECT_EQ(game->attributes[2].usage, 4);
    EXPECT_GE(game->attributes[0].location, 0);
}

TEST_F(ShaderDeviceResetTest, ASecondSamplerReadsItsOwnStageAgainAfterTheContextIsRecreated) {
    ASSERT_EQ(Shader_Get_Sampler_Index(1, "a_detail"), 1);
    EXPECT_TRUE(DetailQuadIsRed());
    LoseAndRecreateTheContext();
    if (HasFatalFailure()) return;
    EXPECT_EQ(Shader_Get_Sampler_Index(1, "a_detail"), 1);
    EXPECT_TRUE(DetailQuadIsRed());
}

}  // namespace
