// The mission record of the pause screen, drawn from a pause controller in
// an empty room: the time-challenge row's icon by the best time, and the
// record left out of a start-up screen before the mission's first
// completion.
#include <gtest/gtest.h>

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

}  // namespace
