// Power-ups and the pickup spawner on the harness: the timed effects'
// durations through the camera's alarms (and a re-take restarting them),
// the bomb's marks, kill record and bar, one take when both players touch
// it, the spawner's timing with its wait clamped to at least one step, the
// choice of power-up by mode, and the pause holding the alarms.
#include <algorithm>
#include <string>
#include <vector>

#include "engine/graphics/display_state.h"

#include "tests/game/play_fixture.h"
#include "tests/game/save_area_files.h"

namespace {

class PowerupsTest : public PlayFixture {
protected:
    void SetUp() override {
        PlayFixture::SetUp();
        GameStub_Record(true);
    }
    void TearDown() override {
        GameStub_Record(false);
        PlayFixture::TearDown();
    }
    // A camera whose alarms time the effects.
    CInstance* Camera() {
        CInstance* cam = Create("obj_cam", 0, 0);
        EXPECT_NE(cam, nullptr);
        return cam;
    }
    CInstance* AtPlayer(const char* object) {
        return Create(object, static_cast<float>(Real(player, "x")),
                      static_cast<float>(Real(player, "y")));
    }
    // The "Stats" totals of save slot 1, as the kill records left them.
    std::string SaveOne() const {
        return ReadSaveText(files->save.File("Valmorth_Tessrift_Save_1"));
    }
};

// One-shot kills 375 steps (475 in defence), penetration 750 (850): the
// flag is on from the take until the camera's alarm runs out.
TEST_F(PowerupsTest, TimedEffectsLastTheirDurations) {
    const struct {
        const char* object;
        const char* flag;
        int alarm;
        double mode;
        int steps;
        double spanish;
        int voice;
    } cases[] = {
        {"obj_powerup_one_shot_kills", "one_shot", 0, 1, 375, 0, res::snd_en_one_shot_kill},
        {"obj_powerup_one_shot_kills", "one_shot", 0, 2, 475, 0, res::snd_en_one_shot_kill},
        {"obj_powerup_penetration", "penetration", 1, 0, 750, 0, res::snd_en_penetration},
        {"obj_powerup_penetration", "penetration", 1, 2, 850, 1, res::snd_es_penetration},
    };
    for (const auto& c : cases) {
        Fresh();
        CInstance* cam = Camera();
        SetGlobal("game_mode", c.mode);
        SetGlobal("is_spanish", c.spanish);
        AtPlayer(c.object);
        HarnessAnswers.calls.clear();
        Step(1);
        EXPECT_EQ(Count("obj_par_powerup"), 0u) << c.object;
        EXPECT_EQ(Real(cam, "alarm", c.alarm), c.steps) << c.object << " " << c.mode;
        EXPECT_EQ(GlobalReal(c.flag), 1);
        EXPECT_EQ(Sounds(c.voice), 1) << c.object;
        // The voice line still playing (a weapon's) is stopped before the new one.
        const std::vector<std::string>& calls = HarnessAnswers.calls;
        const std::string weaponLine = "audio_stop_sound " + std::to_string(c.spanish > 0 ? res::snd_es_pistols : res::snd_en_pistols);
        const auto stop = std::find(calls.begin(), calls.end(), weaponLine);
        const auto play = std::find_if(calls.begin(), calls.end(), [&](const std::string& call) {
            return call.rfind("audio_play_sound " + std::to_string(c.voice) + " ", 0) == 0;
        });
        EXPECT_LT(stop, play) << c.object;
        EXPECT_EQ(Real(hud, "skulls"), 1);
        Step(c.steps - 1);
        EXPECT_EQ(GlobalReal(c.flag), 1) << c.object << " " << c.mode;
        Step(1);
        EXPECT_EQ(GlobalReal(c.flag), 0) << c.object << " " << c.mode;
    }
}

// Taken again 300 steps later, one-shot kills starts from 375 again: 675
// steps in all.
TEST_F(PowerupsTest, ARetakeRestartsTheCount) {
    CInstance* cam = Camera();
    SetGlobal("game_mode", 1);
    SetGlobal("is_spanish", 1);
    AtPlayer("obj_powerup_one_shot_kills");
    Step(1);
    Step(300);
    EXPECT_EQ(Real(cam, "alarm", 0), 75);
    AtPlayer("obj_powerup_one_shot_kills");
    Step(1);
    EXPECT_EQ(Real(cam, "alarm", 0), 375);
    EXPECT_EQ(Real(hud, "skulls"), 2);
    EXPECT_EQ(Sounds(res::snd_es_one_shot_kill), 2);
    Step(374);
    EXPECT_EQ(GlobalReal("one_shot"), 1);
    Step(1);
    EXPECT_EQ(GlobalReal("one_shot"), 0);
}

// 12 zombies of the five kinds and 2 zombie bombs: all 14 marked (hp -99 and
// bomb_marked), 14 kills recorded once, the player's alarm 3 at 2; both
// players touching the bomb in the same step take it once.
TEST_F(PowerupsTest, TheBombMarksEveryZombieAndRecordsTheKillsOnce) {
    const char* kinds[] = {"obj_zombie", "obj_zombie_ranged", "obj_zombie_crawling",
                           "obj_mother_zombie", "obj_zombie_explosive"};
    std::vector<CInstance*> marked;
    for (int k = 0; k < 12; ++k) marked.push_back(Create(kinds[k % 5], 100.0f + 40 * k, 100));
    for (int k = 0; k < 2; ++k) marked.push_back(Create("obj_zombie_bomb", 100.0f + 40 * k, 900));
    CInstance* spawned = Create("obj_zombie_spawned", 100, 1200);  // not a kind the bomb visits
    SetVar(spawned, "hp", RValue::Real(5));
    SetGlobal("coop", 1);
    SetGlobal("user", 1);  // player 1 plays on slot 1, player 2 on none
    SetGlobal("user_p2", -1);
    CInstance* second = Player(2, 640, 370);
    AtPlayer("obj_powerup_bomb");
    Step(1);
    EXPECT_EQ(Count("obj_par_powerup"), 0u);
    // Exploding and bomb zombies burst in the same step's end step (health
    // below 1); the others are marked and die in their next begin step.
    for (size_t k = 0; k < marked.size(); ++k) {
        if (k >= 12 || k % 5 == 4) continue;  // gone: not to be read
        CInstance* z = marked[k];
        EXPECT_EQ(Real(z, "hp"), -99);
        EXPECT_EQ(Real(z, "bomb_marked"), 1);
    }
    EXPECT_EQ(Count("obj_zombie_explosive") + Count("obj_zombie_bomb"), 0u);
    EXPECT_EQ(Real(spawned, "hp"), 5);
    // One record of 14 kills (co-op: the total only).
    EXPECT_NE(SaveOne().find("Kills=\"14\""), std::string::npos) << SaveOne();
    EXPECT_EQ(SaveOne().find("KillsSP="), std::string::npos) << SaveOne();
    EXPECT_EQ(Real(hud, "skulls"), 1);
    // The bomb plays nothing itself; the taker's alarm 3 announces it.
    const double alarm1 = Real(player, "alarm", 3), alarm2 = Real(second, "alarm", 3);
    EXPECT_TRUE((alarm1 == 2) != (alarm2 == 2)) << alarm1 << " " << alarm2;
    // The marked die in their next begin step without a record of their own.
    Step(1);
    EXPECT_EQ(Count("obj_par_enemy"), 0u);
    EXPECT_NE(SaveOne().find("Kills=\"14\""), std::string::npos) << SaveOne();
}

// The bar of the taker's weapon fills to 100 while fewer than 4 turrets
// are unlocked; no weapon, or all turrets unlocked, fills nothing.
TEST_F(PowerupsTest, TheBombFillsTheHeldWeaponsBar) {
    const struct {
        double weapon, turrets;
        const char* bar;  // nullptr: none changes
    } cases[] = {{1, 1, "pistol"}, {2, 3, "saw"},   {3, 1, "ak"},   {4, 2, "shotgun"},
                 {5, 1, "smg"},    {0, 1, nullptr}, {4, 4, nullptr}};
    for (const auto& c : cases) {
        Fresh();
        SetVar(hud, "turret", RValue::Real(c.turrets));
        SetVar(player, "pistol", RValue::Real(c.weapon), 0);
        CInstance* bomb = AtPlayer("obj_powerup_bomb");
        vtl_Object_obj_powerup_bomb_Collision_0(bomb, player);
        for (const char* bar : {"pistol", "saw", "ak", "shotgun", "smg"})
            EXPECT_EQ(Real(hud, bar), c.bar && std::string(c.bar) == bar ? 100 : 0)
                << c.weapon << " " << bar;
    }
}

// The first power-up 241 to 270 steps after the spawner's creation (76 to
// 105 in defence). A wait drawn below 0.5 rounds to an alarm of 0, which
// never fires: that spawner makes nothing until a power-up goes.
TEST_F(PowerupsTest, TheSpawnersFirstPowerup) {
    const struct {
        double mode, drawn;
        int step;  // 0: none comes
    } cases[] = {{1, 0.2, 0},   {1, 0, 0},      {1, 0.7, 241}, {1, 29.9, 270},
                 {2, 0.3, 0},   {2, 29.9, 105}, {0, 12.4, 252}, {2, 0.5, 0}};
    for (const auto& c : cases) {
        Fresh();
        SetGlobal("game_mode", c.mode);
        // A mission with no enemy left is won (and paused) at once.
        if (c.mode == 0) Create("obj_zombie", 5000, 5000);
        HarnessAnswers.forcedRandom = {c.drawn};
        CInstance* spawner = Create("obj_pickup_spawner", 200, 200);
        if (c.step == 0) {
            EXPECT_EQ(Real(spawner, "alarm", 1), 0) << c.drawn;
            Step(400);
            EXPECT_EQ(Count("obj_par_powerup"), 0u) << c.mode << " " << c.drawn;
            continue;
        }
        Step(c.step - 1);
        EXPECT_EQ(Count("obj_par_powerup"), 0u) << c.mode << " " << c.drawn;
        Step(1);
        ASSERT_EQ(Count("obj_par_powerup"), 1u) << c.mode << " " << c.drawn;
        EXPECT_EQ(Real(Instances("obj_par_powerup")[0], "x"), 200);
    }
}

// Taking a power-up restarts every spawner with a fresh wait;
// a spawner finding a power-up in the room creates none; its countdown does
// not start again by itself.
TEST_F(PowerupsTest, TheSpawnersCycle) {
    HarnessAnswers.forcedRandom = {5, 8};
    CInstance* a = Create("obj_pickup_spawner", 200, 200);
    CInstance* b = Create("obj_pickup_spawner", 400, 200);
    SetGlobal("game_mode", 1);
    Step(245);
    ASSERT_EQ(Count("obj_par_powerup"), 1u);
    EXPECT_EQ(Real(Instances("obj_par_powerup")[0], "x"), 200);
    Step(3);  // b's countdown ends with a's power-up lying: nothing
    EXPECT_EQ(Count("obj_par_powerup"), 1u);
    EXPECT_EQ(Real(a, "alarm", 0), -1);
    HarnessAnswers.forcedRandom = {0.1, 3};
    CInstance* taken = Instances("obj_par_powerup")[0];
    vtl_Object_obj_par_powerup_Destroy_0(taken, taken);
    // Visited in the engine's order: one spawner got each draw, the one
    // drawing 0.1 an alarm of 0 (idle until the next power-up goes).
    EXPECT_EQ(Real(a, "alarm", 1) + Real(b, "alarm", 1), 3);
    EXPECT_EQ(Real(a, "alarm", 1) * Real(b, "alarm", 1), 0);
}

// The kind by the forced irandom: elsewhere 0 bomb, 1-2 one-shot kills, 3-4
// penetration; in defence 1 bomb, 2 one-shot kills, 0 penetration.
TEST_F(PowerupsTest, TheSpawnersChoiceByMode) {
    const struct {
        double mode, n;
        const char* object;
    } cases[] = {{1, 0, "obj_powerup_bomb"},           {1, 1, "obj_powerup_one_shot_kills"},
                 {1, 2, "obj_powerup_one_shot_kills"}, {1, 3, "obj_powerup_penetration"},
                 {0, 4, "obj_powerup_penetration"},    {2, 0, "obj_powerup_penetration"},
                 {2, 1, "obj_powerup_bomb"},           {2, 2, "obj_powerup_one_shot_kills"}};
    for (const auto& c : cases) {
        Fresh();
        SetGlobal("game_mode", c.mode);
        CInstance* spawner = Create("obj_pickup_spawner", 300, 300);
        HarnessAnswers.forcedIrandom = {c.n};
        vtl_Object_obj_pickup_spawner_Alarm_0(spawner, spawner);
        EXPECT_EQ(Count(c.object), 1u) << c.mode << " " << c.n;
        EXPECT_EQ(Count("obj_par_powerup"), 1u);
        vtl_Object_obj_pickup_spawner_Alarm_0(spawner, spawner);  // one lies: none more
        EXPECT_EQ(Count("obj_par_powerup"), 1u);
    }
}

// While paused the spawner's alarms stand still.
TEST_F(PowerupsTest, ThePauseHoldsTheSpawner) {
    HarnessAnswers.forcedRandom = {10};
    CInstance* spawner = Create("obj_pickup_spawner", 300, 300);
    SetGlobal("game_mode", 1);
    Step(12);
    EXPECT_EQ(Real(spawner, "alarm", 0), 238);
    SetGlobal("pause", 1);
    Step(50);
    EXPECT_EQ(Real(spawner, "alarm", 0), 238);
    SetGlobal("pause", 0);
    Step(238);
    EXPECT_EQ(Count("obj_par_powerup"), 1u);
}

// Drawn flat at half size and 18 up; in player 1's view turned with its aim
// only while the camera turns with it.
// In player 2's view (co-op) turned with player 2's aim whatever the camera
// does; drawn with the lighting off and back on after.
TEST_F(PowerupsTest, Drawing) {
    SetVar(player, "direction_aim", RValue::Real(120));
    CInstance* second = Player(2, 900, 360);
    SetVar(second, "direction_aim", RValue::Real(200));
    CInstance* p = Create("obj_powerup_bomb", 300, 310);
    HarnessAnswers_RecordRendering();
    const struct {
        int view;
        double rotating;
        const char* turn;
    } cases[] = {{0, 0, "0"}, {0, 1, "30"}, {1, 0, "110"}, {1, 1, "110"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.view) + " " + std::to_string(c.rotating));
        DisplayState.viewCurrent = c.view;
        SetGlobal("cam_rotating", c.rotating);
        HarnessAnswers.calls.clear();
        vtl_Object_obj_par_powerup_Draw_0(p, p);
        std::vector<std::string> drawn;
        for (const std::string& call : HarnessAnswers.calls)
            if (call.rfind("d3d_transform_set_translation", 0) == 0 ||
                call.rfind("d3d_set_lighting", 0) == 0 || call.rfind("draw_sprite_ext", 0) == 0)
                drawn.push_back(call);
        EXPECT_EQ(drawn, (std::vector<std::string>{
                             "d3d_transform_set_translation 300 310 18", "d3d_set_lighting 0",
                             "draw_sprite_ext " + std::to_string(res::spr_50) +
                                 " 0 0 0 0.5 0.5 " + c.turn + " 16777215 1",
                             "d3d_set_lighting 1"}));
    }
    DisplayState.viewCurrent = 0;
}

// Each power-up shows only within the draw distance (1000 here) of a player.
TEST_F(PowerupsTest, APowerupShowsOnlyNearAPlayer) {
    Fresh(100, 100);
    for (const char* kind :
         {"obj_powerup_bomb", "obj_powerup_one_shot_kills", "obj_powerup_penetration"}) {
        CInstance* far = Create(kind, 1250, 700);
        CInstance* near = Create(kind, 300, 100);
        Step(1);
        EXPECT_EQ(Real(far, "visible"), 0) << kind;
        EXPECT_EQ(Real(near, "visible"), 1) << kind;
        Clear({kind});
        Step(1);
    }
}

}  // namespace
