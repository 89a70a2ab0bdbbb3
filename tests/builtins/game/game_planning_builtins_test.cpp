// The Game family's motion-planning built-ins called through the table: the
// linear and potential steps and their obstacles, the potential settings,
// the path planners (which leave the caller as it was), and the grid
// built-ins' checks of their paths, sizes and instances.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/data/path.h"
#include "engine/data/sprite.h"
#include "engine/data/sprite_table.h"
#include "engine/effects/motion_planning.h"
#include "engine/runtime/instance.h"
#include "tests/common/builtin_call.h"
#include "tests/common/game_builtins_fixture.h"

namespace {

enum : int {
    kPlanWalker = 0,
    kPlanWall = 1,
    kPlanMarker = 2,
};

class GamePlanningBuiltins : public GameBuiltinsTest {
protected:
    void SetUp() override {
        GameBuiltinsTest::SetUp();
        game.AddObject("obj_walker");
        game.AddObject("obj_wall");
        game.AddObject("obj_marker");
        LoadGame();
        walker = Make(kPlanWalker, 0, 0);
    }

    // A box with its top left at (x, y), 16 pixels times the scale.
    CInstance* MakeScaled(int object, float x, float y, bool solid, float scale) {
        CInstance* i = Make(object, x, y, solid);
        i->SetImageXScale(scale);
        i->SetImageYScale(scale);
        return i;
    }
    RValue Call(const char* name, std::vector<RValue> args) {
        return CallBuiltinAs(walker, nullptr, name, std::move(args));
    }
    std::string Where() const { return PositionText(walker); }
    static std::string PathText(int32_t path) {
        std::string text;
        const CPath* p = Path_Data(path);
        for (int32_t k = 0; p && k < p->GetPointCount(); ++k) {
            char point[64];
            std::snprintf(point, sizeof point, "%s%g,%g", k ? " " : "",
                          p->GetControlPoint(k).x + 0.0f, p->GetControlPoint(k).y + 0.0f);
            text += point;
        }
        return text;
    }

    CInstance* walker = nullptr;
};

TEST_F(GamePlanningBuiltins, LinearStepsGoStraightAndStopInFrontOfObstacles) {
    // Open ground: whole steps, then the rest of the way.
    std::vector<std::string> steps;
    for (int k = 0; k < 4; ++k) {
        const std::string answer = ResultText(Call("mp_linear_step", {N(10), N(0), N(4), N(0)}));
        steps.push_back(answer + "@" + Where());
    }
    EXPECT_EQ(steps, (std::vector<std::string>{"0@4,0", "0@8,0", "1@10,0", "1@10,0"}));
    EXPECT_EQ(walker->i_direction, 0.0f);
    Call("mp_linear_step", {N(10), N(-20), N(4), N(0)});
    EXPECT_EQ(walker->i_direction, 90.0f);

    // A solid in the way: the walker stops in front of it and stays.
    walker->SetPosition(0, 100);
    Make(kPlanWall, 30, 100, true);
    for (int k = 0; k < 6; ++k) Call("mp_linear_step", {N(60), N(100), N(5), N(0)});
    EXPECT_EQ(Where(), "10,100");
    EXPECT_EQ(ResultText(Call("mp_linear_step", {N(60), N(100), N(5), N(0)})), "0");
    // A blocked goal nearer than one step counts as reached, without moving.
    EXPECT_EQ(ResultText(Call("mp_linear_step", {N(25), N(100), N(20), N(0)})), "1");
    EXPECT_EQ(Where(), "10,100");
    EXPECT_EQ(ResultText(Call("mp_potential_step", {N(25), N(100), N(20), N(0)})), "1");
    EXPECT_EQ(Where(), "10,100");

    // Non-solid instances block only with check all, or as the target.
    walker->SetPosition(0, 200);
    Make(kPlanMarker, 20, 200, false);
    const auto step = [&](const char* name, double x, double last) {
        const std::string answer = ResultText(Call(name, {N(x), N(200), N(8), N(last)}));
        return answer + "@" + Where();
    };
    EXPECT_EQ(step("mp_linear_step", 16, 1), "0@0,200");
    EXPECT_EQ(step("mp_linear_step_object", 16, kPlanMarker), "0@0,200");
    EXPECT_EQ(step("mp_linear_step_object", 16, kPlanWall), "0@8,200");
    EXPECT_EQ(step("mp_linear_step_object", 0, kPlanMarker), "1@0,200");
    EXPECT_EQ(step("mp_linear_step", 16, 0), "0@8,200");
    EXPECT_EQ(step("mp_linear_step", 16, 0), "1@16,200");
}

TEST_F(GamePlanningBuiltins, SettingsAreClampedToOneAndStillWork) {
    EXPECT_EQ(Motion.potential.maxRotation, 30.0f);
    Call("mp_potential_settings", {N(0), N(0), N(0), N(0)});
    EXPECT_EQ(Motion.potential.maxRotation, 1.0f);
    EXPECT_EQ(Motion.potential.rotationStep, 1.0f);
    EXPECT_EQ(Motion.potential.ahead, 1.0f);
    EXPECT_FALSE(Motion.potential.onSpot);
    EXPECT_EQ(ResultText(Call("mp_potential_step", {N(100), N(0), N(4), N(0)})), "0");
    EXPECT_EQ(Where(), "4,0");
    Call("mp_potential_settings", {N(45), N(-3), N(2.5), N(1)});
    EXPECT_EQ(Motion.potential.maxRotation, 45.0f);
    EXPECT_EQ(Motion.potential.rotationStep, 1.0f);
    EXPECT_EQ(Motion.potential.ahead, 2.5f);
    EXPECT_TRUE(Motion.potential.onSpot);
}

TEST_F(GamePlanningBuiltins, ThePotentialStepTurnsAtMostMaxRotation) {
    // The goal lies behind: each step turns 30 degrees at most.
    walker->SetPosition(200, 200);
    walker->SetDirection(0);
    float previous = walker->i_direction;
    for (int k = 0; k < 12; ++k) {
        Call("mp_potential_step", {N(100), N(200), N(2), N(0)});
        EXPECT_LE(Motion_AngleDifference(previous, walker->i_direction), 30.0f + 1e-3f) << k;
        previous = walker->i_direction;
    }
    // Turned round toward the goal (which the turning moved a little).
    EXPECT_NEAR(walker->i_direction, 180.0f, 15.0f);

    // A solid ahead: the look-ahead place (three steps on) meets it first,
    // so the walker turns from 12 on; the next place alone would let it go on
    // to 24.
    MakeScaled(kPlanWall, 38, 600, true, 1);
    walker->SetPosition(0, 600);
    walker->SetDirection(0);
    std::vector<std::string> route;
    for (int k = 0; k < 4; ++k) {
        Call("mp_potential_step", {N(100), N(600), N(4), N(0)});
        route.push_back(Where());
    }
    EXPECT_EQ(route[2], "12,600");
    EXPECT_NE(route[3], "16,600");
    EXPECT_NE(walker->i_direction, 0.0f);

    // Shut in by a solid: no direction works; on the spot it turns by the
    // maximum each call, otherwise it keeps its direction.
    MakeScaled(kPlanWall, 0, 400, true, 10);
    walker->SetPosition(50, 450);
    walker->SetDirection(0);
    for (const float expected : {30.0f, 60.0f, 90.0f}) {
        EXPECT_EQ(ResultText(Call("mp_potential_step", {N(300), N(450), N(4), N(0)})), "0");
        EXPECT_NEAR(walker->i_direction, expected, 1e-3);
        EXPECT_EQ(Where(), "50,450");
    }
    Call("mp_potential_settings", {N(30), N(10), N(3), N(0)});
    Call("mp_potential_step", {N(300), N(450), N(4), N(0)});
    EXPECT_NEAR(walker->i_direction, 90.0f, 1e-3);
}

// A solid straight ahead, level with the walker: the turns either side of
// the goal's direction clear it at the same angle, and the one below (the
// goal's direction minus the angle) is tried first.
TEST_F(GamePlanningBuiltins, ThePotentialStepTriesTheTurnBelowTheGoalFirst) {
    Call("mp_potential_settings", {N(90), N(10), N(3), N(0)});
    MakeScaled(kPlanWall, 26, 800, true, 1);
    walker->SetPosition(0, 800);
    walker->SetDirection(0);
    EXPECT_EQ(ResultText(Call("mp_potential_step", {N(100), N(800), N(4), N(0)})), "0");
    EXPECT_NEAR(walker->i_direction, 330.0f, 1e-3);
    EXPECT_GT(walker->i_y, 800.0f);
}

TEST_F(GamePlanningBuiltins, PathPlannersRecordTheWayAndLeaveTheCallerAsItWas) {
    const int32_t path = Path_Add();
    walker->SetPosition(0, 0);
    walker->SetDirection(123);
    EXPECT_EQ(ResultText(Call("mp_linear_path", {N(path), N(10), N(0), N(4), N(0)})), "1");
    EXPECT_EQ(PathText(path), "0,0 4,0 8,0 10,0");
    EXPECT_FALSE(Path_Data(path)->GetClosed());
    EXPECT_EQ(Path_Data(path)->GetControlPoint(2).speed, 100.0f);
    EXPECT_EQ(Where(), "0,0");
    EXPECT_EQ(walker->i_direction, 123.0f);

    // A non-solid instance in the way blocks only with check all.
    Make(kPlanMarker, 0, -30, false);
    EXPECT_EQ(ResultText(Call("mp_linear_path", {N(path), N(0), N(-60), N(5), N(0)})), "1");
    EXPECT_EQ(ResultText(Call("mp_linear_path", {N(path), N(0), N(-60), N(5), N(1)})), "0");
    EXPECT_EQ(PathText(path), "0,0 0,-5 0,-10");

    // Blocked on the way: the points up to the obstacle, and 0.
    Make(kPlanWall, 30, 0, true);
    EXPECT_EQ(ResultText(Call("mp_linear_path", {N(path), N(60), N(0), N(5), N(0)})), "0");
    EXPECT_EQ(PathText(path), "0,0 5,0 10,0");
    EXPECT_EQ(
        ResultText(Call("mp_linear_path_object", {N(path), N(60), N(0), N(5), N(kPlanMarker)})),
        "1");
    EXPECT_EQ(Path_Data(path)->GetPointCount(), 13);
    EXPECT_EQ(Where(), "0,0");

    // The potential planner goes round the wall.
    EXPECT_EQ(ResultText(Call("mp_potential_path", {N(path), N(60), N(0), N(4), N(4), N(0)})), "1");
    const CPath* p = Path_Data(path);
    EXPECT_EQ(p->GetControlPoint(p->GetPointCount() - 1).x, 60.0f);
    EXPECT_GT(p->GetLength(), 60.0f);
    EXPECT_EQ(Where(), "0,0");
    EXPECT_EQ(walker->i_direction, 123.0f);
    // With a factor of 1 the way round is longer than allowed: 0, the path
    // ending at the first place past the allowed length.
    EXPECT_EQ(ResultText(Call("mp_potential_path", {N(path), N(60), N(0), N(4), N(1), N(0)})), "0");
    EXPECT_GT(p->GetLength(), 60.0f);
    EXPECT_LE(p->GetLength(), 64.0f);
    EXPECT_EQ(Where(), "0,0");
    // A factor below 1 or a step of 0 answers 0 at once, the path untouched.
    const std::string before = PathText(path);
    EXPECT_EQ(ResultText(Call("mp_potential_path", {N(path), N(60), N(0), N(4), N(0.5), N(0)})),
              "0");
    EXPECT_EQ(ResultText(Call("mp_potential_path", {N(path), N(60), N(0), N(0), N(4), N(0)})), "0");
    EXPECT_EQ(ResultText(Call("mp_linear_path", {N(path), N(60), N(0), N(-1), N(0)})), "0");
    EXPECT_EQ(PathText(path), before);

    // Shut in, turning on the spot: no progress for more than 100 steps.
    MakeScaled(kPlanWall, -100, -100, true, 20);
    EXPECT_EQ(ResultText(Call("mp_potential_path", {N(path), N(400), N(0), N(4), N(10), N(0)})),
              "0");
    EXPECT_EQ(Path_Data(path)->GetLength(), 0.0f);
    // The start, then 101 steps without growth.
    EXPECT_EQ(Path_Data(path)->GetPointCount(), 102);
    EXPECT_EQ(Where(), "0,0");
    EXPECT_EQ(walker->i_direction, 123.0f);
}

TEST_F(GamePlanningBuiltins, APathThatDoesNotExistIsReported) {
    struct Case {
        const char* name;
        std::vector<RValue> args;
    };
    const Case cases[] = {
        {"mp_linear_path", {N(5), N(10), N(0), N(4), N(0)}},
        {"mp_linear_path_object", {N(-1), N(10), N(0), N(4), N(0)}},
        {"mp_potential_path", {N(5), N(10), N(0), N(4), N(2), N(0)}},
        {"mp_potential_path_object", {N(5), N(10), N(0), N(4), N(2), N(0)}},
        {"mp_grid_path", {N(0), N(5), N(0), N(0), N(10), N(10), N(0)}},
    };
    Call("mp_grid_create", {N(0), N(0), N(4), N(4), N(16), N(16)});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ResultText(Call(c.name, c.args)), "undefined");
        EXPECT_TRUE(Raised("Trying to assign to a non-existing path."));
    }
}

TEST_F(GamePlanningBuiltins, GridBuiltinsCheckTheirSizesAndIds) {
    EXPECT_EQ(ResultText(Call("mp_grid_create", {N(0), N(0), N(0), N(4), N(16), N(16)})), "-1");
    EXPECT_TRUE(Raised("mp_grid_create :: columns, rows and cell sizes must be positive"));
    EXPECT_EQ(ResultText(Call("mp_grid_create", {N(0), N(0), N(4), N(4), N(16), N(0)})), "-1");
    EXPECT_TRUE(Raised("mp_grid_create"));
    EXPECT_EQ(ResultText(Call("mp_grid_create", {N(0), N(0), N(1e5), N(1e5), N(1), N(1)})), "-1");
    EXPECT_TRUE(Raised("at most 67108864 cells"));
    // Nothing else on the refused id does anything.
    Call("mp_grid_add_rectangle", {N(-1), N(0), N(0), N(100), N(100)});
    EXPECT_EQ(ResultText(Call("mp_grid_get_cell", {N(-1), N(0), N(0)})), "-1");

    const int32_t path = Path_Add();
    EXPECT_EQ(ResultText(Call("mp_grid_create", {N(0), N(0), N(4), N(4), N(16), N(16)})), "0");
    EXPECT_FALSE(Raised("mp_grid_create"));
    EXPECT_EQ(ResultText(Call("mp_grid_path", {N(1), N(path), N(8), N(8), N(40), N(8), N(0)})),
              "0");
    EXPECT_EQ(ResultText(Call("mp_grid_path", {N(0), N(path), N(8), N(8), N(40), N(8), N(0)})),
              "1");
    EXPECT_EQ(PathText(path), "8,8 24,8 40,8");
    EXPECT_EQ(ResultText(Call("mp_grid_get_cell", {N(0), N(4), N(0)})), "-1");
    Call("mp_grid_add_cell", {N(0), N(3), N(3)});
    EXPECT_EQ(ResultText(Call("mp_grid_get_cell", {N(0), N(3), N(3)})), "-1");
    Call("mp_grid_clear_cell", {N(0), N(3), N(3)});
    EXPECT_EQ(ResultText(Call("mp_grid_get_cell", {N(0), N(3), N(3)})), "0");
    Call("mp_grid_add_rectangle", {N(0), N(0), N(0), N(63), N(63)});
    Call("mp_grid_clear_all", {N(0)});
    EXPECT_EQ(ResultText(Call("mp_grid_get_cell", {N(0), N(2), N(2)})), "0");
    Call("mp_grid_destroy", {N(0)});
    EXPECT_EQ(ResultText(Call("mp_grid_get_cell", {N(0), N(0), N(0)})), "-1");
}

TEST_F(GamePlanningBuiltins, InstancesBlockTheCellsTheyCoverOrPreciselyMeet) {
    // A precise 32 x 32 triangle (solid where x + y < 32) at (0, 0) over cells
    // of 16: its box covers four cells, its mask three. A precise test takes
    // a cell's own pixels only. A destroyed instance and one of another
    // object are left out.
    const int32_t triangle = Sprite_AddNew();
    CSprite* t = Sprite_Data(triangle);
    t->m_width = t->m_height = 32;
    t->m_bbox = {0, 0, 31, 31};
    t->m_numb = 1;
    t->m_precise = true;
    CMask mask(32 * 32, 0);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x + y < 32; ++x) mask[static_cast<size_t>(y * 32 + x)] = 1;
    t->m_masks.push_back(std::move(mask));
    t->m_masksBuilt = true;
    walker->SetPosition(500, 500);
    Make(kPlanWall, 0, 0, false)->SetSpriteIndex(triangle);
    Make(kPlanWall, 40, 40, false)->i_marked = true;
    Make(kPlanMarker, 0, 48, false);
    // A 16 x 16 box solid in its right half only, at (8, 48): its box reaches
    // into column 0, its mask starts on the first pixel of column 1.
    const int32_t rightHalf = Sprite_AddNew();
    CSprite* r = Sprite_Data(rightHalf);
    r->m_width = r->m_height = 16;
    r->m_bbox = {0, 0, 15, 15};
    r->m_numb = 1;
    r->m_precise = true;
    CMask right(16 * 16, 0);
    for (int y = 0; y < 16; ++y)
        for (int x = 8; x < 16; ++x) right[static_cast<size_t>(y * 16 + x)] = 1;
    r->m_masks.push_back(std::move(right));
    r->m_masksBuilt = true;
    Make(kPlanWall, 8, 48, false)->SetSpriteIndex(rightHalf);
    struct Case {
        bool precise;
        const char* blocked;
    };
    for (const Case c :
         {Case{false, "0,0 0,1 0,3 1,0 1,1 1,3"}, Case{true, "0,0 0,1 1,0 1,3"}}) {
        Call("mp_grid_create", {N(0), N(0), N(4), N(4), N(16), N(16)});
        Call("mp_grid_add_instances", {N(0), N(kPlanWall), N(c.precise)});
        std::string blocked;
        for (int cx = 0; cx < 4; ++cx)
            for (int cy = 0; cy < 4; ++cy)
                if (Call("mp_grid_get_cell", {N(0), N(cx), N(cy)}).val == -1)
                    blocked.append(blocked.empty() ? "" : " ")
                        .append(std::to_string(cx))
                        .append(",")
                        .append(std::to_string(cy));
        EXPECT_EQ(blocked, c.blocked) << c.precise;
        Call("mp_grid_destroy", {N(0)});
    }
    // Self alone: the walker's own cells.
    walker->SetPosition(20, 20);
    Call("mp_grid_create", {N(0), N(0), N(4), N(4), N(16), N(16)});
    Call("mp_grid_add_instances", {N(0), N(-1), N(0)});
    EXPECT_EQ(Call("mp_grid_get_cell", {N(0), N(2), N(2)}).val, -1);
    EXPECT_EQ(Call("mp_grid_get_cell", {N(0), N(3), N(3)}).val, 0);
}

}  // namespace
