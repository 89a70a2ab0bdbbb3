// The way from the main menu to a level: the survival pair and the column's
// shift by the completion totals of the save, the mission locks from the
// unbroken run of the current coop row, the map presses with their rooms
// and weathers, the option row's difficulty (saved at once) and weather.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/script/compiled_calls.h"
#include "game/game_names.h"
#include "game/game_values.h"
#include "tests/game/game_harness.h"
#include "tests/game/harness_answers.h"
#include "tests/game/save_area_files.h"

namespace {

class ModeSelectTest : public GameHarness {
protected:
    double Room() const { return Real(First("obj_score_control"), "room"); }
    std::string SlotFile(int n) const {
        return files->save.File("Valmorth_Tessrift_Save_" + std::to_string(n));
    }
    static void Press(CInstance* button) {
        ASSERT_NE(button, nullptr);
        RValue r;
        CallBuiltin(bf::event_user, button, button, r, RValue::Real(0));
    }
    CInstance* MapButton(const char* object, double map) const {
        for (CInstance* b : Instances(object))
            if (Real(b, "my_map") == map) return b;
        return nullptr;
    }
    // Every map button of the room by its level number: locked or not.
    std::vector<double> Locks() const {
        std::vector<double> locks(17, -1);
        for (CInstance* b : Instances("obj_par_button")) {
            const double map = Real(b, "my_map");
            if (map >= 1 && map <= 16) locks[static_cast<size_t>(map)] = Real(b, "btn_disabled");
        }
        return std::vector<double>(locks.begin() + 1, locks.end());
    }
    void ClearMissions() {
        for (const char* table : {"mcompleteE", "mcompleteN", "mcompleteH", "mcompleteVH"})
            for (int row = 0; row <= 1; ++row)
                for (int level = 0; level <= 16; ++level)
                    SetGlobal(table, RValue::Real(0), static_cast<int32_t>(At(row, level)));
    }
    void Complete(const char* table, int row, int level) {
        SetGlobal(table, RValue::Real(1), static_cast<int32_t>(At(row, level)));
    }
    double UnbrokenRun() {
        RValue r;
        CInstance* self = First("obj_score_control");
        return Num(CallScript(vtl_Script_scr_count_missions_2, self, self, r));
    }
};

// The save's totals decide the survival pair when the menu is built: 16
// missions and 8 + 8 arenas show both and lift the column 40; one mission
// fewer removes both and leaves the column where the room put it.
TEST_F(ModeSelectTest, SurvivalOpensWithEveryLevelDoneAndLiftsTheColumn) {
    struct Case {
        int missions;
        bool shown;
    };
    for (const Case c : {Case{16, true}, Case{15, false}}) {
        std::string ini = "[OnslaughtComplete]\r\n";
        for (int m = 1; m <= 8; ++m)
            ini += std::string("1").append(std::to_string(m)) + "=\"1\"\r\n";
        ini += "[DefenseComplete]\r\n";
        for (int m = 1; m <= 8; ++m)
            ini += std::string("2").append(std::to_string(m)) + "=\"1\"\r\n";
        ini += "[MissionsCompleteHard]\r\n";
        for (int m = 1; m <= c.missions; ++m)
            ini += std::string("1").append(std::to_string(m)) + "=\"1\"\r\n";
        WriteSaveText(SlotFile(1), ini);
        SetGlobal("user", 1);
        SetGlobal("coop", 1);
        GotoRoom("rm_main_menu");
        EXPECT_EQ(GlobalReal("coop"), 0);
        EXPECT_EQ(GlobalReal("total_missions_complete"), c.missions);
        EXPECT_EQ(Instances("obj_btn_play_survival").size(), c.shown ? 1u : 0u) << c.missions;
        EXPECT_EQ(Instances("obj_btn_coop_survival").size(), c.shown ? 1u : 0u) << c.missions;
        for (const char* mode : {"obj_btn_play_missions", "obj_btn_coop_defence"}) {
            CInstance* b = First(mode);
            ASSERT_NE(b, nullptr);
            EXPECT_EQ(Real(b, "y"), Real(b, "ystart") - (c.shown ? 40 : 0)) << mode;
        }
    }
}

TEST_F(ModeSelectTest, ModeButtonsWriteTheGameAndGoOn) {
    struct Case {
        const char* button;
        double mode, coop, room;
    };
    for (const Case c :
         {Case{"obj_btn_play_missions", 0, 0, 8}, Case{"obj_btn_coop_onslaught", 1, 1, 10},
          Case{"obj_btn_play_defence", 2, 0, 9}}) {
        GotoRoom("rm_main_menu");
        Press(First(c.button));
        EXPECT_EQ(GlobalReal("game_mode"), c.mode) << c.button;
        EXPECT_EQ(GlobalReal("coop"), c.coop) << c.button;
        Step(1);
        EXPECT_EQ(Room(), c.room) << c.button;
    }
}

// In co-op the level select watches player 2's pad (and player 1's when
// player 1 plays on one): a pad that goes away sends both to the setup.
TEST_F(ModeSelectTest, TheLevelSelectWatchesTheCoopPads) {
    struct Case {
        double coop, gp1;
        bool pad0, pad1;
        bool toSetup;
    };
    const Case cases[] = {
        {1, -1, false, true, false}, {1, -1, true, false, true},   {1, 0, true, true, false},
        {1, 0, false, true, true},   {0, -1, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "coop " << c.coop << " gp_1 " << c.gp1 << " pads " << c.pad0 << c.pad1);
        HarnessAnswers.pads[0].connected = HarnessAnswers.pads[1].connected = true;
        SetGlobal("coop", c.coop);
        SetGlobal("gp_1", c.gp1);
        SetGlobal("gp_2", 1);
        GotoRoom("rm_level_select");
        const double levelSelect = Room();
        HarnessAnswers.pads[0].connected = c.pad0;
        HarnessAnswers.pads[1].connected = c.pad1;
        Step(2);
        EXPECT_EQ(Room(), c.toSetup ? res::rm_mp_setup : levelSelect);
    }
    HarnessAnswers.pads[0].connected = HarnessAnswers.pads[1].connected = false;
}

// Missions open in groups of four by the run from mission 1 in the row of
// the current coop flag; second missions stand right of x 320.
TEST_F(ModeSelectTest, MissionLocksFollowTheUnbrokenRunOfTheCoopRow) {
    using Row = std::vector<double>;
    const Row firstFourOpen{0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
    const Row firstEightOpen{0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1};
    SetGlobal("game_mode", 0);
    ClearMissions();
    for (int level = 1; level <= 3; ++level) Complete("mcompleteE", 0, level);
    GotoRoom("rm_mission_select");
    EXPECT_EQ(Locks(), firstFourOpen);
    // Mission 4 on the hardest difficulty only completes the first group.
    Complete("mcompleteVH", 0, 4);
    GotoRoom("rm_mission_select");
    EXPECT_EQ(Locks(), firstEightOpen);
    // The co-op row is its own.
    SetGlobal("coop", 1);
    GotoRoom("rm_mission_select");
    EXPECT_EQ(Locks(), firstFourOpen);
    // Missions 1-8 open the second missions of maps 1-4; 1-12 open the rest.
    SetGlobal("coop", 0);
    for (int level = 5; level <= 8; ++level) Complete("mcompleteE", 0, level);
    GotoRoom("rm_mission_select");
    EXPECT_EQ(Locks(), (Row{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1}));
    for (int level = 9; level <= 12; ++level) Complete("mcompleteE", 0, level);
    GotoRoom("rm_mission_select");
    EXPECT_EQ(Locks(), Row(16, 0));
}

TEST_F(ModeSelectTest, TheRunStopsAtTheFirstMissingMission) {
    ClearMissions();
    SetGlobal("coop", 0);
    for (int level : {2, 3, 4, 5, 6, 7, 8}) Complete("mcompleteN", 0, level);
    EXPECT_EQ(UnbrokenRun(), 0);
    Complete("mcompleteE", 0, 1);
    EXPECT_EQ(UnbrokenRun(), 8);
    ClearMissions();
    for (int level : {1, 2, 3, 4, 5, 7}) Complete("mcompleteH", 0, level);
    EXPECT_EQ(UnbrokenRun(), 5);
}

TEST_F(ModeSelectTest, AMapPressSetsMapWeatherAndRoom) {
    struct Case {
        double mode;
        const char* button;
        double my_map, map, weather, room;
    };
    for (const Case c :
         {Case{0, "obj_btn_map_facility", 1, 1, 2, 15},
          Case{0, "obj_btn_map_facility", 9, 9, 1, 23}, Case{0, "obj_btn_map_snow", 2, 2, 0, 16},
          Case{0, "obj_btn_map_snow", 10, 10, 2, 24}, Case{0, "obj_btn_map_jungle", 3, 3, 1, 17},
          Case{0, "obj_btn_map_jungle", 11, 11, 0, 25}, Case{0, "obj_btn_map_office", 4, 4, 2, 18},
          Case{0, "obj_btn_map_office", 12, 12, 0, 26}, Case{0, "obj_btn_map_desert", 5, 5, 0, 19},
          Case{0, "obj_btn_map_desert", 13, 13, 2, 27}, Case{0, "obj_btn_map_farm", 6, 6, 1, 20},
          Case{0, "obj_btn_map_farm", 14, 14, 0, 28}, Case{0, "obj_btn_map_labs", 7, 7, 2, 21},
          Case{0, "obj_btn_map_labs", 15, 15, 0, 29}, Case{0, "obj_btn_map_beach", 8, 8, 0, 22},
          Case{0, "obj_btn_map_beach", 16, 16, 2, 30}, Case{1, "obj_btn_map_desert", 5, 5, 7, 35},
          Case{2, "obj_btn_map_desert", 5, 5, 7, 43}}) {
        SetGlobal("game_mode", c.mode);
        SetGlobal("coop", 0);
        SetGlobal("weather", 7);
        ClearMissions();
        GotoRoom(c.mode == 0 ? "rm_mission_select" : "rm_level_select");
        // One step centres the buttons on the room's width.
        Step(1);
        Press(MapButton(c.button, c.my_map));
        EXPECT_EQ(GlobalReal("map"), c.map) << c.button << " " << c.my_map;
        EXPECT_EQ(GlobalReal("weather"), c.weather) << c.button << " " << c.my_map;
        Step(1);
        EXPECT_EQ(Room(), c.room) << c.button << " " << c.my_map;
    }
}

// In the mission select a difficulty is stored in player 1's file at once;
// in the arena select the same button sets the weather and saves nothing.
TEST_F(ModeSelectTest, TheOptionRowSetsDifficultyOrWeather) {
    SetGlobal("user", 3);
    SetGlobal("game_mode", 0);
    SetGlobal("difficulty", 0);
    GotoRoom("rm_mission_select");
    EXPECT_EQ(Var(First("obj_btn_night"), "my_text").pString->Text(), std::string("Hard Life"));
    Press(First("obj_btn_night"));
    EXPECT_EQ(GlobalReal("difficulty"), 2);
    EXPECT_EQ(ReadSaveText(SlotFile(3)), "[Options]\r\nDifficulty=\"2\"\r\n");

    SetGlobal("game_mode", 1);
    GotoRoom("rm_level_select");
    EXPECT_EQ(Var(First("obj_btn_night"), "my_text").pString->Text(), std::string("Night"));
    Press(First("obj_btn_fog"));
    EXPECT_EQ(GlobalReal("weather"), 1);
    EXPECT_EQ(GlobalReal("weatherSelected"), 1);
    // Random: a draw of 2, 1 or 0 gives night, midday or fog.
    for (const auto& [draw, weather] : {std::pair{2.0, 2.0}, {1.0, 0.0}, {0.0, 1.0}}) {
        HarnessAnswers.forcedIrandom = {draw};
        Press(First("obj_btn_random_weather"));
        EXPECT_EQ(GlobalReal("weatherSelected"), 3);
        EXPECT_EQ(GlobalReal("weather"), weather) << draw;
    }
    EXPECT_EQ(GlobalReal("difficulty"), 2);
    EXPECT_EQ(ReadSaveText(SlotFile(3)), "[Options]\r\nDifficulty=\"2\"\r\n");
}

}  // namespace
