// Drawing on Mesa's off-screen context: textured quads, the alpha test, fog,
// surfaces drawn into the window and read-back, compared pixel by pixel
// (every channel within 2).
#include <gtest/gtest.h>

#include "engine/graphics/batch.h"
#include "engine/graphics/bitmap32.h"
#include "engine/graphics/matrices.h"
#include "engine/graphics/png_writer.h"
#include "engine/graphics/render_state.h"
#include "engine/graphics/render_state_frontend.h"
#include "engine/graphics/surfaces.h"
#include "engine/graphics/texture_table.h"
#include "engine/graphics/viewport.h"
#include "engine/runtime/memory_manager.h"
#include "tests/common/graphics_fixture.h"
#include "tests/common/pixel_colours.h"

namespace {

using DrawingTest = PixelTest;

// A texture of a PNG made from the words.
int32_t PngTexture(int32_t w, int32_t h, const std::vector<uint32_t>& words) {
    const std::vector<uint8_t> rgba = RgbaOf(words);
    const std::vector<uint8_t> png = Png_Encode(rgba.data(), w, h);
    // The texture reads its page data on first use: keep the bytes alive.
    static std::vector<std::vector<uint8_t>> kept;
    kept.push_back(png);
    return GR_Texture_Create_From_Data(kept.back().data(), static_cast<int32_t>(png.size()));
}

TEST_F(DrawingTest, AQuadIsTexturedFromAGeneratedPng) {
    const int32_t t = PngTexture(2, 2, {kRed, kGreen, kBlue, kWhite});
    ASSERT_TRUE(GR_Texture_Exists(t));
    GR_Texture_Set_Interpolation(false);
    GR_D3D_Clear(kBlack, 0, 7, 1);
    ASSERT_TRUE(GR_Texture_Draw_Ext(t, 0, 0, 8, 8, 16, 16, 0, 0xFFFFFF, 1));
    const std::vector<uint8_t> s = Screen();
    EXPECT_TRUE(Near(s, kSize, 10, 10, kRed));
    EXPECT_TRUE(Near(s, kSize, 30, 10, kGreen));
    EXPECT_TRUE(Near(s, kSize, 10, 30, kBlue));
    EXPECT_TRUE(Near(s, kSize, 38, 38, kWhite));
    EXPECT_TRUE(Near(s, kSize, 41, 20, kBlack));
    EXPECT_TRUE(Near(s, kSize, 20, 41, kBlack));
}

TEST_F(DrawingTest, TheAlphaTestDiscardsAtAndBelowTheReference) {
    const int32_t t = PngTexture(4, 1, {0x7F0000FF, 0x800000FF, 0x810000FF, 0xC80000FF});
    GR_Texture_Set_Interpolation(false);
    RenderStateManager.SetRenderState(kRsBlendEnable, 0);
    GR_D3D_Clear(kBlack, 0, 7, 1);
    GR_Draw_Set_Alpha_Test(true);
    GR_Draw_Set_Alpha_Test_Ref(128);
    ASSERT_TRUE(GR_Texture_Draw_Ext(t, 0, 0, 0, 0, 8, 8, 0, 0xFFFFFF, 1));
    const std::vector<uint8_t> s = Screen();
    EXPECT_TRUE(Near(s, kSize, 4, 4, kBlack));
    EXPECT_TRUE(Near(s, kSize, 12, 4, kBlack));
    EXPECT_TRUE(Near(s, kSize, 20, 4, 0x810000FF));
    EXPECT_TRUE(Near(s, kSize, 28, 4, 0xC80000FF));
}

TEST_F(DrawingTest, FogMixesTowardsItsColourWithDistance) {
    const uint8_t white[4] = {255, 255, 255, 255};
    const int32_t t = GR_Texture_Create_From_Pixels(1, 1, white, 4);
    GR_D3D_Set_3D_Mode(true);
    GR_D3D_Set_Projection_Ortho(0, 0, kSize, kSize, 0);
    GR_D3D_Clear(kBlack, 0, 7, 1);
    // The eye stands 16000 in front of the plane; fog from 0 to 32000.
    GR_D3D_Set_Fog(true, 0x0000FF, 0, 32000);
    const float depths[4] = {-16000, -8000, 0, 8000};
    for (int i = 0; i < 4; ++i) {
        GR_D3D_Set_Depth(depths[i]);
        ASSERT_TRUE(GR_Texture_Draw_Ext(t, 0, 0, 16.0f * i, 0, 16, 16, 0, 0xFFFFFF, 1));
    }
    const std::vector<uint8_t> s = Screen();
    // f = 0, 0.25, 0.5, 0.75 of the way from white to red.
    EXPECT_TRUE(Near(s, kSize, 8, 8, 0xFFFFFFFF));
    EXPECT_TRUE(Near(s, kSize, 24, 8, 0xFFBFBFFF));
    EXPECT_TRUE(Near(s, kSize, 40, 8, 0xFF8080FF));
    EXPECT_TRUE(Near(s, kSize, 56, 8, 0xFF4040FF));
}

TEST_F(DrawingTest, ASurfaceIsDrawnIntoTheWindowTheRightWayUp) {
    const int32_t id = GR_Surface_Create(16, 16, -1);
    ASSERT_GE(id, 0);
    GR_D3D_Clear(kBlack, 0, 7, 1);
    ASSERT_TRUE(GR_Surface_Set_Target(0, id));
    GR_D3D_Clear(kBlue, 0, 7, 1);
    const uint8_t red[4] = {255, 0, 0, 255};
    const int32_t t = GR_Texture_Create_From_Pixels(1, 1, red, 4);
    ASSERT_TRUE(GR_Texture_Draw_Ext(t, 0, 0, 0, 0, 8, 4, 0, 0xFFFFFF, 1));
    ASSERT_TRUE(GR_Surface_Reset_Target());
    ASSERT_TRUE(GR_Surface_Draw(id, 10, 20));
    const std::vector<uint8_t> s = Screen();
    EXPECT_TRUE(Near(s, kSize, 11, 21, kRed));
    EXPECT_TRUE(Near(s, kSize, 17, 23, kRed));
    EXPECT_TRUE(Near(s, kSize, 11, 25, kBlue));
    EXPECT_TRUE(Near(s, kSize, 24, 34, kBlue));
    EXPECT_TRUE(Near(s, kSize, 27, 20, kBlack));
    EXPECT_TRUE(Near(s, kSize, 10, 37, kBlack));
}

TEST_F(DrawingTest, ClearedTargetsReadBack) {
    GR_D3D_Clear(0xFF336699, 0, 7, 1);
    EXPECT_EQ(GR_D3D_Get_Pixel(5, 60), 0xFF336699u);
    const int32_t id = GR_Surface_Create(8, 4, -1);
    ASSERT_TRUE(GR_Surface_Set_Target(0, id));
    GR_D3D_Clear(0x80102030, 0, 7, 1);
    ASSERT_TRUE(GR_Surface_Reset_Target());
    // A grab reaching outside the surface keeps transparent black there.
    const std::vector<uint8_t> grab = GR_Surface_Grab_Pixels(id, -2, 0, 4, 4);
    ASSERT_EQ(grab.size(), 64u);
    EXPECT_TRUE(Near(grab, 4, 0, 0, 0));
    EXPECT_TRUE(Near(grab, 4, 1, 3, 0));
    EXPECT_TRUE(Near(grab, 4, 2, 0, 0x80102030));
    EXPECT_TRUE(Near(grab, 4, 3, 3, 0x80102030));
    EXPECT_EQ(
        CountLines("Trying to grab data from outside surface bounds: x = -2, y = 0, w = 4, h = 4"),
        1);
    // A block over 2^26 pixels, whose size a script chose, is not made.
    EXPECT_TRUE(GR_Surface_Grab_Pixels(id, 0, 0, 8193, 8192).empty());
    // The window kept its colour under the surface work.
    EXPECT_EQ(GR_D3D_Get_Pixel(5, 60), 0xFF336699u);
}

TEST_F(DrawingTest, ARectangleOfWordsReplacesPixelsOfAnUploadedTexture) {
    // Bitmap words are 0xAARRGGBB: a 4 x 2 blue texture.
    const std::vector<uint32_t> blue(8, 0xFF0000FFu);
    const auto bitmap = CBitmap32::FromWords(4, 2, blue.data());
    const int32_t t = GR_Texture_Create_From_Bitmap32(bitmap.get());
    GR_Texture_Set_Interpolation(false);
    GR_D3D_Clear(kBlack, 0, 7, 1);
    ASSERT_TRUE(GR_Texture_Draw_Ext(t, 0, 0, 0, 0, 8, 8, 0, 0xFFFFFF, 1));
    GR_Batch_Flush();
    // The right half turns red; the words' rows are 3 apart.
    const uint32_t words[] = {0xFFFF0000u, 0xFFFF0000u, 0x12345678u, 0xFFFF0000u, 0xFFFF0000u};
    ASSERT_TRUE(GR_Texture_Update_Rect(t, 2, 0, 2, 2, words, 3));
    EXPECT_FALSE(GR_Texture_Update_Rect(t, 3, 0, 2, 1, words, 3));   // past the right edge
    EXPECT_FALSE(GR_Texture_Update_Rect(t, 0, -1, 1, 1, words, 3));  // above the top
    EXPECT_FALSE(GR_Texture_Update_Rect(t + 1, 0, 0, 1, 1, words, 3));
    ASSERT_TRUE(GR_Texture_Draw_Ext(t, 0, 0, 32, 0, 8, 8, 0, 0xFFFFFF, 1));
    const std::vector<uint8_t> s = Screen();
    EXPECT_TRUE(Near(s, kSize, 28, 12, kBlue));  // drawn before the change
    EXPECT_TRUE(Near(s, kSize, 36, 4, kBlue));
    EXPECT_TRUE(Near(s, kSize, 44, 12, kBlue));
    EXPECT_TRUE(Near(s, kSize, 52, 4, kRed));
    EXPECT_TRUE(Near(s, kSize, 52, 12, kRed));
    EXPECT_TRUE(Near(s, kSize, 60, 12, kRed));
    // The texture's own copy reads back as the same words.
    uint32_t* back = GR_GL_Read_Texture_Pixels(t, 2, 1, 2, 1);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back[0], 0xFFFF0000u);
    EXPECT_EQ(back[1], 0xFFFF0000u);
    VT_FREE(back);
}

// Batches stream through one buffer object that is re-specified when full:
// twelve batches of 16383 vertices (four times past its end), each with one
// coloured triangle last and the rest degenerate, all land in their cells.
TEST_F(DrawingTest, BatchesDrawTheirOwnVerticesAfterTheStreamWraps) {
    struct V16 {
        float x, y, z;
        uint32_t colour;
    };
    const uint32_t colours[] = {kRed, kGreen, kBlue, kYellow, kWhite, kGrey};
    GR_D3D_Clear(kBlack, 0, 7, 1);
    const int32_t n = GR_Batch_Max_Vertices() - 1;
    for (int cell = 0; cell < 12; ++cell) {
        auto* v = static_cast<V16*>(GR_Batch_Alloc(kPrimTriangleList, nullptr, 16, n));
        ASSERT_NE(v, nullptr);
        for (int32_t i = 0; i < n; ++i) v[i] = {0, 0, 0, 0};
        const float x = static_cast<float>(cell % 4 * 16), y = static_cast<float>(cell / 4 * 16);
        const uint32_t c = colours[cell % 6];
        v[n - 3] = {x, y, 0, c};
        v[n - 2] = {x + 16, y, 0, c};
        v[n - 1] = {x, y + 16, 0, c};
        GR_Batch_Flush();
    }
    const std::vector<uint8_t> s = Screen();
    for (int cell = 0; cell < 12; ++cell)
        EXPECT_TRUE(Near(s, kSize, cell % 4 * 16 + 4, cell / 4 * 16 + 4, colours[cell % 6]))
            << cell;
    EXPECT_TRUE(Near(s, kSize, 60, 60, kBlack));
}

}  // namespace
