// The game-code harness checked against the engine services game code relies
// on: alarms count down in the alarm phase, `with` over a parent reaches the
// children, a write through an object index reaches every instance, and a
// variable of an instance that does not exist reads 0.
#include <gtest/gtest.h>

#include "engine/runtime/instance.h"
#include "engine/runtime/random.h"
#include "engine/runtime/value_conversions.h"
#include "engine/script/builtin_functions.h"
#include "engine/script/builtin_variables.h"
#include "engine/script/compiled_calls.h"
#include "engine/script/object.h"
#include "engine/script/variable_access.h"
#include "engine/support/save_area.h"
#include "game/game_values.h"
#include "game/stub_support.h"
#include "tests/common/build_paths.h"
#include "tests/game/game_harness.h"
#include "tests/game/harness_answers.h"

namespace {

// A name record of a built-in, bound by name as compiled code's are.
CompiledFunctionRef Bound(const char* name) {
    int32_t index = -1;
    FindBuiltinFunction(name, &index);
    return CompiledFunctionRef{name, index};
}

class HarnessTest : public GameHarness {
public:
    // Played on the sample board: every floor kind and prop round a player at
    // (640, 360) in rm_onslaught_facility of the test game.
    HarnessTest() { gameFile = vttest::BoardGameFile(); }
protected:
    void SetUp() override {
        GameHarness::SetUp();
        GameStub_ResetCounts();
        GotoRoom(kBlankRoom);
    }
};

TEST_F(HarnessTest, StartsInTheFirstRoomWithTheController) {
    GameHarness::TearDown();
    GameHarness::SetUp();
    EXPECT_EQ(First("obj_score_control") != nullptr, true);
    EXPECT_EQ(Instances("obj_intro").size(), 1u);
}

// alarm[5] = 3 fires in the third alarm phase after the write, where it
// reads 0, and goes to -1 in the next without firing again; alarm[0] = 0
// becomes -1 without firing (in onslaught it would bring a mother zombie).
TEST_F(HarnessTest, AlarmsFireInTheirPhase) {
    CInstance* player = Create("obj_player", 64, 64);
    ASSERT_NE(player, nullptr);
    SetGlobal("game_mode", 1);
    SetVar(player, "can_play_zombie_attack_sound", RValue::Real(0));
    SetVar(player, "alarm", RValue::Real(3), 5);
    SetVar(player, "alarm", RValue::Real(0), 0);
    Step(2);
    EXPECT_EQ(Real(player, "alarm", 5), 1.0);
    EXPECT_EQ(Real(player, "can_play_zombie_attack_sound"), 0);
    Step(1);
    EXPECT_EQ(Real(player, "can_play_zombie_attack_sound"), 1);
    EXPECT_EQ(Real(player, "alarm", 5), 0.0);
    EXPECT_EQ(Real(player, "alarm", 0), -1.0);
    SetVar(player, "can_play_zombie_attack_sound", RValue::Real(0));
    Step(3);
    EXPECT_EQ(Real(player, "alarm", 5), -1.0);
    EXPECT_EQ(Instances("obj_mother_zombie").size(), 0u);
    EXPECT_EQ(Real(player, "can_play_zombie_attack_sound"), 0);
}

// A written alarm is rounded to the nearest whole number, halves to even:
// game tests that force random(30) into an alarm depend on it.
TEST_F(HarnessTest, AlarmWritesRoundHalvesToEven) {
    CInstance* player = Create("obj_player", 64, 64);
    const double cases[][2] = {{2.5, 2}, {3.5, 4}, {4.4, 4}, {4.6, 5}, {-0.5, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c[0]);
        SetVar(player, "alarm", RValue::Real(c[0]), 5);
        EXPECT_EQ(Real(player, "alarm", 5), c[1]);
    }
}

// The zombie is an enemy and harmful through its parents; a corpse is
// neither.
TEST_F(HarnessTest, WithOverAParentReachesTheChildren) {
    CInstance* zombie = Create("obj_zombie", 10, 10);
    CInstance* bomb = Create("obj_zombie_bomb", 20, 10);
    Create("obj_dead_zombie", 30, 10);
    auto has = [&](const char* parent, CInstance* i) {
        for (CInstance* found : Instances(parent))
            if (found == i) return true;
        return false;
    };
    EXPECT_TRUE(has("obj_par_enemy", zombie));
    EXPECT_TRUE(has("obj_par_harmful", zombie));
    EXPECT_TRUE(has("obj_par_zombie", zombie));
    EXPECT_TRUE(has("obj_par_enemy", bomb));
    EXPECT_FALSE(has("obj_par_zombie", bomb));
    EXPECT_EQ(Instances("obj_par_enemy").size(), 2u);
    EXPECT_EQ(Instances("obj_par_harmful").size(), 2u);
}

TEST_F(HarnessTest, AWriteThroughAnObjectIndexReachesEveryInstance) {
    CInstance* a = Create("obj_zombie", 10, 10);
    CInstance* b = Create("obj_zombie_ranged", 20, 10);
    CInstance* player = Create("obj_player", 30, 10);
    const RValue value = RValue::Real(45);
    SetVariableOfTarget(Object_FindByName("obj_par_zombie"), FindBuiltinVariable("direction"),
                        BUILTIN_NO_INDEX, &value);
    EXPECT_EQ(Real(a, "direction"), 45.0);
    EXPECT_EQ(Real(b, "direction"), 45.0);
    EXPECT_EQ(Real(player, "direction"), 0.0);
}

// The read leaves the value compiled code starts with (undefined) unwritten,
// which counts as 0 in arithmetic.
TEST_F(HarnessTest, AVariableOfAMissingInstanceReadsZero) {
    Create("obj_zombie", 10, 10);
    for (int32_t target : {100000 + 987654, Object_FindByName("obj_player")}) {
        SCOPED_TRACE(target);
        RValue out;
        GetVariableOfTarget(target, FindBuiltinVariable("x"), BUILTIN_NO_INDEX, &out);
        EXPECT_EQ(out.kind, VALUE_UNDEFINED);
        EXPECT_EQ(ValueToReal(&out), 0.0);
    }
    EXPECT_EQ(Real(nullptr, "x"), 0.0);
}

// Forced draws come out in queue order, then the generator takes over; the
// audio built-ins are recorded and audio_is_playing follows plays and stops.
TEST_F(HarnessTest, ForcedDrawsAndAudioUnderTestControl) {
    CInstance* self = First("obj_score_control");
    const CompiledFunctionRef irandom = Bound("irandom"), choose = Bound("choose"),
                              play = Bound("audio_play_sound"), stop = Bound("audio_stop_sound"),
                              playing = Bound("audio_is_playing");
    HarnessAnswers.forcedIrandom = {7, 2};
    HarnessAnswers.forcedChoose = {1};
    RValue r;
    EXPECT_EQ(Num(CallBuiltin(irandom, self, self, r, RValue::Real(9))), 7);
    EXPECT_EQ(Num(CallBuiltin(irandom, self, self, r, RValue::Real(9))), 2);
    EXPECT_EQ(Num(CallBuiltin(choose, self, self, r, RValue::Real(10), RValue::Real(20),
                              RValue::Real(30))),
              20);
    const double free = Num(CallBuiltin(irandom, self, self, r, RValue::Real(9)));
    EXPECT_GE(free, 0);
    EXPECT_LE(free, 9);

    HarnessAnswers.calls.clear();
    CallBuiltin(play, self, self, r, RValue::Real(57), RValue::Real(1), RValue::Real(0));
    EXPECT_EQ(Num(CallBuiltin(playing, self, self, r, RValue::Real(57))), 1);
    CallBuiltin(stop, self, self, r, RValue::Real(57));
    EXPECT_EQ(Num(CallBuiltin(playing, self, self, r, RValue::Real(57))), 0);
    EXPECT_EQ(HarnessAnswers.calls,
              (std::vector<std::string>{"audio_play_sound 57 1 0", "audio_stop_sound 57"}));
}

// The game's save files go to a temporary save area of the harness.
TEST_F(HarnessTest, TheSaveAreaIsTheHarnessOwn) {
    const std::string area = SaveArea_GetDirectory();
    EXPECT_EQ(area.rfind(files->save.Path(), 0), 0u) << area;
}

// Input in the --input format arrives in its step; a room change asked for
// by a step happens at its end.
TEST_F(HarnessTest, InputAndRoomChangesFollowTheSteps) {
    Input("2 key down right\n");
    Step(1);
    EXPECT_EQ(steps, 1);
    GotoRoom("rm_onslaught_facility");
    EXPECT_EQ(Instances("obj_cam").size(), 1u);
    EXPECT_EQ(Instances("obj_hud").size(), 1u);
    EXPECT_EQ(Instances("obj_player").size(), 1u);
    EXPECT_EQ(Instances("obj_score_control").size(), 1u);  // persistent
}

}  // namespace

// A level's first floor tile of each kind merges the kind's tiles into one
// model and destroys the others, unless the model is built already: a
// level entered straight from a level keeps every tile (each then draws the
// whole floor). Released as the menu screen between two levels releases
// them, the models are built again and one tile of each kind stays.
TEST_F(HarnessTest, ALevelEnteredAgainAfterItsModelsAreReleasedKeepsOneTileAKind) {
    SetGlobal("game_mode", 1);
    GotoRoom("rm_onslaught_facility");
    ASSERT_EQ(Instances("obj_cement").size(), 1u);
    GotoRoom("rm_onslaught_facility");
    const size_t kept = Instances("obj_cement").size();
    EXPECT_GT(kept, 1u);
    ReleaseLevelModels();
    GotoRoom("rm_onslaught_facility");
    EXPECT_EQ(Instances("obj_cement").size(), 1u) << "of " << kept;
}

// Drawn off-screen: the frame after steps that filled nothing is the frame
// after the same steps filled, pixel for pixel, the game repeating itself
// from one seed.
class OffscreenHarnessTest : public GameHarness {
public:
    OffscreenHarnessTest() { offscreen = true; }

protected:
    void TearDown() override {
        SetRandomRepeatable(false);
        GameHarness::TearDown();
    }

    // A mission's start-up screen, entered from the missions' select screen
    // as in the game, 13 steps in.
    std::vector<uint8_t> FrameAfter(bool unfilled) {
        SeedRandom(5);
        SetRandomRepeatable(true);
        SetGlobal("game_mode", 0);
        GotoRoom("rm_mission_select");
        SetGlobal("weather", 0);
        SetGlobal("map", 1);
        SetGlobal("difficulty", 1);
        GotoRoom("rm_mission_facility");
        if (unfilled)
            StepUnfilled(12);
        else
            Step(12);
        Step(1);
        int32_t w = 0, h = 0;
        return Screen(&w, &h);
    }
};

TEST_F(OffscreenHarnessTest, AFrameAfterUnfilledStepsIsTheFrameAfterFilledOnes) {
    const std::vector<uint8_t> filled = FrameAfter(false);
    GameHarness::TearDown();
    GameHarness::SetUp();
    const std::vector<uint8_t> unfilled = FrameAfter(true);
    ASSERT_FALSE(filled.empty());
    EXPECT_TRUE(filled == unfilled);
}
