// The end-of-level screen's layout on the recording renderer: after a won
// mission the level line, then difficulty, golden skull, no damage, time
// challenge and time rows 25 apart from 40 below it, each goal with its
// icon one pixel above the row and 10 left of the half-scale text; after an
// arena the score and best score rows and no icons. The top margin comes
// from the horizontal overscan.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "engine/runtime/value_conversions.h"
#include "engine/script/builtin_functions.h"
#include "game/game_link.h"
#include "game/game_names.h"
#include "game/game_values.h"
#include "tests/game/game_harness.h"
#include "tests/game/harness_answers.h"

namespace {

struct Row {
    double x, y;
    std::string text;
};
std::vector<Row> g_rows;

void RecordRow(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    g_rows.push_back({ValueToReal(&args[0]), ValueToReal(&args[1]),
                      argc > 2 && args[2].Kind() == VALUE_STRING ? args[2].pString->Text() : ""});
    result = RValue::Real(0);
}

struct Icon {
    int sprite, image;
    double x, y;
    bool white;
};

// The recorded draw_sprite_ext calls of the goal icons: sprite, image, x,
// y, ..., colour.
std::vector<Icon> Icons() {
    std::vector<Icon> icons;
    for (const std::string& call : HarnessAnswers_Calls("draw_sprite_ext")) {
        std::istringstream in(call.substr(std::string("draw_sprite_ext").size()));
        double v[9] = {};
        for (double& d : v) in >> d;
        if (v[0] != res::spr_mark_done && v[0] != res::spr_mark_open) continue;
        icons.push_back(
            {static_cast<int>(v[0]), static_cast<int>(v[1]), v[2], v[3], v[7] == 16777215});
    }
    return icons;
}

class ResultsLayoutTest : public GameHarness {
protected:
    void SetUp() override {
        GameHarness::SetUp();
        for (const char* name : {"coop", "survival_mode", "mission_complete", "player_died",
                                 "supplies_destroyed", "not_hit", "difficulty", "level_time"})
            SetGlobal(name, 0);
        SetGlobal("user", 1);
        SetGlobal("user_p2", -1);
        SetGlobal("is_spanish", 0);
    }
    // The screen's draw event alone, its texts and sprites recorded.
    CInstance* DrawScreen() {
        GotoRoom("rm_gameover");
        CInstance* screen = First("obj_mnu_dead");
        EXPECT_NE(screen, nullptr);
        if (!screen) return nullptr;
        ReplaceBuiltinFunction("draw_text_transformed", RecordRow);
        g_rows.clear();
        HarnessAnswers.calls.clear();
        vtl_Object_obj_mnu_dead_Draw_0(screen, screen);
        top = GlobalReal("overscan_h") + 80;
        return screen;
    }
    // The screen's own rows: those after the title parent's (its heading
    // and the slot's name come first).
    static std::vector<Row> OwnRows(size_t count) {
        if (g_rows.size() < count) return g_rows;
        return std::vector<Row>(g_rows.end() - static_cast<std::ptrdiff_t>(count), g_rows.end());
    }
    // 80 below the horizontal overscan, which the screen's room sets.
    double top = 0;
};

TEST_F(ResultsLayoutTest, AWonMissionListsItsGoalsWithIcons) {
    SetGlobal("game_mode", 0);
    SetGlobal("map", 3);
    SetGlobal("difficulty", 1);
    SetGlobal("mission_complete", 1);
    SetGlobal("not_hit", 1);
    SetGlobal("level_time", 20);
    SetGlobal("best_times", RValue::Real(-1), static_cast<int32_t>(At(0, 3)));
    CInstance* screen = DrawScreen();
    ASSERT_NE(screen, nullptr);
    const double centre = Real(screen, "room_width") / 2;
    // The level line and five rows, in the order drawn.
    ASSERT_EQ(g_rows.size(), 8u);
    const std::vector<Row> rows = OwnRows(6);
    const double rowY[] = {top, top + 90, top + 140, top + 115, top + 40, top + 65};
    for (size_t k = 0; k < rows.size(); ++k) {
        EXPECT_EQ(rows[k].x, centre) << k;
        EXPECT_EQ(rows[k].y, rowY[k]) << k << " " << rows[k].text;
    }
    EXPECT_NE(rows[2].text.find("00:20"), std::string::npos) << rows[2].text;
    // Icons: no damage (met), challenge (met: 20 s within the jungle's
    // time), difficulty (normal, now marked), golden skull (missed).
    const std::vector<Icon> icons = Icons();
    ASSERT_EQ(icons.size(), 4u);
    struct Expected {
        int sprite, image;
        double row;
        bool met;
        const char* width;
    };
    const Expected expected[4] = {
        {res::spr_mark_done, 5, top + 90, true, "sw_not_hit"},
        {res::spr_mark_done, 4, top + 115, true, "sw_challenge_time"},
        {res::spr_mark_done, 1, top + 40, true, "sw_difficulty"},
        {res::spr_mark_open, 6, top + 65, false, "sw_gold_not_collected"}};
    for (size_t k = 0; k < icons.size(); ++k) {
        const Expected& e = expected[k];
        EXPECT_EQ(icons[k].sprite, e.sprite) << k;
        EXPECT_EQ(icons[k].image, e.image) << k;
        EXPECT_EQ(icons[k].y, e.row - 1) << k;
        EXPECT_DOUBLE_EQ(icons[k].x, centre - Real(screen, e.width) / 4 - 10) << k;
        EXPECT_EQ(icons[k].white, e.met) << k;
    }
}

// The time-challenge icon judges the best time in whole seconds: 20.7 meets
// a challenge of 20, 21 does not.
TEST_F(ResultsLayoutTest, TheChallengeIconJudgesTheBestTimeInWholeSeconds) {
    for (const auto& [best, met] : {std::pair{20.7, true}, {21.0, false}}) {
        SCOPED_TRACE(best);
        SetGlobal("game_mode", 0);
        SetGlobal("map", 3);
        SetGlobal("mission_complete", 1);
        SetGlobal("level_time", 90);
        // The tables are in memory (a save was loaded): the slower run keeps
        // the best time.
        SetGlobal("oscore", RValue::Real(0), static_cast<int32_t>(At(0, 1)));
        SetGlobal("best_times", RValue::Real(best), static_cast<int32_t>(At(0, 3)));
        SetGlobal("time_challenges", RValue::Real(20), static_cast<int32_t>(At(0, 3)));
        ASSERT_NE(DrawScreen(), nullptr);
        int found = 0;
        for (const Icon& icon : Icons()) {
            if (icon.image != 4) continue;
            ++found;
            EXPECT_EQ(icon.white, met);
            EXPECT_EQ(icon.sprite, met ? res::spr_mark_done : res::spr_mark_open);
        }
        EXPECT_EQ(found, 1);
    }
}

TEST_F(ResultsLayoutTest, AnArenaShowsItsScoresWithoutIcons) {
    SetGlobal("game_mode", 1);
    SetGlobal("map", 2);
    SetGlobal("oscore", RValue::Real(500), static_cast<int32_t>(At(0, 2)));
    SetVar(First("obj_score_control"), "score", RValue::Real(640));
    CInstance* screen = DrawScreen();
    ASSERT_NE(screen, nullptr);
    const double centre = Real(screen, "room_width") / 2;
    ASSERT_EQ(g_rows.size(), 5u);
    const std::vector<Row> rows = OwnRows(3);
    const double rowY[] = {top, top + 40, top + 65};
    for (size_t k = 0; k < rows.size(); ++k) {
        EXPECT_EQ(rows[k].x, centre) << k;
        EXPECT_EQ(rows[k].y, rowY[k]) << k << " " << rows[k].text;
    }
    EXPECT_NE(rows[1].text.find("640"), std::string::npos) << rows[1].text;
    EXPECT_NE(rows[2].text.find("640"), std::string::npos) << rows[2].text;
    EXPECT_TRUE(Icons().empty());
}

}  // namespace
