// Paths: the route built from the control points (straight, smooth, closed),
// position lookup, edits, the table, and the "PATH" records the loader reads
// or refuses.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/data/path.h"
#include "engine/graphics/batch.h"
#include "engine/graphics/matrices.h"
#include "engine/runtime/rvalue.h"
#include "engine/script/error_report.h"
#include "tests/common/error_recording.h"
#include "tests/common/fixture_game.h"
#include "tests/common/graphics_fixture.h"
#include "tools/writer/corrupt.h"

namespace {

// Checks CPath values directly, then what Draw puts on the screen and in the vertex batch, then
// the global path table and its loading from built game files. Square gives many of the plain
// tests their input: four corners 100 apart, each with speed 100, so lengths and positions can be
// worked out by hand. PathDrawTest cases compare pixels or read the pending batch, while
// PathTableTest cases build an image, load its "PATH" chunk and look at the table through the
// Path_ functions. The table outlives a single test, so that fixture empties it at the end of each
// one.
CPath Square(bool closed, int kind = 0) {
    CPath p;
    p.SetKind(kind);
    p.SetClosed(closed);
    for (auto [x, y] : {std::pair{0.f, 0.f}, {100.f, 0.f}, {100.f, 100.f}, {0.f, 100.f}})
        p.AddPoint(x, y, 100);
    return p;
}

TEST(PathTest, StraightClosedSquare) {
    const CPath p = Square(true);
    // Four corners plus the start once more to close the route; an open square would have 4 points
    // and length 300.
    EXPECT_EQ(p.GetInternalCount(), 5);
    EXPECT_FLOAT_EQ(p.GetLength(), 400);
    // Fractions measure distance: 0.5 x 400 = 200, two whole sides, and 0.125 x 400 = 50, half of
    // the first.
    const PathPoint half = p.GetPosition(0.5f);
    EXPECT_FLOAT_EQ(half.x, 100);
    EXPECT_FLOAT_EQ(half.y, 100);
    const PathPoint eighth = p.GetPosition(0.125f);
    EXPECT_FLOAT_EQ(eighth.x, 50);
    EXPECT_FLOAT_EQ(eighth.y, 0);
    // Each side takes 100 / ((100 + 100) * 0.005).
    EXPECT_FLOAT_EQ(p.GetTime(), 400);
    // A fraction above 1 is held at the end, here the start corner. Wrapping 1.5 round to 0.5
    // would give (100, 100) instead.
    const PathPoint end = p.GetPosition(1.5f);
    EXPECT_FLOAT_EQ(end.x, 0);
    EXPECT_FLOAT_EQ(end.y, 0);
}

TEST(PathTest, PositionMatchesAScanOverTheSegments) {
    // Uneven segments, one of length 0: every lookup gives the point a linear
    // walk over the cumulative lengths finds.
    CPath p;
    // A new path is closed, and the way back would add to the length. Left open, the segments are
    // 10, 0, 30 and 60, so a fraction times 100 is the distance.
    p.SetClosed(false);
    for (auto [x, y] : {std::pair{0.f, 0.f}, {10.f, 0.f}, {10.f, 0.f}, {10.f, 30.f}, {70.f, 30.f}})
        p.AddPoint(x, y, 50);
    ASSERT_FLOAT_EQ(p.GetLength(), 100);
    const struct {
        float f, x, y;
    } rows[] = {{0.05f, 5, 0},  {0.1f, 10, 0},  {0.25f, 10, 15},
                {0.4f, 10, 30}, {0.7f, 40, 30}, {0.999f, 69.9f, 30}};
    // Fraction 0.1 falls exactly on the doubled point, where dividing by the segment's zero length
    // would spoil the result. Fraction 0.7 is 70 units along: 40 lie before the last segment, so x
    // = 10 + 30 = 40.
    for (const auto& r : rows) {
        const PathPoint q = p.GetPosition(r.f);
        EXPECT_NEAR(q.x, r.x, 1e-3) << r.f;
        EXPECT_NEAR(q.y, r.y, 1e-3) << r.f;
        EXPECT_FLOAT_EQ(q.speed, 50) << r.f;
    }
}

TEST(PathTest, SmoothPaths) {
    CPath two;
    two.SetKind(1);
    two.SetClosed(false);
    two.AddPoint(0, 0, 100);
    two.AddPoint(50, 0, 100);
    EXPECT_EQ(two.GetInternalCount(), 2);

    CPath three;
    three.SetKind(1);
    three.SetClosed(false);
    three.SetPrecision(0);
    three.AddPoint(0, 0, 100);
    three.AddPoint(50, 0, 100);
    three.AddPoint(50, 50, 100);
    // At precision 0 the corner adds no curve points, so the count is lower than the number of
    // control points.
    EXPECT_EQ(three.GetInternalCount(), 2);

    // A closed smooth path of precision 0 has no internal points.
    CPath closed = Square(true, 1);
    closed.SetPrecision(0);
    EXPECT_EQ(closed.GetInternalCount(), 0);
    // With no internal points to search, the lookup must still return a usable speed.
    EXPECT_FLOAT_EQ(closed.GetPosition(0.3f).speed, 100);

    // Smoothing cuts the corners: shorter than the square, still closed.
    closed.SetPrecision(4);
    EXPECT_GT(closed.GetInternalCount(), 5);
    EXPECT_LT(closed.GetLength(), 400);
    // The lower bound catches a curve that collapses or leaves out part of the round trip.
    EXPECT_GT(closed.GetLength(), 300);
    const PathPoint a = closed.GetPosition(0), b = closed.GetPosition(1);
    EXPECT_FLOAT_EQ(a.x, b.x);
    EXPECT_FLOAT_EQ(a.y, b.y);
}

TEST(PathTest, SettersClampAndDefaults) {
    CPath p;
    EXPECT_TRUE(p.GetClosed());
    EXPECT_EQ(p.GetKind(), 0);
    EXPECT_EQ(p.GetPrecision(), 4);
    // Precision is kept within 0..8.
    const struct { int32_t set, stored; } precision[] = {{12, 8}, {-3, 0}, {5, 5}};
    for (const auto& r : precision) {
        p.SetPrecision(r.set);
        EXPECT_EQ(p.GetPrecision(), r.stored) << r.set;
    }
    p.SetKind(2);
    EXPECT_EQ(p.GetKind(), 0);
    p.SetKind(1);
    EXPECT_EQ(p.GetKind(), 1);
    // The two fallbacks differ: a control point index out of range gives speed 1, a position on a
    // path without points gives speed 100.
    const PathPoint none = p.GetControlPoint(-1);
    EXPECT_EQ(none.x, 0);
    EXPECT_EQ(none.y, 0);
    EXPECT_EQ(none.speed, 1);
    const PathPoint empty = p.GetPosition(0.5f);
    EXPECT_EQ(empty.speed, 100);
}

TEST(PathTest, Edits) {
    CPath p = Square(false);
    p.InsertPoint(7, 1, 1, 1);  // outside 0..count: nothing
    p.DeletePoint(-1);
    EXPECT_EQ(p.GetPointCount(), 4);
    // The new point lies halfway along the first side, so the open length stays 3 x 100.
    p.InsertPoint(1, 50, 0, 100);
    EXPECT_EQ(p.GetControlPoint(1).x, 50);
    EXPECT_FLOAT_EQ(p.GetLength(), 300);
    p.DeletePoint(1);
    // The order is now (0, 100), (100, 100), (100, 0), (0, 0); the following checks trace point 0
    // from there.
    p.Reverse();
    EXPECT_EQ(p.GetControlPoint(0).y, 100);
    EXPECT_EQ(p.GetControlPoint(3).x, 0);
    p.Shift(10, 20);
    EXPECT_EQ(p.GetControlPoint(0).x, 10);
    EXPECT_EQ(p.GetControlPoint(0).y, 120);
    p.Mirror();  // about the centre x = 60
    EXPECT_EQ(p.GetControlPoint(0).x, 110);
    // The centre is (60, 70), so point 0 at (110, 120) is 50 right of it and 50 below. The turn
    // takes it to 50 right and 50 above: (110, 20).
    p.Rotate(90);  // anticlockwise on screen: right becomes up
    EXPECT_NEAR(p.GetControlPoint(0).x, 110, 1e-3);
    EXPECT_NEAR(p.GetControlPoint(0).y, 20, 1e-3);
    // Appending a path to itself must take only the 4 points present at the start; a loop that
    // followed the growing count would not end.
    p.Append(&p);
    EXPECT_EQ(p.GetPointCount(), 8);
    CPath copy;
    copy.Assign(p);
    EXPECT_EQ(copy.GetPointCount(), 8);
    EXPECT_FLOAT_EQ(copy.GetLength(), p.GetLength());
}

TEST(PathTest, DrawPoints) {
    CPath p;
    p.SetClosed(false);
    p.AddPoint(0, 0, 100);
    p.AddPoint(10, 0, 100);
    // 10 x 0.25 = 2.5 rounds to 2: fractions 0 and 0.5.
    const std::vector<PathPoint> v = p.DrawPoints(false, 100, 50);
    ASSERT_EQ(v.size(), 2u);
    EXPECT_FLOAT_EQ(v[0].x, 100);
    // Not absolute, so the path's start is moved to (100, 50), and half of 10 is added to x.
    EXPECT_FLOAT_EQ(v[1].x, 105);
    EXPECT_FLOAT_EQ(v[1].y, 50);
    // The length is now 1, and 1 x 0.25 rounds to 0 vertices.
    p.ChangePoint(1, 1, 0, 100);
    EXPECT_TRUE(p.DrawPoints(true, 0, 0).empty());

    // A closed path takes one vertex more: 20 x 0.25 = 5, so 6 vertices at
    // fractions j / 6, the last on the way back to the start.
    CPath closed;
    closed.AddPoint(0, 0, 100);
    closed.AddPoint(10, 0, 100);
    const std::vector<PathPoint> c = closed.DrawPoints(true, 0, 0);
    ASSERT_EQ(c.size(), 6u);
    // 5/6 of the round trip of 20 is 16.67, which is 6.67 back from x = 10.
    EXPECT_FLOAT_EQ(c[5].x, 10.0f / 3.0f);
}

using PathDrawTest = PixelTest;

// A 48-unit line drawn at 12 points (the last 4 units short of its end),
// placed by its own coordinates or with its start at the given point; and a
// closed triangle drawn back to its start.
TEST_F(PathDrawTest, ThePathIsDrawnAsALineStripInTheColour) {
    // Alpha is the top byte and red the lowest. Green at alpha 0x80 over opaque black leaves 0x80
    // green, and the alpha blends to about 0x40 + 0x7F = 0xBF.
    constexpr uint32_t kRed = 0xFF0000FF, kBlack = 0xFF000000, kGreen = 0x8000FF00;
    struct Case {
        bool absolute, closed;
        float x, y;
        std::vector<std::array<int, 2>> lit, dark;
    };
    // The 12 points are 4 units apart, so the open line ends at 8.5 + 44 = 52.5: column 51 is lit
    // and 55 dark. In the second case x = 100 must have no effect, because the path is absolute.
    // In the third the line runs from 2 to 46.
    const Case cases[] = {
        {true, false, 0, 0, {{8, 20}, {30, 20}, {51, 20}}, {{55, 20}, {30, 30}}},
        {true, false, 100, 0, {}, {{30, 20}}},
        {false, false, 2, 40, {{3, 40}, {40, 40}}, {{30, 20}, {50, 40}}},
        {true, true, 0, 0, {{30, 20}, {56, 30}, {32, 30}}, {{10, 40}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "absolute " << c.absolute << " x " << c.x);
        CPath p;
        p.SetClosed(c.closed);
        // Pixel centres lie at half units, so a line at y = 20.5 runs through row 20.
        p.AddPoint(8.5f, 20.5f, 100);
        p.AddPoint(56.5f, 20.5f, 100);
        if (c.closed) p.AddPoint(56.5f, 40.5f, 100);
        GR_D3D_Clear(kBlack, 0, 7, 1);
        p.Draw(c.absolute, c.x, c.y, c.closed ? kGreen : kRed);
        const std::vector<uint8_t> s = Screen();
        // Half-transparent green over black.
        const uint32_t lit = c.closed ? 0xBF008000 : kRed;
        for (auto [x, y] : c.lit) EXPECT_TRUE(Near(s, kSize, x, y, lit)) << x << "," << y;
        for (auto [x, y] : c.dark) EXPECT_TRUE(Near(s, kSize, x, y, kBlack)) << x << "," << y;
    }
}

TEST_F(PathDrawTest, AStripLongerThanABatchGoesInJoinedRuns) {
    CPath p;
    p.SetClosed(false);
    p.AddPoint(0, 0, 100);
    p.AddPoint(80000, 0, 100);  // 20000 points
    MatrixState.depth = -3;
    p.Draw(true, 0, 0, 0xFFFFFFFF);
    ASSERT_EQ(Batch.kind, kPrimLineStrip);
    // The second run repeats the last vertex of the first, or the strip would have a gap between
    // them; hence the + 1. With a limit of 15000 it would hold 5001.
    ASSERT_EQ(Batch.count, 20000 - GR_Batch_Max_Vertices() + 1);
    const auto* v = reinterpret_cast<const Vertex16*>(Batch.store.data());
    // Points are 4 units apart, and the repeated vertex has index limit - 1.
    EXPECT_FLOAT_EQ(v[0].x, 4.0f * (GR_Batch_Max_Vertices() - 1));
    EXPECT_FLOAT_EQ(v[0].z, -3);
    EXPECT_EQ(v[0].colour, 0xFFFFFFFFu);
    // The depth is global state, so it is put back for later tests.
    MatrixState.depth = 0;
}

class PathTableTest : public RecordErrorsTest {
protected:
    void TearDown() override {
        Path_FreeAll();
        RecordErrorsTest::TearDown();
    }
    // Builds the image from game.file, has the whole of it checked, then loads only its "PATH"
    // chunk. A failed step stops the ones after it, and error may be null.
    bool Load(std::string* error = nullptr) {
        std::string why;
        if (!game.file.Build(&bytes, &why)) {
            if (error) *error = why;
            return false;
        }
        return game.LoadBytes(bytes, error) && game.LoadChunks(bytes, {"PATH"}, error);
    }
    FixtureGame game;
    std::vector<uint8_t> bytes;
};

TEST_F(PathTableTest, AddDeleteAssign) {
    const int32_t a = Path_Add();
    EXPECT_STREQ(Path_GetName(a), ("__newpath" + std::to_string(a)).c_str());
    const CPath* fresh = Path_Data(a);
    EXPECT_TRUE(fresh->GetClosed());
    EXPECT_EQ(fresh->GetLength(), 0);
    const int32_t b = Path_Add();
    const int32_t c = Path_Add();
    Path_Data(a)->AddPoint(0, 0, 100);
    Path_Data(a)->AddPoint(30, 40, 100);
    EXPECT_TRUE(Path_Delete(b));
    // Deleting empties the slot without moving the others, so c keeps its index and its name.
    EXPECT_FALSE(Path_Exists(b));
    EXPECT_STREQ(Path_GetName(b), "<undefined>");
    EXPECT_EQ(Path_Find(("__newpath" + std::to_string(c)).c_str()), c);
    EXPECT_EQ(Path_Find(("__newpath" + std::to_string(b)).c_str()), -1);
    EXPECT_FALSE(Path_Delete(b));

    EXPECT_FALSE(Path_Assign(c, c));
    EXPECT_NE(std::string(Error_LastText()->Text()).find("ERROR: Can not assign a path to itself!"),
              std::string::npos);
    EXPECT_TRUE(Path_Assign(b, a));  // an emptied slot gets a path again
    // The distance from (0, 0) to (30, 40) is 50, and the closed path counts it out and back.
    EXPECT_FLOAT_EQ(Path_Data(b)->GetLength(), 100);
    const int32_t d = Path_Duplicate(a);
    // a, b and c all hold paths again, so the duplicate takes the next index.
    EXPECT_EQ(d, c + 1);
    EXPECT_FLOAT_EQ(Path_Data(d)->GetLength(), 100);
    EXPECT_EQ(Path_Duplicate(99), -1);
    EXPECT_FALSE(Path_Assign(99, a));
}

TEST_F(PathTableTest, LoadsRecordsAndClampsPrecision) {
    vtwriter::PathDesc square{
        "square", 0, true, 4, {{0, 0, 100}, {100, 0, 100}, {100, 100, 100}, {0, 100, 100}}};
    vtwriter::PathDesc deep{
        "deep", 1, false, 1000, {{0, 0, 100}, {100000, 0, 100}, {100000, 100000, 100}}};
    // The empty record still takes index 1, which leaves "deep" at 2.
    game.file.paths = {square, std::nullopt, deep};
    std::string error;
    ASSERT_TRUE(Load(&error)) << error;
    EXPECT_EQ(Path_Count(), 3);
    EXPECT_EQ(Path_Find("square"), 0);
    EXPECT_FALSE(Path_Exists(1));
    EXPECT_FLOAT_EQ(Path_Data(0)->GetLength(), 400);
    EXPECT_EQ(Path_Data(2)->GetPrecision(), 8);
    // Two ends, plus at most 2^8 - 1 = 255 curve points for the single corner at precision 8. An
    // unclamped 1000 would have no workable bound.
    EXPECT_LE(Path_Data(2)->GetInternalCount(), 2 + 255);
}

TEST_F(PathTableTest, RefusesPointsOutsideTheChunk) {
    game.file.paths = {vtwriter::PathDesc{"p", 0, false, 4, {{0, 0, 100}, {1, 1, 100}}}};
    std::string error;
    ASSERT_TRUE(game.file.Build(&bytes, &error)) << error;
    // The point count word of the only record.
    const size_t count = vtwriter::ListRecord(bytes, "PATH", 0) + 16;
    // The largest signed count, one that is -1 when read as signed, and a modest one that still
    // needs more points than the chunk holds.
    for (uint32_t bad : {0x7fffffffu, 0xffffffffu, 300u}) {
        std::vector<uint8_t> damaged = bytes;
        vtwriter::WriteU32(damaged, count, bad);
        std::string why;
        // The damage is inside the chunk, so the check of the whole image passes and the "PATH"
        // loader has to refuse it.
        EXPECT_TRUE(game.LoadBytes(damaged, &why)) << why;
        EXPECT_FALSE(game.LoadChunks(damaged, {"PATH"}, &why)) << bad;
        EXPECT_NE(why.find("path points"), std::string::npos) << why;
        EXPECT_EQ(Path_Count(), 0);
    }
}

}  // namespace
