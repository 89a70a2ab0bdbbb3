// The splash: the letterbox rule, and the splash drawn off-screen by Mesa
// compared with a golden image.
#include "engine/shell/splash.h"

#include <gtest/gtest.h>
#include <jpeglib.h>

#include <cstdio>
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

// The upload format follows the bytes per pixel: 1 luminance, 2 luminance
// and alpha, 3 RGB, 4 RGBA, anything else RGB.
TEST_F(SplashDrawTest, BytesPerPixelPickTheUploadFormat) {
    ASSERT_TRUE(GR_GL_Set_Display_Size(8, 8));
    struct Case {
        int32_t bytes;
        std::vector<uint8_t> pixel;  // one pixel, with room to spare
        uint8_t r, g, b;
    } cases[] = {
        {1, {200, 0, 0, 0, 0, 0}, 200, 200, 200},
        {3, {200, 100, 50, 0, 0, 0}, 200, 100, 50},
        {5, {200, 100, 50, 0, 0, 0}, 200, 100, 50},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes);
        Splash_FreeTexture(&texture);
        ASSERT_TRUE(LoadTextureData(c.pixel.data(), 1, 1, c.bytes, &texture));
        GR_View_BeginRender(true);
        RenderFullScreen(texture);
        GR_View_EndRender(false);
        std::vector<uint8_t> shot;
        int32_t w = 0, h = 0;
        ASSERT_TRUE(GR_Display_ReadPixels(&shot, &w, &h));
        EXPECT_NEAR(shot[(4 * 8 + 4) * 4], c.r, 1);
        EXPECT_NEAR(shot[(4 * 8 + 4) * 4 + 1], c.g, 1);
        EXPECT_NEAR(shot[(4 * 8 + 4) * 4 + 2], c.b, 1);
    }
}

// A green 8 x 8 JPEG.
std::vector<uint8_t> GreenJpeg() {
    jpeg_compress_struct c;
    jpeg_error_mgr err;
    c.err = jpeg_std_error(&err);
    jpeg_create_compress(&c);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&c, &buffer, &size);
    c.image_width = c.image_height = 8;
    c.input_components = 3;
    c.in_color_space = JCS_RGB;
    jpeg_set_defaults(&c);
    jpeg_set_quality(&c, 100, TRUE);
    jpeg_start_compress(&c, TRUE);
    const uint8_t row[8 * 3] = {0, 255, 0, 0, 255, 0, 0, 255, 0, 0, 255, 0,
                                0, 255, 0, 0, 255, 0, 0, 255, 0, 0, 255, 0};
    while (c.next_scanline < c.image_height) {
        JSAMPROW r = const_cast<JSAMPROW>(row);
        jpeg_write_scanlines(&c, &r, 1);
    }
    jpeg_finish_compress(&c);
    jpeg_destroy_compress(&c);
    std::vector<uint8_t> bytes(buffer, buffer + size);
    std::free(buffer);
    return bytes;
}

// A splash that is no PNG is still a picture: a GIF or a JPEG is loaded and
// drawn over the view.
TEST_F(SplashDrawTest, AGifSplashIsLoadedToo) {
    ASSERT_TRUE(GR_GL_Set_Display_Size(32, 32));
    // One red pixel: a global map of red and blue, LZW codes clear, 0, end.
    const std::vector<uint8_t> gif = {
        'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0, 0x80, 0, 0, 0xFF, 0, 0, 0, 0, 0xFF,
        0x2C, 0, 0, 0, 0, 1, 0, 1, 0, 0, 2, 2, 0x44, 0x01, 0, 0x3B};
    struct Case {
        const char* what;
        std::vector<uint8_t> data;
        int32_t width;
        int channel;  // the one lit in the view
    };
    const Case cases[] = {{"gif", gif, 1, 0}, {"jpeg", GreenJpeg(), 8, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Splash_FreeTexture(&texture);
        ASSERT_TRUE(LoadTextureMemory(c.data.data(), c.data.size(), &texture));
        EXPECT_EQ(texture.width, c.width);
        EXPECT_EQ(texture.height, c.width);
        GR_View_BeginRender(true);
        RenderFullScreenProportional(texture);
        GR_View_EndRender(false);
        std::vector<uint8_t> shot;
        int32_t w = 0, h = 0;
        ASSERT_TRUE(GR_Display_ReadPixels(&shot, &w, &h));
        ASSERT_EQ(w * h, 32 * 32);
        for (int k = 0; k < 3; ++k)
            EXPECT_EQ(shot[(16 * 32 + 16) * 4 + static_cast<size_t>(k)] > 200, k == c.channel) << k;
    }
}

}  // namespace
