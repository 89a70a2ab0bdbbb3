// The collision tests of instances: each test's answer for a marked
// instance, a box hit without precision, a missing mask sprite or frames,
// and the rotated-box and mask steps.
#include <functional>
#include <string>
#include <vector>

#include "engine/effects/skeleton/skeleton_instance.h"
#include "engine/effects/skeleton/skeleton_sprite.h"
#include "engine/room/instance_collision.h"
#include "tests/common/profiled_frame.h"
#include "tests/common/skeleton_fixture.h"
#include "tests/room/collision_fixture.h"

namespace {

enum Shape { POINT, RECTANGLE, ELLIPSE, LINE, INSTANCE };
const char* const kTestNames[] = {"point", "rectangle", "ellipse", "line", "instance"};

// The instance under test stands at (100, 100) with box 100..115; each test
// is asked about a shape well inside that box (the pair test about a second
// instance at (108, 108)).
bool Ask(Shape t, CInstance* i, CInstance* other, bool precise) {
    switch (t) {
        case POINT:
            return i->CollisionPoint(precise, 105, 105);
        case RECTANGLE:
            return i->CollisionRectangle(precise, 104, 104, 106, 106);
        case ELLIPSE:
            return i->CollisionEllipse(precise, 95, 95, 120, 120);
        case LINE:
            return i->CollisionLine(precise, 90, 103, 130, 107);
        case INSTANCE:
            return i->CollisionInstance(other, precise);
    }
    return false;
}

struct SummaryRow {
    const char* name;
    std::function<void(CInstance*)> setUp;
    // Expected answers, point .. instance, without and with precision.
    bool plain[5];
    bool precise[5];
};

class InstanceCollisionTest : public CollisionTest {};

TEST_F(InstanceCollisionTest, EachTestAnswersTheSummaryTable) {
    SpriteSpec noFrames;
    noFrames.frames = 0;
    noFrames.precise = true;
    SpriteSpec solid;
    solid.precise = true;
    solid.masks = {std::vector<std::string>(16, std::string(16, '#'))};
    const SummaryRow rows[] = {
        {"box hit, no masks", [](CInstance*) {}, {1, 1, 1, 1, 1}, {1, 1, 1, 1, 1}},
        {"marked", [](CInstance* i) { i->i_marked = true; }, {0, 0, 0, 0, 0}, {0, 0, 0, 0, 0}},
        // A missing mask sprite leaves a one-pixel box at the position.
        {"no mask sprite",
         [](CInstance* i) {
             i->SetMaskIndex(77);
             i->SetPosition(105, 105);
         },
         {0, 1, 1, 0, 0},
         {0, 1, 1, 0, 0}},
        // A box made without a mask sprite is not precise, whatever the
        // sprite's box was before.
        {"precise box, then no mask sprite",
         [&solid](CInstance* i) {
             i->SetSpriteIndex(MakeSprite(solid));
             i->ComputeBoundingBox(true);
             i->SetMaskIndex(100000);
             i->SetPosition(105, 105);
         },
         {0, 1, 1, 0, 0},
         {0, 1, 1, 0, 0}},
        // A sprite without frames: rectangle and ellipse need no mask sprite
        // unless precision is asked and the box is precise.
        {"no frames",
         [&noFrames](CInstance* i) { i->SetSpriteIndex(MakeSprite(noFrames)); },
         {0, 1, 1, 0, 0},
         {0, 0, 0, 0, 0}},
    };
    for (const SummaryRow& r : rows) {
        for (int precise = 0; precise < 2; ++precise) {
            for (int t = POINT; t <= INSTANCE; ++t) {
                instances.clear();
                CInstance* i = NewInstance(MakeSprite({}), 100, 100);
                CInstance* other = NewInstance(MakeSprite({}), 108, 108);
                r.setUp(i);
                const bool expected = (precise ? r.precise : r.plain)[t];
                EXPECT_EQ(Ask(static_cast<Shape>(t), i, other, precise != 0), expected)
                    << r.name << ", " << kTestNames[t] << (precise ? ", precise" : "");
            }
        }
    }
}

TEST_F(InstanceCollisionTest, BoxEdgesAreInclusiveForBoxesAndHalfOpenForPoints) {
    CInstance* i = NewInstance(MakeSprite({}), 100, 100);
    struct Row {
        float x, y;
        bool inside;
    } points[] = {{100, 100, true},    {115.9f, 115.9f, true}, {116, 110, false},
                  {99.9f, 110, false}, {110, 116, false},      {110, 99.99f, false}};
    for (const Row& p : points)
        EXPECT_EQ(i->CollisionPoint(false, p.x, p.y), p.inside) << p.x << "," << p.y;

    // Two boxes sharing an edge column overlap; one column further they do not.
    const int32_t s = MakeSprite({});
    EXPECT_TRUE(i->CollisionInstance(NewInstance(s, 115, 90), false));
    EXPECT_FALSE(i->CollisionInstance(NewInstance(s, 116, 90), false));
    EXPECT_FALSE(i->CollisionInstance(i, false));
    // The other instance being marked is enough.
    CInstance* marked = NewInstance(s, 110, 110);
    marked->i_marked = true;
    EXPECT_FALSE(i->CollisionInstance(marked, false));
    EXPECT_FALSE(marked->CollisionInstance(i, false));
    // A rectangle given corner last-first is the same rectangle.
    EXPECT_TRUE(i->CollisionRectangle(false, 120, 120, 115, 115));
    EXPECT_FALSE(i->CollisionRectangle(false, 130, 130, 116, 116));
}

TEST_F(InstanceCollisionTest, EllipsesMeetByCentreLineOrCornerAndFlatOnesAsRectangles) {
    CInstance* i = NewInstance(MakeSprite({}), 100, 100);
    // Both y round to 116: as an ellipse its half-height is 0 and no box
    // corner lies on its centre row, so only the rectangle rule finds it.
    EXPECT_TRUE(i->CollisionEllipse(false, 80, 115.6f, 100.3f, 115.7f));
    // An ellipse whose box corner lies just outside the curve misses.
    EXPECT_FALSE(i->CollisionEllipse(false, 80, 80, 101, 101));
    EXPECT_TRUE(i->CollisionEllipse(false, 80, 80, 106, 106));
    // One pixel wide, its half-width is 0: the box corner on its centre
    // column gives 0 / 0, which counts as inside.
    EXPECT_TRUE(i->CollisionEllipse(false, 115, 110, 116, 130));
    // A flat ellipse whose centre row crosses the box meets it, though every
    // box corner lies outside the curve.
    EXPECT_TRUE(i->CollisionEllipse(false, 60, 104, 104, 112));
}

TEST_F(InstanceCollisionTest, RotatedBoxesThatOnlyShareAnEdgeAreApart) {
    // 10 x 10 boxes at 45 degrees: diamonds (0,0) (7,-7) (14,0) (7,7) around
    // their positions. B, moved by (7, 7), shares A's edge (14,0)-(7,7); the
    // boxes meet, the diamonds only touch.
    SpriteSpec diamond;
    diamond.width = diamond.height = 10;
    diamond.box = {0, 0, 9, 9};
    diamond.rotated = true;
    const int32_t rotated = MakeSprite(diamond);
    diamond.rotated = false;
    const int32_t plain = MakeSprite(diamond);
    for (int32_t s : {rotated, plain}) {
        instances.clear();
        CInstance* a = NewInstance(s, 0, 0);
        CInstance* b = NewInstance(s, 7, 7);
        a->SetImageAngle(45);
        b->SetImageAngle(45);
        EXPECT_EQ(a->CollisionInstance(b, false), s == plain);
        b->SetPosition(6, 6);
        EXPECT_TRUE(a->CollisionInstance(b, false));
    }

    // One rotated-rectangle sprite in the pair is enough for the test.
    instances.clear();
    CInstance* a = NewInstance(plain, 0, 0);
    CInstance* b = NewInstance(rotated, 7, 7);
    a->SetImageAngle(45);
    b->SetImageAngle(45);
    EXPECT_FALSE(a->CollisionInstance(b, false));
    EXPECT_FALSE(b->CollisionInstance(a, false));

    // The axes of both boxes are tried: an upright square and a diamond
    // beside its corner meet on the square's axes and part on the diamond's.
    instances.clear();
    CInstance* square = NewInstance(rotated, 0, 0);
    CInstance* beside = NewInstance(rotated, 8, -5);
    beside->SetImageAngle(45);
    EXPECT_FALSE(square->CollisionInstance(beside, false));
    EXPECT_FALSE(beside->CollisionInstance(square, false));
    beside->SetPosition(4, -5);
    EXPECT_TRUE(square->CollisionInstance(beside, false));

    // A segment is tried against the rotated box of a rotated-rectangle
    // sprite: one inside the diamond's box but off the diamond misses it.
    for (int32_t s : {rotated, plain}) {
        instances.clear();
        CInstance* d = NewInstance(s, 0, 0);
        d->SetImageAngle(45);
        EXPECT_EQ(d->CollisionLine(false, 0, -6, 2, -6), s == plain);
        // Nor one that passes over its top corner, parted from it only on
        // the segment's own axis.
        EXPECT_EQ(d->CollisionLine(false, 0, -6.5f, 14, -8.5f), s == plain);
        EXPECT_TRUE(d->CollisionLine(false, 0, -1, 8, -1));
    }
}

TEST_F(InstanceCollisionTest, PreciseTestsReadTheMaskOfTheFrame) {
    // A hollow square: solid border, empty middle.
    SpriteSpec hollow;
    hollow.width = hollow.height = 4;
    hollow.box = {0, 0, 3, 3};
    hollow.precise = true;
    hollow.masks = {{"####", "#..#", "#..#", "####"}};
    CInstance* i = NewInstance(MakeSprite(hollow), 10, 10);
    EXPECT_TRUE(i->CollisionPoint(true, 10, 10));
    EXPECT_FALSE(i->CollisionPoint(true, 11.5f, 11.5f));
    EXPECT_TRUE(i->CollisionPoint(false, 11.5f, 11.5f));
    EXPECT_FALSE(i->CollisionRectangle(true, 11, 11, 12, 12));
    EXPECT_TRUE(i->CollisionRectangle(true, 11, 11, 13, 12));
    EXPECT_FALSE(i->CollisionLine(true, 11, 11.2f, 12.4f, 12.4f));
    EXPECT_TRUE(i->CollisionLine(true, 8, 11.2f, 12.4f, 12.4f));
    // The point and the rectangle reach the mask rounded to nearest: 12.6
    // is the right border's column 13, 10.6 .. 11.4 the empty column 11.
    EXPECT_TRUE(i->CollisionPoint(true, 12.6f, 11));
    EXPECT_FALSE(i->CollisionRectangle(true, 10.6f, 11, 11.4f, 12));

    // The frame is the image index truncated: 0.6 is frame 0, solid here,
    // where frame 1 is empty.
    SpriteSpec twoFrames = hollow;
    twoFrames.frames = 2;
    twoFrames.masks = {{"####", "####", "####", "####"}, {"....", "....", "....", "...."}};
    CInstance* framed = NewInstance(MakeSprite(twoFrames), 30, 30);
    framed->i_imageindex = 0.6f;
    EXPECT_TRUE(framed->CollisionPoint(true, 31, 31));
    framed->i_imageindex = 1;
    EXPECT_FALSE(framed->CollisionPoint(true, 31, 31));

    // Two hollow squares overlapping only in their empty middles do not
    // collide; their borders do.
    SpriteSpec dot;
    dot.width = dot.height = 2;
    dot.box = {0, 0, 1, 1};
    dot.precise = true;
    dot.masks = {{"##", "##"}};
    CInstance* d = NewInstance(MakeSprite(dot), 11, 11);
    EXPECT_TRUE(i->CollisionInstance(d, false));
    EXPECT_FALSE(i->CollisionInstance(d, true));
    d->SetPosition(12, 12);
    EXPECT_TRUE(i->CollisionInstance(d, true));

    // The masks are placed at the positions rounded as the boxes are: with
    // the collision tree on and box rounding off, 10.7 counts as 10, which
    // leaves the dot in the empty middle.
    SetRounding(true, false);
    i->SetPosition(10.7f, 10);
    d->SetPosition(11, 11);
    i->ComputeBoundingBox(false);
    EXPECT_FALSE(i->CollisionInstance(d, true));
    EXPECT_FALSE(d->CollisionInstance(i, true));
    SetRounding(false, false);
    i->ComputeBoundingBox(false);
    EXPECT_TRUE(i->CollisionInstance(d, true));  // 11: the dot meets the left border
}

// A line is clipped to the box columns with the slope (dy + 1) / (dx + 1),
// which decides lines that pass just above the box: each of these would get
// the other answer with the plain slope dy / dx.
TEST_F(InstanceCollisionTest, LinesAreClippedWithThePlusOneSlope) {
    CInstance* i = NewInstance(MakeSprite({}), 0, 0);  // box 0..15
    const struct {
        const char* name;
        float x1, y1, x2, y2;
        bool hit;
    } lines[] = {
        {"clipped on the left, numerator", -10, 0.5f, 5, -0.5f, true},
        {"clipped on the left, denominator", -10, 0.3f, 5, -1.165f, true},
        {"clipped on the right", 5, -0.5f, 20, 0.3f, false},
        {"clipped on the right, drawn backwards", 20, 0.3f, 5, -0.5f, false},
        // Its box meets the instance's, but both clipped ends lie below it.
        {"passes below the box's corner", 10, 30, 30, 0, false},
    };
    for (const auto& l : lines)
        EXPECT_EQ(i->CollisionLine(false, l.x1, l.y1, l.x2, l.y2), l.hit) << l.name;
}

// An instance showing a skeleton sprite is tested through its skeleton: the
// posed bounding polygon gives its box (not the sprite's box) and, precise
// whatever the sprite's own flag, answers the precise tests. Turned by 45
// degrees, the polygon leaves the corners of its box empty.
TEST_F(InstanceCollisionTest, ASkeletonsBoundingPolygonAnswersForItsInstance) {
    SpriteSpec spec;
    spec.precise = true;
    const int32_t sprite = MakeSprite(spec);
    Sprite_Data(sprite)->m_kind = SPRITE_KIND_SKELETON;
    Sprite_Data(sprite)->m_pSkeletonSprite.reset(skeleton_fixture::Load().release());
    CInstance* i = NewInstance(sprite, 50, 80);
    ASSERT_NE(i->GetSkeletonInstance(), nullptr);
    i->GetSkeletonInstance()->SetAttachment("body", "hitbox", false);
    i->SetImageAngle(45);
    // Posed once, as drawing it would: the polygon is known from then on.
    i->GetSkeletonInstance()->Update(Instance_SkeletonPlacement(i), i);

    // Inside the sprite's own 16 x 16 box at (50, 80), below the polygon's.
    EXPECT_FALSE(i->CollisionPoint(false, 60, 90));
    EXPECT_FALSE(i->i_bboxdirty);
    const tagZKRECT b = i->i_bbox;
    const float cx = (b.left + b.right) / 2.0f, cy = (b.top + b.bottom) / 2.0f;
    const float ox = b.left + 1.0f, oy = b.bottom - 1.0f;  // a corner off the polygon
    EXPECT_TRUE(i->CollisionPoint(true, cx, cy));
    EXPECT_TRUE(i->CollisionPoint(false, ox, oy));
    EXPECT_FALSE(i->CollisionPoint(true, ox, oy));
    EXPECT_TRUE(i->CollisionRectangle(false, ox - 0.5f, oy - 0.5f, ox + 0.5f, oy + 0.5f));
    EXPECT_FALSE(i->CollisionRectangle(true, ox - 0.5f, oy - 0.5f, ox + 0.5f, oy + 0.5f));
    EXPECT_TRUE(i->CollisionRectangle(true, cx, cy - 1, b.right + 2.0f, cy + 1));

    // A pair, whichever instance asks.
    SpriteSpec dotSpec;
    dotSpec.width = dotSpec.height = 2;
    dotSpec.box = {0, 0, 1, 1};
    CInstance* dot = NewInstance(MakeSprite(dotSpec), ox, oy);
    EXPECT_TRUE(i->CollisionInstance(dot, false));
    EXPECT_TRUE(dot->CollisionInstance(i, false));
    EXPECT_FALSE(i->CollisionInstance(dot, true));
    EXPECT_FALSE(dot->CollisionInstance(i, true));
    dot->SetPosition(cx, cy);
    EXPECT_TRUE(dot->CollisionInstance(i, true));
    // Beside the polygon's box the pair is apart even without precision.
    dot->SetPosition(b.right + 3.0f, cy);
    EXPECT_FALSE(dot->CollisionInstance(i, false));
    // Neither sprite precise: the boxes answer even when precision is asked.
    Sprite_Data(sprite)->m_precise = false;
    dot->SetPosition(ox, oy);
    EXPECT_TRUE(i->CollisionInstance(dot, true));
    // The point test asks the sprite, though the posed box counts as precise.
    EXPECT_TRUE(i->CollisionPoint(true, ox, oy));
    EXPECT_TRUE(i->i_precise);
}

// An instance test, its lazy box update and its mask test are timed regions,
// the mask test inside the instance test; an early way out still pops.
TEST_F(InstanceCollisionTest, TheProfilerTimesInstanceBoxAndMaskTests) {
    SpriteSpec solid;
    solid.precise = true;
    solid.masks = {std::vector<std::string>(16, std::string(16, '#'))};
    const int32_t sprite = MakeSprite(solid);
    CInstance* a = NewInstance(sprite, 0, 0);
    CInstance* b = NewInstance(sprite, 8, 8);
    a->i_bboxdirty = b->i_bboxdirty = true;
    ProfiledFrame frame;
    EXPECT_TRUE(a->CollisionInstance(b, true));
    EXPECT_EQ(ProfiledFrame::Calls(PROFILE_COLLISION_INSTANCE), 1);
    EXPECT_EQ(ProfiledFrame::Calls(PROFILE_COMPUTE_BOUNDING_BOX), 2);
    EXPECT_TRUE(ProfiledFrame::Inside(PROFILE_COLLISION_INSTANCE, PROFILE_COMPUTE_BOUNDING_BOX));
    EXPECT_TRUE(ProfiledFrame::Inside(PROFILE_COLLISION_INSTANCE, PROFILE_PRECISE_COLLISION));
    EXPECT_FALSE(a->CollisionInstance(a, true));
    EXPECT_EQ(ProfiledFrame::Calls(PROFILE_COLLISION_INSTANCE), 2);
    EXPECT_TRUE(ProfiledFrame::Balanced());
}

}  // namespace
