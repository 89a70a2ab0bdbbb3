// Turrets on the harness: placement against the unlocked count, pick-up by
// keys and face buttons (and the HUD flags a contact raises), the shooting
// turret's alarm cycle and choice of target, the slowing turret's rays,
// lines of sight through walls and doors, and the two projectiles: the ray's
// reach and slow, the bullet's damage and the gain of its shot.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "tests/game/play_fixture.h"

namespace {

class TurretsTest : public PlayFixture {
protected:
    // A turret beside the player, touching it.
    CInstance* TurretAtPlayer(const char* object) {
        return Create(object, static_cast<float>(Real(player, "x") + 10),
                      static_cast<float>(Real(player, "y")));
    }
    // The steps (counted from 1) in which bullets were created, over n steps.
    std::vector<int> ShotSteps(int n) {
        std::vector<int> steps;
        size_t before = Count("obj_turret_bullet");
        for (int s = 1; s <= n; ++s) {
            Step(1);
            if (Count("obj_turret_bullet") > before) steps.push_back(s);
            before = Count("obj_turret_bullet");
        }
        return steps;
    }
};

// C places a slowing turret (released in step 2) while obj_hud.turret
// exceeds the turrets standing; a placement sets turret_pickup to 0.
TEST_F(TurretsTest, PlacementOnlyWhileUnlockedTurretsExceedStandingOnes) {
    const struct {
        double unlocked;
        int standing;
        bool placed;
    } cases[] = {{1, 0, true}, {1, 1, false}, {2, 1, true}, {4, 3, true}, {4, 4, false}};
    for (const auto& c : cases) {
        Fresh();
        SetGlobal("turret_pickup", 2);
        SetVar(hud, "turret", RValue::Real(c.unlocked));
        for (int k = 0; k < c.standing; ++k) Create("obj_turret_ak", 100.0f + 60 * k, 100);
        Input("1 key down c\n2 key up c\n");
        Step(2);
        EXPECT_EQ(Count("obj_turret_slow"), c.placed ? 1u : 0u) << c.unlocked << " " << c.standing;
        // Set to 0 by the placement, then to 1 by the player standing on it.
        EXPECT_EQ(GlobalReal("turret_pickup"), c.placed ? 1 : 2) << c.unlocked;
    }
}

// The pick-up inputs of a player touching a turret. One player: V, F,
// keypad 3 or the face button of any pad slot; co-op: player 1's keys or
// its own pad, player 2's own pad only.
TEST_F(TurretsTest, PickUpByKeysAndFaceButtons) {
    const struct {
        const char* key;  // "" for none
        int pad;          // slot with face button 1 pressed, -1 for none
        bool coop, second;
        bool taken;
        double inputMode;  // when taken
    } cases[] = {
        {"v", -1, false, false, true, 0},   {"f", -1, false, false, true, 0},
        {"#99", -1, false, false, true, 0}, {"", 2, false, false, true, 1},
        {"", 0, false, false, true, 1},     {"g", -1, false, false, false, 0},
        {"v", -1, true, true, false, 0},    {"", 1, true, true, true, 1},
        {"", 0, true, true, false, 0},      {"", 0, true, false, true, 1},
        {"f", -1, true, false, true, 0},
    };
    for (const auto& c : cases) {
        Fresh();
        RValue r;
        CallScript(vtl_Script_scr_remap_gamepads, player, player, r);
        CInstance* toucher = player;
        if (c.coop) {
            SetGlobal("coop", 1);
            SetGlobal("gp_1", 0);
            SetGlobal("gp_2", 1);
            CInstance* second = Player(2, 100, 600);
            if (c.second) {
                SetVar(player, "x", RValue::Real(100));
                SetVar(second, "x", RValue::Real(640));
                SetVar(second, "y", RValue::Real(360));
                toucher = second;
            }
        }
        SetGlobal("input_mode", 3);
        Create("obj_turret_ak", static_cast<float>(Real(toucher, "x") + 10),
               static_cast<float>(Real(toucher, "y")));
        if (c.pad >= 0) {
            HarnessAnswers.pads[c.pad].connected = true;
            HarnessAnswers.pads[c.pad].down = {kPadFace1};
        }
        if (*c.key) Input(std::string("1 key down ") + c.key + "\n2 key up " + c.key + "\n");
        Step(1);
        EXPECT_EQ(Count("obj_par_turret"), c.taken ? 0u : 1u) << c.key << " " << c.pad;
        EXPECT_EQ(Sounds(res::snd_pickup), c.taken ? 1 : 0) << c.key << " " << c.pad;
        if (c.taken) {
            EXPECT_EQ(GlobalReal("input_mode"), c.inputMode) << c.key << " " << c.pad;
        }
        if (c.pad >= 0) HarnessAnswers.pads[c.pad] = HarnessPad{};
        Step(1);  // keys and buttons let go
    }
}

// A key and a face button in one step: the pick-up runs twice (two sounds),
// one turret goes and nothing is duplicated.
TEST_F(TurretsTest, KeyAndFaceButtonTogetherPickUpTwice) {
    RValue r;
    CallScript(vtl_Script_scr_remap_gamepads, player, player, r);
    TurretAtPlayer("obj_turret_slow");
    HarnessAnswers.pads[0].connected = true;
    HarnessAnswers.pads[0].down = {kPadFace1};
    Input("1 key down v\n");
    Step(1);
    EXPECT_EQ(Count("obj_par_turret"), 0u);
    EXPECT_EQ(Sounds(res::snd_pickup), 2);
    EXPECT_EQ(GlobalReal("turret_pickup"), 0);
    EXPECT_EQ(Real(hud, "player_pickup"), 0);
}

// The three pick-up keys pressed together: the test stops at the first,
// so the pick-up runs once (one sound), by the keyboard.
TEST_F(TurretsTest, ThreeKeysTogetherPickUpOnce) {
    RValue r;
    CallScript(vtl_Script_scr_remap_gamepads, player, player, r);
    TurretAtPlayer("obj_turret_slow");
    Input("1 key down v\n1 key down f\n1 key down #99\n");
    Step(1);
    EXPECT_EQ(Count("obj_par_turret"), 0u);
    EXPECT_EQ(Sounds(res::snd_pickup), 1);
    EXPECT_EQ(GlobalReal("input_mode"), 0);
}

// Before the first placement (turret_pickup 2) a contact only names the
// turret; once one is placed, contacts raise the flags for each player.
TEST_F(TurretsTest, ContactFlagsAndTheLevelStartBlock) {
    SetGlobal("turret_pickup", 2);
    CInstance* t = TurretAtPlayer("obj_turret_ak");
    Input("1 key down v\n");
    Step(1);
    EXPECT_EQ(Count("obj_par_turret"), 1u);
    EXPECT_EQ(GlobalReal("turret_pickup"), 2);
    EXPECT_EQ(Real(hud, "player_pickup"), 0);
    EXPECT_EQ(Real(hud, "closest_turret"), Id(t));

    // After a placement: one player touching two turrets leaves its number;
    // both players touching leave 3; a step without contact clears both.
    SetGlobal("turret_pickup", 0);
    Create("obj_turret_slow", static_cast<float>(Real(player, "x") - 10), 360);
    Step(1);
    EXPECT_EQ(GlobalReal("turret_pickup"), 1);
    EXPECT_EQ(Real(hud, "player_pickup"), 1);
    SetGlobal("coop", 1);
    Player(2, 640, 370);
    Step(1);
    EXPECT_EQ(Real(hud, "player_pickup"), 3);
    for (CInstance* p : Instances("obj_player")) SetVar(p, "x", RValue::Real(100));
    for (CInstance* p : Instances("obj_player")) SetVar(p, "y", RValue::Real(100));
    Step(1);
    EXPECT_EQ(GlobalReal("turret_pickup"), 0);
    EXPECT_EQ(Real(hud, "player_pickup"), 0);
}

// Placed with C and picked up with V in the same step: it goes at once.
TEST_F(TurretsTest, PickedUpInTheStepOfItsPlacement) {
    SetGlobal("turret_pickup", 2);
    Input("1 key down c\n2 key up c\n2 key down v\n");
    Step(2);
    EXPECT_EQ(Count("obj_par_turret"), 0u);
    EXPECT_EQ(Sounds(res::snd_pickup), 1);
    Step(1);
    EXPECT_EQ(Count("obj_par_turret"), 0u);
}

// The shooting turret's alarm: first at 5 steps after placement, then every
// 10 (8 in defence); with an enemy always in sight it fires at each.
TEST_F(TurretsTest, TheShootingTurretsAlarmCycle) {
    for (double mode : {1.0, 2.0}) {
        Fresh();
        SetGlobal("game_mode", mode);
        Thing("obj_zombie", 1600, 100);  // far: the bullets fly long
        Create("obj_turret_ak", 100, 100);
        const std::vector<int> expected =
            mode == 2 ? std::vector<int>{5, 13, 21, 29} : std::vector<int>{5, 15, 25};
        EXPECT_EQ(ShotSteps(expected.back()), expected) << mode;
    }
}

// No enemy in sight when the alarm fires: the turret stays ready and fires
// at the first enemy that comes into view, then keeps its own rhythm.
TEST_F(TurretsTest, AReadyTurretFiresAtOnceAtAnEnemyComingIntoView) {
    Create("obj_turret_ak", 100, 100);
    Step(7);
    EXPECT_EQ(Count("obj_turret_bullet"), 0u);
    Thing("obj_zombie", 1600, 100);
    EXPECT_EQ(ShotSteps(10), (std::vector<int>{1, 8}));  // steps 8 and 15 after placement
}

// Paused, the alarm stands still; afterwards the rhythm resumes.
TEST_F(TurretsTest, ThePauseHoldsTheAlarm) {
    // Paused from its placement on, it holds the 5 its create event saved.
    SetGlobal("pause", 1);
    CInstance* held = Create("obj_turret_ak", 300, 300);
    Step(3);
    EXPECT_EQ(Real(held, "alarm", 0), 5);
    SetGlobal("pause", 0);
    CInstance* t = Create("obj_turret_ak", 100, 100);
    Step(2);
    EXPECT_EQ(Real(t, "alarm", 0), 3);
    SetGlobal("pause", 1);
    Step(6);
    EXPECT_EQ(Real(t, "alarm", 0), 3);
    SetGlobal("pause", 0);
    Step(3);
    EXPECT_EQ(Real(t, "can_fire"), 1);
}

// The first enemy of the iteration that the turret can see is the target;
// one behind a wall is passed over, and one destroyed earlier in the step
// is never aimed at.
TEST_F(TurretsTest, TheFirstVisibleEnemyInIterationOrder) {
    Thing("obj_zombie", 1400, 100);
    Thing("obj_zombie", 100, 1400);
    Thing("obj_zombie_ranged", 1400, 1400);
    const std::vector<CInstance*> order = Instances("obj_par_enemy");
    ASSERT_EQ(order.size(), 3u);
    CInstance* t = Create("obj_turret_ak", 100, 100);
    SetVar(t, "can_fire", RValue::Real(1));
    vtl_Object_obj_turret_ak_Step_2(t, t);
    EXPECT_EQ(Real(t, "target"), Id(order[0]));
    EXPECT_EQ(Count("obj_turret_bullet"), 1u);
    EXPECT_EQ(Real(t, "can_fire"), 0);

    // A wall on the line to the first: the second is the target.
    const double fx = Real(order[0], "x"), fy = Real(order[0], "y");
    Thing("obj_block", static_cast<float>((fx + 100) / 2), static_cast<float>((fy + 100) / 2));
    SetVar(t, "can_fire", RValue::Real(1));
    vtl_Object_obj_turret_ak_Step_2(t, t);
    EXPECT_EQ(Real(t, "target"), Id(order[1]));
    const double aim = Real(t, "direction");
    const double dx = Real(order[1], "x") - 100, dy = Real(order[1], "y") - 100;
    EXPECT_NEAR(aim, std::fmod(std::atan2(-dy, dx) * 180 / M_PI + 360, 360), 1e-9);

    // The second destroyed before the end step: the third.
    RValue r;
    CallBuiltin(bf::instance_destroy, order[1], order[1], r);
    SetVar(t, "can_fire", RValue::Real(1));
    vtl_Object_obj_turret_ak_Step_2(t, t);
    EXPECT_EQ(Real(t, "target"), Id(order[2]));
}

// The bullet leaves along the turret's new aim turned by random(6) - 3,
// drawn once the bullet exists: from 3 degrees clockwise up to just short of
// 3 counter-clockwise; its image is turned the same way.
TEST_F(TurretsTest, TheBulletsSpreadAboutTheAim) {
    Thing("obj_zombie", 100, 1400);  // straight down the screen: aim 270
    for (double drawn : {0.0, 3.0, 6 - 1e-9}) {
        for (CInstance* b : Instances("obj_turret_bullet")) {
            RValue r;
            CallBuiltin(bf::instance_destroy, b, b, r);
        }
        CInstance* t = Create("obj_turret_ak", 100, 100);
        SetVar(t, "can_fire", RValue::Real(1));
        HarnessAnswers.forcedRandom = {drawn};
        vtl_Object_obj_turret_ak_Step_2(t, t);
        HarnessAnswers.forcedRandom.clear();
        ASSERT_EQ(Count("obj_turret_bullet"), 1u) << drawn;
        CInstance* b = Instances("obj_turret_bullet")[0];
        EXPECT_NEAR(Real(t, "direction"), 270, 1e-9);
        EXPECT_NEAR(Real(b, "direction"), 267 + drawn, 1e-4) << drawn;
        EXPECT_EQ(Real(b, "image_angle"), Real(b, "direction")) << drawn;
        RValue r;
        CallBuiltin(bf::instance_destroy, t, t, r);
    }
}

// A turret set down on a prop never sees anything: the prop is on every line.
TEST_F(TurretsTest, ATurretPlacedOnASolidNeverFires) {
    Thing("obj_block", 100, 100);
    Thing("obj_zombie", 600, 100);
    Create("obj_turret_ak", 100, 100);
    Create("obj_turret_slow", 100, 100);
    Step(30);
    EXPECT_EQ(Count("obj_turret_bullet"), 0u);
    EXPECT_EQ(Count("obj_slowing_ray"), 0u);
    EXPECT_EQ(Count("obj_par_turret"), 2u);
}

// One ray per enemy in sight whose bounding box lies less than 200 from the
// turret's, never at a zombie bomb; a closed door blocks, a door open by 1
// does not.
TEST_F(TurretsTest, TheSlowingTurretsRays) {
    const struct {
        const char* enemy;
        double gap;
        const char* between;  // object standing halfway, "" for none
        double doorD;
        int rays;
    } cases[] = {
        {"obj_zombie", 120, "", 0, 1},         {"obj_zombie_ranged", 199, "", 0, 1},
        {"obj_zombie", 200, "", 0, 0},         {"obj_zombie", 400, "", 0, 0},
        {"obj_zombie_bomb", 120, "", 0, 0},    {"obj_zombie", 120, "obj_block", 0, 0},
        {"obj_zombie", 120, "obj_door", 0, 0}, {"obj_zombie", 120, "obj_door", 1, 1},
    };
    for (const auto& c : cases) {
        Fresh(640, 900);
        CInstance* t = Create("obj_turret_slow", 100, 100);
        CInstance* enemy = Thing(c.enemy, 400, 100);
        RValue gap;
        CallBuiltin(bf::distance_to_object, enemy, enemy, gap, RValue::Real(Id(t)));
        const double x = 400 + c.gap - gap.val;
        SetVar(enemy, "x", RValue::Real(x));
        if (*c.between) {
            CInstance* b = Thing(c.between, static_cast<float>((x + 100) / 2), 100);
            SetVar(b, "d", RValue::Real(c.doorD));
        }
        vtl_Object_obj_turret_slow_Step_2(t, t);
        EXPECT_EQ(Count("obj_slowing_ray"), static_cast<size_t>(c.rays))
            << c.enemy << " " << c.gap << " " << c.between << " " << c.doorD;
        if (c.rays) {
            EXPECT_EQ(Real(t, "target"), Id(enemy));
        }
    }
}

// Three enemies in range: three rays in every step, each along its aim.
TEST_F(TurretsTest, ARayPerEnemyInEveryStep) {
    for (float y : {60.0f, 100.0f, 140.0f}) Thing("obj_zombie", 260, y);
    CInstance* t = Create("obj_turret_slow", 100, 100);
    vtl_Object_obj_turret_slow_Step_2(t, t);
    EXPECT_EQ(Count("obj_slowing_ray"), 3u);
    std::vector<double> aims;
    for (CInstance* ray : Instances("obj_slowing_ray")) {
        EXPECT_EQ(Real(ray, "direction"), Real(ray, "image_angle"));
        EXPECT_EQ(Real(ray, "speed"), 23);
        aims.push_back(Real(ray, "direction"));
    }
    // Each ray leaves exactly along the turret's aim at its enemy; the gun
    // keeps the last enemy's direction, and that enemy is the target.
    std::vector<double> expected;
    for (CInstance* z : Instances("obj_par_enemy"))
        expected.push_back(
            std::fmod(std::atan2(100 - Real(z, "y"), Real(z, "x") - 100) * 180 / M_PI + 360, 360));
    std::vector<double> sortedAims = aims, sortedExpected = expected;
    std::sort(sortedAims.begin(), sortedAims.end());
    std::sort(sortedExpected.begin(), sortedExpected.end());
    // (direction is held in single precision)
    for (size_t k = 0; k < 3; ++k) EXPECT_NEAR(sortedAims[k], sortedExpected[k], 1e-4) << k;
    EXPECT_NEAR(Real(t, "direction"), expected.back(), 1e-4);
    EXPECT_EQ(Real(t, "target"), Id(Instances("obj_par_enemy").back()));
    vtl_Object_obj_turret_slow_Step_2(t, t);
    EXPECT_EQ(Count("obj_slowing_ray"), 6u);
    SetGlobal("pause", 1);  // paused: no ray
    vtl_Object_obj_turret_slow_Step_2(t, t);
    EXPECT_EQ(Count("obj_slowing_ray"), 6u);
}

// The visibility update goes on while paused: a turret beyond the draw
// distance of the player is hidden by its end step, paused or not.
TEST_F(TurretsTest, TheVisibilityUpdateGoesOnWhilePaused) {
    SetGlobal("draw_distance", 410);
    for (const char* object : {"obj_turret_ak", "obj_turret_slow"}) {
        for (double pause : {0.0, 1.0}) {
            CInstance* t = Create(object, static_cast<float>(Real(player, "x") + 1500), 360);
            SetVar(t, "visible", RValue::Real(1));
            SetGlobal("pause", pause);
            if (std::string(object) == "obj_turret_ak")
                vtl_Object_obj_turret_ak_Step_2(t, t);
            else
                vtl_Object_obj_turret_slow_Step_2(t, t);
            EXPECT_EQ(Real(t, "visible"), 0) << object << " " << pause;
            SetGlobal("pause", 0);
            RValue r;
            CallBuiltin(bf::instance_destroy, t, t, r);
        }
    }
}

// A ray that meets nothing moves 23 a step and vanishes in its tenth step,
// 207 units out; paused it neither moves nor ages.
TEST_F(TurretsTest, ARayEndsAt207Units) {
    CInstance* ray = Create("obj_slowing_ray", 100, 300);
    SetVar(ray, "direction", RValue::Real(0));
    Step(3);
    SetGlobal("pause", 1);
    Step(5);
    EXPECT_NEAR(Real(ray, "x"), 100 + 3 * 23, 1e-4);
    SetGlobal("pause", 0);
    double last = 0;
    int steps = 0;
    while (Count("obj_slowing_ray") == 1 && steps < 20) {
        last = Real(ray, "x");
        Step(1);
        ++steps;
    }
    EXPECT_NEAR(last, 307, 1e-4);
    EXPECT_EQ(steps, 7);
}

// A ray slows the enemy it meets (slow 2.7, alarm 1 at 2) and ends; a wall
// ends it without effect.
TEST_F(TurretsTest, ARaySlowsTheFirstEnemyItMeets) {
    CInstance* near = Thing("obj_zombie", 160, 300);
    CInstance* far = Thing("obj_zombie", 260, 300);
    for (CInstance* z : {near, far}) SetVar(z, "slow", RValue::Real(0));
    CInstance* ray = Create("obj_slowing_ray", 100, 300);
    SetVar(ray, "direction", RValue::Real(0));
    // Checked in the step the ray ends: the enemy's alarm 1 ends the slow
    // two steps later.
    for (int s = 0; s < 10 && Count("obj_slowing_ray") == 1; ++s) Step(1);
    EXPECT_EQ(Real(near, "slow"), 2.7);
    EXPECT_EQ(Real(near, "alarm", 1), 2);
    EXPECT_EQ(Real(far, "slow"), 0);
    EXPECT_EQ(Count("obj_slowing_ray"), 0u);

    Thing("obj_block", 160, 500);
    CInstance* behind = Thing("obj_zombie", 260, 500);
    SetVar(behind, "slow", RValue::Real(0));
    ray = Create("obj_slowing_ray", 100, 500);
    SetVar(ray, "direction", RValue::Real(0));
    Step(8);
    EXPECT_EQ(Real(behind, "slow"), 0);
    EXPECT_EQ(Count("obj_slowing_ray"), 0u);
}

// A bullet takes 12 hp, marks the enemy, feeds no bar and ends; with
// penetration it flies on; an exploding zombie is hit through its hit box.
TEST_F(TurretsTest, TheTurretBulletsHit) {
    const struct {
        double penetration, oneShot;
        double hp;
        bool survives;
    } cases[] = {{0, 0, 28, false}, {1, 0, 28, true}, {0, 1, -13, false}};
    for (const auto& c : cases) {
        Fresh();
        SetGlobal("penetration", c.penetration);
        SetGlobal("one_shot", c.oneShot);
        CInstance* z = Thing("obj_zombie", 300, 300);
        SetVar(z, "hp", RValue::Real(40));
        CInstance* b = Create("obj_turret_bullet", 300, 300);
        SetVar(b, "speed", RValue::Real(0));
        Step(1);
        EXPECT_EQ(Real(z, "hp"), c.hp) << c.penetration << c.oneShot;
        EXPECT_EQ(Real(z, "color"), 255);
        EXPECT_EQ(Count("obj_turret_bullet"), c.survives ? 1u : 0u);
        for (const char* bar : {"pistol", "saw", "ak", "shotgun", "smg"})
            EXPECT_EQ(Real(hud, bar), 0) << bar;
    }
    // Paused, a bullet standing in an enemy still deals its 12 (its damage
    // does not test the pause), but the parent's hit leaves no red mark.
    SetGlobal("one_shot", 0);
    SetGlobal("penetration", 0);
    CInstance* z = Thing("obj_zombie", 300, 900);
    SetVar(z, "hp", RValue::Real(40));
    SetVar(z, "color", RValue::Real(16777215));
    Create("obj_turret_bullet", 300, 900);
    SetGlobal("pause", 1);
    Step(1);
    EXPECT_EQ(Real(z, "hp"), 28);
    EXPECT_EQ(Real(z, "color"), 16777215);
    SetGlobal("pause", 0);
    CInstance* body = Thing("obj_zombie_explosive", 300, 600);
    SetVar(body, "hp", RValue::Real(40));
    CInstance* b = Create("obj_turret_bullet", 300, 600);
    vtl_Object_obj_turret_bullet_Collision_168(b, body);
    EXPECT_EQ(Real(body, "hp"), 40);
    CInstance* box = Thing("obj_zombie_explosive_hit_box", 300, 600);
    SetVar(box, "master", RValue::Real(Id(body)));
    vtl_Object_obj_turret_bullet_Collision_30(b, box);
    EXPECT_EQ(Real(body, "hp"), 28);
}

// The shot's gain: clamp(volume x 9 x |d / 350 - 1|, 0, 1) for the gap d to
// the nearest player: 0.9 at 300 with volume 0.7, silent from 350 on.
TEST_F(TurretsTest, TheBulletsShotFadesWithDistance) {
    const struct {
        double gap, volume, gain;  // gain < 0: no sound
    } cases[] = {{300, 0.7, 0.9},     {100, 0.7, 1},  {340, 0.7, 0.18},
                 {349, 1, 9.0 / 350}, {350, 0.7, -1}, {400, 0.7, -1}};
    for (const auto& c : cases) {
        Fresh(100, 100);
        SetGlobal("op_effects_volume", c.volume);
        // The bounding-box gap of a bullet at x from the player: measured once.
        CInstance* probe = Create("obj_turret_bullet", 1000, 100);
        RValue gap;
        CallBuiltin(bf::distance_to_object, probe, probe, gap, RValue::Real(res::obj_player));
        const double offset = gap.val - 900;
        RValue r;
        CallBuiltin(bf::instance_destroy, probe, probe, r);
        HarnessAnswers.calls.clear();
        Create("obj_turret_bullet", static_cast<float>(100 + c.gap - offset), 100);
        const std::vector<std::string> gains = HarnessAnswers_Calls("audio_sound_gain ");
        EXPECT_EQ(Sounds(res::snd_turret), c.gain < 0 ? 0 : 1) << c.gap;
        if (c.gain < 0) continue;
        ASSERT_EQ(gains.size(), 1u) << c.gap;
        double id = 0, gain = 0, time = -1;
        ASSERT_EQ(std::sscanf(gains[0].c_str(), "audio_sound_gain %lf %lf %lf", &id, &gain, &time),
                  3);
        EXPECT_NEAR(gain, c.gain, 1e-9) << c.gap;
        EXPECT_EQ(time, 0);
    }
}

// The drawing: the base turned 45 degrees, the gun turned to the aim, sub-image 0 for the shooting
// turret and 1 for the slowing one.
TEST_F(TurretsTest, Drawing) {
    for (const char* object : {"obj_turret_ak", "obj_turret_slow"}) {
        Fresh();
        CInstance* t = Create(object, 200, 300);
        SetVar(t, "direction", RValue::Real(30));
        EXPECT_EQ(Real(t, "color"), 16777215) << object;  // untinted before the weather's shade
        HarnessAnswers_RecordRendering();
        HarnessAnswers.calls.clear();
        if (std::string(object) == "obj_turret_ak")
            vtl_Object_obj_turret_ak_Draw_0(t, t);
        else
            vtl_Object_obj_turret_slow_Draw_0(t, t);
        const std::string n = std::string(object) == "obj_turret_ak" ? "0" : "1";
        const std::vector<std::string> sprites = HarnessAnswers_Calls("draw_sprite_ext ");
        ASSERT_EQ(sprites.size(), 2u) << object;
        EXPECT_EQ(sprites[0].rfind("draw_sprite_ext 43 " + n + " 0 0 1 1 45 ", 0), 0u)
            << sprites[0];
        EXPECT_EQ(sprites[1].rfind("draw_sprite_ext 44 " + n + " 0 0 1 1 30 ", 0), 0u)
            << sprites[1];
        EXPECT_EQ(HarnessAnswers_Calls("d3d_set_lighting "),
                  (std::vector<std::string>{"d3d_set_lighting 0", "d3d_set_lighting 1"}));
        // The base 17 above the ground, the gun 18.
        EXPECT_EQ(HarnessAnswers_Calls("d3d_transform_set_translation "),
                  (std::vector<std::string>{"d3d_transform_set_translation 200 300 17",
                                            "d3d_transform_set_translation 200 300 18"}));
    }
}

// One turret unlocked (the bars' work is the HUD's): C sets down a slowing
// turret and X a shooting one, each announcing itself. With a zombie in
// sight the slowing turret's rays slow it, and the shooting turret fires
// at its alarm's fifth count, heard near the player.
TEST_F(TurretsTest, PlacedWithTheKeysTheyFire) {
    const struct {
        const char* key;
        const char* object;
    } cases[] = {{"c", "obj_turret_slow"}, {"x", "obj_turret_ak"}};
    for (const auto& c : cases) {
        Fresh();
        CInstance* zombie = Thing("obj_zombie", 800, 360);
        SetVar(zombie, "slow", RValue::Real(0));
        Input(std::string("1 key down ") + c.key + "\n2 key up " + c.key + "\n");
        Step(2);
        ASSERT_EQ(Count(c.object), 1u) << c.key;
        EXPECT_EQ(Sounds(res::snd_en_turret_placed), 1);
        if (std::string(c.key) == "c") {
            Step(8);  // the ray flies 23 a step
            EXPECT_EQ(Real(zombie, "slow"), 2.7);
            EXPECT_EQ(Real(First(c.object), "target"), Id(zombie));
            continue;
        }
        // Placed in the begin step of step 2, before that step's alarm
        // phase: the alarm's fifth count is in step 6.
        Step(3);
        EXPECT_EQ(Count("obj_turret_bullet"), 0u);
        Step(1);
        EXPECT_EQ(Count("obj_turret_bullet"), 1u);
        EXPECT_EQ(Sounds(res::snd_turret), 1);
        EXPECT_EQ(Real(First(c.object), "target"), Id(zombie));
    }
}

// From the bars to a firing turret: with every bar full and no turret
// unlocked, C places nothing; the HUD's step unlocks one and empties the
// bars, C then sets a slowing turret down and its rays reach the zombie in
// sight and slow it.
TEST_F(TurretsTest, FullBarsUnlockATurretThatCPlacesAndFires) {
    SetVar(hud, "turret", RValue::Real(0));
    CInstance* zombie = Thing("obj_zombie", 800, 360);
    SetVar(zombie, "slow", RValue::Real(0));
    Input("1 key down c\n2 key up c\n");
    Step(2);
    EXPECT_EQ(Count("obj_turret_slow"), 0u);
    for (const char* bar : {"pistol", "saw", "ak", "shotgun", "smg"})
        SetVar(hud, bar, RValue::Real(100));
    Step(1);
    ASSERT_EQ(Real(hud, "turret"), 1);
    EXPECT_EQ(Sounds(res::snd_en_turret_unlock), 1);
    EXPECT_EQ(Real(hud, "smg"), 0);
    Input("1 key down c\n2 key up c\n");
    Step(2);
    ASSERT_EQ(Count("obj_turret_slow"), 1u);
    EXPECT_EQ(Sounds(res::snd_en_turret_placed), 1);
    size_t rays = 0;
    for (int s = 0; s < 8; ++s) {
        Step(1);
        rays = std::max(rays, Count("obj_slowing_ray"));
    }
    EXPECT_GE(rays, 1u);
    EXPECT_EQ(Real(zombie, "slow"), 2.7);
    EXPECT_EQ(Real(First("obj_turret_slow"), "target"), Id(zombie));
}

}  // namespace
