// The geometry tests of the Game family through the table: edges, corner
// order, single-precision arguments, NaN arguments, which answer 0, and
// infinite ones, which go through the formulas (an infinite radius holds
// every point); none traps under the sanitizers.
#include <gtest/gtest.h>

#include <limits>
#include <vector>

#include "engine/builtins/game/game_builtins.h"
#include "engine/script/builtin_functions.h"
#include "tests/common/builtin_call.h"
#include "tests/common/error_recording.h"

namespace {

class GameGeometryBuiltins : public RecordErrorsTest {
protected:
    void SetUp() override {
        RecordErrorsTest::SetUp();
        FreeBuiltinFunctions();
        InitGameFunctions();
    }
    void TearDown() override {
        FreeBuiltinFunctions();
        RecordErrorsTest::TearDown();
    }
};

TEST_F(GameGeometryBuiltins, AnswersOfTheTests) {
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    constexpr double inf = std::numeric_limits<double>::infinity();
    struct Case {
        const char* name;
        std::vector<double> args;
        double expected;
    };
    const Case cases[] = {
        // Points in rectangles: edges count, corners are taken as given.
        {"point_in_rectangle", {5, 5, 0, 0, 10, 10}, 1},
        {"point_in_rectangle", {0, 0, 0, 0, 10, 10}, 1},
        {"point_in_rectangle", {10, 10, 0, 0, 10, 10}, 1},
        {"point_in_rectangle", {10.01, 5, 0, 0, 10, 10}, 0},
        {"point_in_rectangle", {5, 5, 10, 0, 0, 10}, 0},
        // Read in single precision: 10.0000001 is 10.
        {"point_in_rectangle", {10.0000001, 5, 0, 0, 10, 10}, 1},
        {"point_in_rectangle", {nan, 5, 0, 0, 10, 10}, 0},
        {"point_in_rectangle", {inf, 5, -inf, 0, inf, 10}, 1},
        // Triangle (0,0) (10,0) (0,10): P1 and the edges through it are in,
        // the edge from P2 to P3 is out.
        {"point_in_triangle", {0, 0, 0, 0, 10, 0, 0, 10}, 1},
        {"point_in_triangle", {2, 2, 0, 0, 10, 0, 0, 10}, 1},
        {"point_in_triangle", {5, 0, 0, 0, 10, 0, 0, 10}, 1},
        {"point_in_triangle", {0, 5, 0, 0, 10, 0, 0, 10}, 1},
        {"point_in_triangle", {5, 5, 0, 0, 10, 0, 0, 10}, 0},
        {"point_in_triangle", {10, 0, 0, 0, 10, 0, 0, 10}, 0},
        {"point_in_triangle", {0, 10, 0, 0, 10, 0, 0, 10}, 0},
        {"point_in_triangle", {6, 6, 0, 0, 10, 0, 0, 10}, 0},
        {"point_in_triangle", {-1, 2, 0, 0, 10, 0, 0, 10}, 0},
        // Corners in the other turning order.
        {"point_in_triangle", {2, 2, 0, 0, 0, 10, 10, 0}, 1},
        // No area: nothing is inside.
        {"point_in_triangle", {5, 5, 0, 0, 5, 5, 10, 10}, 0},
        {"point_in_triangle", {0, 0, 0, 0, 0, 0, 0, 0}, 0},
        {"point_in_triangle", {2, 2, 0, 0, 10, 0, nan, 10}, 0},
        {"point_in_triangle", {2, 2, 0, 0, inf, 0, 0, 10}, 0},
        {"point_in_triangle", {2, 2, -1e30, -1e30, 1e30, -1e30, 0, 1e30}, 0},
        // Circles: the edge is in.
        {"point_in_circle", {3, 4, 0, 0, 5}, 1},
        {"point_in_circle", {3, 4.01, 0, 0, 5}, 0},
        {"point_in_circle", {0, 0, 0, 0, -1}, 0},
        {"point_in_circle", {0, 0, 0, 0, nan}, 0},
        {"point_in_circle", {0, 0, 0, 0, inf}, 1},
        // Rectangles in rectangles, corners in any order.
        {"rectangle_in_rectangle", {2, 2, 4, 4, 0, 0, 10, 10}, 1},
        {"rectangle_in_rectangle", {4, 4, 2, 2, 10, 10, 0, 0}, 1},
        {"rectangle_in_rectangle", {4, 2, 2, 4, 0, 10, 10, 0}, 1},
        {"rectangle_in_rectangle", {0, 0, 10, 10, 0, 0, 10, 10}, 1},
        {"rectangle_in_rectangle", {8, 8, 12, 12, 0, 0, 10, 10}, 2},
        {"rectangle_in_rectangle", {12, 12, 8, 8, 10, 10, 0, 0}, 2},
        {"rectangle_in_rectangle", {10, 10, 12, 12, 0, 0, 10, 10}, 2},
        {"rectangle_in_rectangle", {-5, -5, 15, 15, 0, 0, 10, 10}, 2},
        {"rectangle_in_rectangle", {11, 0, 12, 5, 0, 0, 10, 10}, 0},
        {"rectangle_in_rectangle", {12, 5, 11, 0, 10, 10, 0, 0}, 0},
        {"rectangle_in_rectangle", {0, 11, 5, 12, 0, 0, 10, 10}, 0},
        {"rectangle_in_rectangle", {2, 2, 4, nan, 0, 0, 10, 10}, 0},
        {"rectangle_in_rectangle", {2, 2, 4, 4, -inf, -inf, inf, inf}, 1},
        // Rectangles in the triangle (0,0) (100,0) (0,100), by their corners.
        {"rectangle_in_triangle", {1, 1, 10, 10, 0, 0, 100, 0, 0, 100}, 1},
        {"rectangle_in_triangle", {40, 40, 60, 60, 0, 0, 100, 0, 0, 100}, 2},
        {"rectangle_in_triangle", {70, 70, 80, 80, 0, 0, 100, 0, 0, 100}, 0},
        // The triangle inside the rectangle holds none of its corners.
        {"rectangle_in_triangle", {-10, -10, 110, 110, 0, 0, 100, 0, 0, 100}, 0},
        {"rectangle_in_triangle", {1, 1, 10, 10, 0, 0, 100, 0, 0, nan}, 0},
        // Rectangles in the circle at (0,0) of radius 10.
        {"rectangle_in_circle", {-1, -1, 1, 1, 0, 0, 10}, 1},
        {"rectangle_in_circle", {5, 5, 20, 20, 0, 0, 10}, 2},
        // Touching at one point.
        {"rectangle_in_circle", {10, 0, 20, 10, 0, 0, 10}, 2},
        {"rectangle_in_circle", {11, 0, 20, 10, 0, 0, 10}, 0},
        {"rectangle_in_circle", {-50, -50, 50, 50, 0, 0, 10}, 2},
        // Not normalised: with the corners swapped the clamped point is the
        // second corner, beyond the radius.
        {"rectangle_in_circle", {50, 50, -50, -50, 0, 0, 10}, 0},
        // Clamped with the first corner first: 0 -> max(0, 2) = 2 ->
        // min(2, -20) = -20, twenty away, across and down.
        {"rectangle_in_circle", {2, -1, -20, 1, 0, 0, 10}, 0},
        {"rectangle_in_circle", {-1, 2, 1, -20, 0, 0, 10}, 0},
        {"rectangle_in_circle", {-1, -1, 1, 1, 0, 0, nan}, 0},
        {"rectangle_in_circle", {-1, -1, 1, inf, 0, 0, 10}, 2},
    };
    for (const Case& c : cases) {
        std::vector<RValue> args;
        for (const double a : c.args) args.push_back(N(a));
        const RValue r = CallBuiltin(c.name, args);
        EXPECT_EQ(r.Kind(), VALUE_REAL) << c.name;
        std::string row;
        for (const double a : c.args) row += std::to_string(a) + " ";
        EXPECT_EQ(r.val, c.expected) << c.name << " " << row;
    }
    EXPECT_EQ(Errors(), "");
}

}  // namespace
