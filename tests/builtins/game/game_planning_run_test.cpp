// A headless run (the runner in process: null video and audio, virtual clock)
// in which a chaser's compiled begin-step event steers it with
// mp_potential_step, called through the table, toward a target behind a solid
// wall: it goes round the wall, never into it, and reaches the target within
// a bound of steps.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "engine/runtime/instance.h"
#include "engine/runtime/rvalue.h"
#include "engine/script/compiled_calls.h"
#include "engine/script/event_info.h"
#include "engine/script/stack_trace.h"
#include "tests/common/fixture_game.h"
#include "tests/common/game_test.h"

namespace {

enum : int {
    kChaseChaser = 0,
    kChaseTarget = 1,
    kChaseWall = 2,
};

constexpr double kChaseStep = 3;
// The straight way is 240 pixels, 80 steps; the detour round the wall may
// cost the same again.
constexpr int kChaseStepBound = 160;

CompiledFunctionRef g_chasePotentialStep;
CompiledFunctionRef g_chaseInstanceNearest;
CompiledFunctionRef g_chasePlaceFree;
CompiledFunctionRef g_chaseGameEnd;

struct ChaseRecord {
    int steps = 0;
    int reachedAt = -1;
    int stepsInWall = 0;
    double longestMove = 0;
    double furthestFromLine = 0;  // how far it strayed from y = 120 to get round
};
ChaseRecord g_chase;

// obj_chaser, begin step: one potential step toward the nearest target.
void vtl_Object_obj_chaser_Step_1(CInstance* self, CInstance* other) {
    StackTraceScope frame("vtl_Object_obj_chaser_Step_1");
    RValue target, reached, free, ignored;
    frame.SetLine(1);
    CallBuiltin(g_chaseInstanceNearest, self, other, target, RValue::Real(self->i_x),
                RValue::Real(self->i_y), RValue::Real(kChaseTarget));
    const CInstance* goal = Instance_FindById(static_cast<int32_t>(target.val));
    if (!goal) return;
    const float x = self->i_x, y = self->i_y;
    frame.SetLine(2);
    CallBuiltin(g_chasePotentialStep, self, other, reached, RValue::Real(goal->i_x),
                RValue::Real(goal->i_y), RValue::Real(kChaseStep), RValue::Real(0));
    ++g_chase.steps;
    const double moved = std::hypot(double{self->i_x} - x, double{self->i_y} - y);
    g_chase.longestMove = std::max(g_chase.longestMove, moved);
    g_chase.furthestFromLine = std::max(g_chase.furthestFromLine, std::fabs(self->i_y - 120.0));
    frame.SetLine(3);
    CallBuiltin(g_chasePlaceFree, self, other, free, RValue::Real(self->i_x),
                RValue::Real(self->i_y));
    if (free.val < 0.5) ++g_chase.stepsInWall;
    if (reached.val > 0.5) {
        g_chase.reachedAt = g_chase.steps;
        frame.SetLine(4);
        CallBuiltin(g_chaseGameEnd, self, other, ignored);
    }
}

class GamePlanningRunTest : public GameTest {};

TEST_F(GamePlanningRunTest, AChaserGoesRoundAWallToItsTarget) {
    g_chasePotentialStep = {"mp_potential_step", 0};
    g_chaseInstanceNearest = {"instance_nearest", 0};
    g_chasePlaceFree = {"place_free", 0};
    g_chaseGameEnd = {"game_end", 0};
    g_chase = ChaseRecord{};
    game.functionRefs = {&g_chasePotentialStep, &g_chaseInstanceNearest, &g_chasePlaceFree,
                         &g_chaseGameEnd};

    const int box = game.file.AddSolidSprite("spr_box", 16, 16, 200, 40, 40);
    ASSERT_EQ(game.AddObject("obj_chaser", -1, box), kChaseChaser);
    ASSERT_EQ(game.AddObject("obj_target", -1, box), kChaseTarget);
    ASSERT_EQ(game.AddObject("obj_wall", -1, box), kChaseWall);
    game.file.objects[kChaseWall]->solid = true;
    game.AddEvent(kChaseChaser, EVENT_STEP, EVENT_STEP_BEGIN, vtl_Object_obj_chaser_Step_1);
    const int room = game.file.AddRoom("rm_chase", 320, 240);
    game.Place(room, kChaseChaser, 40, 120);
    game.Place(room, kChaseTarget, 280, 120);
    // A wall of nine boxes across the straight way, x 160 ... 175, y 48 ... 191.
    for (int k = 0; k < 9; ++k) game.Place(room, kChaseWall, 160, 48 + 16 * k);

    const std::string path = temp.File("chase.ios");
    std::string error;
    ASSERT_TRUE(game.file.WriteTo(path, &error)) << error;
    EXPECT_EQ(game.RunMain({"tessrift", "-game", path, "--video=null", "--audio=null",
                            "--clock=virtual", "--no-splash", "--max-steps=1000"}),
              0);
    EXPECT_GT(g_chase.reachedAt, 0) << "not reached in " << g_chase.steps << " steps";
    EXPECT_LE(g_chase.reachedAt, kChaseStepBound);
    EXPECT_EQ(g_chase.stepsInWall, 0);
    EXPECT_LE(g_chase.longestMove, kChaseStep + 1e-4);
    // It went round the wall's end, not through it.
    EXPECT_GT(g_chase.furthestFromLine, 60.0);
    EXPECT_EQ(Errors(), "");
}

}  // namespace
