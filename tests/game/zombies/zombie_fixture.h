// What the zombie tests share: an empty menu room with a HUD whose zombie
// speed the test sets (the HUD's own events may still be stand-ins), the
// level globals of a mission or an arena, players and walls placed by
// position, and counts of instances and of the HUD scripts' calls.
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
        for (const char* object : {"obj_par_enemy", "obj_dead_zombie", "obj_blood", "obj_web",
                                   "obj_spawner", "obj_zombie_spawned"})
            for (CInstance* i : Instances(object)) Destroy(i);
        // A level room's own player stays (the camera follows it), far off.
        for (CInstance* p : Instances("obj_player")) {
            SetVar(p, "x", RValue::Real(5000));
            SetVar(p, "y", RValue::Real(5000));
        }
        SetGlobal("game_mode", mode);
        SetGlobal("map", 1);
        SetGlobal("coop", 0);
        SetGlobal("pause", 0);
        SetGlobal("draw_distance", 100000);
        SetGlobal("damage_multiplier", 0);
        SetGlobal("wave_started", 0);
        SetGlobal("survival_mode", 0);
        SetGlobal("input_mode", 3);
        SetGlobal("gp_1", -2);
        hud = First("obj_hud");
        if (!hud) hud = Create("obj_hud", 0, 0);
        SetVar(hud, "zombie_speed", RValue::Real(1));
        SetScore(0);
        GameStub_ResetCounts();
        HarnessAnswers.forcedRandom.clear();
        HarnessAnswers.calls.clear();
    }
    void SetScore(double score) { SetVar(hud, "score", RValue::Real(score)); }
    double Score() const { return Real(hud, "score"); }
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
    // A column of 64-unit solid blocks from (x, y) down to y + 64 * n.
    void Wall(float x, float y, int n) {
        for (int k = 0; k < n; ++k) Create("obj_block", x, y + 64.0f * k);
    }
    size_t Count(const char* object) const { return Instances(object).size(); }
    int64_t Calls(const char* script) const {
        return GameStub_CallCount((std::string("vtl_Script_") + script).c_str());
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
