// What the zombie tests share: an empty menu room with a HUD (its begin step
// sets the zombie speed from the mode and the kills: 1 in an arena below 25
// kills), the level globals of a mission or an arena with player 1 on save
// slot 1, players and walls placed by position, counts of instances and the
// kills recorded in the slot.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/run/instance_commands.h"
#include "engine/runtime/instance.h"
#include "game/game_names.h"
#include "game/stub_support.h"
#include "tests/game/game_harness.h"
#include "tests/game/harness_answers.h"
#include "tests/game/save_area_files.h"

constexpr int kSoundSquish = 71;
constexpr int kSoundWeb = 72;

class ZombieFixture : public GameHarness {
protected:
    void SetUp() override {
        GameHarness::SetUp();
        Fresh(0);
    }
    void TearDown() override {
        EXPECT_EQ(Errors(), "");
        GameHarness::TearDown();
    }
    // An empty room in the mode given (0 missions, 1 onslaught, 2 defence).
    void Fresh(double mode, const char* room = "rm_language") {
        GotoRoom(room);
        StartPlay();
        for (const char* object : {"obj_par_enemy", "obj_dead_zombie", "obj_blood", "obj_web",
                                   "obj_spawner", "obj_zombie_spawned"})
            for (CInstance* i : Instances(object)) Destroy(i);
        // A level room's own player stays (the camera follows it), far off.
        for (CInstance* p : Instances("obj_player")) {
            SetVar(p, "x", RValue::Real(5000));
            SetVar(p, "y", RValue::Real(5000));
        }
        SetGlobal("game_mode", mode);
        // The HUD's creation starts a wave: the globals are set after it.
        hud = First("obj_hud");
        if (!hud) hud = Create("obj_hud", 0, 0);
        SetGlobal("map", 1);
        SetGlobal("coop", 0);
        SetGlobal("pause", 0);
        SetGlobal("draw_distance", 100000);
        SetGlobal("damage_multiplier", 0);
        SetGlobal("wave_started", 0);
        SetGlobal("survival_mode", 0);
        SetGlobal("input_mode", 3);
        SetGlobal("gp_1", -2);
        SetGlobal("user", 1);
        SetGlobal("user_p2", -1);
        SetScore(0);
        GameStub_ResetCounts();
        HarnessAnswers.forcedRandom.clear();
        HarnessAnswers.calls.clear();
    }
    void SetScore(double score) { SetVar(hud, "score", RValue::Real(score)); }
    double Score() const { return Real(hud, "score"); }
    // What a zombie's walking step is with the HUD's current speed.
    double StepLength() const { return 1 + Real(hud, "zombie_speed") / 2; }
    void Destroy(CInstance* instance) { Command_InstanceDestroy(instance); }
    // Player 1 (global.player1) standing at (x, y).
    CInstance* Player(float x, float y) {
        CInstance* p = Create("obj_player", x, y);
        EXPECT_NE(p, nullptr);
        SetVar(p, "player", RValue::Real(1));
        // No music start: its draw of a track would take forced randoms.
        SetVar(p, "alarm", RValue::Real(-1), 2);
        return p;
    }
    // A column of n solid blocks (32-unit squares centred on their
    // positions) centred on x, the first centred on y.
    void Wall(float x, float y, int n) {
        for (int k = 0; k < n; ++k) Create("obj_block", x, y + 32.0f * k);
    }
    size_t Count(const char* object) const { return Instances(object).size(); }
    // "Stats"/"Kills" of save slot 1 (0 before the first record).
    double KillsRecorded() const {
        const std::string text = ReadSaveText(files->save.File("Valmorth_Tessrift_Save_1"));
        const size_t at = text.find("Kills=\"");
        return at == std::string::npos ? 0 : std::stod(text.substr(at + 7));
    }
    int Sounds(int sound) const {
        int n = 0;
        const std::string prefix = "audio_play_sound " + std::to_string(sound) + " ";
        for (const std::string& c : HarnessAnswers.calls) n += c.rfind(prefix, 0) == 0;
        return n;
    }
    void Force(std::initializer_list<double> values) {
        for (double v : values) HarnessAnswers.forcedRandom.push_back(v);
    }
    CInstance* hud = nullptr;
};
