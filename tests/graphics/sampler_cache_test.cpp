// Texture parameters are kept per GL texture object: a stage sends only what
// the texture it shows does not hold yet, so binding textures back and forth
// and selecting stages send none once each texture holds the stage's values,
// while a changed value, a new GL object or a new context sends them again.
#include <gtest/gtest.h>

#include <string>

#include "engine/graphics/device.h"
#include "engine/graphics/gl_render_state.h"
#include "engine/graphics/gl_texture.h"
#include "engine/graphics/render_state.h"
#include "engine/graphics/texture_table.h"
#include "platform/video/null_gl.h"
#include "tests/common/graphics_fixture.h"

namespace {

class SamplerCacheTest : public NullDeviceTest {
protected:
    void SetUp() override {
        NullDeviceTest::SetUp();
        const uint8_t pixels[16] = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255};
        a = GR_Texture_Get(GR_Texture_Create_From_Pixels(2, 2, pixels, sizeof pixels));
        b = GR_Texture_Get(GR_Texture_Create_From_Pixels(2, 2, pixels, sizeof pixels));
        ASSERT_TRUE(a && b);
        GR_GL_Set_Texture(0, a);
        GR_GL_Set_Texture(0, b);
        ClearCalls();
    }
    // Parameter calls since the last look.
    int Sent() {
        const int n = Calls("TexParameter");
        ClearCalls();
        return n;
    }

    GLTexture* a = nullptr;
    GLTexture* b = nullptr;
};

TEST_F(SamplerCacheTest, TexturesThatHoldTheStagesValuesAreSentNothing) {
    for (int k = 0; k < 3; ++k) {
        GR_GL_Set_Texture(0, a);
        GR_GL_Set_Texture(0, b);
        GR_GL_Set_Active_Stage(0);
        GR_GL_Bind_White_Texture();
        GR_GL_Set_Texture(0, nullptr);
    }
    EXPECT_EQ(Sent(), 0);
    // Another stage: the texture object already holds the same values.
    GR_GL_Set_Texture(1, a);
    EXPECT_EQ(Sent(), 0);
}

TEST_F(SamplerCacheTest, AChangedValueIsSentOnceToEachTexture) {
    GR_GL_Set_Texture(0, b);
    GR_GL_Apply_Sampler_State_Value(0, kSsMagFilter, 1);  // linear: b gets it now
    EXPECT_EQ(Sent(), 1);
    GR_GL_Set_Texture(0, a);
    EXPECT_EQ(Sent(), 1);
    GR_GL_Set_Texture(0, b);
    GR_GL_Set_Texture(0, a);
    EXPECT_EQ(Sent(), 0);
    GR_GL_Apply_Sampler_State_Value(0, kSsAddressU, 0);  // repeat
    GR_GL_Apply_Sampler_State_Value(0, kSsAddressV, 0);
    EXPECT_EQ(Sent(), 2);
}

TEST_F(SamplerCacheTest, ParametersGoToTheStagesOwnTextureAfterAnUploadBoundAnother) {
    GR_GL_Set_Texture(0, a);
    // Updating b's pixels binds b on the active unit after the stage's own.
    ASSERT_TRUE(GLTexture_UpdateRect(b, 0, 0, 1, 1));
    ClearCalls();
    GR_GL_Apply_Sampler_State_Value(0, kSsMinFilter, 1);
    const GLTexture* shown = GLTextures.bound[0] ? GLTextures.bound[0] : GLTextures.white;
    ASSERT_NE(shown, b);
    // The last binding before the first parameter is the stage's texture.
    std::string lastBind;
    for (const std::string& line : NullGL_Log()) {
        if (line.rfind("TexParameter", 0) == 0) break;
        if (line.rfind("BindTexture", 0) == 0) lastBind = line;
    }
    EXPECT_EQ(lastBind, "BindTexture(3553, " + std::to_string(shown->name) + ")");
}

TEST_F(SamplerCacheTest, ANewObjectOrANewContextIsSentEverything) {
    // New pixels give a new GL object, which holds GL's defaults.
    const uint8_t pixels[16] = {};
    ASSERT_TRUE(GLTexture_SetPixels(a, 2, 2, pixels));
    GR_GL_Set_Texture(0, a);
    EXPECT_EQ(Sent(), 4);  // both filters and both wraps
    GR_GL_Set_Texture(0, b);
    EXPECT_EQ(Sent(), 0);

    GR_D3D_Release_Device();
    ASSERT_TRUE(GR_D3D_Restore_Device(64, 48, 0));
    ClearCalls();
    GR_GL_Set_Texture(0, a);
    EXPECT_EQ(Sent(), 4);
    GR_GL_Set_Texture(0, b);
    EXPECT_EQ(Sent(), 4);
    GR_GL_Set_Texture(0, a);
    EXPECT_EQ(Sent(), 0);
}

}  // namespace
