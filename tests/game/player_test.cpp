// The player object on the harness: its own velocity and friction, the web,
// alarm 0 held over a pause, the weapon and turret keys, co-op creation, the
// damage multiplier, harmful contact, the wall slide, revive and game over.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "engine/graphics/display_state.h"
#include "engine/graphics/matrices.h"
#include "engine/runtime/instance.h"
#include "engine/runtime/value_conversions.h"
#include "engine/script/compiled_calls.h"
#include "game/game_names.h"
#include "game/stub_support.h"
#include "tests/game/game_harness.h"
#include "tests/game/harness_answers.h"
#include "tests/game/save_area_files.h"

namespace {

std::string RotationCall(double v) {
    char text[64];
    std::snprintf(text, sizeof text, "d3d_transform_add_rotation_z %.12g", v);
    return text;
}

class PlayerTest : public GameHarness {
protected:
    void SetUp() override {
        GameHarness::SetUp();
        GotoRoom(kBlankRoom);
        SetGlobal("coop", 0);
        SetGlobal("game_mode", 0);
        SetGlobal("difficulty", 0);
        SetGlobal("gp_1", -2);
        SetGlobal("input_mode", 3);
        SetGlobal("pause", 0);
        GameStub_ResetCounts();
    }
    void TearDown() override {
        EXPECT_EQ(Errors(), "");
        GameHarness::TearDown();
    }
    // Player 1 as the room would place it (room start sets `player`).
    CInstance* Player(float x = 640, float y = 360) {
        CInstance* p = Create("obj_player", x, y);
        EXPECT_NE(p, nullptr);
        SetVar(p, "player", RValue::Real(1));
        return p;
    }
    // Player 2: the instance global.player2 names.
    CInstance* Second() const {
        for (CInstance* i : Instances("obj_player"))
            if (Real(i, "id") == GlobalReal("player2")) return i;
        return nullptr;
    }
    // The sounds started since the calls were last cleared.
    std::vector<int> Sounds() const {
        std::vector<int> sounds;
        for (const std::string& c : HarnessAnswers.calls)
            if (c.rfind("audio_play_sound ", 0) == 0) sounds.push_back(std::stoi(c.substr(17)));
        return sounds;
    }
};

// Released after a 5 px/step walk, the player glides on, each step 0.6 of
// the last, and stops once the speed is at most 0.06.
TEST_F(PlayerTest, ReleasedWalkGlidesToAStop) {
    CInstance* p = Player();
    Input("1 key down d\n2 key up d\n");
    double x = Real(p, "x");
    Step(1);
    EXPECT_NEAR(Real(p, "x") - x, 5, 1e-4);
    const double glide[] = {3, 1.8, 1.08, 0.648, 0.389, 0.233, 0.140, 0.084, 0, 0};
    for (double expected : glide) {
        x = Real(p, "x");
        Step(1);
        EXPECT_NEAR(Real(p, "x") - x, expected, 1e-3);
    }
    EXPECT_EQ(Real(p, "_hspeed"), 0);
    EXPECT_EQ(Real(p, "image_speed"), 0);
}

TEST_F(PlayerTest, AWebbedWalkIsSlow) {
    CInstance* p = Player();
    SetVar(p, "webbed", RValue::Real(10));
    Input("1 key down d\n");
    const double x = Real(p, "x");
    Step(1);
    EXPECT_NEAR(Real(p, "x") - x, 1.35, 1e-4);
    EXPECT_NEAR(Real(p, "image_speed"), 0.050625, 1e-6);
    EXPECT_EQ(Real(p, "webbed"), 9);
}

// A NaN walking direction from a control script is ignored.
TEST_F(PlayerTest, ANaNDirectionLeavesTheVelocity) {
    CInstance* p = Player();
    SetVar(p, "_hspeed", RValue::Real(2));
    SetVar(p, "direction", RValue::Real(std::nan("")));
    vtl_Object_obj_player_Other_10(p, p);
    EXPECT_EQ(Real(p, "_hspeed"), 2);
    SetVar(p, "direction", RValue::Real(90));
    vtl_Object_obj_player_Other_10(p, p);
    EXPECT_EQ(Real(p, "_hspeed"), 0);  // exactly: the axes snap to zero
    EXPECT_EQ(Real(p, "_vspeed"), -5);
}

TEST_F(PlayerTest, AlarmZeroIsHeldOverAPause) {
    for (double left : {1000.0, -1.0}) {
        CInstance* p = Player();
        SetVar(p, "alarm", RValue::Real(left), 0);
        SetGlobal("pause", 1);
        Step(3);
        EXPECT_EQ(Real(p, "alarm", 0), -99);
        SetGlobal("pause", 0);
        Step(1);  // restored in the begin step, then counted in the alarm phase
        EXPECT_EQ(Real(p, "alarm", 0), left > 0 ? left - 1 : -1) << left;
        EXPECT_EQ(Real(p, "_alarm", 0), -99);
        Step(1);  // nothing held: the alarm runs on
        EXPECT_EQ(Real(p, "alarm", 0), left > 0 ? left - 2 : -1) << left;
    }
}

// While paused nothing else of the begin step runs: position, velocity,
// flash and web stay, and the built-in speed is held at 0. The first step
// after the pause clears the flash, counts the web down and moves on.
TEST_F(PlayerTest, WhilePausedThePlayerStandsAsItWas) {
    CInstance* p = Player();
    SetVar(p, "_hspeed", RValue::Real(3));
    SetVar(p, "gun_flash", RValue::Real(2));
    SetVar(p, "webbed", RValue::Real(10));
    SetVar(p, "speed", RValue::Real(4));
    SetGlobal("pause", 1);
    const double x = Real(p, "x"), y = Real(p, "y");
    Step(2);
    EXPECT_EQ(Real(p, "x"), x);
    EXPECT_EQ(Real(p, "y"), y);
    EXPECT_EQ(Real(p, "_hspeed"), 3);
    EXPECT_EQ(Real(p, "gun_flash"), 2);
    EXPECT_EQ(Real(p, "webbed"), 10);
    EXPECT_EQ(Real(p, "speed"), 0);
    SetGlobal("pause", 0);
    Step(1);
    EXPECT_EQ(Real(p, "gun_flash"), 0);
    EXPECT_EQ(Real(p, "webbed"), 9);
    EXPECT_NEAR(Real(p, "x") - x, 3 * 0.27, 1e-4);  // x is kept in single precision
}

// Weapon 1 held and Q pressed in one step: the weapon key wins.
TEST_F(PlayerTest, AWeaponKeyBeatsThePreviousWeaponKey) {
    CInstance* p = Player();
    for (int w : {1, 3, 5}) SetVar(p, "pistol", RValue::Real(1), w);
    SetVar(p, "pistol", RValue::Real(5), 0);
    Input("1 key down 1\n1 key down q\n");
    Step(1);
    EXPECT_EQ(Real(p, "pistol", 0), 1);
    // Still held (not pressed again), 1 keeps beating a fresh Q.
    Input("1 key up q\n2 key down q\n");
    Step(2);
    EXPECT_EQ(Real(p, "pistol", 0), 1);
    Input("1 key up 1\n1 key up q\n2 key down q\n");
    Step(2);
    EXPECT_EQ(Real(p, "pistol", 0), 5);  // previous from 1 wraps to the highest
}

// A weapon key acts only on a weapon owned, and 2 only while no blade is
// out; one that does not act falls through to the next key, then to the
// previous-weapon keys (Q, keypad 7, B) and then the next-weapon keys (E,
// keypad 9, N). Owned here: the pistols, the saw, the rifle and the
// sub-machine gun, the rifle in hand.
TEST_F(PlayerTest, WeaponKeysFallThroughToThePreviousAndNextKeys) {
    const struct {
        const char* keys;  // virtual key codes held from one step
        bool bladeOut;
        double weapon;
    } cases[] = {
        {"#52", false, 3},       // the shotgun is not owned (previous from 3 is 2)
        {"#50 #53", true, 5},    // a blade is out: 2 falls through to 5
        {"#50", false, 2},       //  ... and with none, 2 takes the saw
        {"#52 #81", false, 2},   // Q after a key that did not act
        {"#103", false, 2},      // keypad 7
        {"#66", false, 2},       // B
        {"#69", false, 5},       // E
        {"#105", false, 5},      // keypad 9
        {"#78", false, 5},       // N
        {"#81 #69", false, 2},   // previous before next
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.keys);
        GotoRoom(kBlankRoom);
        CInstance* p = Player();
        for (int w : {1, 2, 3, 5}) SetVar(p, "pistol", RValue::Real(1), w);
        SetVar(p, "pistol", RValue::Real(3), 0);
        if (c.bladeOut) {
            Input("1 key down 2\n2 key up 2\n");
            Step(2);
            ASSERT_EQ(Real(p, "pistol", 0), 2);
            SetVar(p, "pistol", RValue::Real(3), 0);
            SetVar(p, "got_saw", RValue::Real(Real(Instances("obj_blade")[0], "id")));
        }
        std::string down, up;
        for (const char* k = c.keys; *k;) {
            std::string key;
            while (*k && *k != ' ') key += *k++;
            while (*k == ' ') ++k;
            down += "1 key down " + key + "\n";
            up += "1 key up " + key + "\n";
        }
        Input(down);
        Step(1);
        EXPECT_EQ(Real(p, "pistol", 0), c.weapon);
        Input(up);
        Step(1);
    }
}

// Each begin step has the HUD forget the turret nearby (its user event 1):
// only a turret still touched names itself again later in the step.
TEST_F(PlayerTest, EachBeginStepHasTheHudForgetTheTurretNearby) {
    SetGlobal("game_mode", 1);
    Player();
    CInstance* hud = Create("obj_hud", 0, 0);
    ASSERT_NE(hud, nullptr);
    SetVar(hud, "closest_turret", RValue::Real(123456));
    Step(1);
    EXPECT_EQ(Real(hud, "closest_turret"), -1);
}

// C places a slowing turret while obj_hud.turret exceeds the turrets
// standing; with all placed, releasing C does nothing. (An onslaught level:
// a mission without zombies would be won, and paused, at once.)
TEST_F(PlayerTest, TurretKeysStopAtTheUnlockedCount) {
    SetGlobal("game_mode", 1);
    CInstance* p = Player();
    CInstance* hud = Create("obj_hud", 0, 0);
    ASSERT_NE(hud, nullptr);
    SetVar(hud, "turret", RValue::Real(1));
    Input("1 key down c\n2 key up c\n3 key down x\n4 key up x\n5 key down c\n6 key up c\n");
    Step(6);
    EXPECT_EQ(Instances("obj_turret_slow").size(), 1u);
    EXPECT_EQ(Instances("obj_turret_ak").size(), 0u);
    EXPECT_EQ(Real(Instances("obj_turret_slow")[0], "x"), Real(p, "x"));
}

// Co-op: player 2 at (x - 4, y + 32), the count written into each playing
// save (player 2's own stored count plus one; a guest has none), awards 4
// and 6 past 49 and 99 games.
TEST_F(PlayerTest, CoopCreationCountsTheGame) {
    const struct {
        double userP2, playsBefore;
        const char* slot1;  // "Awards"/"coop_plays" in slot 1 and slot 4 after
        const char* slot4;
        double award4, award6;
    } cases[] = {
        {-1, 10, "11", nullptr, 0, 0},
        {4, 10, "11", "8", 0, 0},  // slot 4 held 7
        {-1, 49, "50", nullptr, 1, 0},
        {4, 99, "100", "8", 1, 1},
    };
    const std::string slot1 = files->save.File("Valmorth_Tessrift_Save_1");
    const std::string slot4 = files->save.File("Valmorth_Tessrift_Save_4");
    for (const auto& c : cases) {
        WriteSaveText(slot1, "[Awards]\r\ncoop_plays=\"3\"\r\n");
        WriteSaveText(slot4, "[Awards]\r\ncoop_plays=\"7\"\r\n");
        GotoRoom(kBlankRoom);
        SetGlobal("str_save_file_name", RValue::Text("Valmorth_Tessrift_Save_"));
        SetGlobal("coop", 1);
        SetGlobal("user", 1);
        SetGlobal("user_p2", c.userP2);
        SetGlobal("coop_plays", c.playsBefore);
        SetGlobal("award", RValue::Real(0), 4);
        SetGlobal("award", RValue::Real(0), 6);
        CInstance* first = Create("obj_player", 100, 100);
        ASSERT_NE(first, nullptr);
        ASSERT_EQ(Instances("obj_player").size(), 2u);
        CInstance* second = Second();
        ASSERT_NE(second, nullptr);
        EXPECT_EQ(GlobalReal("player1"), Real(first, "id"));
        EXPECT_EQ(Real(second, "x"), 96);
        EXPECT_EQ(Real(second, "y"), 132);
        EXPECT_EQ(GlobalReal("coop_plays"), c.playsBefore + 1);
        EXPECT_NE(ReadSaveText(slot1).find(std::string("coop_plays=\"") + c.slot1 + "\""),
                  std::string::npos)
            << ReadSaveText(slot1);
        const std::string expected4 =
            std::string("coop_plays=\"") + (c.slot4 ? c.slot4 : "7") + "\"";
        EXPECT_NE(ReadSaveText(slot4).find(expected4), std::string::npos) << ReadSaveText(slot4);
        EXPECT_EQ(GlobalReal("award", 4), c.award4) << c.playsBefore;
        EXPECT_EQ(GlobalReal("award", 6), c.award6) << c.playsBefore;
    }
}

// Player 2's gamepad options: a guest takes player 1's, a player on a slot
// its save's, kept within invert 0-1 and turn speed 1-10 (an absent file
// reads 0 and 3.5). Only player 1 starts the onslaught's mother alarm.
TEST_F(PlayerTest, PlayerTwosOptionsAndTheMotherAlarm) {
    const std::string slot4 = files->save.File("Valmorth_Tessrift_Save_4");
    const struct {
        double mode, userP2;
        const char* save;  // slot 4's options; nullptr: no file
        double invert, turn;
    } cases[] = {
        {1, -1, nullptr, 1, 7},
        {1, 4, "[Options]\r\nInvert=\"5\"\r\nTurn=\"0.2\"\r\n", 1, 1},
        {0, 4, "[Options]\r\nInvert=\"-2\"\r\nTurn=\"12\"\r\n", 0, 10},
        {2, 4, nullptr, 0, 3.5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.mode) + " " + std::to_string(c.userP2));
        if (c.save)
            WriteSaveText(slot4, c.save);
        else
            std::remove(slot4.c_str());
        GotoRoom(kBlankRoom);
        SetGlobal("str_save_file_name", RValue::Text("Valmorth_Tessrift_Save_"));
        SetGlobal("game_mode", c.mode);
        SetGlobal("coop", 1);
        SetGlobal("user", 1);
        SetGlobal("user_p2", c.userP2);
        SetGlobal("option_invert", 1);
        SetGlobal("turn_speed", 7);
        CInstance* first = Create("obj_player", 300, 300);
        ASSERT_EQ(Instances("obj_player").size(), 2u);
        CInstance* second = Second();
        ASSERT_NE(second, nullptr);
        EXPECT_EQ(GlobalReal("option_invert_p2"), c.invert);
        EXPECT_EQ(GlobalReal("turn_speed_p2"), c.turn);
        EXPECT_EQ(Real(first, "alarm", 0), c.mode == 1 ? 5400 : -1);
        EXPECT_EQ(Real(second, "alarm", 0), -1);
    }
}

TEST_F(PlayerTest, DamageMultiplierByModeAndDifficulty) {
    const struct {
        double mode, difficulty, multiplier;
    } cases[] = {{0, 0, 1.517}, {0, 3, 2.517}, {0, 1, 1.517 + 1.0 / 3}, {1, 3, 1.75}, {2, 0, 1.75}};
    for (const auto& c : cases) {
        GotoRoom(kBlankRoom);
        SetGlobal("game_mode", c.mode);
        SetGlobal("difficulty", c.difficulty);
        Player();
        EXPECT_NEAR(GlobalReal("damage_multiplier"), c.multiplier, 1e-9) << c.mode;
    }
}

// One step of contact with each harmful thing. A zombie far off keeps the
// mission running (one without zombies is won, and paused, at once).
TEST_F(PlayerTest, HarmfulContactTable) {
    const double m = 1.517;
    const struct {
        const char* object;
        bool down;
        double start, health, webbed;
        bool gone, red;
    } cases[] = {
        {"obj_zombie", false, 100, 100 - 0.8 * m, 0, false, true},
        {"obj_fire", false, 100, 100 - 0.175 * m, 0, false, true},
        // Down (below full health, or the step event would stand it up).
        {"obj_fire", true, 50, 50, 0, true, false},
        {"obj_blood", false, 100, 100 - 0.8 * m - 5 * m, 0, true, true},
        {"obj_web", false, 100, 100, 37, true, true},
        {"obj_zombie", false, 0, -0.8 * m, 0, false, true},  // at zero: still hurt
        {"obj_zombie", false, -1, -1, 0, false, true},  // below zero: no more damage
        {"obj_web", false, -1, -1, 0, true, true},      // still taken and flashed, no slowdown
    };
    for (const auto& c : cases) {
        GotoRoom(kBlankRoom);
        SetGlobal("not_hit", 1);
        SetGlobal("pause", 0);  // a row below zero health ends the game, pausing it
        CInstance* hud = Create("obj_hud", 0, 0);
        SetVar(hud, "red_tint", RValue::Real(0), 0);
        Create("obj_zombie", 5000, 5000);
        CInstance* p = Player(200, 200);
        SetVar(p, "down", RValue::Real(c.down ? 1 : 0));
        SetVar(p, "health", RValue::Real(c.start));
        SetVar(p, "alarm", RValue::Real(-1), 2);  // no music
        CInstance* thing = Create(c.object, 200, 200);
        ASSERT_NE(thing, nullptr) << c.object;
        // Until their own events are written these carry no sprite: the
        // player's gives them a mask.
        SetVar(thing, "sprite_index", Var(p, "sprite_index"));
        if (std::string(c.object) == "obj_blood") SetVar(thing, "my_damage", RValue::Real(5));
        Step(1);
        EXPECT_NEAR(Real(p, "health"), c.health, 1e-9) << c.object;
        EXPECT_EQ(Real(p, "webbed"), c.webbed) << c.object;
        EXPECT_EQ(Instances(c.object).empty(), c.gone) << c.object;
        EXPECT_EQ(Real(hud, "red_tint", 0), c.red ? 1 : 0) << c.object;
        EXPECT_EQ(GlobalReal("not_hit"), std::string(c.object) == "obj_web" ? 1 : 0) << c.object;
    }
}

// The attack sound: only the walking, ranged and crawling zombies start one,
// fire, blood and webs never; irandom(3) picks one of the four, 0 the first.
TEST_F(PlayerTest, TheAttackSoundOfEachContact) {
    const struct {
        const char* object;
        double drawn;
        int sound;  // 0: none
    } cases[] = {
        {"obj_zombie", 0, 73}, {"obj_zombie", 1, 74}, {"obj_zombie", 2, 75},
        {"obj_zombie", 3, 76}, {"obj_fire", 3, 0},    {"obj_blood", 3, 0},
        {"obj_web", 3, 0},
    };
    for (const auto& c : cases) {
        GotoRoom(kBlankRoom);
        CInstance* p = Player(200, 200);
        CInstance* thing = Create(c.object, 900, 900);
        ASSERT_NE(thing, nullptr) << c.object;
        HarnessAnswers.forcedIrandom = {c.drawn};
        HarnessAnswers.calls.clear();
        vtl_Object_obj_player_Collision_170(p, thing);
        HarnessAnswers.forcedIrandom.clear();
        std::vector<int> attacks;
        for (int s : Sounds())
            if (s >= 73 && s <= 76) attacks.push_back(s);
        EXPECT_EQ(attacks, c.sound ? std::vector<int>{c.sound} : std::vector<int>{})
            << c.object << " " << c.drawn;
        EXPECT_EQ(Real(p, "alarm", 5), c.sound ? 15 : -1) << c.object;
    }
}

// Player 1's room end turns both lights and the lighting off and puts
// shader 0 back in use, except on the three systems that never had it
// (os_type 18, 9 and 7); player 2's room end touches none of it.
TEST_F(PlayerTest, PlayerOnesRoomEndTurnsTheLightsOffAndRestoresTheShader) {
    HarnessAnswers_RecordRendering();
    const struct {
        double os;
        bool shader;
    } cases[] = {{1, true}, {18, false}, {9, false}, {7, false}, {4, true}};
    for (const auto& c : cases) {
        GotoRoom(kBlankRoom);
        CInstance* p = Player();
        HarnessAnswers.osType = c.os;
        HarnessAnswers.calls.clear();
        GR_D3D_Set_3D_Mode(true);
        vtl_Object_obj_player_Other_5(p, p);
        EXPECT_FALSE(MatrixState.mode3D) << c.os;  // 3D mode ends
        EXPECT_EQ(HarnessAnswers_Calls("shader_set").size(), c.shader ? 1u : 0u) << c.os;
        EXPECT_EQ(HarnessAnswers_Calls("d3d_light_enable"),
                  (std::vector<std::string>{"d3d_light_enable 1 0", "d3d_light_enable 2 0"}))
            << c.os;
        EXPECT_EQ(HarnessAnswers_Calls("d3d_set_lighting"),
                  std::vector<std::string>{"d3d_set_lighting 0"})
            << c.os;
    }
    HarnessAnswers.osType = 1;
}

// A zombie held against the player: an attack sound at most every 15 steps.
TEST_F(PlayerTest, TheAttackSoundWaitsFifteenSteps) {
    Player(200, 200);
    Create("obj_zombie", 200, 200);
    HarnessAnswers.calls.clear();
    Step(20);
    int attacks = 0;
    for (int s : Sounds()) attacks += s >= 73 && s <= 76;
    EXPECT_EQ(attacks, 2);
}

// A level gets one music track three steps after its players are made; in
// co-op player 2's create event sets the same alarm, and one track still
// plays (two would sound at once, in different keys).
TEST_F(PlayerTest, OneMusicTrackStartsThreeStepsAfterTheRoomsPlayers) {
    for (double coop : {0.0, 1.0}) {
        GotoRoom(kBlankRoom);
        SetGlobal("coop", coop);
        SetGlobal("user_p2", -1);
        SetGlobal("previous_music", -1);
        HarnessAnswers.calls.clear();
        Create("obj_player", 300, 300);
        ASSERT_EQ(Instances("obj_player").size(), coop > 0 ? 2u : 1u);
        const auto tracks = [this] {
            int n = 0;
            for (int s : Sounds()) n += s >= 46 && s <= 53;
            return n;
        };
        Step(2);
        EXPECT_EQ(tracks(), 0) << "co-op " << coop;
        Step(1);
        EXPECT_EQ(tracks(), 1) << "co-op " << coop;
        Step(30);
        EXPECT_EQ(tracks(), 1) << "co-op " << coop;
    }
}

// Nothing hurts while paused.
TEST_F(PlayerTest, NoDamageWhilePaused) {
    CInstance* p = Player(200, 200);
    Create("obj_zombie", 200, 200);
    SetGlobal("pause", 1);
    Step(3);
    EXPECT_EQ(Real(p, "health"), 100);
}

// Game over once, with one of three lines by forced random.
TEST_F(PlayerTest, GameOverSetsItsFlagsOnce) {
    CInstance* p = Player();
    SetVar(p, "health", RValue::Real(0));
    SetVar(p, "alarm", RValue::Real(-1), 2);  // no music
    SetGlobal("is_spanish", 0);
    HarnessAnswers.forcedRandom = {2.5};
    HarnessAnswers.calls.clear();
    Step(3);
    EXPECT_EQ(GlobalReal("player_died"), 1);
    EXPECT_EQ(GlobalReal("mission_complete"), 0);
    EXPECT_EQ(GlobalReal("pause"), 1);
    EXPECT_EQ(Sounds(), std::vector<int>{21});
}

// A downed co-op player touching its partner climbs 0.8 a step from 0.
TEST_F(PlayerTest, ReviveAfter125ContactSteps) {
    SetGlobal("coop", 1);
    SetGlobal("user_p2", -1);
    CInstance* first = Create("obj_player", 300, 300);
    ASSERT_EQ(Instances("obj_player").size(), 2u);
    CInstance* second = Second();
    ASSERT_NE(second, nullptr);
    SetVar(first, "player", RValue::Real(1));
    SetVar(second, "x", RValue::Real(300));
    SetVar(second, "y", RValue::Real(300));
    SetVar(second, "down", RValue::Real(1));
    SetGlobal("health2", -15);
    Step(124);
    EXPECT_EQ(Real(second, "down"), 1);
    EXPECT_NEAR(GlobalReal("health2"), 124 * 0.8, 1e-6);
    Step(1);
    EXPECT_EQ(Real(second, "down"), 0);
    EXPECT_EQ(GlobalReal("health2"), 100);
}

// A downed co-op player's begin step ends before its controls: it neither
// moves (not even by its own velocity), aims nor shoots.
TEST_F(PlayerTest, ADownedCoopPlayerNeitherMovesNorAimsNorShoots) {
    SetGlobal("coop", 1);
    SetGlobal("user_p2", -1);
    CInstance* first = Create("obj_player", 300, 300);
    ASSERT_EQ(Instances("obj_player").size(), 2u);
    SetVar(first, "player", RValue::Real(1));
    CInstance* second = Second();
    ASSERT_NE(second, nullptr);
    SetVar(second, "x", RValue::Real(900));
    SetVar(second, "y", RValue::Real(900));
    SetVar(first, "pistol", RValue::Real(3), 0);
    SetVar(first, "pistol", RValue::Real(1), 3);
    SetVar(first, "down", RValue::Real(1));
    SetVar(first, "health", RValue::Real(-15));
    SetVar(first, "_hspeed", RValue::Real(3));
    SetVar(first, "direction_aim", RValue::Real(45));
    Input("1 key down d\n1 mouse move 100 100\n1 mouse down left\n");
    Step(3);
    EXPECT_EQ(Real(first, "x"), 300);
    EXPECT_EQ(Real(first, "y"), 300);
    EXPECT_EQ(Real(first, "_hspeed"), 3);
    EXPECT_EQ(Real(first, "direction_aim"), 45);
    EXPECT_EQ(Instances("obj_bullet").size(), 0u);
    EXPECT_EQ(Real(first, "image_speed"), 0.5);
}

// In co-op a hurt player 2 flashes its own half of the screen (element 1
// of the HUD's red_tint), player 1 the other.
TEST_F(PlayerTest, ACoopHitFlashesTheHurtPlayersHalf) {
    SetGlobal("coop", 1);
    SetGlobal("user_p2", -1);
    CInstance* first = Create("obj_player", 300, 300);
    ASSERT_EQ(Instances("obj_player").size(), 2u);
    CInstance* second = Second();
    ASSERT_NE(second, nullptr);
    CInstance* hud = Create("obj_hud", 0, 0);
    for (CInstance* hurt : {second, first}) {
        SetVar(hud, "red_tint", RValue::Real(0), 0);
        SetVar(hud, "red_tint", RValue::Real(0), 1);
        CInstance* zombie = Create("obj_zombie", 5000, 5000);
        vtl_Object_obj_player_Collision_170(hurt, zombie);
        EXPECT_EQ(Real(hud, "red_tint", 0), hurt == first ? 1 : 0);
        EXPECT_EQ(Real(hud, "red_tint", 1), hurt == second ? 1 : 0);
    }
    EXPECT_LT(GlobalReal("health2"), 100);
}

// Room start: the player number back to 1, player 2 takes player 1's aim,
// the touch aim follows it. Room end: health back to 100, and only player 1
// records the play time.
TEST_F(PlayerTest, RoomStartAndEndOfThePlayers) {
    SetGlobal("str_save_file_name", RValue::Text("Valmorth_Tessrift_Save_"));
    SetGlobal("coop", 1);
    SetGlobal("user", 2);
    SetGlobal("user_p2", -1);
    CInstance* first = Create("obj_player", 300, 300);
    ASSERT_EQ(Instances("obj_player").size(), 2u);
    CInstance* second = Second();
    ASSERT_NE(second, nullptr);
    SetVar(first, "player", RValue::Real(5));
    SetVar(first, "direction_aim", RValue::Real(77));
    HarnessAnswers.playing = {47, 63};  // a music track and the bump
    vtl_Object_obj_player_Other_4(first, first);
    EXPECT_EQ(HarnessAnswers.playing, std::set<int32_t>{63});  // the music stops
    EXPECT_EQ(Real(first, "player"), 1);
    EXPECT_EQ(Real(second, "direction_aim"), 77);
    EXPECT_EQ(Real(first, "sd"), 77);

    const std::string slot = files->save.File("Valmorth_Tessrift_Save_2");
    SetVar(first, "health", RValue::Real(40));
    SetVar(first, "gameplay_time", RValue::Real(4));
    vtl_Object_obj_player_Other_5(second, second);
    EXPECT_EQ(Real(first, "health"), 100);
    EXPECT_EQ(Real(first, "gameplay_time"), 4);
    EXPECT_EQ(ReadSaveText(slot).find("Time="), std::string::npos) << ReadSaveText(slot);
    vtl_Object_obj_player_Other_5(first, first);
    EXPECT_EQ(Real(first, "gameplay_time"), 0);
    EXPECT_NE(ReadSaveText(slot).find("Time=\"4"), std::string::npos) << ReadSaveText(slot);
}

// The health pick-up's voice waits out a pause in four-step retries; the
// mother zombie comes by alarm 0 in onslaught only.
TEST_F(PlayerTest, TheHealthLineWaitsForThePauseAndTheMotherForOnslaught) {
    CInstance* p = Player();
    SetVar(p, "alarm", RValue::Real(-1), 2);  // no music
    SetGlobal("is_spanish", 0);
    SetGlobal("pause", 1);
    HarnessAnswers.calls.clear();
    vtl_Object_obj_player_Alarm_4(p, p);
    EXPECT_EQ(Real(p, "alarm", 4), 4);
    EXPECT_TRUE(Sounds().empty());
    SetGlobal("pause", 0);
    vtl_Object_obj_player_Alarm_4(p, p);
    EXPECT_EQ(Sounds(), std::vector<int>{res::snd_en_health_pickup});
    for (const double mode : {0.0, 2.0, 1.0}) {
        SetGlobal("game_mode", mode);
        vtl_Object_obj_player_Alarm_0(p, p);
        EXPECT_EQ(Instances("obj_mother_zombie").size(), mode == 1 ? 1u : 0u) << mode;
    }
    SetGlobal("game_mode", 0);
}

// Player 1 alone counts the play time and the level's time: in co-op one
// tick a step, whoever else plays.
TEST_F(PlayerTest, OnlyPlayerOneCountsThePlayTime) {
    SetGlobal("coop", 1);
    SetGlobal("user_p2", -1);
    SetGlobal("level_time", 0);
    SetGlobal("gp_2", -2);
    SetGlobal("option_invert", 0);
    SetGlobal("turn_speed", 3.5);
    CInstance* first = Create("obj_player", 300, 300);
    ASSERT_EQ(Instances("obj_player").size(), 2u);
    SetVar(first, "player", RValue::Real(1));
    ASSERT_NE(Second(), nullptr);
    const double tick = 1 / Real(first, "room_speed");
    Step(3);
    EXPECT_NEAR(GlobalReal("level_time"), 3 * tick, 1e-9);
    EXPECT_NEAR(Real(first, "gameplay_time"), 3 * tick, 1e-9);
}

// In co-op a player goes down in the first begin step that finds its health
// (player 2's is global.health2) below 0, and that step ends there: it does
// not move. Health exactly 0 is not below 0.
TEST_F(PlayerTest, ACoopPlayerGoesDownBelowZeroHealth) {
    const struct {
        bool second;
        double health;
        bool down;
    } cases[] = {{false, -0.5, true}, {false, 0, false}, {true, -0.5, true}, {true, 0, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.second ? "player 2 " : "player 1 ") + std::to_string(c.health));
        GotoRoom(kBlankRoom);
        SetGlobal("coop", 1);
        SetGlobal("user_p2", -1);
        SetGlobal("health2", 100);
        SetGlobal("gp_2", -2);
        CInstance* first = Create("obj_player", 300, 300);
        ASSERT_EQ(Instances("obj_player").size(), 2u);
        SetVar(first, "player", RValue::Real(1));
        CInstance* second = Second();
        ASSERT_NE(second, nullptr);
        SetVar(second, "x", RValue::Real(900));
        SetVar(second, "y", RValue::Real(900));
        CInstance* p = c.second ? second : first;
        if (c.second)
            SetGlobal("health2", c.health);
        else
            SetVar(first, "health", RValue::Real(c.health));
        SetVar(p, "_hspeed", RValue::Real(3));
        const double x = Real(p, "x");
        Step(1);
        EXPECT_EQ(Real(p, "down"), c.down ? 1 : 0);
        EXPECT_EQ(Real(p, "x"), c.down ? x : x + 3);
    }
}

TEST_F(PlayerTest, PlayTimeIsWrittenAtTenSeconds) {
    SetGlobal("str_save_file_name", RValue::Text("Valmorth_Tessrift_Save_"));
    SetGlobal("user", 2);
    SetGlobal("user_p2", -1);
    const std::string slot = files->save.File("Valmorth_Tessrift_Save_2");
    CInstance* p = Player();
    const double tick = 1 / Real(p, "room_speed");
    SetVar(p, "gameplay_time", RValue::Real(10 - 2.5 * tick));
    Step(2);
    EXPECT_NEAR(Real(p, "gameplay_time"), 10 - 0.5 * tick, 1e-9);
    EXPECT_EQ(ReadSaveText(slot), "");
    Step(1);
    EXPECT_EQ(Real(p, "gameplay_time"), 0);
    EXPECT_NE(ReadSaveText(slot).find("Time=\"10.0"), std::string::npos) << ReadSaveText(slot);
}

// The Pacifist award in the arena modes once the accumulator passes
// 60 x room_speed, written into the save of each playing user: in co-op
// player 2's too when it plays on a slot of its own (a guest has none);
// never in missions.
TEST_F(PlayerTest, PacifistAwardInArenasOnly) {
    const std::string slot2 = files->save.File("Valmorth_Tessrift_Save_2");
    const std::string slot4 = files->save.File("Valmorth_Tessrift_Save_4");
    const struct {
        double mode, coop, userP2;
        bool granted, inSlot4;
    } cases[] = {
        {0, 0, -1, false, false},
        {1, 0, -1, true, false},
        {1, 1, 4, true, true},
        {1, 0, 4, true, false},  // alone: player 2's slot is not playing
        {2, 1, -1, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.mode) + " co-op " + std::to_string(c.coop));
        WriteSaveText(slot2, "");
        WriteSaveText(slot4, "");
        GotoRoom(kBlankRoom);
        SetGlobal("str_save_file_name", RValue::Text("Valmorth_Tessrift_Save_"));
        SetGlobal("user", 2);
        SetGlobal("user_p2", c.userP2);
        SetGlobal("coop", c.coop);
        SetGlobal("game_mode", c.mode);
        SetGlobal("award", RValue::Real(0), 9);
        CInstance* p = Player();
        const double limit = 60 * Real(p, "room_speed");
        SetVar(p, "gameplay_time_for_level", RValue::Real(limit - 0.001));
        Step(1);
        EXPECT_EQ(GlobalReal("award", 9), c.granted ? 1 : 0);
        EXPECT_EQ(Real(p, "gameplay_time_for_level"), c.granted ? -1 : limit - 0.001);
        EXPECT_EQ(ReadSaveText(slot2).find("9=\"1\"") != std::string::npos, c.granted)
            << ReadSaveText(slot2);
        EXPECT_EQ(ReadSaveText(slot4).find("9=\"1\"") != std::string::npos, c.inSlot4)
            << ReadSaveText(slot4);
        Step(1);  // granted once: the mark stays
        EXPECT_EQ(Real(p, "gameplay_time_for_level"), c.granted ? -1 : limit - 0.001);
    }
}

// The accumulator adds the running play time (not one tick) each step, and
// only while the score is 0.
TEST_F(PlayerTest, PacifistAccumulatorAddsTheRunningPlayTimeAtScoreZero) {
    SetGlobal("game_mode", 1);
    SetGlobal("award", RValue::Real(0), 9);
    for (const double score : {0.0, 1.0}) {
        SCOPED_TRACE(score);
        GotoRoom(kBlankRoom);
        CInstance* p = Player();
        SetVar(p, "score", RValue::Real(score));
        const double tick = 1 / Real(p, "room_speed");
        SetVar(p, "gameplay_time", RValue::Real(3));
        SetVar(p, "gameplay_time_for_level", RValue::Real(100));
        Step(1);
        EXPECT_NEAR(Real(p, "gameplay_time_for_level"), score == 0 ? 100 + 3 + tick : 100, 1e-9);
        EXPECT_EQ(GlobalReal("award", 9), 0);
    }
}

// Walking down-right into a wall on the right: back to where the step
// began, then the vertical move alone (the player's box is 28 wide). The
// engine's collision phase, unchanged, runs the slide.
TEST_F(PlayerTest, AWallOnTheRightLeavesTheVerticalSlide) {
    CInstance* p = Player(200, 200);
    CInstance* wall = Create("obj_block", 228, 200);
    ASSERT_NE(wall, nullptr);
    SetVar(wall, "sprite_index", RValue::Real(res::spr_2));
    Input("1 key down d\n1 key down s\n");
    Step(1);
    EXPECT_NEAR(Real(p, "x"), 200, 1e-9);
    // The slide uses the velocity the begin step has already slowed.
    EXPECT_NEAR(Real(p, "y"), 200 + 0.6 * 5 * std::sqrt(0.5), 1e-4);
    // Paused, the wall does nothing.
    SetGlobal("pause", 1);
    SetVar(p, "x", RValue::Real(205));
    vtl_Object_obj_player_Collision_173(p, wall);
    EXPECT_EQ(Real(p, "x"), 205);
}

// A solid straddled at the start of the step (both single moves touch it):
// the player stops where it was.
TEST_F(PlayerTest, BothMovesBlockedStops) {
    CInstance* p = Player(200, 200);
    CInstance* wall = Create("obj_block", 210, 210);
    SetVar(wall, "sprite_index", RValue::Real(res::spr_2));
    SetVar(p, "_hspeed", RValue::Real(3));
    SetVar(p, "_vspeed", RValue::Real(3));
    HarnessAnswers.calls.clear();
    vtl_Object_obj_player_Collision_173(p, wall);
    EXPECT_EQ(Real(p, "_hspeed"), 0);
    EXPECT_EQ(Real(p, "_vspeed"), 0);
    EXPECT_EQ(Real(p, "x"), Real(p, "xprevious"));
    EXPECT_EQ(Real(p, "y"), Real(p, "yprevious"));
    // The bump sounds once: not again while it still plays.
    vtl_Object_obj_player_Collision_173(p, wall);
    EXPECT_EQ(Sounds(), std::vector<int>{63});
}

// Walking down-right into an inside corner of two wall blocks (their own
// 32-unit masks centred on them, as their boxes are drawn: one right of the
// player, one below), through the engine's collision phase: each block
// blocks one of the single moves, and the player ends the step where it
// began.
TEST_F(PlayerTest, AnInsideCornerStopsTheWalkThroughTheCollisionPhase) {
    CInstance* p = Player(200, 200);  // its box: 186 .. 213 on each axis
    Create("obj_block", 231, 200);    // right: x 215 .. 246, y 184 .. 215
    Create("obj_block", 200, 231);    // below: x 184 .. 215, y 215 .. 246
    Input("1 key down d\n1 key down s\n");
    Step(1);  // the first, slower move reaches the right block
    const double x = Real(p, "x"), y = Real(p, "y");
    EXPECT_EQ(y, 200);
    for (int s = 2; s <= 4; ++s) {
        Step(1);
        EXPECT_EQ(Real(p, "x"), x) << s;
        EXPECT_EQ(Real(p, "y"), y) << s;
        EXPECT_EQ(Real(p, "_hspeed"), 0) << s;
        EXPECT_EQ(Real(p, "_vspeed"), 0) << s;
    }
}

// The invisible-wall test uses an absolute 0.95 scale and restores the
// caller's; scr_solid_collision slides along the one solid, or backs off 4.
TEST_F(PlayerTest, SolidAndInvisibleWallScripts) {
    CInstance* wall = Create("obj_invisible_wall", 300, 200);
    ASSERT_NE(wall, nullptr);
    SetVar(wall, "sprite_index", RValue::Real(res::spr_2));
    CInstance* block = Create("obj_block", 272, 200);  // its box reaches 286 at 2x only
    SetVar(block, "sprite_index", RValue::Real(res::spr_2));
    SetVar(block, "image_xscale", RValue::Real(2));
    SetVar(block, "image_yscale", RValue::Real(2));
    RValue r;
    CallScript(vtl_Script_scr_hitting_invisible_wall, block, block, r);
    EXPECT_EQ(ValueToReal(&r), 0);
    EXPECT_EQ(Real(block, "image_xscale"), 2);
    SetVar(block, "x", RValue::Real(300));
    CallScript(vtl_Script_scr_hitting_invisible_wall, block, block, r);
    EXPECT_EQ(ValueToReal(&r), 1);

    CInstance* mover = Player(200, 200);
    CInstance* solid = Create("obj_block", 228, 200);
    SetVar(solid, "sprite_index", RValue::Real(res::spr_2));
    const struct {
        double hspeed, vspeed, from, x, y;
    } cases[] = {{3, 3, 200, 200, 203}, {3, 0, 202, 198, 200}};  // the second starts inside
    for (const auto& c : cases) {
        SetVar(mover, "hspeed", RValue::Real(c.hspeed));
        SetVar(mover, "vspeed", RValue::Real(c.vspeed));
        SetVar(mover, "xprevious", RValue::Real(c.from));
        SetVar(mover, "yprevious", RValue::Real(200));
        CallScript(vtl_Script_scr_solid_collision, mover, solid, r);
        EXPECT_NEAR(Real(mover, "x"), c.x, 1e-4) << c.vspeed;
        EXPECT_NEAR(Real(mover, "y"), c.y, 1e-4) << c.vspeed;
    }
    EXPECT_EQ(Real(mover, "speed"), 0);
}

// The body sprite by weapon; the shotgun's pump sprite only while it
// waits with alarm[1] at 12 or less; flashes with their sub-images.
TEST_F(PlayerTest, TheBodyAndFlashesDrawn) {
    CInstance* p = Player();
    const struct {
        double weapon, canFire, alarm1, flash;
        std::vector<std::string> sprites;  // "sprite image" of each draw_sprite_ext
    } cases[] = {
        {0, 1, -1, 0, {"27"}},         {1, 1, -1, 2, {"28", "36 1", "36 2"}},
        {3, 1, -1, 1, {"29", "36 0"}}, {4, 0, 13, 0, {"30"}},
        {4, 0, 12, 0, {"31"}},         {4, 1, 5, 0, {"30"}},
        {5, 1, -1, 3, {"33"}},
    };
    for (const auto& c : cases) {
        SetVar(p, "pistol", RValue::Real(c.weapon), 0);
        SetVar(p, "can_fire", RValue::Real(c.canFire));
        SetVar(p, "alarm", RValue::Real(c.alarm1), 1);
        SetVar(p, "gun_flash", RValue::Real(c.flash));
        SetVar(p, "image_index", RValue::Real(0));
        HarnessAnswers.calls.clear();
        vtl_Object_obj_player_Draw_0(p, p);
        std::vector<std::string> sprites;
        for (const std::string& call : HarnessAnswers.calls) {
            if (call.rfind("draw_sprite_ext ", 0) != 0) continue;
            const std::string rest = call.substr(16);
            const size_t a = rest.find(' '), b = rest.find(' ', a + 1);
            const std::string image = rest.substr(a + 1, b - a - 1);
            sprites.push_back(rest.substr(0, a) + (rest.rfind("36 ", 0) == 0 ? " " + image : ""));
        }
        EXPECT_EQ(sprites, c.sprites) << c.weapon << " " << c.alarm1;
    }
    // A web lies over the body, 0.8 higher (26.8 - depth).
    SetVar(p, "pistol", RValue::Real(0), 0);
    SetVar(p, "gun_flash", RValue::Real(0));
    SetVar(p, "webbed", RValue::Real(5));
    HarnessAnswers_RecordRendering();
    HarnessAnswers.calls.clear();
    vtl_Object_obj_player_Draw_0(p, p);
    char web[96];
    std::snprintf(web, sizeof web, "d3d_transform_set_translation %.12g %.12g %.12g",
                  Real(p, "x"), Real(p, "y"), 26.8 - Real(p, "depth"));
    EXPECT_EQ(HarnessAnswers_Calls(web).size(), 1u) << web;
    EXPECT_EQ(HarnessAnswers_Calls("draw_sprite_ext 75 ").size(), 1u);
    SetVar(p, "webbed", RValue::Real(0));
}

// A click of the left button on a touch device while the mouse is the input
// switches to touch input.
TEST_F(PlayerTest, ATouchOnATouchDeviceSwitchesToTouchInput) {
    Player();
    SetGlobal("touch_or_mouse", 1);
    SetGlobal("input_mode", 3);
    Input("1 mouse down left\n");
    Step(1);
    EXPECT_EQ(GlobalReal("input_mode"), 2);
    // Touch input on a device that has turned out to be a mouse: back to the
    // mouse.
    SetGlobal("touch_or_mouse", 2);
    Step(1);
    EXPECT_EQ(GlobalReal("input_mode"), 3);
    SetGlobal("touch_or_mouse", 0);
    SetGlobal("input_mode", 3);
}

// A downed player's caption turns by the aim of the player whose view is
// drawn: in view 1 always player 2's, in view 0 player 1's only while the
// camera turns with it, else not at all. Only the lying body is drawn.
TEST_F(PlayerTest, TheDownedCaptionFacesEachView) {
    CInstance* p = Player();
    CInstance* second = Create("obj_player", 600, 360);
    SetGlobal("player1", Real(p, "id"));
    SetGlobal("player2", Real(second, "id"));
    SetVar(p, "direction_aim", RValue::Real(30));
    SetVar(second, "direction_aim", RValue::Real(200));
    SetVar(p, "down", RValue::Real(1));
    SetVar(p, "gun_flash", RValue::Real(2));
    SetVar(p, "pistol", RValue::Real(1), 0);
    const struct {
        int view;
        double camRotating, turn;
    } cases[] = {{0, 0, 0}, {0, 1, 30 - 90}, {1, 0, 200 - 90}, {1, 1, 200 - 90}};
    for (const auto& c : cases) {
        DisplayState.viewCurrent = c.view;
        SetGlobal("cam_rotating", c.camRotating);
        HarnessAnswers.calls.clear();
        vtl_Object_obj_player_Draw_0(p, p);
        EXPECT_EQ(HarnessAnswers_Calls("d3d_transform_add_rotation_z"),
                  std::vector<std::string>{RotationCall(c.turn)})
            << c.view << " " << c.camRotating;
        const std::vector<std::string> sprites = HarnessAnswers_Calls("draw_sprite_ext");
        ASSERT_EQ(sprites.size(), 1u);
        EXPECT_EQ(sprites[0].rfind("draw_sprite_ext 34 ", 0), 0u) << sprites[0];
    }
    DisplayState.viewCurrent = 0;
}

}  // namespace
