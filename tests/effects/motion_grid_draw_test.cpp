// A motion grid drawn on Mesa's off-screen context: each cell a filled
// rectangle, red where blocked and dark green where free, in the draw alpha.
#include <gtest/gtest.h>

#include "engine/effects/motion_planning.h"
#include "engine/graphics/draw_colour.h"
#include "engine/graphics/primitives.h"
#include "tests/common/graphics_fixture.h"
#include "tests/common/pixel_colours.h"

namespace {

constexpr uint32_t kGridGreen = 0xFF008000u;  // green 128

class MotionGridDrawTest : public PixelTest {
protected:
    void SetUp() override {
        PixelTest::SetUp();
        GR_Draw_Clear(kBlack);
        DrawColour = CDrawColour();
    }
    void TearDown() override {
        Motion_FreeAll();
        DrawColour = CDrawColour();
        PixelTest::TearDown();
    }
};

TEST_F(MotionGridDrawTest, BlockedCellsAreRedAndFreeOnesGreen) {
    const int32_t grid = Motion_GridCreate(8, 8, 3, 2, 16, 16);
    Motion_GridAddCell(grid, 1, 1);
    Motion_GridDraw(grid);
    // A destroyed grid draws nothing.
    const int32_t gone = Motion_GridCreate(0, 0, 1, 1, 64, 64);
    Motion_GridDestroy(gone);
    Motion_GridDraw(gone);
    const std::vector<uint8_t> s = Screen();
    struct Case {
        int32_t x, y;
        uint32_t colour;
    };
    // A filled rectangle takes its far edges too: each cell reaches the next
    // one's first pixel, which that cell, drawn later, paints over.
    for (const Case c : {Case{7, 7, kBlack}, Case{8, 8, kGridGreen}, Case{20, 30, kGridGreen},
                         Case{30, 30, kRed}, Case{24, 24, kRed}, Case{39, 39, kRed},
                         Case{40, 30, kGridGreen}, Case{56, 20, kGridGreen}, Case{57, 20, kBlack},
                         Case{20, 40, kGridGreen}, Case{20, 41, kBlack}}) {
        EXPECT_TRUE(Near(s, kSize, c.x, c.y, c.colour)) << c.x << "," << c.y;
    }
}

TEST_F(MotionGridDrawTest, CellsTakeTheDrawAlpha) {
    const int32_t grid = Motion_GridCreate(0, 0, 1, 1, 32, 32);
    Motion_GridAddCell(grid, 0, 0);
    GR_Draw_Set_Alpha(0.5f);
    Motion_GridDraw(grid);
    const std::vector<uint8_t> s = Screen();
    // Half the red over black (the destination alpha blends too).
    EXPECT_TRUE(Near(s, kSize, 10, 10, 0xBF00007Fu));
}

}  // namespace
