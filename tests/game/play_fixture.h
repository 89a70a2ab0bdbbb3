// A play harness for the objects that lie on the map or stand on it (the
// turrets, power-ups and pickups): an empty room holding a HUD (its counts
// set as the HUD's create would) and player 1 on the keyboard, no level
// globals left unset. Helpers count the sounds played and place things that
// have no sprite of their own yet (enemies, solids) with a mask.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>

#include "engine/runtime/instance.h"
#include "engine/script/compiled_calls.h"
#include "game/game_names.h"
#include "game/stub_support.h"
#include "tests/game/game_harness.h"
#include "tests/game/harness_answers.h"

class PlayFixture : public GameHarness {
protected:
    void SetUp() override {
        GameHarness::SetUp();
        Fresh();
    }
    void TearDown() override {
        EXPECT_EQ(Errors(), "");
        GameHarness::TearDown();
    }
    // The empty room again, with a fresh HUD and player 1 at (x, y).
    void Fresh(float x = 640, float y = 360) {
        GotoRoom(kBlankRoom);
        // Onslaught: a mission room without zombies would be won (and
        // paused) by the HUD at its first step.
        SetGlobal("game_mode", 1);
        for (const char* g : {"coop", "pause", "penetration", "one_shot", "is_spanish",
                              "cam_rotating", "difficulty", "health_packs"})
            SetGlobal(g, 0);
        SetGlobal("gp_1", -2);
        SetGlobal("gp_2", -2);
        SetGlobal("input_mode", 3);
        SetGlobal("turret_pickup", 0);
        SetGlobal("gamepad_devices", 3);
        SetGlobal("op_effects_volume", 0.7);
        SetGlobal("draw_distance", 1000);
        SetGlobal("turret_bar_multiplier", 1.5);
        hud = Create("obj_hud", 0, 0);
        ASSERT_NE(hud, nullptr);
        SetVar(hud, "turret", RValue::Real(1));
        for (const char* v : {"player_pickup", "skulls", "pistol", "saw", "ak", "shotgun", "smg"})
            SetVar(hud, v, RValue::Real(0));
        SetVar(hud, "closest_turret", RValue::Real(-1));
        player = Player(1, x, y);
        HarnessAnswers.calls.clear();
    }
    // A player: its number, no music, standing still, aiming right.
    CInstance* Player(int number, float x, float y) {
        CInstance* p = Create("obj_player", x, y);
        EXPECT_NE(p, nullptr);
        SetVar(p, "player", RValue::Real(number));
        SetVar(p, "alarm", RValue::Real(-1), 2);
        SetGlobal(number == 1 ? "player1" : "player2", Real(p, "id"));
        return p;
    }
    // An instance given a mask (spr_2, 32 x 32 about its centre) when its
    // object has no sprite yet.
    CInstance* Thing(const char* object, float x, float y) {
        CInstance* t = Create(object, x, y);
        EXPECT_NE(t, nullptr);
        if (Real(t, "sprite_index") < 0) SetVar(t, "sprite_index", RValue::Real(res::spr_2));
        return t;
    }
    // Removes the room's own instances of these objects (and their
    // children), so a run holds only what the test places.
    void Clear(std::initializer_list<const char*> objects) {
        for (const char* object : objects)
            for (CInstance* i : Instances(object)) {
                RValue r;
                CallBuiltin(bf::instance_destroy, i, i, r);
            }
    }
    int Sounds(int sound) const {
        int n = 0;
        for (const std::string& c : HarnessAnswers.calls)
            n += c.rfind("audio_play_sound " + std::to_string(sound) + " ", 0) == 0;
        return n;
    }
    size_t Count(const char* object) const { return Instances(object).size(); }
    double Id(CInstance* instance) const { return Real(instance, "id"); }

    CInstance* hud = nullptr;
    CInstance* player = nullptr;
};
