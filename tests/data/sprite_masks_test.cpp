// Collision masks and boxes of sprites (sprite_collision_mask, the box
// modes) and the precise tests that read the masks.
#include <gtest/gtest.h>

#include "engine/data/sprite_table.h"
#include "engine/graphics/bitmap.h"
#include "engine/graphics/bitmap32.h"
#include "tests/common/error_recording.h"
#include "tests/common/fixture_game.h"

namespace {

// A run-time sprite of one w x h frame from 0xAARRGGBB words.
CSprite* Frames(int32_t w, int32_t h, const std::vector<uint32_t>& words, bool precise = true) {
    CSprite* s = Sprite_Data(Sprite_AddNew());
    std::unique_ptr<TBitmap> image = CBitmap32::FromWords(w, h, words.data())->CreateTBitmap32();
    s->CreateFromBitmap(image.get(), precise, false, false, true, 0, 0, true);
    return s;
}

// A sprite whose masks are given as rows of '#' and '.', one mask per list.
CSprite* Masked(const std::vector<std::vector<std::string>>& masks, int32_t frames) {
    CSprite* s = Sprite_Data(Sprite_AddNew());
    s->m_width = static_cast<int32_t>(masks[0][0].size());
    s->m_height = static_cast<int32_t>(masks[0].size());
    s->m_numb = frames;
    s->m_bbox = {0, 0, s->m_width - 1, s->m_height - 1};
    for (const auto& rows : masks) {
        CMask m;
        for (const std::string& r : rows)
            for (char c : r) m.push_back(c == '#');
        s->m_masks.push_back(m);
    }
    s->m_masksBuilt = true;
    return s;
}

CMask Rows(const std::vector<std::string>& rows) {
    CMask m;
    for (const std::string& r : rows)
        for (char c : r) m.push_back(c == '#');
    return m;
}

class SpriteMaskTest : public RecordErrorsTest {
protected:
    void TearDown() override {
        game.Reset();
        RecordErrorsTest::TearDown();
    }
    FixtureGame game;
};

TEST_F(SpriteMaskTest, ToleranceIsComparedWithTheAlphaInTheTopByte) {
    // One pixel of alpha 1 in a transparent 3 x 3 frame.
    std::vector<uint32_t> words(9, 0);
    words[5] = 0x01FFFFFF;
    CSprite* s = Frames(3, 3, words);
    s->SetCollisionMask(true, BBOX_MODE_AUTOMATIC, {}, MASK_KIND_PRECISE, 255);
    EXPECT_EQ(s->m_masks[0], Rows({"...", "..#", "..."}));
    EXPECT_EQ(
        (std::vector<int32_t>{s->m_bbox.left, s->m_bbox.top, s->m_bbox.right, s->m_bbox.bottom}),
        (std::vector<int32_t>{2, 1, 2, 1}));
    // A tolerance above the top byte's scale drops it.
    s->SetCollisionMask(true, BBOX_MODE_AUTOMATIC, {}, MASK_KIND_PRECISE, 0x01000000);
    EXPECT_EQ(s->m_masks[0], CMask(9, 0));
    EXPECT_EQ(s->m_bbox.right, 0);
}

TEST_F(SpriteMaskTest, ShapesFillTheBoxAndManualBoxesAreClampedToTheFrame) {
    CSprite* s = Frames(4, 4, std::vector<uint32_t>(16, 0xFF000000));
    // A one-pixel-wide ellipse has a half-width of 0.5: the centre column
    // where ((y - 1) / 1.5)^2 < 1.
    s->SetCollisionMask(true, BBOX_MODE_MANUAL, {1, 0, 1, 3}, MASK_KIND_ELLIPSE, 0);
    EXPECT_EQ(s->m_masks[0], Rows({".#..", ".#..", ".#..", "...."}));
    // Over (0, 0, 3, 3) the centre is (1, 1) and both radii 1.5, so the
    // corner (0, 0) at squared distance 2 lies inside.
    s->SetCollisionMask(true, BBOX_MODE_MANUAL, {0, 0, 3, 3}, MASK_KIND_ELLIPSE, 0);
    EXPECT_EQ(s->m_masks[0], Rows({"###.", "###.", "###.", "...."}));
    s->SetCollisionMask(true, BBOX_MODE_MANUAL, {-5, 1, 9, 2}, MASK_KIND_RECTANGLE, 0);
    EXPECT_EQ(
        (std::vector<int32_t>{s->m_bbox.left, s->m_bbox.top, s->m_bbox.right, s->m_bbox.bottom}),
        (std::vector<int32_t>{0, 1, 3, 2}));
    EXPECT_EQ(s->m_masks[0], Rows({"....", "####", "####", "...."}));
    s->SetCollisionMask(true, BBOX_MODE_FULL, {}, MASK_KIND_DIAMOND, 0);
    EXPECT_EQ(s->m_masks[0], Rows({".#..", "###.", ".#..", "...."}));

    // sprite_set_bbox takes its box only in manual mode, and unclamped; a
    // shape filled over such a box stays inside the mask.
    s->SetBoundingBoxMode(BBOX_MODE_FULL);
    s->SetBoundingBox(-10, -10, 50, 50);
    EXPECT_EQ(s->m_bbox.left, 0);
    s->SetBoundingBoxMode(BBOX_MODE_MANUAL);
    s->SetBoundingBox(-10, -10, 50, 50);
    EXPECT_EQ(s->m_bbox.left, -10);
    CMask mask(16, 0);
    s->FillMask(nullptr, &mask, *s->m_bitmaps[0], MASK_KIND_RECTANGLE, 0);
    EXPECT_EQ(mask, CMask(16, 1));
}

TEST_F(SpriteMaskTest, DataFileSpritesKeepTheirBoxAndOnlyDropTheirMasks) {
    CSprite* s = Masked({{"##", "##"}}, 1);
    static const ZKTPageEntry entry{};
    s->m_ppTPE = {&entry};
    s->m_bboxmode = BBOX_MODE_FULL;
    s->SetCollisionMask(true, BBOX_MODE_AUTOMATIC, {}, MASK_KIND_RECTANGLE, 0);
    EXPECT_FALSE(s->m_masksBuilt);
    EXPECT_EQ(s->m_bboxmode, BBOX_MODE_FULL);
    EXPECT_EQ(s->m_bbox.right, 1);
}

TEST_F(SpriteMaskTest, SingleSpriteTestsMapWorldPixelsIntoTheFrame) {
    // Frames: mask 0 a left column, mask 1 a right column, mask 2 the top row.
    CSprite* s = Masked({{"#..", "#..", "#.."}, {"..#", "..#", "..#"}, {"###", "...", "..."}}, 3);
    const tagZKRECT box{10, 10, 12, 12};
    // Frame -1 is mask 2.
    EXPECT_TRUE(s->PointCollision(-1, box, 10, 10, 11, 1, 1, 0, 10));
    EXPECT_FALSE(s->PointCollision(-1, box, 10, 10, 11, 1, 1, 0, 11));
    EXPECT_TRUE(s->PointCollision(0, box, 10, 10, 10, 1, 1, 0, 12));
    EXPECT_FALSE(s->RectangleCollision(0, box, 10, 10, {11, 10, 12, 12}, 1, 1, 0));
    EXPECT_TRUE(s->RectangleCollision(1, box, 10, 10, {11, 10, 12, 12}, 1, 1, 0));
    // Vertical and horizontal lines are the rectangle test.
    EXPECT_FALSE(s->LineCollision(0, box, 10, 10, 11, 1, 1, 0, 9, 11, 14));
    EXPECT_TRUE(s->LineCollision(0, box, 10, 10, 10, 1, 1, 0, 9, 10, 14));
    EXPECT_TRUE(s->LineCollision(2, box, 10, 10, 8, 1, 1, 0, 10, 14, 10));
    // A diagonal misses the right column until it reaches it.
    EXPECT_FALSE(s->LineCollision(1, box, 10, 10, 10, 1, 1, 0, 10, 11, 12));
    EXPECT_TRUE(s->LineCollision(1, box, 10, 10, 10, 1, 1, 0, 10, 12, 12));
    // x - 0.5 maps a pixel one left of the frame below column 0: a point
    // there is out, while the unscaled rectangle truncates it into column 0.
    EXPECT_FALSE(s->PointCollision(0, box, 10, 10, 9, 1, 1, 0, 10));
    EXPECT_TRUE(s->RectangleCollision(0, {9, 10, 12, 12}, 10, 10, {9, 10, 9, 12}, 1, 1, 0));
    EXPECT_FALSE(s->RectangleCollision(0, {9, 10, 12, 12}, 10, 10, {9, 10, 9, 12}, 1.5f, 1, 0));
    // Rotated 90 degrees the left column becomes the bottom row.
    EXPECT_TRUE(s->PointCollision(0, box, 10, 10, 10, 1, 1, 90, 9));
    EXPECT_FALSE(s->PointCollision(0, box, 10, 10, 10, 1, 1, 90, 10));

    // Without built masks the box answer stands.
    s->FreeMasks();
    EXPECT_TRUE(s->PointCollision(0, box, 10, 10, 11, 1, 1, 0, 11));
}

TEST_F(SpriteMaskTest, TheUnscaledEllipseAcceptsSumsBelowOneAndAHalf) {
    CSprite* s = Masked({std::vector<std::string>(20, std::string(20, '#'))}, 1);
    // Pixel (1, 1) of the ellipse in (0, 0, 10, 10): ((1 - 5) / 5)^2 x 2 = 1.28.
    const tagZKRECT onePixel{1, 1, 1, 1};
    EXPECT_TRUE(s->EllipseCollision(0, onePixel, 0, 0, {0, 0, 10, 10}, 1, 1, 0));
    EXPECT_FALSE(s->EllipseCollision(0, onePixel, 0, 0, {0, 0, 10, 10}, 2, 1, 0));
    EXPECT_FALSE(s->EllipseCollision(0, {0, 0, 0, 0}, 0, 0, {0, 0, 10, 10}, 1, 1, 0));
    // Centre and half-axes are integer halves: for (0, 0, 9, 9) the centre is
    // (4, 4) with half-axes 4, so (0, 4) lies on the scaled test's ellipse.
    EXPECT_TRUE(s->EllipseCollision(0, {0, 4, 0, 4}, 0, 0, {0, 0, 9, 9}, 2, 1, 0));
}

TEST_F(SpriteMaskTest, PairsMapEachSpriteThroughItsOwnScaleAndFlip) {
    // A 4 x 1 frame solid only in its first column, mirrored at x 10: its
    // box is 6..9 and column 0 of the frame shows at pixel 9.
    CSprite* edge = Masked({{"#..."}}, 1);
    CSprite* dot = Masked({{"#"}}, 1);
    const tagZKRECT mirrored{6, 0, 9, 0};
    auto meets = [&](int32_t px) {
        return PreciseCollision(edge, 0, mirrored, 10, 0, dot, -1, 1, 0, 1, 1, 0, 0, {px, 0, px, 0},
                                px, 0);
    };
    EXPECT_TRUE(meets(9));
    EXPECT_FALSE(meets(8));
    EXPECT_FALSE(meets(6));
    // A sprite without masks counts its whole frame as solid.
    dot->FreeMasks();
    dot->m_width = 2;
    EXPECT_TRUE(
        PreciseCollision(dot, 0, {8, 0, 9, 0}, 8, 0, edge, 1, 1, 0, -1, 1, 0, 0, mirrored, 10, 0));
    EXPECT_FALSE(
        PreciseCollision(dot, 0, {6, 0, 7, 0}, 6, 0, edge, 1, 1, 0, -1, 1, 0, 0, mirrored, 10, 0));
    // Rotated 180 degrees about its origin at x 10, the frame's last column
    // shows at pixel 7.
    CSprite* last = Masked({{"...#"}}, 1);
    CSprite* solid = Masked({{"#"}}, 1);
    auto rotated = [&](int32_t px) {
        return PreciseCollision(last, 0, {7, 0, 10, 0}, 10, 0, solid, 1, 1, 180, 1, 1, 0, 0,
                                {px, 0, px, 0}, px, 0);
    };
    EXPECT_TRUE(rotated(7));
    EXPECT_FALSE(rotated(10));
    // Mirrored vertically at y 10, row 0 of a 1 x 4 frame shows at pixel 9.
    CSprite* top = Masked({{"#", ".", ".", "."}}, 1);
    auto flipped = [&](int32_t py) {
        return PreciseCollision(top, 0, {0, 6, 0, 9}, 0, 10, solid, 1, -1, 0, 1, 1, 0, 0,
                                {0, py, 0, py}, 0, py);
    };
    EXPECT_TRUE(flipped(9));
    EXPECT_FALSE(flipped(8));
    // A sprite without frames meets nothing.
    top->m_numb = 0;
    EXPECT_FALSE(flipped(9));
}

}  // namespace
