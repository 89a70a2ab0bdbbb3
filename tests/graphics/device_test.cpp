// The graphics device on the null GL table: the probe and the frame brackets.
#include <gtest/gtest.h>

#include "engine/graphics/device.h"
#include "engine/graphics/gl_caps.h"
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
