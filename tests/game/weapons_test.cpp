// The five weapons on the harness: each one's fire pattern and cooldown
// with the fire input held, the spreads at the ends of the random range,
// where the pistol bullets start, and the next / previous weapon table.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "engine/runtime/instance.h"
#include "engine/script/compiled_calls.h"
#include "game/game_names.h"
#include "game/stub_support.h"
#include "tests/game/game_harness.h"
#include "tests/game/harness_answers.h"

namespace {

class WeaponsTest : public GameHarness {
protected:
    void SetUp() override {
        GameHarness::SetUp();
        GotoRoom(kBlankRoom);
        SetGlobal("coop", 0);
        SetGlobal("game_mode", 0);
        SetGlobal("gp_1", -2);
        SetGlobal("input_mode", 3);
        SetGlobal("pause", 0);
        player = Create("obj_player", 640, 360);
        ASSERT_NE(player, nullptr);
        SetVar(player, "player", RValue::Real(1));
        SetVar(player, "alarm", RValue::Real(-1), 2);  // no music
        // The pointer right of the centre: the aim is 0.
        HarnessAnswers.mouseX = 1280;
        HarnessAnswers.mouseY = 360;
    }
    void TearDown() override {
        EXPECT_EQ(Errors(), "");
        GameHarness::TearDown();
    }
    void Arm(int weapon) {
        SetVar(player, "pistol", RValue::Real(1), weapon);
        SetVar(player, "pistol", RValue::Real(weapon), 0);
    }
    size_t Count(const char* object) const { return Instances(object).size(); }
    int SoundCount(int sound) const {
        int n = 0;
        for (const std::string& c : HarnessAnswers.calls)
            n += c.rfind("audio_play_sound " + std::to_string(sound) + " ", 0) == 0;
        return n;
    }
    RValue Shoot() {
        RValue r;
        CallScript(vtl_Script_scr_player_shoot, player, player, r);
        return r;
    }
    CInstance* player = nullptr;
};

// The left button held: the steps in which bullets leave (counted from 1),
// the bullets each time and the one sound each time.
TEST_F(WeaponsTest, HeldFireRates) {
    const struct {
        int weapon;
        const char* bullet;
        int sound;
        std::vector<int> shotSteps;
        int perShot;
        int steps;
    } cases[] = {
        {1, "obj_pistol_bullet", 57, {1, 6, 11}, 2, 12},
        {3, "obj_bullet", 55, {1, 4, 7, 10}, 1, 12},
        {4, "obj_shotgut_bullet", 56, {1, 36}, 6, 40},
    };
    Input("1 mouse down left\n");  // held through every case
    for (const auto& c : cases) {
        GotoRoom(kBlankRoom);
        player = Create("obj_player", 640, 360);
        SetVar(player, "player", RValue::Real(1));
        Arm(c.weapon);
        HarnessAnswers.calls.clear();
        std::vector<int> shotSteps;
        size_t before = 0;
        for (int s = 1; s <= c.steps; ++s) {
            Step(1);
            const size_t now = Count(c.bullet);
            if (now != before) {
                shotSteps.push_back(s);
                EXPECT_EQ(now - before, static_cast<size_t>(c.perShot)) << c.weapon;
            }
            before = now;
        }
        EXPECT_EQ(shotSteps, c.shotSteps) << c.weapon;
        EXPECT_EQ(SoundCount(c.sound), static_cast<int>(c.shotSteps.size())) << c.weapon;
    }
}

// An SMG burst: three bullets from one call, the later two from alarms 6
// and 7 (2 and 4, set in the begin step, so counted down in that step's
// alarm phase already: one and three steps later); one sound a burst; a
// burst every 9 steps.
TEST_F(WeaponsTest, SmgBursts) {
    Arm(5);
    HarnessAnswers.calls.clear();
    Input("1 mouse down left\n");
    std::vector<int> bulletSteps;
    size_t before = 0;
    for (int s = 1; s <= 12; ++s) {
        Step(1);
        for (size_t k = before; k < Count("obj_bullet"); ++k) bulletSteps.push_back(s);
        before = Count("obj_bullet");
    }
    EXPECT_EQ(bulletSteps, (std::vector<int>{1, 2, 4, 10, 11}));
    EXPECT_EQ(SoundCount(60) + SoundCount(61), 2);
    for (CInstance* b : Instances("obj_bullet")) EXPECT_EQ(Real(b, "for_smg"), 1);
}

// The burst's one sound by the draw random(2): below 1 snd_smg, else
// snd_smg_2.
TEST_F(WeaponsTest, TheSmgSoundByTheDraw) {
    Arm(5);
    const double cases[][2] = {{0.999, 60}, {1.0, 61}, {1.999, 61}};
    for (const auto& [drawn, sound] : cases) {
        SetVar(player, "shoot", RValue::Real(1));
        HarnessAnswers.calls.clear();
        HarnessAnswers.forcedRandom = {drawn, 4};
        Shoot();
        EXPECT_EQ(SoundCount(int(sound)), 1) << drawn;
        EXPECT_EQ(SoundCount(121 - int(sound)), 0) << drawn;
    }
    HarnessAnswers.forcedRandom.clear();
}

// random(n) forced to 0 and to just below n: the spread runs from
// aim - half + 0.75 to just below aim + half + 0.75.
TEST_F(WeaponsTest, SpreadsAreCentredThreeQuartersOfADegreeLeft) {
    const struct {
        int weapon;
        const char* bullet;
        double range;
    } cases[] = {{3, "obj_bullet", 4}, {4, "obj_shotgut_bullet", 12}, {5, "obj_bullet", 8}};
    for (const auto& c : cases) {
        for (double draw : {0.0, c.range - 1e-9}) {
            GotoRoom(kBlankRoom);
            player = Create("obj_player", 640, 360);
            Arm(c.weapon);
            SetVar(player, "direction_aim", RValue::Real(100));
            HarnessAnswers.forcedRandom.assign(16, draw);  // pellets draw their speed too
            Shoot();
            ASSERT_FALSE(Instances(c.bullet).empty());
            CInstance* b = Instances(c.bullet)[0];
            const double expected = 100 - c.range / 2 + draw + 0.75;
            EXPECT_NEAR(Real(b, "direction"), expected, 1e-6) << c.weapon << " " << draw;
            EXPECT_EQ(Real(b, "image_angle"), Real(b, "direction"));
            HarnessAnswers.forcedRandom.clear();
        }
    }
}

// Each pellet exists before its direction is drawn: its create event takes
// the first draw (speed 18 + random(4)), the shot the second. Six pellets,
// twelve draws, in that order.
TEST_F(WeaponsTest, APelletDrawsItsSpeedBeforeItsDirection) {
    Arm(4);
    SetVar(player, "direction_aim", RValue::Real(100));
    HarnessAnswers.forcedRandom.clear();
    for (int k = 0; k < 6; ++k) {
        HarnessAnswers.forcedRandom.push_back(0.5 * k);  // speed
        HarnessAnswers.forcedRandom.push_back(2.0 * k);  // direction
    }
    Shoot();
    HarnessAnswers.forcedRandom.clear();
    std::vector<std::vector<double>> seen;
    for (CInstance* b : Instances("obj_shotgut_bullet"))
        seen.push_back({Real(b, "speed"), Real(b, "direction"), Real(b, "image_angle")});
    ASSERT_EQ(seen.size(), 6u);
    std::sort(seen.begin(), seen.end());
    for (int k = 0; k < 6; ++k) {
        EXPECT_NEAR(seen[k][0], 18 + 0.5 * k, 1e-9) << k;
        EXPECT_NEAR(seen[k][1], 100 - 6 + 2.0 * k + 0.75, 1e-9) << k;
        EXPECT_EQ(seen[k][2], seen[k][1]) << k;
    }
}

// A shot clears only its own weapon's flag: right after the pistols the
// rifle and the SMG fire at once, and the pistols right after those; after
// the shotgun nothing fires until alarm 1 runs out.
TEST_F(WeaponsTest, AShotClearsOnlyItsOwnFlags) {
    const struct {
        int first, second;
        bool fires;
    } cases[] = {
        {1, 3, true},  {1, 5, true},  {3, 1, true},  {5, 4, true},  {1, 4, false},
        {4, 3, false}, {4, 5, false}, {4, 1, false}, {3, 5, false}, {5, 3, false},
    };
    const auto bullets = [this] {
        return Count("obj_pistol_bullet") + Count("obj_bullet") + Count("obj_shotgut_bullet");
    };
    for (const auto& c : cases) {
        GotoRoom(kBlankRoom);
        player = Create("obj_player", 640, 360);
        Arm(c.second);
        Arm(c.first);
        Shoot();
        SetVar(player, "pistol", RValue::Real(c.second), 0);
        const size_t before = bullets();
        Shoot();
        EXPECT_EQ(bullets() > before, c.fires) << c.first << " then " << c.second;
    }
}

// What one shot of each weapon sets on the player: the flash drawn in this
// step, the fire-rate timer and, for the SMG, the two later bullets; each
// later SMG bullet flashes again in its own step.
TEST_F(WeaponsTest, EachShotSetsItsFlashAndTimers) {
    const struct {
        int weapon;
        double flash, rate, second, third;
    } cases[] = {
        {1, 2, 5, -1, -1}, {3, 1, 3, -1, -1}, {4, 1, 35, -1, -1}, {5, 1, 9, 2, 4},
    };
    for (const auto& c : cases) {
        GotoRoom(kBlankRoom);
        player = Create("obj_player", 640, 360);
        Arm(c.weapon);
        SetVar(player, "alarm", RValue::Real(-1), 6);
        SetVar(player, "alarm", RValue::Real(-1), 7);
        Shoot();
        EXPECT_EQ(Real(player, "gun_flash"), c.flash) << c.weapon;
        EXPECT_EQ(Real(player, "alarm", 1), c.rate) << c.weapon;
        EXPECT_EQ(Real(player, "alarm", 6), c.second) << c.weapon;
        EXPECT_EQ(Real(player, "alarm", 7), c.third) << c.weapon;
    }
    SetVar(player, "gun_flash", RValue::Real(0));
    vtl_Object_obj_player_Other_11(player, player);
    EXPECT_EQ(Real(player, "gun_flash"), 1);
    EXPECT_EQ(Count("obj_bullet"), 2u);
}

// Pistol bullets start 10 either side across the aim and converge.
TEST_F(WeaponsTest, PistolBulletsStartEitherSide) {
    Arm(1);
    SetVar(player, "direction_aim", RValue::Real(0));
    Shoot();
    ASSERT_EQ(Count("obj_pistol_bullet"), 2u);
    std::vector<std::vector<double>> seen;
    for (CInstance* b : Instances("obj_pistol_bullet")) {
        seen.push_back({Real(b, "x"), Real(b, "y"), Real(b, "direction")});
        // direction is kept within [0, 360), image_angle as it was set
        EXPECT_NEAR(std::fmod(Real(b, "image_angle") + 360, 360), Real(b, "direction"), 1e-4);
    }
    std::sort(seen.begin(), seen.end(), [](const auto& a, const auto& b) { return a[1] < b[1]; });
    EXPECT_NEAR(seen[0][0], 640, 1e-4);
    EXPECT_NEAR(seen[0][1], 350, 1e-4);
    EXPECT_NEAR(seen[0][2], 359.25, 1e-9);  // -0.75, kept within [0, 360)
    EXPECT_NEAR(seen[1][1], 370, 1e-4);
    EXPECT_NEAR(seen[1][2], 0.75, 1e-9);
    EXPECT_EQ(Real(player, "gun_flash"), 2);
    EXPECT_EQ(Real(player, "alarm", 1), 5);
}

// No weapon, the saw, or a flag that is not exactly 1: nothing happens.
TEST_F(WeaponsTest, NothingFiresWithoutAReadyGun) {
    for (double weapon : {0.0, 2.0}) {
        SetVar(player, "pistol", RValue::Real(weapon), 0);
        EXPECT_EQ(Shoot().Kind(), VALUE_REAL);
    }
    Arm(1);
    SetVar(player, "can_fire", RValue::Real(0.5));
    Shoot();
    for (int weapon : {3, 5}) {  // nor a `shoot` of 0.7: equality with 1, not truth
        Arm(weapon);
        SetVar(player, "shoot", RValue::Real(0.7));
        Shoot();
    }
    EXPECT_EQ(Count("obj_pistol_bullet") + Count("obj_bullet") + Count("obj_shotgut_bullet"), 0u);
    EXPECT_EQ(Real(player, "gun_flash"), 0);
}

// Owned {1, 3, 5}: next and previous from each; none current takes the
// lowest; an owned flag of exactly 0.5 does not count; previous with only
// higher weapons owned wraps to the highest of them.
TEST_F(WeaponsTest, NextAndPreviousWeapon) {
    const struct {
        std::vector<double> owned;  // pistol[1..5]
        double current, next, previous;
    } cases[] = {
        {{1, 0, 1, 0, 1}, 3, 5, 1},   {{1, 0, 1, 0, 1}, 5, 1, 3}, {{1, 0, 1, 0, 1}, 1, 3, 5},
        {{1, 0, 1, 0, 1}, 0, 1, 1},   {{0, 0, 1, 0, 0}, 3, 3, 3}, {{0, 0, 0, 0, 0}, 0, 0, 0},
        {{0, 0, 0.5, 1, 0}, 4, 4, 4},
        // Owned only above the current one: previous wraps to the highest.
        {{0, 0, 1, 1, 0}, 2, 3, 4},   {{0, 0, 1, 0, 1}, 1, 3, 5}, {{0, 1, 1, 0, 1}, 2, 3, 5},
    };
    for (const auto& c : cases) {
        for (bool next : {true, false}) {
            for (int k = 1; k <= 5; ++k) SetVar(player, "pistol", RValue::Real(c.owned[k - 1]), k);
            SetVar(player, "pistol", RValue::Real(c.current), 0);
            RValue r;
            CallScript(next ? vtl_Script_scr_next_weapon : vtl_Script_scr_previous_weapon, player,
                       player, r);
            EXPECT_EQ(Real(player, "pistol", 0), next ? c.next : c.previous)
                << c.current << (next ? " next" : " previous");
        }
    }
}

// The saw becoming current creates one blade; a second call keeps it.
TEST_F(WeaponsTest, TheSawCreatesItsBladeOnce) {
    SetVar(player, "pistol", RValue::Real(1), 2);
    SetVar(player, "pistol", RValue::Real(1), 4);
    RValue r;
    CallScript(vtl_Script_scr_next_weapon, player, player, r);
    EXPECT_EQ(Real(player, "pistol", 0), 2);
    ASSERT_EQ(Count("obj_blade"), 1u);
    EXPECT_EQ(Real(player, "got_saw"), Real(Instances("obj_blade")[0], "id"));
    SetVar(player, "pistol", RValue::Real(0), 4);
    CallScript(vtl_Script_scr_previous_weapon, player, player, r);
    EXPECT_EQ(Count("obj_blade"), 1u);
    // Switching away removes the blade in the step event.
    SetVar(player, "pistol", RValue::Real(1), 0);
    Step(1);
    EXPECT_EQ(Count("obj_blade"), 0u);
    EXPECT_EQ(Real(player, "got_saw"), 0);
}

}  // namespace
