// The graphics device on the null GL table: the probe and the frame brackets.
#include <gtest/gtest.h>

#include "engine/graphics/device.h"
#include "engine/graphics/gl_caps.h"
#include "engine/graphics/gl_texture.h"
#include "engine/graphics/image_png.h"
#include "engine/graphics/png_writer.h"
#include "engine/graphics/texture_table.h"
#include "tests/common/graphics_fixture.h"

namespace {

using DeviceTest = NullDeviceTest;

TEST_F(DeviceTest, TheProbeReadsADesktopVersionString) {
    EXPECT_EQ(GLCaps.major, 2);
    EXPECT_EQ(GLCaps.minor, 1);
    EXPECT_TRUE(GLCaps.npot);
    EXPECT_EQ(GLCaps.maxTextureSize, 8192);
    EXPECT_EQ(GLCaps.glslVersion, "1.20");
    EXPECT_EQ(CountLines("OpenGL: Non-power-of-two textures supported"), 1) << Log();
    // A window larger than the display is clamped side by side.
    EXPECT_EQ(GraphicsDevice.windowWidth, 64);
    ASSERT_TRUE(GR_D3D_Init(5000, 100, 0));
    EXPECT_EQ(GraphicsDevice.windowWidth, GraphicsDevice.displayWidth);
    EXPECT_EQ(GraphicsDevice.windowHeight, 100);
}

TEST_F(DeviceTest, FramesAreEnteredOnceAndPresentedOnRequest) {
    EXPECT_TRUE(End_Frame(false));
    const int64_t frame = GR_Frame_Number();
    EXPECT_TRUE(Start_Frame());
    EXPECT_TRUE(Start_Frame());
    EXPECT_TRUE(GraphicsDevice.inFrame);
    // Entering the frame again does not count another one.
    EXPECT_EQ(GR_Frame_Number(), frame + 1);
    EXPECT_TRUE(End_Frame(false));
    EXPECT_FALSE(GR_Frame_Presented());
    EXPECT_TRUE(GR_D3D_Present_Frame());
    EXPECT_TRUE(GR_Frame_Presented());
    GraphicsDevice.initialised = false;
    EXPECT_FALSE(Start_Frame());
    EXPECT_FALSE(End_Frame(true));
    EXPECT_EQ(GR_Frame_Number(), frame + 2);
}

}  // namespace

// The null table keeps no texels: a PNG page bound there gets the size its
// header gives (halved as the global texture scale asks) and no pixels, so
// nothing is decoded; a page whose header cannot be read is not bound.
TEST_F(DeviceTest, PngPagesOnTheNullTableTakeTheirHeaderSizeWithoutPixels) {
    const std::vector<uint8_t> rgba = RgbaOf(std::vector<uint32_t>(8, 0xFF0000FF));
    static const std::vector<uint8_t> png = Png_Encode(rgba.data(), 4, 2);
    struct Case {
        int32_t scale;
        const char* upload;
    } cases[] = {{1, "TexImage2D(3553, 0, 6408, 4, 2, 0, 6408, 5121, null)"},
                 {2, "TexImage2D(3553, 0, 6408, 2, 1, 0, 6408, 5121, null)"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scale);
        PngState.globalTextureScale = c.scale;
        const int32_t t = GR_Texture_Create_From_Data(png.data(), static_cast<int32_t>(png.size()));
        ClearCalls();
        GR_GL_Set_Texture(0, GR_Texture_Get(t));
        EXPECT_EQ(Calls(c.upload), 1);
        EXPECT_EQ(Calls("TexImage2D"), 1);
        EXPECT_EQ(GR_Texture_Get(t)->width, 4 / c.scale);
        EXPECT_FALSE(PngState.held);
    }
    PngState.globalTextureScale = 1;
    static std::vector<uint8_t> broken = png;
    broken[16] = 0;  // no PNG has a width of 2^24 and more
    broken[17] = 0xFF;
    const int32_t t = GR_Texture_Create_From_Data(broken.data(), static_cast<int32_t>(broken.size()));
    ClearCalls();
    GR_GL_Set_Texture(0, GR_Texture_Get(t));
    EXPECT_EQ(Calls("TexImage2D"), 0);
}
