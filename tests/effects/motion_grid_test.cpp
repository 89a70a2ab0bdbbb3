// Motion grids: the route search (its points, the diagonal corner rule, what
// a failed search leaves, the shared queue growing), rectangles and their
// truncating cell rule, the size refusals and the copy into a ds grid.
#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "engine/data/path.h"
#include "engine/effects/motion_planning.h"
#include "engine/runtime/rvalue.h"
#include "engine/support/ds_grid.h"
#include "engine/support/ds_handles.h"
#include "tests/common/error_recording.h"

namespace {

// Grids and ds grids are reached by handle through the tables in Motion and Ds, which outlive a
// test. Each test here therefore ends by emptying both, and several tests rely on it by expecting
// their first grid to get handle 0.
class MotionGridTest : public RecordErrorsTest {
protected:
    void TearDown() override {
        Motion_FreeAll();
        DS_FreeAll();
        RecordErrorsTest::TearDown();
    }
};

// The path's points as "x,y x,y ...".
std::string GridPathText(const CPath& path) {
    // Coordinates are cast to int, so a fraction would be dropped from the text; a path without
    // points gives an empty string.
    std::string text;
    for (int32_t k = 0; k < path.GetPointCount(); ++k) {
        const PathPoint p = path.GetControlPoint(k);
        text.append(k ? " " : "")
            .append(std::to_string(static_cast<int>(p.x)))
            .append(",")
            .append(std::to_string(static_cast<int>(p.y)));
    }
    return text;
}

// Every cell outside a search is free or blocked.
bool OnlyFreeOrBlocked(int32_t grid, int32_t columns, int32_t rows) {
    // 0 is free and -1 is blocked, so any other number left by a search fails here. A handle
    // without a grid also reads as -1, so this returns true for one.
    for (int32_t cx = 0; cx < columns; ++cx)
        for (int32_t cy = 0; cy < rows; ++cy) {
            const int32_t v = Motion_GridGetCell(grid, cx, cy);
            if (v != 0 && v != -1) return false;
        }
    return true;
}

TEST_F(MotionGridTest, AnOpenRowGivesTheStartTheCentresBetweenAndTheGoal) {
    // Ten cells of 32 pixels cover 0 to 319, with centres at 16 + 32 * cx. The goal x of 304 lies
    // in column 9, which leaves eight centres between the two ends.
    const int32_t grid = Motion_GridCreate(0, 0, 10, 10, 32, 32);
    CPath path;
    ASSERT_TRUE(Motion_GridPath(grid, &path, 16, 16, 304, 16, false));
    EXPECT_EQ(GridPathText(path),
              "16,16 48,16 80,16 112,16 144,16 176,16 208,16 240,16 272,16 304,16");
    // A successful search sets the path's own settings as well as its points: a new path is
    // closed, as the failed search test shows, and this one comes back open.
    EXPECT_EQ(path.GetKind(), 0);
    EXPECT_FALSE(path.GetClosed());
    EXPECT_EQ(path.GetControlPoint(3).speed, 100.0f);
    // Start and goal in one cell: just the two points.
    ASSERT_TRUE(Motion_GridPath(grid, &path, 3, 4, 20, 30, true));
    // The path still held the ten points of the first search, so this also shows that a new route
    // replaces the old points rather than adding to them.
    EXPECT_EQ(GridPathText(path), "3,4 20,30");
    // A grid away from the origin, with odd cells: centres are halved in
    // whole numbers.
    const int32_t shifted = Motion_GridCreate(100, 50, 3, 1, 5, 5);
    ASSERT_TRUE(Motion_GridPath(shifted, &path, 100, 50, 114, 54, false));
    // Half of 5 is 2 in whole numbers, so the middle cell's centre is 100 + 5 + 2 = 107 across and
    // 50 + 2 = 52 down. The ends stay exactly as passed in, not moved to their cells' centres.
    EXPECT_EQ(GridPathText(path), "100,50 107,52 114,54");
}

TEST_F(MotionGridTest, ADiagonalStepNeedsBothFlankingCellsFree) {
    struct Case {
        const char* what;
        int blockX, blockY;  // -1: nothing blocked
        const char* points;
    };
    // The step wanted is from cell (0, 0) to (1, 1), whose flanks are (1, 0) and (0, 1). With one
    // flank blocked the route goes through the other, which adds one point at that cell's centre.
    const Case cases[] = {
        {"both flanks free", -1, -1, "5,5 15,15"},
        {"the right flank blocked", 1, 0, "5,5 5,15 15,15"},
        {"the lower flank blocked", 0, 1, "5,5 15,5 15,15"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const int32_t grid = Motion_GridCreate(0, 0, 3, 3, 10, 10);
        if (c.blockX >= 0) Motion_GridAddCell(grid, c.blockX, c.blockY);
        CPath path;
        ASSERT_TRUE(Motion_GridPath(grid, &path, 5, 5, 15, 15, true));
        EXPECT_EQ(GridPathText(path), c.points);
        Motion_GridDestroy(grid);
    }
}

// On random grids every route found steps from cell to neighbouring cell
// and never cuts the corner of a blocked cell, and the search leaves only
// free and blocked cells behind.
TEST_F(MotionGridTest, RoutesNeverCutABlockedCorner) {
    constexpr int32_t kSide = 12, kCell = 10;
    // A fixed seed gives the same grids on each run, so a failing round can be repeated and the
    // totals checked at the end do not vary.
    std::mt19937 rng(5);
    int found = 0, diagonalSteps = 0;
    for (int round = 0; round < 300; ++round) {
        const int32_t grid = Motion_GridCreate(0, 0, kSide, kSide, kCell, kCell);
        // Blocks about 35 cells in a hundred, leaving enough gaps for routes and enough corners
        // for them to go round.
        for (int32_t cx = 0; cx < kSide; ++cx)
            for (int32_t cy = 0; cy < kSide; ++cy)
                if (rng() % 100 < 35) Motion_GridAddCell(grid, cx, cy);
        // Draws again until the cell is free, so it needs a grid with at least one free cell or it
        // would not return. Start and goal may come out as the same cell, which the checks below
        // accept as a step of length zero.
        const auto freeCell = [&](int32_t* x, int32_t* y) {
            do {
                *x = static_cast<int32_t>(rng() % kSide);
                *y = static_cast<int32_t>(rng() % kSide);
            } while (Motion_GridGetCell(grid, *x, *y) != 0);
        };
        int32_t sx, sy, gx, gy;
        freeCell(&sx, &sy);
        freeCell(&gx, &gy);
        CPath path;
        if (Motion_GridPath(grid, &path, sx * kCell + 5, sy * kCell + 5, gx * kCell + 5,
                            gy * kCell + 5, true)) {
            ++found;
            for (int32_t k = 1; k < path.GetPointCount(); ++k) {
                const PathPoint a = path.GetControlPoint(k - 1), b = path.GetControlPoint(k);
                // The points are cell centres such as 35, and dividing by the cell size gives back
                // the column or row: 35 / 10 = 3.
                const int32_t ax = static_cast<int32_t>(a.x) / kCell;
                const int32_t ay = static_cast<int32_t>(a.y) / kCell;
                const int32_t bx = static_cast<int32_t>(b.x) / kCell;
                const int32_t by = static_cast<int32_t>(b.y) / kCell;
                ASSERT_LE(std::abs(ax - bx), 1) << "round " << round;
                ASSERT_LE(std::abs(ay - by), 1) << "round " << round;
                if (ax != bx && ay != by) {
                    ++diagonalSteps;
                    // On a diagonal from (ax, ay) to (bx, by) the flanking cells are (bx, ay) and
                    // (ax, by). Both must be free, not just one.
                    EXPECT_EQ(Motion_GridGetCell(grid, bx, ay), 0) << "round " << round;
                    EXPECT_EQ(Motion_GridGetCell(grid, ax, by), 0) << "round " << round;
                }
            }
        }
        // Outside the branch on purpose: the grid must be restored after a search that found no
        // route as well.
        EXPECT_TRUE(OnlyFreeOrBlocked(grid, kSide, kSide));
        Motion_GridDestroy(grid);
    }
    // The rounds meet enough routes and diagonals to mean something.
    EXPECT_GT(found, 100);
    // Without these totals the test would pass even if no search succeeded or no route held a
    // diagonal, since the checks inside the loop would not run.
    EXPECT_GT(diagonalSteps, 100);
}

// A grid where cells of equal distance meet diagonally across a blocked
// corner: at cell (10, 8) the first diagonal neighbour one step nearer the
// start, (9, 7), lies across the blocked (9, 8); the trace must take the one
// the wave came from instead.
TEST_F(MotionGridTest, TheTraceGoesRoundTheCornersTheWaveWentRound) {
    // Each string is one row from the top and each character one column, so a cell is read as
    // rows[cy][cx], with '#' for blocked.
    const char* const rows[] = {
        ".....#....#.#..#..#.", "#.............###.#.", "#......##.....#...#.",
        "##.#.#..####.##.#...", ".......##.##...#.#..", "..........#..#......",
        ".##...#...#.#..#.##.", "#..#####.........#..", "##....#.##..#...##..",
        "#........#.#...#..##", "##...#.##....#.#..#.", "..#....#..#.##......",
        ".##.....#..##.##....", "#..##..#....##..#...", "..........#.##.####.",
        "#.###..#....#.#.....", "##.....#.#.#...#.###", "#.#..#....#.....##.#",
        "...#........###.##..", "##......##...#...#.#",
    };
    const int32_t grid = Motion_GridCreate(0, 0, 20, 20, 10, 10);
    for (int32_t cy = 0; cy < 20; ++cy)
        for (int32_t cx = 0; cx < 20; ++cx)
            if (rows[cy][cx] == '#') Motion_GridAddCell(grid, cx, cy);
    CPath path;
    // With cells of 10 pixels the start is cell (9, 0) and the goal cell (3, 8), both free in the
    // map.
    ASSERT_TRUE(Motion_GridPath(grid, &path, 95, 5, 35, 85, true));
    for (int32_t k = 1; k < path.GetPointCount(); ++k) {
        const int32_t ax = static_cast<int32_t>(path.GetControlPoint(k - 1).x) / 10;
        const int32_t ay = static_cast<int32_t>(path.GetControlPoint(k - 1).y) / 10;
        const int32_t bx = static_cast<int32_t>(path.GetControlPoint(k).x) / 10;
        const int32_t by = static_cast<int32_t>(path.GetControlPoint(k).y) / 10;
        SCOPED_TRACE(testing::Message() << ax << "," << ay << " -> " << bx << "," << by);
        // Straight steps need no test of their own: when ax equals bx these two cells are simply
        // the ends of the step, which are free in any valid route.
        EXPECT_EQ(Motion_GridGetCell(grid, bx, ay), 0);
        EXPECT_EQ(Motion_GridGetCell(grid, ax, by), 0);
    }
}

TEST_F(MotionGridTest, AFailedSearchLeavesThePathAsItWas) {
    const int32_t grid = Motion_GridCreate(0, 0, 10, 10, 32, 32);
    Motion_GridAddCell(grid, 2, 0);
    // A wall across the grid at column 5.
    Motion_GridAddRectangle(grid, 160, 0, 191, 319);
    struct Case {
        const char* what;
        int32_t xs, ys, xg, yg;
    };
    // -1 / 32 truncates to 0, so a start just left of the grid has to be refused by its position
    // and not by its cell number. 320 is the first pixel past the last column or row. Pixel 80
    // falls in the blocked cell (2, 0) and 170 in the wall.
    const Case cases[] = {
        {"start left of the grid", -1, 16, 16, 16},
        {"start past its right edge", 320, 16, 16, 16},
        {"goal below it", 16, 16, 16, 320},
        {"start on a blocked cell", 80, 16, 16, 16},
        {"goal on a blocked cell", 16, 16, 170, 16},
        {"no route through the wall", 16, 16, 300, 300},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CPath path;
        path.AddPoint(1, 2, 50);
        path.AddPoint(3, 4, 50);
        EXPECT_FALSE(Motion_GridPath(grid, &path, c.xs, c.ys, c.xg, c.yg, true));
        EXPECT_EQ(GridPathText(path), "1,2 3,4");
        // Closed is the state of a new path and a successful search clears it, so this shows that
        // the settings were left alone too.
        EXPECT_TRUE(path.GetClosed());
        EXPECT_TRUE(OnlyFreeOrBlocked(grid, 10, 10));
    }
    CPath path;
    // A handle without a grid and a null path are both answered with false.
    EXPECT_FALSE(Motion_GridPath(grid + 1, &path, 16, 16, 48, 16, false));
    EXPECT_FALSE(Motion_GridPath(grid, nullptr, 16, 16, 48, 16, false));
}

// From the middle of a wide open grid the wave's front holds thousands of
// cells at once: the shared queue grows past its first size, keeping every
// entry in order, so the route to each corner is still the straight diagonal.
TEST_F(MotionGridTest, AWideWaveGrowsTheQueue) {
    // With diagonals the ring of cells at distance d has 8 * d cells. From the middle, 550, the
    // outermost ring has 4400, more than the queue's first 4096 entries; a side much smaller would
    // not make it grow.
    constexpr int32_t kSide = 1101, kMiddle = kSide / 2;
    const int32_t grid = Motion_GridCreate(0, 0, kSide, kSide, 1, 1);
    for (const auto& [x, y] : {std::pair{0, 0}, std::pair{kSide - 1, 0}, std::pair{0, kSide - 1},
                               std::pair{kSide - 1, kSide - 1}}) {
        SCOPED_TRACE(testing::Message() << "to " << x << "," << y);
        // Swapping with an empty vector drops both the entries and the memory. Otherwise a queue
        // already grown for an earlier corner could satisfy the size check below.
        std::vector<int32_t>().swap(Motion.queue);  // first use: 4096 entries
        CPath path;
        ASSERT_TRUE(Motion_GridPath(grid, &path, kMiddle, kMiddle, x, y, true));
        EXPECT_GT(Motion.queue.size(), 4096u);
        // One centre per cell between.
        EXPECT_EQ(path.GetPointCount(), kMiddle + 1);
        const PathPoint second = path.GetControlPoint(1);
        // Each corner is 550 cells away on both axes, so a route of 550 steps must move diagonally
        // every time, starting with 549 or 551 on each axis. With cells one pixel wide the centre
        // is the cell number itself.
        EXPECT_EQ(second.x, static_cast<float>(x < kMiddle ? kMiddle - 1 : kMiddle + 1));
        EXPECT_EQ(second.y, static_cast<float>(y < kMiddle ? kMiddle - 1 : kMiddle + 1));
    }
}

TEST_F(MotionGridTest, RectanglesTakeTheirCornersInAnyOrderAndTruncateTowardZero) {
    struct Case {
        const char* what;
        int32_t x1, y1, x2, y2;
        const char* blocked;  // the blocked cells, "cx,cy ..."
    };
    // With cells of 32 pixels, 70 / 32 = 2 and -5 / 32 = 0, so a rectangle slightly outside still
    // blocks column 0, while -60 / 32 and -40 / 32 are both -1 and touch nothing. Larger overhangs
    // are cut to the grid: 900 / 32 = 28 stops at 3.
    const Case cases[] = {
        {"one cell", 40, 40, 50, 50, "1,1"},
        {"corners swapped", 50, 70, 40, 40, "1,1 1,2"},
        {"a few pixels left of the grid", -5, 0, -1, 10, "0,0"},
        {"a cell and more left of the grid", -60, 0, -40, 10, ""},
        {"past the far corner", 120, 120, 900, 900, "3,3"},
        {"the whole grid and more", -500, -500, 500, 500,
         "0,0 0,1 0,2 0,3 1,0 1,1 1,2 1,3 "
         "2,0 2,1 2,2 2,3 3,0 3,1 3,2 3,3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const int32_t grid = Motion_GridCreate(0, 0, 4, 4, 32, 32);
        Motion_GridAddRectangle(grid, c.x1, c.y1, c.x2, c.y2);
        std::string blocked;
        // Columns are the outer loop, so the expected lists must run down one column before the
        // next.
        for (int32_t cx = 0; cx < 4; ++cx)
            for (int32_t cy = 0; cy < 4; ++cy)
                if (Motion_GridGetCell(grid, cx, cy) == -1)
                    blocked.append(blocked.empty() ? "" : " ")
                        .append(std::to_string(cx))
                        .append(",")
                        .append(std::to_string(cy));
        EXPECT_EQ(blocked, c.blocked);
        // Clearing the same rectangle frees them again.
        Motion_GridClearRectangle(grid, c.x2, c.y2, c.x1, c.y1);
        EXPECT_TRUE(OnlyFreeOrBlocked(grid, 4, 4));
        EXPECT_EQ(Motion_GridGetCell(grid, 0, 0), 0);
        Motion_GridDestroy(grid);
    }
}

TEST_F(MotionGridTest, SizesThatCouldNotWorkAreRefused) {
    struct Case {
        int32_t columns, rows, cellWidth, cellHeight;
        bool made;
    };
    // The refusals cover sizes of zero or less and too many cells. 65536 * 65536 is 2^32, which
    // wraps to 0 in 32 bits, so a product taken in that width would look small. A huge cell size
    // is no obstacle when there is just one cell.
    const Case cases[] = {
        {4, 4, 8, 8, true},
        {0, 4, 8, 8, false},
        {4, -1, 8, 8, false},
        {4, 4, 0, 8, false},
        {4, 4, 8, -3, false},
        {65536, 65536, 1, 1, false},
        {8192, 8193, 1, 1, false},
        {2147483647, 2, 1, 1, false},
        {1, 1, 2147483647, 2147483647, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.columns << " x " << c.rows << " of " << c.cellWidth
                                        << " x " << c.cellHeight);
        const int32_t grid =
            Motion_GridCreate(-100, -100, c.columns, c.rows, c.cellWidth, c.cellHeight);
        // Both sizes that are accepted get handle 0, because the grid of each round is destroyed
        // before the next is made.
        EXPECT_EQ(grid, c.made ? 0 : -1);
        // Every cell operation works on a grid made, a rectangle over all of it
        // too, whatever the cell size.
        Motion_GridAddRectangle(grid, -100, -100, 2000000000, 2000000000);
        // The same -1 has two meanings here: a blocked cell in a grid that was made, and no grid
        // at all for a refused one. The read after clearing tells them apart.
        EXPECT_EQ(Motion_GridGetCell(grid, 0, 0), -1);
        Motion_GridClearCell(grid, 0, 0);
        EXPECT_EQ(Motion_GridGetCell(grid, 0, 0), c.made ? 0 : -1);
        Motion_GridDestroy(grid);
    }
    // Refused sizes take no slot, and destroying a grid empties its slot without shrinking the
    // table.
    EXPECT_EQ(Motion.grids.size(), 1u);
    EXPECT_EQ(Motion_Grid(0), nullptr);
}

TEST_F(MotionGridTest, DestroyedSlotsAreTakenAgainLowestFirst) {
    EXPECT_EQ(Motion_GridCreate(0, 0, 2, 2, 8, 8), 0);
    EXPECT_EQ(Motion_GridCreate(0, 0, 2, 2, 8, 8), 1);
    EXPECT_EQ(Motion_GridCreate(0, 0, 2, 2, 8, 8), 2);
    // Destroyed in the order 1, 0 so that the reuse below, 0 then 1, shows the choice goes by
    // lowest number. The fourth grid finds no empty slot and extends the table to 3.
    Motion_GridDestroy(1);
    Motion_GridDestroy(0);
    EXPECT_EQ(Motion_GridGetCell(0, 0, 0), -1);
    EXPECT_EQ(Motion_GridCreate(0, 0, 2, 2, 8, 8), 0);
    EXPECT_EQ(Motion_GridCreate(0, 0, 2, 2, 8, 8), 1);
    EXPECT_EQ(Motion_GridCreate(0, 0, 2, 2, 8, 8), 3);
}

TEST_F(MotionGridTest, CopyingIntoADsGridNeedsOneOfTheSameSize) {
    const int32_t grid = Motion_GridCreate(0, 0, 3, 2, 8, 8);
    Motion_GridAddCell(grid, 2, 1);
    const int32_t same = Ds.grids.Store(new CDS_Grid(3, 2));
    // Same number of cells as the source but with the sides swapped, so comparing only the totals,
    // 6 and 6, would wrongly let it through.
    const int32_t other = Ds.grids.Store(new CDS_Grid(2, 3));
    const RValue seven = RValue::Real(7);
    // The 7 is a value no motion grid cell holds here, so it shows which cells a copy wrote and
    // which it left.
    Ds.grids.Get(other)->Clear(&seven);
    Ds.grids.Get(same)->Clear(&seven);

    Motion_GridToDsGrid(grid, same);
    EXPECT_FALSE(Raised("grid"));
    // Cell numbers arrive as reals at the same column and row: -1 where blocked, and 0 over the
    // earlier 7 where free.
    EXPECT_EQ(Ds.grids.Get(same)->Cell(2, 1)->val, -1.0);
    EXPECT_EQ(Ds.grids.Get(same)->Cell(0, 1)->val, 0.0);
    EXPECT_EQ(Ds.grids.Get(same)->Cell(2, 1)->Kind(), VALUE_REAL);

    // Smaller or larger: refused, nothing copied.
    const int32_t bigger = Ds.grids.Store(new CDS_Grid(4, 3));
    Ds.grids.Get(bigger)->Clear(&seven);
    for (const int32_t ds : {other, bigger}) {
        Motion_GridToDsGrid(grid, ds);
        EXPECT_TRUE(Raised("\n\nError, grid sizes do not match (mp_grid_to_ds_grid) \n"));
        EXPECT_EQ(Ds.grids.Get(ds)->Cell(0, 0)->val, 7.0);
    }
    // Each pair has one bad handle, either -1 or one past the last made, on the source or the
    // destination side. These raise a different message from the size mismatch.
    for (const auto& [g, ds] : {std::pair{grid + 1, same}, std::pair{grid, -1},
                                std::pair{grid, bigger + 1}, std::pair{-1, same}}) {
        Motion_GridToDsGrid(g, ds);
        EXPECT_TRUE(Raised("Invalid source or destination grid")) << g << " " << ds;
    }
}

}  // namespace
