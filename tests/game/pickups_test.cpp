// Weapon pickups, health packs and the golden skull on the harness: which
// player owns and holds what after a pickup (and the saw's blades), the
// packs thinned out at creation and the heal of both players, and the
// skull's mark in the saves of the players who have one.
#include <algorithm>
#include <string>
#include <vector>

#include "tests/game/play_fixture.h"
#include "tests/game/save_area_files.h"

namespace {

class PickupsTest : public PlayFixture {
protected:
    CInstance* AtOf(CInstance* p, const char* object) {
        return Create(object, static_cast<float>(Real(p, "x")), static_cast<float>(Real(p, "y")));
    }
    // Player 2 of a co-op game at the centre, player 1 moved aside.
    CInstance* Coop() {
        SetGlobal("coop", 1);
        SetVar(player, "x", RValue::Real(100));
        SetVar(player, "y", RValue::Real(100));
        return Player(2, 640, 360);
    }
    void Arm(CInstance* p, int weapon) {
        SetVar(p, "pistol", RValue::Real(1), weapon);
        SetVar(p, "pistol", RValue::Real(weapon), 0);
    }
};

// One player takes each weapon: owned, selected, the pickup sound and the
// weapon's voice line (Spanish when set), the pickup gone.
TEST_F(PickupsTest, APlayerTakesEachWeapon) {
    const struct {
        const char* object;
        int weapon;
        int english, spanish;
    } cases[] = {
        {"obj_pistols", 1, res::snd_en_pistols, res::snd_es_pistols},
        {"obj_saw", 2, res::snd_en_saw, res::snd_es_saw},
        {"obj_ak", 3, res::snd_en_assault_rifle, res::snd_es_assault_rifle},
        {"obj_shot_gun", 4, res::snd_en_shotgun, res::snd_es_shotgun},
        {"obj_smg", 5, res::snd_en_smg, res::snd_es_smg},
    };
    for (double spanish : {0.0, 1.0}) {
        for (const auto& c : cases) {
            Fresh();
            SetGlobal("is_spanish", spanish);
            AtOf(player, c.object);
            Step(1);
            EXPECT_EQ(Count(c.object), 0u) << c.object;
            EXPECT_EQ(Real(player, "pistol", 0), c.weapon) << c.object;
            EXPECT_EQ(Real(player, "pistol", c.weapon), 1) << c.object;
            EXPECT_EQ(Sounds(res::snd_pickup), 1) << c.object;
            EXPECT_EQ(Sounds(spanish > 0 ? c.spanish : c.english), 1) << c.object;
            EXPECT_EQ(Count("obj_blade"), c.weapon == 2 ? 1u : 0u) << c.object;
        }
    }
}

// Co-op: player 2 takes the rifle while player 1 holds the pistols: both own
// it, player 2 holds it, player 1 keeps the pistols.
TEST_F(PickupsTest, EveryPlayerOwnsTheWeaponTheTakerHoldsIt) {
    CInstance* second = Coop();
    Arm(player, 1);
    AtOf(second, "obj_ak");
    Step(1);
    EXPECT_EQ(Real(player, "pistol", 3), 1);
    EXPECT_EQ(Real(second, "pistol", 3), 1);
    EXPECT_EQ(Real(second, "pistol", 0), 3);
    EXPECT_EQ(Real(player, "pistol", 0), 1);
    EXPECT_EQ(Real(player, "pistol", 1), 1);
}

// Player 2 takes the saw while player 1 holds nothing: both hold it, each
// with a blade of its own; taking the saw again keeps the one blade.
TEST_F(PickupsTest, TheSawGivesABladeToEachPlayerHoldingItWithoutOne) {
    CInstance* second = Coop();
    AtOf(second, "obj_saw");
    Step(1);
    EXPECT_EQ(Real(player, "pistol", 0), 2);
    EXPECT_EQ(Real(second, "pistol", 0), 2);
    ASSERT_EQ(Count("obj_blade"), 2u);
    EXPECT_NE(Real(player, "got_saw"), Real(second, "got_saw"));
    EXPECT_NE(Real(player, "got_saw"), 0);
    const double blade = Real(second, "got_saw");
    AtOf(second, "obj_saw");
    Step(1);
    EXPECT_EQ(Count("obj_blade"), 2u);
    EXPECT_EQ(Real(second, "got_saw"), blade);
    EXPECT_EQ(Sounds(res::snd_pickup), 2);  // both sounds play again
}

// The health packs made one by one that a room keeps: none in co-op
// outside rm_mission_jungle; in missions only the first at difficulty 2 and
// none at 3 but the first in rm_mission_jungle; every arena pack played
// alone.
TEST_F(PickupsTest, HealthPacksThinnedAtCreation) {
    const struct {
        double coop;
        bool jungle;
        double mode, difficulty;
        size_t kept;
    } cases[] = {
        {1, false, 1, 0, 0}, {1, true, 0, 0, 3},    {0, false, 0, 1, 3}, {0, false, 0, 2, 1},
        {0, true, 0, 2, 1},  {0, false, 0, 3, 0},   {0, true, 0, 3, 1},  {0, false, 1, 3, 3},
        {0, false, 2, 2, 3}, {0.7, false, 1, 0, 3},
    };
    for (const auto& c : cases) {
        if (c.jungle) {
            GotoRoom("rm_mission_jungle");
            StartPlay();
            for (CInstance* pack : Instances("obj_health")) {
                RValue r;
                CallBuiltin(bf::instance_destroy, pack, pack, r);
            }
        } else {
            Fresh();
        }
        SetGlobal("coop", c.coop);
        SetGlobal("game_mode", c.mode);
        SetGlobal("difficulty", c.difficulty);
        SetGlobal("health_packs", 0);
        for (int k = 0; k < 3; ++k) Create("obj_health", 2000.0f + 50 * k, 2000);
        EXPECT_EQ(Count("obj_health"), c.kept) << c.coop << c.jungle << c.mode << c.difficulty;
        EXPECT_EQ(GlobalReal("health_packs"), static_cast<double>(c.kept));
    }
}

// A room's placed packs all exist before the first of their create events
// runs, and each counts the live packs (itself included): every pack but
// the last placed sees more than one and goes, so difficulty 2 keeps the
// pack of the highest id (packs made one by one, above, keep the first)
// and difficulty 3 keeps none outside rm_mission_jungle.
TEST_F(PickupsTest, ARoomsPlacedPacksAreThinnedFromTheFront) {
    auto enter = [&](double difficulty) {
        GotoRoom(kBlankRoom);
        SetGlobal("game_mode", 0);
        SetGlobal("difficulty", difficulty);
        SetGlobal("health_packs", 0);
        GotoRoom("rm_mission_facility");
        std::vector<double> ids;
        for (CInstance* pack : Instances("obj_health")) ids.push_back(Real(pack, "id"));
        std::sort(ids.begin(), ids.end());
        return ids;
    };
    const std::vector<double> placed = enter(0);
    ASSERT_GE(placed.size(), 2u) << "the facility mission places fewer than two packs";
    EXPECT_EQ(GlobalReal("health_packs"), static_cast<double>(placed.size()));
    EXPECT_EQ(enter(2), std::vector<double>{placed.back()});
    EXPECT_EQ(GlobalReal("health_packs"), 1);
    EXPECT_EQ(enter(3), std::vector<double>{});
    EXPECT_EQ(GlobalReal("health_packs"), 0);
}

// Player 1 at 40, player 2 at full: taken, the pack heals 1.5 a step for 40
// steps, then sets both to 100 and goes; the count falls by one, the HUD
// refreshes and the taker's voice is due in 25 steps.
TEST_F(PickupsTest, APackHealsBothPlayersStepByStep) {
    CInstance* second = Coop();
    SetGlobal("health_packs", 0);
    CInstance* pack = AtOf(second, "obj_health");
    EXPECT_EQ(GlobalReal("health_packs"), 0);  // co-op outside room 17: gone at once
    EXPECT_EQ(Count("obj_health"), 0u);
    SetGlobal("coop", 0);
    pack = AtOf(second, "obj_health");
    SetGlobal("coop", 1);
    EXPECT_EQ(GlobalReal("health_packs"), 1);
    SetVar(player, "health", RValue::Real(40));
    SetVar(hud, "str_health_packs_left", RValue::Text(""));
    Step(1);
    EXPECT_EQ(Real(pack, "heal"), 1);
    EXPECT_EQ(GlobalReal("health_packs"), 0);
    EXPECT_EQ(Real(second, "alarm", 4), 25);
    EXPECT_EQ(Sounds(res::snd_health_pack), 1);
    // The HUD's counter texts were refreshed with the new count.
    const RValue left = Var(hud, "str_health_packs_left");
    ASSERT_NE(left.pString, nullptr);
    const std::string packs = left.pString->Text();
    ASSERT_FALSE(packs.empty());
    EXPECT_EQ(packs.back(), '0') << packs;
    Step(39);
    EXPECT_NEAR(Real(player, "health"), 98.5, 1e-9);
    EXPECT_EQ(GlobalReal("health2"), 100);
    EXPECT_EQ(Count("obj_health"), 1u);
    HarnessAnswers.calls.clear();
    vtl_Object_obj_health_Draw_0(pack, pack);  // a healing pack is not drawn
    EXPECT_TRUE(HarnessAnswers_Calls("draw_sprite_ext").empty());
    SetVar(pack, "heal", RValue::Real(0));
    vtl_Object_obj_health_Draw_0(pack, pack);
    EXPECT_EQ(HarnessAnswers_Calls("draw_sprite_ext").size(), 1u);
    SetVar(pack, "heal", RValue::Real(1));
    Step(1);
    EXPECT_EQ(Real(player, "health"), 100);
    EXPECT_EQ(Count("obj_health"), 0u);
    EXPECT_EQ(Sounds(res::snd_health_pack), 0);  // a healing pack is never taken again
}

// Both players at full health: the touch neither takes nor counts the pack.
// A health below 0 rises 1.5 a step like any other, and a health passing
// 100 waits for the other's to pass 99.5.
TEST_F(PickupsTest, FullPlayersLeaveThePackLying) {
    CInstance* pack = AtOf(player, "obj_health");
    Step(3);
    EXPECT_EQ(Real(pack, "heal"), 0);
    EXPECT_EQ(GlobalReal("health_packs"), 1);
    EXPECT_EQ(Sounds(res::snd_health_pack), 0);
    SetGlobal("health2", -10);
    SetVar(player, "health", RValue::Real(99));
    Step(2);
    EXPECT_NEAR(GlobalReal("health2"), -8.5, 1e-9);
    EXPECT_NEAR(Real(player, "health"), 100.5, 1e-9);
}

// The skull's mark: global.gold[coop][map] and "GoldSkull" under the level
// key in the save of each player with a slot (slots 1 to 10; a guest has
// none).
TEST_F(PickupsTest, TheGoldenSkullWritesTheRightSaves) {
    const struct {
        double coop, map, user, userP2;
        const char* key;
        std::vector<int> written;
    } cases[] = {
        {0, 5, 3, -1, "15", {3}},
        {1, 12, 10, 7, "212", {10, 7}},
        {1, 4, 2, -1, "24", {2}},
        {0, 16, 1, 6, "116", {1}},
    };
    for (const auto& c : cases) {
        Fresh();
        SetGlobal("str_save_file_name", RValue::Text("Valmorth_Tessrift_Save_"));
        SetGlobal("coop", c.coop);
        SetGlobal("map", c.map);
        SetGlobal("user", c.user);
        SetGlobal("user_p2", c.userP2);
        for (int slot = 1; slot <= 10; ++slot)
            WriteSaveText(files->save.File("Valmorth_Tessrift_Save_" + std::to_string(slot)),
                          "[Other]\r\nx=\"1\"\r\n");
        AtOf(player, "obj_gold_skull");
        Step(1);
        EXPECT_EQ(Count("obj_gold_skull"), 0u);
        EXPECT_EQ(Sounds(res::snd_gold_skull), 1);
        EXPECT_EQ(GlobalReal("gold", static_cast<int32_t>(c.coop * 32000 + c.map)), 1) << c.key;
        for (int slot = 1; slot <= 10; ++slot) {
            const std::string text =
                ReadSaveText(files->save.File("Valmorth_Tessrift_Save_" + std::to_string(slot)));
            const bool marked =
                text.find(std::string("[GoldSkull]\r\n") + c.key + "=\"1\"") != std::string::npos;
            const bool expected =
                std::find(c.written.begin(), c.written.end(), slot) != c.written.end();
            EXPECT_EQ(marked, expected) << c.key << " slot " << slot << ": " << text;
        }
        EXPECT_EQ(ReadFileBytes(files->save.File("Valmorth_Tessrift_Save_-1")), "");
    }
}

// A skull collected before in this play mode lies translucent (alpha 0.52,
// depth -2); collected only in the other mode it is opaque.
TEST_F(PickupsTest, ACollectedSkullLiesTranslucent) {
    SetGlobal("map", 3);
    SetGlobal("gold", RValue::Real(0), 3);
    SetGlobal("gold", RValue::Real(1), 32000 + 3);
    const struct { double coop, alpha, depth; } cases[] = {{1, 0.52, -2}, {0, 1, 0}};
    for (const auto& c : cases) {
        SetGlobal("coop", c.coop);
        CInstance* skull = Create("obj_gold_skull", 1500, 1500);
        EXPECT_NEAR(Real(skull, "image_alpha"), c.alpha, 1e-6) << c.coop;
        EXPECT_EQ(Real(skull, "depth"), c.depth) << c.coop;
    }
}

// Everything a player touches or a turret shoots has a mask of its own
// definition, so the collisions happen; the crate's mask is wider than its
// sprite, and the spawner is an invisible marker.
TEST_F(PickupsTest, EveryPlacedThingHasAMask) {
    for (const char* object :
         {"obj_pistols", "obj_saw", "obj_ak", "obj_shot_gun", "obj_smg", "obj_turret_bullet",
          "obj_slowing_ray", "obj_health", "obj_supples", "obj_turret_ak", "obj_turret_slow",
          "obj_powerup_bomb", "obj_powerup_one_shot_kills", "obj_powerup_penetration",
          "obj_gold_skull", "obj_invisible_wall"}) {
        CInstance* i = Create(object, 3000, 3000);
        ASSERT_NE(i, nullptr) << object;
        EXPECT_GE(Real(i, "sprite_index"), 0) << object;
        EXPECT_GT(Real(i, "bbox_right"), Real(i, "bbox_left")) << object;
        EXPECT_GT(Real(i, "bbox_bottom"), Real(i, "bbox_top")) << object;
    }
    CInstance* crate = First("obj_supples");
    EXPECT_EQ(Real(crate, "sprite_index"), res::spr_37);
    EXPECT_EQ(Real(crate, "mask_index"), res::spr_supplies_mask);
    EXPECT_EQ(Real(crate, "bbox_right") - Real(crate, "bbox_left") + 1, 48);
    CInstance* spawner = Create("obj_pickup_spawner", 3000, 3000);
    EXPECT_EQ(Real(spawner, "visible"), 0);
}

}  // namespace
