// The bounding box of an instance from its mask sprite, position, scale and
// angle under each rounding setting.
#include <cmath>

#include "tests/room/collision_fixture.h"

namespace {

struct BoxRow {
    const char* name;
    float x, y, xscale, yscale, angle;
    bool collisionTree, boxRounding;
    tagZKRECT expected;
};

// A 16 x 16 sprite, box 0..15, origin 0.
const BoxRow kRows[] = {
    // Mirrored: the edges swap before right and bottom lose their 1.
    {"xscale -1", 100, 0, -1, 1, 0, false, false, {84, 0, 99, 15}},
    {"yscale -2", 0, 100, 1, -2, 0, false, false, {0, 68, 15, 99}},
    // The rounding rule: truncation only with the tree on and rounding off.
    {"x 10.7, tree on, rounding off", 10.7f, 0, 1, 1, 0, true, false, {10, 0, 25, 15}},
    {"x 10.7, tree on, rounding on", 10.7f, 0, 1, 1, 0, true, true, {11, 0, 26, 15}},
    {"x 10.7, tree off, rounding off", 10.7f, 0, 1, 1, 0, false, false, {11, 0, 26, 15}},
    {"x 10.7, tree off, rounding on", 10.7f, 0, 1, 1, 0, false, true, {11, 0, 26, 15}},
    {"x -10.7, tree on, rounding off", -10.7f, 0, 1, 1, 0, true, false, {-10, 0, 5, 15}},
    // Nearest rounding takes halves to even.
    {"x 10.5 to even", 10.5f, 0, 1, 1, 0, false, false, {10, 0, 25, 15}},
    {"x 11.5 to even", 11.5f, 0, 1, 1, 0, false, false, {12, 0, 27, 15}},
    // Angle 0 takes the unrotated formula: right from the rounded left plus
    // the width. 360 takes the rotated one, each edge rounded on its own.
    {"angle 0", 10.5f, 0, 1, 1, 0, false, false, {10, 0, 25, 15}},
    {"angle 360", 10.5f, 0, 1, 1, 360, false, false, {10, 0, 26, 15}},
    {"angle 90", 0, 0, 1, 1, 90, false, false, {0, -16, 15, -1}},
    {"angle 180", 0, 0, 1, 1, 180, false, false, {-16, -16, -1, -1}},
};

class InstanceBoxTest : public CollisionTest, public ::testing::WithParamInterface<BoxRow> {};

TEST_P(InstanceBoxTest, BoxFollowsPositionScaleAngleAndRounding) {
    const BoxRow& r = GetParam();
    SetRounding(r.collisionTree, r.boxRounding);
    CInstance* i = NewInstance(MakeSprite({}), r.x, r.y);
    i->SetImageXScale(r.xscale);
    i->SetImageYScale(r.yscale);
    i->SetImageAngle(r.angle);
    i->ComputeBoundingBox(false);
    EXPECT_EQ(i->i_bbox.left, r.expected.left);
    EXPECT_EQ(i->i_bbox.top, r.expected.top);
    EXPECT_EQ(i->i_bbox.right, r.expected.right);
    EXPECT_EQ(i->i_bbox.bottom, r.expected.bottom);
    EXPECT_FALSE(i->i_bboxdirty);
}

INSTANTIATE_TEST_SUITE_P(Rows, InstanceBoxTest, ::testing::ValuesIn(kRows),
                         [](const ::testing::TestParamInfo<BoxRow>& info) {
                             std::string name = info.param.name;
                             for (char& c : name)
                                 if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                             return name;
                         });

TEST_F(InstanceBoxTest, AMaskIndexThatNamesNoSpriteGivesTheTruncatedPositionNotTheSprite) {
    SpriteSpec precise;
    precise.precise = true;
    CInstance* i = NewInstance(MakeSprite(precise), -3.7f, 5.6f);
    // Nearest rounding is in force, yet the one-pixel box truncates.
    SetRounding(false, false);
    i->SetMaskIndex(42);
    i->ComputeBoundingBox(false);
    EXPECT_EQ(i->i_bbox.left, -3);
    EXPECT_EQ(i->i_bbox.top, 5);
    EXPECT_EQ(i->i_bbox.right, -3);
    EXPECT_EQ(i->i_bbox.bottom, 5);
    EXPECT_FALSE(i->i_precise);
    // Such an instance covers no point, but a rectangle over its pixel meets it.
    EXPECT_FALSE(i->CollisionPoint(false, -3, 5));
    EXPECT_TRUE(i->CollisionRectangle(false, -3, 5, -3, 5));
    EXPECT_FALSE(i->CollisionLine(false, -10, 5, 10, 5));
}

TEST_F(InstanceBoxTest, AMaskSpriteTakesThePlaceOfTheSprite) {
    SpriteSpec wide;
    wide.width = 40;
    wide.box = {2, 3, 37, 9};
    wide.xorigin = 20;
    wide.yorigin = 5;
    const int32_t mask = MakeSprite(wide);
    CInstance* i = NewInstance(MakeSprite({}), 100, 100);
    i->SetMaskIndex(mask);
    i->ComputeBoundingBox(false);
    EXPECT_EQ(i->i_bbox.left, 82);
    EXPECT_EQ(i->i_bbox.top, 98);
    EXPECT_EQ(i->i_bbox.right, 117);
    EXPECT_EQ(i->i_bbox.bottom, 104);
}

}  // namespace
