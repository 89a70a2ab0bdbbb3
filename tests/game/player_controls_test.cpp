// The player's control scripts on the packed game with fake input and a
// 1280x720 window: the keys and the pointer, a gamepad's sticks and buttons,
// and the begin-step dispatch that picks the scripts for each player. What
// they leave is the player's velocity (_hspeed, _vspeed), direction, aim
// and the calls of the shooting and weapon scripts.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "engine/runtime/instance.h"
#include "engine/script/compiled_calls.h"
#include "game/game_names.h"
#include "game/stub_support.h"
#include "tests/game/game_harness.h"
#include "tests/game/harness_answers.h"

namespace {

constexpr int32_t kFace3 = 32771, kFace4 = 32772, kTriggerL = 32775, kTriggerR = 32776;

class PlayerControlsTest : public GameHarness {
protected:
    void SetUp() override {
        GameHarness::SetUp();
        GotoRoom(kBlankRoom);
        player = Create("obj_player", 640, 360);
        ASSERT_NE(player, nullptr);
        SetGlobal("player1", Real(player, "id"));
        SetGlobal("coop", 0);
        SetGlobal("gp_1", -2);
        SetGlobal("input_mode", 3);
        SetGlobal("turn_speed", 3.5);
        SetGlobal("option_invert", 0);
        SetVar(player, "player", RValue::Real(1));
        SetVar(player, "_speed", RValue::Real(5));
        SetVar(player, "can_fire", RValue::Real(1));
        SetVar(player, "direction_aim", RValue::Real(30));
        SetVar(player, "_hspeed", RValue::Real(0));
        SetVar(player, "_vspeed", RValue::Real(0));
        // The rifle, made ready before each counted step, leaves one bullet
        // per call of the shooting script.
        SetVar(player, "pistol", RValue::Real(3), 0);
        SetVar(player, "shoot", RValue::Real(1));
        // The per-slot tables as the controller's remap fills them.
        CallGame(vtl_Script_scr_remap_gamepads);
        GameStub_ResetCounts();
    }
    void TearDown() override {
        EXPECT_EQ(Errors(), "");
        GameHarness::TearDown();
    }
    RValue CallGame(CompiledScriptFn script,
                    double arg = std::numeric_limits<double>::quiet_NaN()) {
        RValue result;
        if (std::isnan(arg))
            CallScript(script, player, player, result);
        else
            CallScript(script, player, player, result, RValue::Real(arg));
        return result;
    }
    double WalkSpeed() const {
        return std::hypot(Real(player, "_hspeed"), Real(player, "_vspeed"));
    }
    size_t Shots() const { return Instances("obj_bullet").size(); }
    void StepReady(int n) {
        for (int k = 0; k < n; ++k) {
            SetVar(player, "shoot", RValue::Real(1));
            Step(1);
        }
    }
    CInstance* player = nullptr;
};

// One step with the keys held: the walking direction, then 5 px/step that
// way (user event 0), which the begin step adds to the position (kept in
// single precision).
TEST_F(PlayerControlsTest, KeysWalkInEightDirections) {
    const struct {
        const char* keys;  // virtual key codes
        double direction;
    } cases[] = {
        {"#87 #83", 90},          // W + S: up wins
        {"#65 #68", 0},           // A + D: right wins
        {"#87 #65 #83 #68", 45},  // all four
        {"#101", 270},            // keypad 5 walks down
        {"#40 #37", 225},         // down + left arrows
        {"#104", 90},             // keypad 8
        {"#38", 90},              // up arrow
        {"#39", 0},               // right arrow
        {"#98", 270},             // keypad 2
        {"#102", 0},              // keypad 6
        {"#100", 180},            // keypad 4
    };
    for (const auto& c : cases) {
        std::string down, up;
        for (const char* k = c.keys; *k;) {
            std::string key;
            while (*k && *k != ' ') key += *k++;
            while (*k == ' ') ++k;
            down += "1 key down " + key + "\n";
            up += "1 key up " + key + "\n";
        }
        SetGlobal("input_mode", 1);
        const double x = Real(player, "x"), y = Real(player, "y");
        Input(down);
        Step(1);
        EXPECT_EQ(Real(player, "direction"), c.direction) << c.keys;
        EXPECT_EQ(GlobalReal("input_mode"), 3) << c.keys;
        // 5 px moved, then the friction leaves 3 for the next step.
        EXPECT_NEAR(WalkSpeed(), 3, 1e-6) << c.keys;
        const double rad = c.direction / 180 * M_PI;
        EXPECT_NEAR(Real(player, "x") - x, 5 * std::cos(rad), 1e-4) << c.keys;
        EXPECT_NEAR(Real(player, "y") - y, -5 * std::sin(rad), 1e-4) << c.keys;
        Input(up);
        Step(1);
    }
    EXPECT_EQ(Shots(), 0u);
}

// On Android (os_type 4) the keys are Android's key codes; the desktop codes
// walk nowhere there.
TEST_F(PlayerControlsTest, OnAndroidOnlyTheAndroidKeyCodesWalk) {
    HarnessAnswers.osType = 4;
    const struct {
        const char* key;
        double direction;  // -1: no walk
    } cases[] = {
        {"#51", 90},  {"#47", 270}, {"#149", 270}, {"#146", 270}, {"#32", 0},
        {"#29", 180}, {"#19", 90},  {"#87", -1},   {"#38", -1},   {"#101", -1},
        {"#20", 270}, {"#21", 180}, {"#22", 0},    {"#152", 90},  {"#148", 180},
        {"#150", 0},
    };
    for (const auto& c : cases) {
        SetGlobal("input_mode", 1);
        Input(std::string("1 key down ") + c.key + "\n");
        Step(1);
        if (c.direction >= 0) {
            EXPECT_EQ(Real(player, "direction"), c.direction) << c.key;
            EXPECT_EQ(GlobalReal("input_mode"), 3) << c.key;
        } else {
            EXPECT_EQ(GlobalReal("input_mode"), 1) << c.key;
        }
        Input(std::string("1 key up ") + c.key + "\n");
        Step(1);
    }
}

TEST_F(PlayerControlsTest, NoKeyChangesNothing) {
    SetVar(player, "direction", RValue::Real(123));
    SetGlobal("input_mode", 1);
    CallGame(vtl_Script_scr_mouse_controls);
    EXPECT_EQ(Real(player, "direction"), 123);
    EXPECT_EQ(GlobalReal("input_mode"), 1);
    EXPECT_EQ(Real(player, "direction_aim"), 30);  // gamepad mode: the pointer does not aim
}

// The aim centre is the middle of the window, or of player 1's half in
// co-op with the keyboard (even while another mode is current).
TEST_F(PlayerControlsTest, ThePointerAimsFromTheCentreOfThePlayersView) {
    const struct {
        double coop, mode, mouseX, mouseY, aim;
    } cases[] = {
        {0, 3, 640, 0, 90},                        // above the centre (640, 360)
        {0, 3, 1280, 360, 0}, {1, 1, 320, 0, 90},  // co-op: centre (320, 360)
        {1, 2, 640, 360, 0},  {0, 1, 640, 0, 30},  // a pad was used last: no aiming
        {0, 2, 640, 0, 30},                        // touch: no aiming
    };
    for (const auto& c : cases) {
        SetVar(player, "direction_aim", RValue::Real(30));
        SetGlobal("coop", c.coop);
        SetGlobal("input_mode", c.mode);
        HarnessAnswers.mouseX = c.mouseX;
        HarnessAnswers.mouseY = c.mouseY;
        CallGame(vtl_Script_scr_mouse_controls);
        EXPECT_NEAR(Real(player, "direction_aim"), c.aim, 1e-4) << c.coop << " " << c.mode;
    }
}

// The left button fires every step it is held and makes the mouse the
// input, except in touch mode; a key that walks first makes it the mouse's
// again, so the button fires in the same call.
TEST_F(PlayerControlsTest, TheLeftButtonFiresWhileHeld) {
    SetGlobal("input_mode", 1);
    Input("1 mouse down left\n");
    StepReady(3);
    EXPECT_EQ(Shots(), 3u);
    EXPECT_EQ(GlobalReal("input_mode"), 3);
    SetGlobal("input_mode", 2);
    SetVar(player, "shoot", RValue::Real(1));
    CallGame(vtl_Script_scr_mouse_controls);
    EXPECT_EQ(Shots(), 3u);
    Input("1 key down #87\n");
    StepReady(1);
    EXPECT_EQ(Shots(), 4u);
    SetGlobal("input_mode", 2);
    SetVar(player, "shoot", RValue::Real(1));
    CallGame(vtl_Script_scr_mouse_controls);
    EXPECT_EQ(GlobalReal("input_mode"), 3);
    EXPECT_EQ(Shots(), 5u);
}

// Player 1's begin step: after the touch controls a mouse device makes the
// mouse the input again; on a touch device a press while the mouse is the
// input makes touch the input (and so does not fire).
TEST_F(PlayerControlsTest, ThePointerDeviceSwitchesBetweenTouchAndMouse) {
    const struct {
        double touchOrMouse, mode;
        bool held;
        double after;
        size_t shots;
    } cases[] = {
        {2, 2, false, 3, 0}, {1, 2, false, 2, 0}, {1, 3, true, 2, 0},
        {1, 3, false, 3, 0}, {0, 3, true, 3, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.touchOrMouse) + " " + std::to_string(c.mode));
        Input(c.held ? "1 mouse down left\n" : "1 mouse up left\n");
        Step(1);
        SetGlobal("touch_or_mouse", c.touchOrMouse);
        SetGlobal("input_mode", c.mode);
        const size_t before = Shots();
        StepReady(1);
        EXPECT_EQ(GlobalReal("input_mode"), c.after);
        EXPECT_EQ(Shots() - before, c.shots);
    }
}

TEST_F(PlayerControlsTest, TheLeftStickWalksRelativeToTheAim) {
    HarnessAnswers.pads[0].connected = true;
    const struct {
        double lh, lv;
        bool walks;
        double direction, speed;
    } cases[] = {
        {0.4, 0.45, false, 0, 0},       // inside the dead zone
        {0.03, -0.99, true, 30, 4.32},  // near vertical: straight towards the aim
        {0, -1, true, 30, 4.5},
        {1, 0, true, 300, 4.5},  // strafe right of the aim (30 - 90)
        {std::numeric_limits<double>::quiet_NaN(), 0, false, 0, 0},  // read as 0
        {-7, 0, true, 30 + 90, 4.5},                                 // clamped to -1
    };
    for (const auto& c : cases) {
        SetVar(player, "_hspeed", RValue::Real(99));
        SetVar(player, "_vspeed", RValue::Real(99));
        SetVar(player, "direction", RValue::Real(0));
        SetGlobal("input_mode", 3);
        SetGlobal("latest_gp", -1);
        HarnessAnswers.pads[0].axes[0] = c.lh;
        HarnessAnswers.pads[0].axes[1] = c.lv;
        CallGame(vtl_Script_scr_joystick_con, 0);
        if (!c.walks) {
            EXPECT_EQ(Real(player, "_hspeed"), 99) << c.lh;
            EXPECT_EQ(GlobalReal("input_mode"), 3) << c.lh;
            continue;
        }
        EXPECT_NEAR(Real(player, "direction"), c.direction, 1e-4) << c.lh << " " << c.lv;
        EXPECT_NEAR(WalkSpeed(), c.speed, 1e-4) << c.lh << " " << c.lv;
        EXPECT_EQ(GlobalReal("input_mode"), 1);
        EXPECT_EQ(GlobalReal("latest_gp"), 0);
    }
}

// Full right at turn speed 3.5 turns 3.5 degrees clockwise; the player-2
// invert option turns player 2 the other way; 0.3 is inside the dead zone.
TEST_F(PlayerControlsTest, TheRightStickTurnsTheAim) {
    HarnessAnswers.pads[1].connected = true;
    SetGlobal("turn_speed_p2", 2);
    SetGlobal("option_invert_p2", 1);
    const struct {
        double player, rh, aim;
    } cases[] = {{1, 1, 26.5}, {1, 0.3, 30}, {2, 1, 32}, {2, -0.5, 29}};
    for (const auto& c : cases) {
        SetVar(player, "player", RValue::Real(c.player));
        SetVar(player, "direction_aim", RValue::Real(30));
        SetGlobal("input_mode", 3);
        SetGlobal("latest_gp", -1);
        HarnessAnswers.pads[1].axes[2] = c.rh;
        CallGame(vtl_Script_scr_joystick_con, 1);
        EXPECT_NEAR(Real(player, "direction_aim"), c.aim, 1e-9) << c.player << " " << c.rh;
        EXPECT_EQ(GlobalReal("input_mode"), 3);  // turning keeps the mode
        // ... but makes the pad the latest one
        EXPECT_EQ(GlobalReal("latest_gp"), c.aim == 30 ? -1 : 1) << c.player << " " << c.rh;
    }
}

TEST_F(PlayerControlsTest, PadButtonsFireChangeWeaponsAndPlaceTurrets) {
    HarnessPad& pad = HarnessAnswers.pads[0];
    pad.connected = true;
    CInstance* hud = Create("obj_hud", 0, 0);
    ASSERT_NE(hud, nullptr);
    SetVar(hud, "turret", RValue::Real(2));
    // Owning the rifle and the shotgun: the previous weapon from the rifle
    // is the shotgun (wrapping round), the next would be the shotgun too, so
    // the weapon is put back to the rifle after each look.
    SetVar(player, "pistol", RValue::Real(1), 3);
    SetVar(player, "pistol", RValue::Real(1), 4);
    pad.down = {kTriggerR, kTriggerL, kFace3, kFace4, kPadUp, kPadRight};
    CallGame(vtl_Script_scr_joystick_con, 0);
    EXPECT_EQ(Shots(), 1u);  // both triggers: one bullet
    EXPECT_EQ(Instances("obj_turret_ak").size(), 1u);
    EXPECT_EQ(Instances("obj_turret_slow").size(), 1u);
    EXPECT_EQ(Real(player, "pistol", 0), 4);  // previous, not next as well
    // No turret left to place; the held buttons are not pressed again.
    SetVar(player, "pistol", RValue::Real(3), 0);
    SetVar(player, "shoot", RValue::Real(1));
    pad.wasDown = pad.down;
    CallGame(vtl_Script_scr_joystick_con, 0);
    EXPECT_EQ(Instances("obj_par_turret").size(), 2u);
    EXPECT_EQ(Real(player, "pistol", 0), 3);
    EXPECT_EQ(Shots(), 2u);
    // A player who cannot fire does not.
    SetVar(player, "shoot", RValue::Real(1));
    SetVar(player, "can_fire", RValue::Real(0.9));
    CallGame(vtl_Script_scr_joystick_con, 0);
    EXPECT_EQ(Shots(), 2u);
    // A vanished pad reads nothing.
    pad.wasDown.clear();
    pad.connected = false;
    CallGame(vtl_Script_scr_joystick_con, 0);
    EXPECT_EQ(Real(player, "pistol", 0), 3);
    EXPECT_EQ(Shots(), 2u);
}

// Each pad button alone: a trigger fires, face buttons 4 and 3 place the
// shooting and the slowing turret, the d-pad and shoulders pick the previous
// or the next weapon (previous winning), and any of them makes the slot the
// latest pad and the pad the input. Owning the rifle, shotgun and
// sub-machine gun, the previous weapon from the rifle is the sub-machine gun
// (wrapping round), the next the shotgun.
TEST_F(PlayerControlsTest, EachPadButtonActsAndMakesThePadTheInput) {
    HarnessPad& pad = HarnessAnswers.pads[0];
    pad.connected = true;
    CInstance* hud = Create("obj_hud", 0, 0);
    ASSERT_NE(hud, nullptr);
    SetVar(hud, "turret", RValue::Real(100));
    SetVar(player, "pistol", RValue::Real(1), 3);
    SetVar(player, "pistol", RValue::Real(1), 4);
    SetVar(player, "pistol", RValue::Real(1), 5);
    constexpr int32_t kShoulderL = 32773, kShoulderR = 32774;
    const struct {
        std::vector<int32_t> buttons;
        size_t shots, ak, slow;
        double weapon;
    } cases[] = {
        {{kTriggerR}, 1, 0, 0, 3},          {{kTriggerL}, 1, 0, 0, 3},
        {{kFace4}, 0, 1, 0, 3},             {{kFace3}, 0, 0, 1, 3},
        {{kPadLeft}, 0, 0, 0, 5},           {{kPadUp}, 0, 0, 0, 5},
        {{kShoulderL}, 0, 0, 0, 5},         {{kPadRight}, 0, 0, 0, 4},
        {{kPadDown}, 0, 0, 0, 4},           {{kShoulderR}, 0, 0, 0, 4},
        {{kPadUp, kPadRight}, 0, 0, 0, 5},  {{kShoulderR, kPadLeft}, 0, 0, 0, 5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.buttons.front());
        SetGlobal("input_mode", 3);
        SetGlobal("latest_gp", -1);
        SetGlobal("turret_pickup", 1);
        SetVar(player, "pistol", RValue::Real(3), 0);
        SetVar(player, "shoot", RValue::Real(1));
        const size_t shots = Shots(), ak = Instances("obj_turret_ak").size(),
                     slow = Instances("obj_turret_slow").size();
        pad.wasDown.clear();
        pad.down = std::set<int32_t>(c.buttons.begin(), c.buttons.end());
        CallGame(vtl_Script_scr_joystick_con, 0);
        EXPECT_EQ(Shots() - shots, c.shots);
        EXPECT_EQ(Instances("obj_turret_ak").size() - ak, c.ak);
        EXPECT_EQ(Instances("obj_turret_slow").size() - slow, c.slow);
        for (CInstance* t : Instances("obj_par_turret")) {  // at the player's feet
            EXPECT_EQ(Real(t, "x"), Real(player, "x"));
            EXPECT_EQ(Real(t, "y"), Real(player, "y"));
        }
        EXPECT_EQ(Real(player, "pistol", 0), c.weapon);
        EXPECT_EQ(GlobalReal("turret_pickup"), c.ak + c.slow > 0 ? 0 : 1);
        EXPECT_EQ(GlobalReal("input_mode"), 1);
        EXPECT_EQ(GlobalReal("latest_gp"), 0);
    }
}

// The controls page names each turret's pad button by the letter the pad
// glyphs print on it (face buttons 1-4 read A, B, X, Y); pressing the button
// named there places that turret, in both languages.
TEST_F(PlayerControlsTest, TheControlsPageNamesTheButtonThatPlacesEachTurret) {
    const std::map<std::string, int32_t> letters = {
        {"A", kPadFace1}, {"B", kPadFace2}, {"X", kFace3}, {"Y", kFace4}};
    auto lines = [](const RValue& v) {
        std::vector<std::string> out;
        std::string text = v.Kind() == VALUE_STRING && v.pString ? v.pString->Text() : "";
        for (size_t at = 0;;) {
            const size_t hash = text.find('#', at);
            out.push_back(text.substr(at, hash - at));
            if (hash == std::string::npos) return out;
            at = hash + 1;
        }
    };
    HarnessPad& pad = HarnessAnswers.pads[0];
    pad.connected = true;
    CInstance* hud = Create("obj_hud", 0, 0);
    ASSERT_NE(hud, nullptr);
    SetVar(hud, "turret", RValue::Real(10));
    // Rows 1 and 2 of the page: the shooting turret, then the slowing one.
    const struct {
        size_t row;
        const char* object;
    } kTurrets[] = {{1, "obj_turret_ak"}, {2, "obj_turret_slow"}};
    for (const int spanish : {0, 1}) {
        SetGlobal("is_spanish", spanish);
        CallGame(vtl_Script_scr_strings_for_controls_list);
        const std::vector<std::string> controls = lines(Var(player, "str_gamepad_controls_2"));
        ASSERT_GE(controls.size(), 3u);
        for (const auto& t : kTurrets) {
            SCOPED_TRACE(std::string(t.object) + (spanish ? ", Spanish" : ", English"));
            const auto button = letters.find(controls[t.row]);
            ASSERT_NE(button, letters.end()) << "\"" << controls[t.row] << "\" names no face button";
            const size_t these = Instances(t.object).size();
            const size_t all = Instances("obj_par_turret").size();
            pad.wasDown.clear();
            pad.down = {button->second};
            CallGame(vtl_Script_scr_joystick_con, 0);
            EXPECT_EQ(Instances(t.object).size(), these + 1);
            EXPECT_EQ(Instances("obj_par_turret").size(), all + 1);
        }
    }
}

// One player: keyboard and every connected pad; co-op: player 1's pad in
// gp_1 replaces the keyboard, and player 2 plays only on gp_2.
TEST_F(PlayerControlsTest, TheBeginStepPicksEachPlayersDevices) {
    HarnessAnswers.pads[0].connected = true;
    HarnessAnswers.pads[2].connected = true;
    HarnessAnswers.pads[2].down = {kTriggerR};
    Step(2);  // the controller counts the pads
    EXPECT_EQ(GlobalReal("gamepad_devices"), 3);
    const size_t before = Shots();  // the trigger held while the pads were counted
    StepReady(1);
    EXPECT_EQ(Shots(), before + 1);
    EXPECT_EQ(GlobalReal("latest_gp"), 2);

    SetGlobal("coop", 1);
    SetGlobal("gp_1", 0);
    SetGlobal("gp_2", 2);
    CInstance* second = Create("obj_player", 600, 360);
    SetVar(second, "player", RValue::Real(2));
    SetVar(second, "can_fire", RValue::Real(1));
    SetVar(second, "_speed", RValue::Real(5));
    SetVar(second, "pistol", RValue::Real(3), 0);
    SetVar(second, "shoot", RValue::Real(1));
    HarnessAnswers.pads[0].axes[0] = 1;
    Input("1 mouse down left\n");
    StepReady(1);
    // Player 1's pad walks it; the mouse does nothing for it; player 2 fires.
    EXPECT_GT(Real(player, "_hspeed") * Real(player, "_hspeed"), 0);
    EXPECT_EQ(Shots(), before + 2);
    EXPECT_EQ(GlobalReal("latest_gp"), 2);
}

// In one-player play every connected pad steers player 1, the highest slot
// first: with two pads walking, the lower slot reads last and is the latest
// pad.
TEST_F(PlayerControlsTest, EveryPadSteersPlayerOneTheHighestSlotFirst) {
    HarnessAnswers.pads[0].connected = true;
    HarnessAnswers.pads[2].connected = true;
    Step(2);  // the controller counts the pads
    ASSERT_EQ(GlobalReal("gamepad_devices"), 3);
    HarnessAnswers.pads[2].axes[0] = -1;
    HarnessAnswers.pads[0].axes[1] = -1;
    Step(1);
    EXPECT_EQ(GlobalReal("input_mode"), 1);
    EXPECT_EQ(GlobalReal("latest_gp"), 0);
}

// Co-op pads at their edges, each row from a fresh pair of players: player 2
// with no slot, with a pad that disconnects after two steps, and both
// players on one pad. None errors; a player reads only a connected pad, so
// player 2 walks and fires while its pad is there and stops when it goes;
// one pad drives both players.
TEST_F(PlayerControlsTest, PadCornerCasesNeverError) {
    const struct {
        const char* what;
        double gp1, gp2;
        int disconnectAfter;  // steps; 0: stays connected
        bool player2Walks, player1Walks;
        size_t shots;  // rifle bullets over the steps (ready each step)
    } cases[] = {
        {"one pad for both", 0, 0, 0, true, true, 8},
        {"no slot", -2, -1, 0, false, false, 0},
        {"disconnects", -2, 0, 2, true, false, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        GotoRoom(kBlankRoom);
        HarnessAnswers.pads[0] = HarnessPad{};
        HarnessAnswers.pads[0].connected = true;
        HarnessAnswers.pads[0].axes[1] = -1;  // left stick up
        HarnessAnswers.pads[0].down = {kTriggerR};
        Step(2);  // the controller counts the pads
        CInstance* players[2] = {};
        for (int k = 0; k < 2; ++k) {
            CInstance* p = Create("obj_player", 600.0f + 100 * k, 360);
            SetVar(p, "player", RValue::Real(k + 1));
            SetVar(p, "_speed", RValue::Real(5));
            SetVar(p, "pistol", RValue::Real(3), 0);
            players[k] = p;
        }
        SetGlobal("player1", Real(players[0], "id"));
        SetGlobal("player2", Real(players[1], "id"));
        SetGlobal("coop", 1);
        SetGlobal("gp_1", c.gp1);
        SetGlobal("gp_2", c.gp2);
        const double x1 = Real(players[0], "x"), y1 = Real(players[0], "y");
        const double x2 = Real(players[1], "x"), y2 = Real(players[1], "y");
        for (int s = 1; s <= 4; ++s) {
            if (c.disconnectAfter > 0 && s == c.disconnectAfter + 1)
                HarnessAnswers.pads[0].connected = false;
            for (CInstance* p : players) SetVar(p, "shoot", RValue::Real(1));
            Step(1);
        }
        EXPECT_EQ(Errors(), "");
        EXPECT_EQ(Real(players[1], "x") != x2 || Real(players[1], "y") != y2, c.player2Walks);
        EXPECT_EQ(Real(players[0], "x") != x1 || Real(players[0], "y") != y1, c.player1Walks);
        EXPECT_EQ(Shots(), c.shots);
    }
}

// Both players on pad 0, which disconnects part way through a step: after
// each number of reads in turn, so at every point of either player's
// controls. Nothing errors, and no read after the pad went finds it.
TEST_F(PlayerControlsTest, APadGoneMidStepNeverErrors) {
    constexpr int32_t kMany = 1000000;
    int32_t perStep = -1;  // the reads of one step, counted by the first round
    for (int32_t reads = kMany; reads >= 0; reads = reads == kMany ? perStep : reads - 1) {
        SCOPED_TRACE(reads);
        GotoRoom(kBlankRoom);
        HarnessAnswers.pads[0] = HarnessPad{};
        HarnessAnswers.pads[0].connected = true;
        HarnessAnswers.pads[0].axes[1] = -1;
        HarnessAnswers.pads[0].down = {kTriggerR};
        Step(2);
        CInstance* players[2] = {Create("obj_player", 600, 360), Create("obj_player", 700, 360)};
        for (int k = 0; k < 2; ++k) {
            SetVar(players[k], "player", RValue::Real(k + 1));
            SetVar(players[k], "pistol", RValue::Real(3), 0);
            SetVar(players[k], "shoot", RValue::Real(1));
        }
        SetGlobal("player1", Real(players[0], "id"));
        SetGlobal("player2", Real(players[1], "id"));
        SetGlobal("coop", 1);
        SetGlobal("gp_1", 0);
        SetGlobal("gp_2", 0);
        HarnessAnswers.pads[0].readsLeft = reads;
        Step(1);
        if (reads == kMany) {
            perStep = kMany - HarnessAnswers.pads[0].readsLeft;
            ASSERT_GT(perStep, 4);
            EXPECT_EQ(Shots(), 2u);  // one pad fires for both
            continue;
        }
        const size_t shots = Shots();
        EXPECT_LE(shots, 2u);
        for (CInstance* p : players) SetVar(p, "shoot", RValue::Real(1));
        Step(1);
        EXPECT_EQ(Shots(), shots);  // gone for good
        EXPECT_EQ(Errors(), "");
    }
}

}  // namespace
