// The splash: the letterbox rule, and the splash drawn off-screen by Mesa
// compared with a golden image.
#include "engine/shell/splash.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "engine/graphics/display.h"
#include "engine/runtime/platform_services.h"
#include "platform/video/offscreen_video.h"
#include "tests/common/golden_image.h"

namespace {

TEST(SplashQuad, KeepsTheImagesAspectInsideTheView) {
    struct Row {
        const char* what;
        int32_t tw, th, vw, vh;
        SplashQuad quad;
    };
    const Row rows[] = {
        {"2:1 in 4:3: bands above and below",
         200,
         100,
         640,
         480,
         {-1.0f, 2.0f / 3.0f, 1.0f, -2.0f / 3.0f}},
        {"1:2 in 1:1: bands left and right", 50, 100, 300, 300, {-0.5f, 1.0f, 0.5f, -1.0f}},
        {"same aspect fills the view", 160, 90, 1280, 720, {-1.0f, 1.0f, 1.0f, -1.0f}},
        {"empty texture: the whole view", 0, 0, 640, 480, {-1.0f, 1.0f, 1.0f, -1.0f}},
    };
    for (const Row& r : rows) {
        const SplashQuad q = Splash_ProportionalQuad(r.tw, r.th, r.vw, r.vh);
        EXPECT_FLOAT_EQ(q.left, r.quad.left) << r.what;
        EXPECT_FLOAT_EQ(q.top, r.quad.top) << r.what;
        EXPECT_FLOAT_EQ(q.right, r.quad.right) << r.what;
        EXPECT_FLOAT_EQ(q.bottom, r.quad.bottom) << r.what;
    }
}

class SplashDrawTest : public testing::Test {
protected:
    void SetUp() override {
        Engine.video = Video_CreateOffscreen(OffscreenKind::Auto);
        Splash_ResetPrograms();
    }
    void TearDown() override {
        Splash_FreeTexture(&texture);
        Splash_ResetPrograms();
        Engine_ReleasePlatform();
    }
    _tTexture texture;
};

// A 2:1 splash in a 4:3 view: letterboxed with black bands above and below.
TEST_F(SplashDrawTest, LetterboxMatchesTheGoldenImage) {
    ASSERT_TRUE(GR_GL_Set_Display_Size(64, 48));
    // Four vertical bars: red, green, blue, white; 16 x 8 pixels.
    std::vector<uint8_t> image(16 * 8 * 4);
    const uint8_t bars[4][4] = {
        {255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}, {255, 255, 255, 255}};
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 16; ++x)
            for (int c = 0; c < 4; ++c) image[(y * 16 + x) * 4 + c] = bars[x / 4][c];
    ASSERT_TRUE(LoadTextureData(image.data(), 16, 8, 4, &texture));
    GR_View_BeginRender(true);
    RenderFullScreenProportional(texture);
    GR_View_EndRender(false);

    std::vector<uint8_t> shot;
    int32_t w = 0, h = 0;
    ASSERT_TRUE(GR_Display_ReadPixels(&shot, &w, &h));
    ASSERT_EQ(w, 64);
    ASSERT_EQ(h, 48);
    EXPECT_TRUE(MatchesGolden(shot, w, h, "tests/shell/golden/splash_letterbox.png"));
    // The bands: a 2:1 image in 64 x 48 is 32 rows high, 8 rows above and below.
    const auto pixel = [&](int x, int y) { return &shot[(y * 64 + x) * 4]; };
    EXPECT_EQ(pixel(32, 2)[0] + pixel(32, 2)[1] + pixel(32, 2)[2], 0);
    EXPECT_EQ(pixel(32, 45)[0] + pixel(32, 45)[1] + pixel(32, 45)[2], 0);
    EXPECT_EQ(pixel(4, 24)[0], 255);   // red bar on the left
    EXPECT_EQ(pixel(60, 24)[2], 255);  // white bar on the right
}

TEST_F(SplashDrawTest, MissingOrBrokenSplashGivesAnEmptyTexture) {
    ASSERT_TRUE(GR_GL_Set_Display_Size(32, 32));
    EXPECT_FALSE(LoadTextureFile("no such splash.png", &texture));
    EXPECT_EQ(texture.tid, 0u);
    const uint8_t junk[] = {0x89, 'P', 'N', 'G', 1, 2, 3};
    EXPECT_FALSE(LoadTextureMemory(junk, sizeof junk, &texture));
    EXPECT_EQ(texture.width, 0);
    // Drawing nothing is fine.
    GR_View_BeginRender(true);
    RenderFullScreenProportional(texture);
    GR_View_EndRender(false);
}

}  // namespace
