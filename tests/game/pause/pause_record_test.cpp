// The mission record of the pause screen, drawn from a pause controller in
// an empty room: the time-challenge row's icon by the best time, and the
// record left out of a start-up screen before the mission's first
// completion.
#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "engine/runtime/instance.h"
#include "game/game_names.h"
#include "tests/game/game_harness.h"
#include "tests/game/harness_answers.h"

namespace {

constexpr int32_t kMap = 1;  // element [0, 1] of the progress tables

struct RecordCase {
    const char* name;
    double bestTime;
    bool completed;
    int sprite;  // the time icon's sprite: 14 achieved (white), 15 not (black), 0 none
};

class PauseRecordTest : public GameHarness, public testing::WithParamInterface<RecordCase> {};

TEST_P(PauseRecordTest, TheTimeChallengeIconFollowsTheBestTime) {
    const RecordCase& c = GetParam();
    GotoRoom(kBlankRoom);
    for (const char* g : {"coop", "difficulty", "is_spanish", "input_mode"}) SetGlobal(g, 0);
    SetGlobal("game_mode", 0);
    SetGlobal("map", kMap);
    SetGlobal("time_challenges", RValue::Real(133), kMap);
    SetGlobal("best_times", RValue::Real(c.bestTime), kMap);
    SetGlobal("mcompleteE", RValue::Real(c.completed ? 1 : 0), kMap);
    CInstance* pause = Create("obj_pause", 0, 0);
    ASSERT_NE(pause, nullptr);
    HarnessAnswers.calls.clear();
    vtl_Object_obj_pause_Draw_64(pause, pause);
    std::vector<std::string> icons;
    for (const char* sprite : {"draw_sprite_ext 14 4 ", "draw_sprite_ext 15 4 "})
        for (const std::string& call : HarnessAnswers_Calls(sprite)) icons.push_back(call);
    if (c.sprite == 0) {
        EXPECT_TRUE(icons.empty());
        return;
    }
    ASSERT_EQ(icons.size(), 1u);
    EXPECT_EQ(icons[0].rfind("draw_sprite_ext " + std::to_string(c.sprite) + " 4 ", 0), 0u)
        << icons[0];
    // Colour and alpha close the call.
    const std::string colour = c.sprite == 14 ? " 16777215 1" : " 0 1";
    EXPECT_EQ(icons[0].substr(icons[0].size() - colour.size()), colour) << icons[0];
}

const RecordCase kRecords[] = {
    {"no_best_time_counts_as_achieved", -1, true, 14},
    {"within_the_challenge", 133.9, true, 14},
    {"over_the_challenge", 134, true, 15},
    {"start_screen_before_the_first_completion", 100, false, 0},
};
INSTANTIATE_TEST_SUITE_P(Times, PauseRecordTest, testing::ValuesIn(kRecords),
                         [](const testing::TestParamInfo<RecordCase>& info) {
                             return std::string(info.param.name);
                         });

struct ModeCase {
    const char* name;
    double mode, survival;
    double sprite;
    const char* modeName;
    const char* heading;
};

class PauseModeTest : public GameHarness, public testing::WithParamInterface<ModeCase> {};

// The start-up screen names the mode and shows the mode's thumbnails; the
// result heading is the mission's in missions and the objective's elsewhere.
TEST_P(PauseModeTest, TheModeNamesItsThumbnailsAndHeading) {
    const ModeCase& c = GetParam();
    GotoRoom(kBlankRoom);
    for (const char* g : {"coop", "difficulty", "is_spanish", "input_mode"}) SetGlobal(g, 0);
    SetGlobal("game_mode", c.mode);
    SetGlobal("survival_mode", c.survival);
    SetGlobal("map", kMap);
    CInstance* pause = Create("obj_pause", 0, 0);
    ASSERT_NE(pause, nullptr);
    EXPECT_EQ(GlobalReal("levels_sprite"), c.sprite);
    EXPECT_STREQ(Var(pause, "str_mode").pString->Text(), c.modeName);
    EXPECT_STREQ(Var(pause, "str_mission_complete").pString->Text(), c.heading);
}

const ModeCase kModes[] = {
    {"missions", 0, 1, 22, "Mission", "Mission Complete!"},
    {"onslaught", 1, 0, 23, "Onslaught", "Objective Complete!"},
    {"survival", 1, 1, 26, "Survival", "Objective Complete!"},
    {"defence", 2, 0, 24, "Defense", "Objective Complete!"},
};
INSTANTIATE_TEST_SUITE_P(Modes, PauseModeTest, testing::ValuesIn(kModes),
                         [](const testing::TestParamInfo<ModeCase>& info) {
                             return std::string(info.param.name);
                         });

struct ControlsCase {
    const char* name;
    double coop, input, gp1;
    std::vector<double> columns;  // x of each drawn column's heading, from the centre
};

class PauseControlsTest : public GameHarness, public testing::WithParamInterface<ControlsCase> {};

// The controls page: one column for one player (the current input's), the
// keyboard column at -160 and the pad column at +160 for two, or the pad
// column alone when player 1 plays on a pad in pad mode. Each column is its
// heading and two texts at -142 and +22 from it.
TEST_P(PauseControlsTest, TheControlsPageColumnsFollowThePlayersInputs) {
    const ControlsCase& c = GetParam();
    GotoRoom(kBlankRoom);
    for (const char* g : {"difficulty", "is_spanish"}) SetGlobal(g, 0);
    SetGlobal("game_mode", 1);
    SetGlobal("coop", c.coop);
    SetGlobal("input_mode", c.input);
    SetGlobal("gp_1", c.gp1);
    CInstance* pause = Create("obj_pause", 0, 0);
    ASSERT_NE(pause, nullptr);
    vtl_Object_obj_pause_Other_10(pause, pause);
    vtl_Object_obj_pause_Other_12(pause, pause);
    SetVar(pause, "view_controls", RValue::Real(1));
    HarnessAnswers.calls.clear();
    vtl_Object_obj_pause_Draw_64(pause, pause);
    const double centre = Real(pause, "view_wview", 0) * (1 + c.coop) / 2;
    std::set<double> drawn;
    for (const std::string& call : HarnessAnswers_Calls("draw_text_transformed ")) {
        double x = 0;
        ASSERT_EQ(std::sscanf(call.c_str(), "draw_text_transformed %lf", &x), 1) << call;
        drawn.insert(x - centre);
    }
    // The title and the "Back" button stand on the centre line.
    std::set<double> expected = {0};
    for (const double column : c.columns)
        for (const double dx : {0.0, -142.0, 22.0}) expected.insert(column + dx);
    EXPECT_EQ(drawn, expected);
}

const ControlsCase kControls[] = {
    {"alone_on_the_keyboard", 0, 0, -1, {0}}, {"alone_on_a_pad", 0, 1, 0, {0}},
    {"alone_by_touch", 0, 2, -1, {0}},        {"two_keyboard_and_pad", 1, 0, -1, {-160, 160}},
    {"two_by_touch", 1, 2, -1, {-160, 160}},  {"two_on_pads", 1, 1, 0, {0}},
};
INSTANTIATE_TEST_SUITE_P(Controls, PauseControlsTest, testing::ValuesIn(kControls),
                         [](const testing::TestParamInfo<ControlsCase>& info) {
                             return std::string(info.param.name);
                         });

struct ColumnCase {
    const char* name;
    double mode;
    bool startup;      // the level's start-up screen, else a later pause
    bool completed;    // completed before at some difficulty
    bool notHit;       // zero-damage award already received
    double missions;   // total_missions_complete
    const char* lost;  // the lost-pad warning
    double columnTop;  // the resume button's y
    double titleLift;  // how far the title line stands above H / 4
};

class PauseColumnTest : public GameHarness, public testing::WithParamInterface<ColumnCase> {};

// The menu column starts at 200 and, in missions outside the start-up screen
// of a level not yet completed, rises 20 for the zero-damage award and 40 for
// the jukebox; the title line rises with them (40 for both), and 20 more for
// a lost-pad warning, but only when one of the two raised it.
TEST_P(PauseColumnTest, TheColumnAndTitleRiseForTheAwardAndTheJukebox) {
    const ColumnCase& c = GetParam();
    GotoRoom(kBlankRoom);
    for (const char* g : {"coop", "difficulty", "is_spanish", "input_mode"}) SetGlobal(g, 0);
    SetGlobal("game_mode", c.mode);
    SetGlobal("map", kMap);
    SetGlobal("total_missions_complete", c.missions);
    SetGlobal("mcompleteN", RValue::Real(c.completed ? 1 : 0), kMap);
    SetGlobal("not_hit_levels", RValue::Real(c.notHit ? 1 : 0), kMap);
    CInstance* pause = Create("obj_pause", 0, 0);
    ASSERT_NE(pause, nullptr);
    if (!c.startup) {
        vtl_Object_obj_pause_Other_10(pause, pause);
        vtl_Object_obj_pause_Other_12(pause, pause);
    }
    SetVar(pause, "str_input_disconnect", RValue::Text(c.lost));
    CInstance* resume = First("obj_btn_resume");
    CInstance* help = First("obj_btn_help");
    ASSERT_NE(resume, nullptr);
    ASSERT_NE(help, nullptr);
    EXPECT_EQ(Real(resume, "y"), c.columnTop);
    const bool jukebox = !c.startup && c.missions >= 16;
    EXPECT_EQ(Instances("obj_btn_jukebox").size(), jukebox ? 1u : 0u);
    EXPECT_EQ(Real(help, "y"), c.columnTop + 40 + (jukebox ? 40 : 0));

    HarnessAnswers.calls.clear();
    vtl_Object_obj_pause_Draw_64(pause, pause);
    const std::vector<std::string> plates = HarnessAnswers_Calls("draw_sprite_ext 4 0 ");
    ASSERT_EQ(plates.size(), 1u);
    double x = 0, y = 0;
    ASSERT_EQ(std::sscanf(plates[0].c_str(), "draw_sprite_ext 4 0 %lf %lf", &x, &y), 2)
        << plates[0];
    const double h = Real(pause, "view_hview", 0);
    EXPECT_NEAR(y, h / 4 - c.titleLift, 1e-6) << plates[0];
}

const ColumnCase kColumns[] = {
    {"start_screen_of_a_new_mission", 0, true, false, true, 16, "", 200, 0},
    {"start_screen_of_a_completed_mission", 0, true, true, true, 16, "", 180, 20},
    {"award_and_jukebox", 0, false, false, true, 16, "", 140, 40},
    {"jukebox_with_a_lost_pad", 0, false, false, false, 16, "Lost", 160, 40},
    {"neither", 0, false, true, false, 15, "Lost", 200, 0},
    {"arena", 1, false, true, true, 16, "", 200, 0},
};
INSTANTIATE_TEST_SUITE_P(Columns, PauseColumnTest, testing::ValuesIn(kColumns),
                         [](const testing::TestParamInfo<ColumnCase>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
