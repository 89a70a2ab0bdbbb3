// The level referee on the harness: the won test, the zombie speed by mode
// and kills, the waves and the intermission, turret unlocks, awards 1 and 5,
// the heart beat, and the counter and label texts. The zombies are
// obj_zombie instances whose own events may still be stand-ins.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "engine/graphics/display_state.h"
#include "engine/script/compiled_calls.h"
#include "game/game_names.h"
#include "tests/game/game_harness.h"
#include "tests/game/harness_answers.h"
#include "tests/game/save_area_files.h"

namespace {

class HudRulesTest : public GameHarness {
protected:
    void SetUp() override {
        GameHarness::SetUp();
        GotoRoom(kBlankRoom);
        const struct {
            const char* name;
            double value;
        } globals[] = {{"coop", 0},         {"game_mode", 1},   {"survival_mode", 0}, {"map", 1},
                       {"difficulty", 0},   {"is_spanish", 0},  {"health2", 100},     {"pause", 0},
                       {"cam_rotating", 0}, {"input_mode", 3},  {"gp_1", -1},         {"user", 1},
                       {"user_p2", -1},     {"health_packs", 0}};
        for (const auto& g : globals) SetGlobal(g.name, g.value);
        SetBuiltin("score", 0);
        SetBuiltin("health", 100);
        for (int k = 1; k <= 9; ++k) SetGlobal("award", RValue::Real(0), k);
    }
    // The built-in globals score and health, set through an instance.
    void SetBuiltin(const char* name, double value) {
        SetVar(First("obj_score_control"), name, RValue::Real(value));
    }
    void TearDown() override {
        EXPECT_EQ(Errors(), "");
        GameHarness::TearDown();
    }
    CInstance* Hud() {
        CInstance* hud = Create("obj_hud", 0, 0);
        EXPECT_NE(hud, nullptr);
        HarnessAnswers.calls.clear();
        return hud;
    }
    void Destroy(CInstance* instance) {
        RValue r;
        CallBuiltin(bf::instance_destroy, instance, instance, r);
    }
    void WaveEnd(CInstance* self) {
        RValue r;
        CallScript(vtl_Script_scr_trigger_wave_end, self, self, r);
    }
    // The sounds started since the calls were last cleared, as "sound loop".
    std::vector<std::string> Sounds() const {
        std::vector<std::string> sounds;
        for (const std::string& c : HarnessAnswers_Calls("audio_play_sound ")) {
            int sound = 0, priority = 0, loop = 0;
            std::sscanf(c.c_str(), "audio_play_sound %d %d %d", &sound, &priority, &loop);
            EXPECT_EQ(priority, 1) << c;
            sounds.push_back(std::to_string(sound) + " " + std::to_string(loop));
        }
        return sounds;
    }
    // The voice line playing was silenced before the line was started.
    bool SilencedBefore(int sound) const {
        const std::string line = "audio_play_sound " + std::to_string(sound) + " ";
        bool stopped = false;
        for (const std::string& c : HarnessAnswers.calls) {
            if (c.rfind(line, 0) == 0) return stopped;
            stopped = stopped || c.rfind("audio_stop_sound ", 0) == 0;
        }
        return false;
    }
    std::string Save(int slot) const {
        return ReadSaveText(files->save.File("Valmorth_Tessrift_Save_" + std::to_string(slot)));
    }
};

// Who is left and how many were killed decide; the voice line follows the
// mode (35 mission, 36 arena).
TEST_F(HudRulesTest, TheWonTestByModeKillsAndWhoIsLeft) {
    const struct {
        const char* label;
        double mode, survival, kills;
        const char* left;  // object left in the room, or ""
        bool won;
        const char* voice;
    } rows[] = {
        {"onslaught 399, none left", 1, 0, 399, "", false, ""},
        {"onslaught 400, none left", 1, 0, 400, "", true, "36 0"},
        {"onslaught 400, a zombie", 1, 0, 400, "obj_zombie", false, ""},
        {"onslaught 400, the mother", 1, 0, 400, "obj_mother_zombie", false, ""},
        {"defence 400, none left", 2, 0, 400, "", true, "36 0"},
        {"mission, a bomb zombie left", 0, 0, 12, "obj_zombie_bomb", false, ""},
        {"mission, none left", 0, 0, 12, "", true, "35 0"},
        {"mission, 400 kills ignore the bomb", 0, 0, 400, "obj_zombie_bomb", true, "35 0"},
        {"survival 400", 1, 1, 400, "", false, ""},
        {"survival 999999", 1, 1, 999999, "", true, "36 0"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.label);
        SetGlobal("game_mode", row.mode);
        SetGlobal("survival_mode", row.survival);
        SetBuiltin("score", row.kills);
        SetGlobal("pause", 0);
        CInstance* hud = Hud();
        CInstance* left = *row.left ? Create(row.left, 500, 500) : nullptr;
        SetGlobal("player_died", 1);  // a win clears it
        Step(1);
        EXPECT_EQ(GlobalReal("mission_complete"), row.won ? 1 : 0);
        EXPECT_EQ(GlobalReal("pause"), row.won ? 1 : 0);
        EXPECT_EQ(GlobalReal("player_died"), row.won ? 0 : 1);
        const std::vector<std::string> voice = Sounds();
        EXPECT_EQ(voice.empty() ? "" : voice.front(), std::string(row.voice));
        Destroy(hud);
        if (left) Destroy(left);
        Step(1);
    }
}

// 399 kills and one zombie: its death (the 400th kill) wins at the next
// begin step; the win is tested once.
TEST_F(HudRulesTest, TheFourHundredthKillWinsOnceTheLastZombieIsGone) {
    SetBuiltin("score", 399);
    Hud();
    CInstance* zombie = Create("obj_zombie", 400, 400);
    Step(2);
    EXPECT_EQ(GlobalReal("mission_complete"), 0);
    Destroy(zombie);
    SetBuiltin("score", 400);
    Step(1);
    EXPECT_EQ(GlobalReal("mission_complete"), 1);
    EXPECT_EQ(GlobalReal("player_died"), 0);
    Step(3);
    EXPECT_EQ(Sounds(), std::vector<std::string>{"36 0"});
}

TEST_F(HudRulesTest, ASpanishWinSpeaksSpanish) {
    SetGlobal("is_spanish", 1);
    SetGlobal("game_mode", 0);
    Hud();
    Step(1);
    EXPECT_EQ(Sounds(), std::vector<std::string>{"43 0"});
    EXPECT_TRUE(SilencedBefore(43));
}

// Each row: the kills before a step and the speed after it.
TEST_F(HudRulesTest, ZombieSpeedFollowsModeDifficultyAndKills) {
    constexpr double k = 0.42, kc = 0.42 * 0.97;
    const struct {
        const char* label;
        double mode, map, difficulty, coop;
        std::vector<std::pair<double, double>> steps;
    } rows[] = {
        {"onslaught",
         1,
         1,
         0,
         0,
         {{0, 1}, {24, 1}, {25, 2}, {50, 3}, {75, 4}, {99, 4}, {100, 5}, {100, 4.25}, {130, 4.25}}},
        {"mission map 16 at difficulty 3",
         0,
         16,
         3,
         0,
         {{0, 5.9}, {20, 6.9}, {40, 7.9}, {40, 7 + 32.0 / 35}, {99, 7 + 32.0 / 35}}},
        {"defence", 2, 1, 0, 0, {{0, k}, {25, 2 * k}, {249, 10 * k}}},
        {"co-op defence", 2, 1, 0, 1, {{0, kc}, {100, 5 * kc}}},
        // From 250 kills the product falls back under the hold: the speed
        // alternates step by step.
        {"defence from 250",
         2,
         1,
         0,
         0,
         {{250, 11 * k}, {250, 4.25 * k}, {250, 11 * k}, {260, 4.25 * k}}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.label);
        SetGlobal("game_mode", row.mode);
        SetGlobal("map", row.map);
        SetGlobal("difficulty", row.difficulty);
        SetGlobal("coop", row.coop);
        CInstance* hud = Hud();
        CInstance* zombie = Create("obj_zombie", 900, 900);  // keeps the level running
        EXPECT_EQ(Real(hud, "zombie_speed"), 1);
        for (const auto& [kills, speed] : row.steps) {
            SetBuiltin("score", kills);
            Step(1);
            EXPECT_NEAR(Real(hud, "zombie_speed"), speed, 1e-9) << kills;
        }
        Destroy(hud);
        Destroy(zombie);
        Step(1);
    }
}

// A wave ends only at exactly 75, 150, 225 and 300 kills.
TEST_F(HudRulesTest, WavesEndAtTheFourCounts) {
    CInstance* hud = Hud();
    Create("obj_zombie", 900, 900);
    std::vector<double> ends;
    for (double kills = 1; kills <= 420; ++kills) {
        SetBuiltin("score", kills);
        WaveEnd(hud);
        if (GlobalReal("wave_started") == 0) {
            ends.push_back(kills);
            SetGlobal("wave_started", 1);
        }
    }
    EXPECT_EQ(ends, (std::vector<double>{75, 150, 225, 300}));
    SetGlobal("game_mode", 0);
    SetVar(hud, "enemy_count", RValue::Real(80));
    SetBuiltin("score", 75);
    WaveEnd(hud);
    EXPECT_EQ(GlobalReal("wave_started"), 1) << "missions have no waves";
}

// The wave that ended waits for the last zombie; then one gong and 390
// steps of intermission (shown as 13 seconds), after which the wave runs.
// Two kills reaching 75 and a repeated call in one step end it once.
TEST_F(HudRulesTest, AnIntermissionStartsOnceTheLastZombieIsDead) {
    CInstance* hud = Hud();
    CInstance* zombie = Create("obj_zombie", 900, 900);
    SetBuiltin("score", 74);
    WaveEnd(hud);
    SetBuiltin("score", 75);
    WaveEnd(hud);
    WaveEnd(hud);
    EXPECT_EQ(GlobalReal("wave_started"), 0);
    Step(3);
    EXPECT_TRUE(Sounds().empty());
    Destroy(zombie);
    Step(1);
    EXPECT_EQ(Real(hud, "alarm", 0), 390);
    Step(388);
    EXPECT_EQ(GlobalReal("wave_started"), 0);
    EXPECT_EQ(Real(hud, "alarm", 0), 2);
    Step(2);
    EXPECT_EQ(GlobalReal("wave_started"), 1);
    EXPECT_EQ(Sounds(), std::vector<std::string>{"67 0"});
}

// All five bars above 99.9 unlock one turret and empty the bars; a bar at
// exactly 99.9 does not count; there are never more than four.
TEST_F(HudRulesTest, TurretsUnlockWhenEveryBarIsFull) {
    CInstance* hud = Hud();
    Create("obj_zombie", 900, 900);
    const char* bars[] = {"pistol", "saw", "ak", "shotgun", "smg"};
    auto fill = [&](double value, double last) {
        for (const char* bar : bars) SetVar(hud, bar, RValue::Real(value));
        SetVar(hud, "smg", RValue::Real(last));
    };
    fill(100, 99.9);
    Step(1);
    EXPECT_EQ(Real(hud, "turret"), 1);
    fill(100, 99.9001);
    Step(1);
    EXPECT_EQ(Real(hud, "turret"), 2);
    for (const char* bar : bars) EXPECT_EQ(Real(hud, bar), 0) << bar;
    EXPECT_EQ(Sounds(), std::vector<std::string>{"17 0"});
    EXPECT_TRUE(SilencedBefore(17));
    EXPECT_EQ(GlobalReal("award", 1), 0) << "only the fourth turret grants award 1";
    for (int i = 0; i < 3; ++i) {
        fill(150, 150);
        Step(1);
    }
    EXPECT_EQ(Real(hud, "turret"), 4);
    EXPECT_EQ(Real(hud, "smg"), 150) << "no fifth turret: the bars stay full";
    EXPECT_EQ(GlobalReal("award", 1), 1) << "the fourth turret grants award 1";
}

// Awards 1 and 5 go into player 1's and player 2's saves once: the
// in-memory flag stops later steps from writing again.
TEST_F(HudRulesTest, AwardsOneAndFiveAreWrittenIntoEveryPlayingSaveOnce) {
    SetGlobal("coop", 1);
    SetGlobal("user_p2", 3);
    CInstance* hud = Hud();
    Create("obj_zombie", 900, 900);
    SetVar(hud, "skulls", RValue::Real(19));
    Step(1);
    EXPECT_EQ(Save(1), "");
    SetVar(hud, "skulls", RValue::Real(20));
    SetVar(hud, "turret", RValue::Real(4));
    Step(1);
    const std::string both = "[Awards]\r\n5=\"1\"\r\n1=\"1\"\r\n";
    EXPECT_EQ(Save(1), both);
    EXPECT_EQ(Save(3), both);
    EXPECT_EQ(GlobalReal("award", 5), 1);
    std::remove(files->save.File("Valmorth_Tessrift_Save_3").c_str());
    Step(2);
    EXPECT_EQ(Save(3), "");
}

// Starts at 20 or below for either player, is not restarted while it still
// plays, and stops only when both are above 20.
TEST_F(HudRulesTest, TheHeartBeatFollowsTheLowerHealth) {
    SetGlobal("coop", 1);
    CInstance* hud = Hud();
    Create("obj_zombie", 900, 900);
    SetBuiltin("health", 21);
    Step(1);
    EXPECT_TRUE(Sounds().empty());
    SetBuiltin("health", 20);
    Step(2);
    EXPECT_EQ(Sounds(), std::vector<std::string>{"45 1"});
    EXPECT_EQ(Real(hud, "heart"), 1);
    SetBuiltin("health", 60);
    SetGlobal("health2", 20);
    Step(1);
    EXPECT_EQ(Real(hud, "heart"), 1) << "player 2 is still low";
    SetGlobal("health2", 20.5);
    Step(1);
    EXPECT_EQ(Real(hud, "heart"), 0);
    EXPECT_EQ(HarnessAnswers_Calls("audio_stop_sound 45").size(), 1u);
    // A beat still sounding is not started again.
    HarnessAnswers.calls.clear();
    HarnessAnswers.playing.insert(45);
    SetBuiltin("health", 3);
    Step(1);
    EXPECT_TRUE(Sounds().empty());
}

TEST_F(HudRulesTest, TheCounterTextsFollowTheMode) {
    SetGlobal("game_mode", 0);
    Create("obj_zombie", 900, 900);
    Create("obj_zombie", 900, 800);
    CInstance* hud = Hud();
    EXPECT_EQ(Real(hud, "enemy_count"), 2);
    SetBuiltin("score", 1);
    SetGlobal("health_packs", 3);
    WaveEnd(hud);
    EXPECT_STREQ(Var(hud, "str_score").pString->Text(), "Kills: 1/2");
    EXPECT_STREQ(Var(hud, "str_health_packs_left").pString->Text(), "Health Packs Left: 3");
    SetGlobal("game_mode", 1);
    SetGlobal("is_spanish", 1);
    CInstance* arena = Hud();
    SetBuiltin("score", 76);
    WaveEnd(arena);
    EXPECT_STREQ(Var(arena, "str_score").pString->Text(), "Muertes de zombis: 76");
}

// The labels of both languages, verbatim, and the health label's half width.
TEST_F(HudRulesTest, LabelsInBothLanguages) {
    const struct {
        const char* name;
        const char* english;
        const char* spanish;
    } labels[] = {
        {"str_one_shot_kills", "One Shot Kills!", "¡Muertes de uno disparo!"},
        {"str_health_packs", "Health Packs Left: ", "Paquetes de salud pestantes: "},
        {"str_kills", "Kills: ", "Muertes de zombis: "},
        {"str_all_turrets", "All Turrets Unlocked:", "Todas torretas desbloqueadas:"},
        {"str_turret_bars", "Unlock Turret Bars:", "Barras desbloquear torretas:"},
        {"str_extreme_penetration", "Extreme Penetration!", "¡Penetracion extrema!"},
        {"str_health", "Health:", "Salud:"},
        {"str_intermission", "Intermission Remaining: ", "Intermedio restante: "},
        {"str_supplies_under_attack", "Supplies Under Attack!", "¡Suministros bajo ataque!"},
        {"str_revive", "Revive", "Reanima"},
        {"str_find_health", "Find a Health Pack", "Encuentra un paquete de salud"},
        {"str_find_weapon", "Find a Weapon", "Encuentra un arma"},
    };
    CInstance* english = Hud();
    SetGlobal("is_spanish", 1);
    CInstance* spanish = Hud();
    for (const auto& l : labels) {
        EXPECT_STREQ(Var(english, l.name).pString->Text(), l.english);
        EXPECT_STREQ(Var(spanish, l.name).pString->Text(), l.spanish);
    }
    RValue width;
    CallBuiltin(bf::string_width, english, english, width, RValue::Text("Health:"));
    EXPECT_EQ(Real(english, "w_str_health"), width.val / 2);
    EXPECT_GT(Real(english, "w_str_health"), 0);
}

TEST_F(HudRulesTest, CreationResetsTheLevelState) {
    SetGlobal("mission_complete", 1);
    SetGlobal("player_died", 1);
    SetGlobal("supplies_destroyed", 1);
    SetGlobal("supplies_under_attack", 1);
    SetGlobal("wave_started", 0);
    SetGlobal("not_hit", 0);
    SetGlobal("level_time", 50);
    HarnessAnswers_RecordRendering();
    HarnessAnswers.calls.clear();
    CInstance* hud = Create("obj_hud", 0, 0);
    EXPECT_EQ(HarnessAnswers_Calls("texture_set_interpolation"),
              std::vector<std::string>{"texture_set_interpolation 0"});
    // Alone the second view is hidden; the first is always shown.
    EXPECT_EQ(Real(hud, "view_visible", 0), 1);
    EXPECT_EQ(Real(hud, "view_visible", 1), 0);
    // The room start: the alpha test of play and the counter texts.
    HarnessAnswers.calls.clear();
    vtl_Object_obj_hud_Other_4(hud, hud);
    EXPECT_EQ(HarnessAnswers_Calls("draw_set_alpha_test_ref_value"),
              std::vector<std::string>{"draw_set_alpha_test_ref_value 128"});
    EXPECT_STREQ(Var(hud, "str_score").pString->Text(), "Kills: 0");
    for (const char* g : {"mission_complete", "player_died", "supplies_destroyed",
                          "supplies_under_attack", "level_time"})
        EXPECT_EQ(GlobalReal(g), 0) << g;
    EXPECT_EQ(GlobalReal("wave_started"), 1);
    EXPECT_EQ(GlobalReal("not_hit"), 1);
    EXPECT_EQ(Real(hud, "closest_turret"), -1);
    EXPECT_EQ(Real(hud, "turret"), 1);
    EXPECT_EQ(Instances("obj_view_fix").size(), 1u);
    // User event 1 clears the turret a player stood at.
    SetVar(hud, "closest_turret", RValue::Real(100123));
    RValue r;
    CallBuiltin(bf::event_user, hud, hud, r, RValue::Real(1));
    EXPECT_EQ(Real(hud, "closest_turret"), -1);
}

// The glyph flags of the step: in co-op player 2's are always shown and
// player 1's while it plays on a pad; alone both follow the gamepad input.
TEST_F(HudRulesTest, GlyphFlagsFollowThePadsInUse) {
    CInstance* hud = Hud();
    Create("obj_zombie", 900, 900);
    const struct {
        double coop, gp1, inputMode, joy0, joy1;
    } cases[] = {{1, -1, 1, 0, 1}, {1, 0, 0, 1, 1}, {0, 0, 1, 1, 1}, {0, 0, 0, 0, 0},
                 {0, -1, 3, 0, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.coop) + " " + std::to_string(c.gp1) + " " +
                     std::to_string(c.inputMode));
        SetGlobal("coop", c.coop);
        SetGlobal("gp_1", c.gp1);
        SetGlobal("input_mode", c.inputMode);
        Step(1);
        EXPECT_EQ(Real(hud, "joy_hud", 0), c.joy0);
        EXPECT_EQ(Real(hud, "joy_hud", 1), c.joy1);
    }
}

// The begin step widens the draw distance for a turning camera or co-op,
// clears both damage tints (a hit player sets its own again later) and
// sets the drawing colour to white.
TEST_F(HudRulesTest, DrawDistanceWidensForATurningCameraOrCoop) {
    CInstance* hud = Hud();
    Create("obj_zombie", 900, 900);
    const struct {
        double coop, turning, distance;
    } cases[] = {{0, 0, 410}, {1, 0, 520}, {0, 1, 520}, {1, 1, 520}};
    for (const auto& c : cases) {
        SetGlobal("coop", c.coop);
        SetGlobal("cam_rotating", c.turning);
        SetVar(hud, "red_tint", RValue::Real(1), 0);
        SetVar(hud, "red_tint", RValue::Real(1), 1);
        RValue colour;
        CallBuiltin(bf::draw_set_colour, hud, hud, colour, RValue::Real(255));
        Step(1);
        CallBuiltin(bf::draw_get_colour, hud, hud, colour);
        EXPECT_EQ(colour.val, 16777215) << "the begin step draws in white";
        EXPECT_EQ(GlobalReal("draw_distance"), c.distance) << c.coop << " " << c.turning;
        EXPECT_EQ(Real(hud, "red_tint", 0), 0);
        EXPECT_EQ(Real(hud, "red_tint", 1), 0);
    }
}

// The supply-alarm text swells from 1 by 0.02 a step and turns only once
// past 1.5 or below 1 (within the value epsilon): it swings between 0.98
// and 1.52.
TEST_F(HudRulesTest, TheMessagePulseSwingsBetweenItsBounds) {
    CInstance* hud = Hud();
    Create("obj_zombie", 900, 900);
    EXPECT_EQ(Real(hud, "message_scale"), 1);
    double lowest = 1, highest = 1;
    for (int k = 0; k < 120; ++k) {
        Step(1);
        lowest = std::min(lowest, Real(hud, "message_scale"));
        highest = std::max(highest, Real(hud, "message_scale"));
    }
    EXPECT_NEAR(highest, 1.52, 1e-9);
    EXPECT_NEAR(lowest, 0.98, 1e-9);
}

// The end step fits both views of a co-op game to the window: each half of
// the window, the second starting in the middle (or after the first port
// when pillar-boxed); a boxed picture switches the application surface on,
// one that fills the window leaves it as it was.
TEST_F(HudRulesTest, TheEndStepFitsBothViewsToTheWindow) {
    SetGlobal("coop", 1);
    Hud();
    Create("obj_zombie", 900, 900);
    const struct {
        double w, h, wview, wport, hport, xport;
        bool boxed;
    } windows[] = {
        {2560, 1080, 568.889, 1280, 1080, 1280, false},
        {4000, 1000, 912, 1900, 1000, 1900, true},
        {800, 800, 319.92, 400, 600, 400, true},
    };
    CInstance* any = First("obj_score_control");
    for (const auto& c : windows) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
        HarnessAnswers.windowWidth = c.w;
        HarnessAnswers.windowHeight = c.h;
        SetVar(any, "view_xport", RValue::Real(7), 0);
        DisplayState.appSurfaceEnabled = false;
        DisplayState.appSurfaceDrawEnable = false;
        Step(1);
        for (int v = 0; v < 2; ++v) {
            EXPECT_NEAR(Real(any, "view_wview", v), c.wview, 1e-3) << v;
            EXPECT_NEAR(Real(any, "view_wport", v), c.wport, 1e-3) << v;
            EXPECT_NEAR(Real(any, "view_hport", v), c.hport, 1e-3) << v;
        }
        EXPECT_NEAR(Real(any, "view_xport", 1), c.xport, 1e-3);
        EXPECT_EQ(Real(any, "view_xport", 0), 7) << "the first port's left edge is left alone";
        EXPECT_EQ(DisplayState.appSurfaceEnabled, c.boxed);
        EXPECT_EQ(DisplayState.appSurfaceDrawEnable, c.boxed);
    }
    DisplayState.appSurfaceEnabled = true;
    DisplayState.appSurfaceDrawEnable = true;
}

}  // namespace
