// Primitive drawing: the draw colour and alpha, the circle table, the
// health-bar colour, and shapes drawn on Mesa's off-screen context.
#include <gtest/gtest.h>

#include "engine/graphics/batch.h"
#include "engine/graphics/draw_colour.h"
#include "engine/graphics/gl_caps.h"
#include "engine/graphics/gl_texture.h"
#include "engine/graphics/matrices.h"
#include "engine/graphics/primitives.h"
#include "engine/graphics/render_state_frontend.h"
#include "engine/graphics/surfaces.h"
#include "engine/graphics/texture_table.h"
#include "engine/graphics/viewport.h"
#include "engine/runtime/memory_manager.h"
#include "tests/common/graphics_fixture.h"
#include "tests/common/pixel_colours.h"

namespace {

TEST(DrawColourTest, AlphaIsClampedAndKeepsTheColour) {
    GR_Draw_Set_Colour(0x123456);
    // Alpha above 1 ends as 0xFF and alpha below 0 as 0x00, while the low 24 bits stay 0x123456.
    GR_Draw_Set_Alpha(1.5f);
    EXPECT_EQ(GR_Draw_Get_Colour(), 0xFF123456u);
    GR_Draw_Set_Alpha(-1.0f);
    EXPECT_EQ(GR_Draw_Get_Colour(), 0x00123456u);
    // 0.5 x 255 is 127.5, and the fraction is dropped rather than rounded up.
    GR_Draw_Set_Alpha(0.5f);
    EXPECT_EQ(GR_Draw_Get_Colour() >> 24, 127u);
    // A new colour replaces the low 24 bits only, so the alpha byte 0x7F from the step before
    // stays on top.
    GR_Draw_Set_Colour(0xABCDEF);
    EXPECT_EQ(GR_Draw_Get_Colour(), 0x7FABCDEFu);
    // The draw colour is global, so the defaults go back for whichever test runs next.
    DrawColour = CDrawColour();
}

TEST(CircleTableTest, PrecisionIsAMultipleOfFourFrom4To64) {
    // Each pair is the precision asked for and the steps expected: 30 goes down to 28, 24 stands,
    // 3 and -5 are raised to 4, and 100 is cut to 64.
    const int32_t cases[][2] = {{30, 28}, {3, 4}, {100, 64}, {24, 24}, {-5, 4}};
    for (const auto& c : cases) {
        GR_Set_Circle_Precision(c[0]);
        EXPECT_EQ(CircleTable.steps, c[1]) << c[0];
        // The entry at index steps is the full turn, where the cosine is 1 again, so the table
        // holds one entry more than its steps. The sine peaks a quarter of the way round, an index
        // that is exact because steps is a multiple of four.
        EXPECT_NEAR(CircleTable.cosines[c[1]], 1.0f, 1e-5);
        EXPECT_NEAR(CircleTable.sines[c[1] / 4], 1.0f, 1e-5);
    }
    GR_Init_Circle_Table();
    EXPECT_EQ(CircleTable.steps, 24);
}

TEST(HealthbarTest, SeventyFiveIsHalfwayBetweenMidAndMax) {
    // 75 lies halfway from 50 (mid) to 100 (max): the low byte falls from 0xFF towards 0 and gives
    // 0x80, while the middle byte is 0xFF at both ends.
    EXPECT_EQ(GR_Healthbar_Colour(0x0000FF, 0x00FFFF, 0x00FF00, 75), 0x00FF80u);
    EXPECT_EQ(GR_Healthbar_Colour(0x0000FF, 0x00FFFF, 0x00FF00, 0), 0x0000FFu);
    EXPECT_EQ(GR_Healthbar_Colour(0x0000FF, 0x00FFFF, 0x00FF00, 50), 0x00FFFFu);
}

// Gives each test a black screen, a white draw colour and the default circle table, and puts the
// global draw colour back afterwards.
class PrimitivesTest : public PixelTest {
protected:
    void SetUp() override {
        PixelTest::SetUp();
        GR_Init_Circle_Table();
        GR_Draw_Clear(kBlack);
        // The reset comes before the colour is set, since it would otherwise overwrite the white.
        DrawColour = CDrawColour();
        GR_Draw_Set_Colour(0xFFFFFF);
    }
    void TearDown() override {
        DrawColour = CDrawColour();
        PixelTest::TearDown();
    }
};

TEST_F(PrimitivesTest, AFilledRectangleIncludesItsEdges) {
    // Equal corners still fill one pixel, because the right and bottom edges belong to the
    // rectangle; the neighbours at 11 stay black.
    GR_Draw_Rectangle(false, 10, 10, 10, 10);
    // The x corners are given right to left; the area filled is still 20 to 30 across and 20 to 25
    // down.
    GR_Draw_Rectangle(false, 30, 20, 20, 25);
    const std::vector<uint8_t> s = Screen();
    EXPECT_TRUE(Near(s, kSize, 10, 10, kWhite));
    EXPECT_TRUE(Near(s, kSize, 11, 10, kBlack));
    EXPECT_TRUE(Near(s, kSize, 10, 11, kBlack));
    EXPECT_TRUE(Near(s, kSize, 20, 20, kWhite));
    EXPECT_TRUE(Near(s, kSize, 30, 25, kWhite));
    EXPECT_TRUE(Near(s, kSize, 31, 25, kBlack));
    EXPECT_TRUE(Near(s, kSize, 30, 26, kBlack));
}

TEST_F(PrimitivesTest, AnOutlineFillsItsCorners) {
    // The low byte of a draw colour is red, so 0x0000FF reads back as kRed.
    GR_Draw_Set_Colour(0x0000FF);
    GR_Draw_Rectangle(true, 5, 5, 20, 15);
    const std::vector<uint8_t> s = Screen();
    EXPECT_TRUE(Near(s, kSize, 5, 5, kRed));
    EXPECT_TRUE(Near(s, kSize, 20, 15, kRed));
    EXPECT_TRUE(Near(s, kSize, 12, 5, kRed));
    EXPECT_TRUE(Near(s, kSize, 12, 10, kBlack));
}

TEST_F(PrimitivesTest, AFilledCircleCoversItsCentreNotItsBox) {
    GR_Draw_Circle(false, 32, 32, 10);
    const std::vector<uint8_t> s = Screen();
    EXPECT_TRUE(Near(s, kSize, 32, 32, kWhite));
    // This point is 8 above the centre and inside the radius of 10. The next, 9 away on both axes,
    // is about 12.7 from the centre: inside the bounding box but outside the circle.
    EXPECT_TRUE(Near(s, kSize, 32, 24, kWhite));
    EXPECT_TRUE(Near(s, kSize, 23, 23, kBlack));
}

TEST_F(PrimitivesTest, AnUnfinishedTriangleListDrawsNothing) {
    ASSERT_TRUE(GR_Draw_Primitive_Begin(kPrimTriangleList, -1));
    GR_Draw_Vertex(0, 0);
    GR_Draw_Vertex(60, 0);
    // Two vertices make no triangle, so ending here leaves nothing to draw. The three vertices
    // that follow lie outside any begin and end, and must neither complete the unfinished triangle
    // nor form one of their own.
    GR_Draw_Primitive_End();
    GR_Draw_Vertex(0, 60);
    GR_Draw_Vertex(60, 60);
    GR_Draw_Vertex(0, 60);
    const std::vector<uint8_t> s = Screen();
    EXPECT_TRUE(Near(s, kSize, 10, 10, kBlack));
    ASSERT_TRUE(GR_Draw_Primitive_Begin(kPrimTriangleList, -1));
    GR_Draw_Vertex(0, 0);
    GR_Draw_Vertex(60, 0);
    GR_Draw_Vertex(0, 60);
    GR_Draw_Primitive_End();
    EXPECT_TRUE(Near(Screen(), kSize, 10, 10, kWhite));
}

TEST_F(PrimitivesTest, ATextureThatIsNoHandleIsRefused) {
    EXPECT_FALSE(GR_Draw_Primitive_Begin(kPrimTriangleList, 100));
    EXPECT_FALSE(GR_Draw_Primitive_Begin(kPrimTriangleList, 0x5000));
    // -1 stands for drawing without a texture and is accepted, unlike the numbers above that name
    // no texture.
    EXPECT_TRUE(GR_Draw_Primitive_Begin(kPrimTriangleList, -1));
}

// A 20 x 20 surface on a 32 x 32 texture: clearing it also clears the row
// and the column just outside it, and nothing further.
TEST_F(PrimitivesTest, ClearingASurfaceOnALargerTextureTakesOneMoreRowAndColumn) {
    // Non-power-of-two support is switched off just for the creation, so that 20 x 20 is rounded
    // up to a 32 x 32 texture, and then put back because the capabilities are global.
    const bool npot = GLCaps.npot;
    GLCaps.npot = false;
    const int32_t id = GR_Surface_Create(20, 20, -1);
    GLCaps.npot = npot;
    GLTexture* texture = GR_Texture_Get(GR_Surface_Get_Texture(id));
    ASSERT_TRUE(texture);
    ASSERT_EQ(texture->width, 32);
    ASSERT_TRUE(GR_Surface_Set_Target(0, id));
    // The view port is opened to the whole texture so that the red fill reaches all 32 x 32
    // pixels. It then shrinks to the surface's 20 x 20 before the clear being measured.
    GR_D3D_Set_View_Port(0, 0, 32, 32);
    GR_D3D_Clear(0xFF0000FFu, 0, 7, 1.0f);
    GR_D3D_Set_View_Port(0, 0, 20, 20);
    GR_Draw_Clear(0xFFFF0000u);
    uint8_t* pixels = GR_GL_Read_Surface_Pixels(texture, 0, 0, 32, 32);
    ASSERT_TRUE(pixels);
    int blue = 0;
    // Byte 2 of a pixel is blue, which the red fill leaves at 0, so this counts the pixels the
    // second clear reached: 21 x 21 = 441 rather than 400.
    for (int i = 0; i < 32 * 32; ++i) blue += pixels[i * 4 + 2] == 0xFF;
    VT_FREE(pixels);
    EXPECT_EQ(blue, 21 * 21);
    // The surface stops being the target before it is freed.
    GR_Surface_Reset_Target();
    GR_Surface_Free(id, true);
}

}  // namespace
