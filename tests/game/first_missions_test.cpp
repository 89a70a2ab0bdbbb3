// The eight first missions entered on the harness: the room build runs the
// instance codes and then the room code, so the boxes a code stores end 32
// right and down; the jungle's player starts weak; the farm's moving prop
// drops 96 only in its layout; and every coded instance of the designed
// rooms exists before the codes run, of the kind its code needs.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/runtime/instance.h"
#include "game/game_names.h"
#include "tests/game/game_harness.h"
#include "tests/game/harness_answers.h"

namespace {

// Placed instance N is stored with the id 100000 + N.
constexpr double kPlacedBase = 100000;

class FirstMissionsTest : public GameHarness {
protected:
    void TearDown() override {
        EXPECT_EQ(Errors(), "");
        GameHarness::TearDown();
    }
    // The controller draws the layout at the end of the room left: the
    // first irandom of the switch is forced.
    void Enter(const char* room, double layout) {
        SetGlobal("game_mode", 0);
        HarnessAnswers.forcedIrandom = {layout};
        GotoRoom(room);
        StartPlay();
        HarnessAnswers.forcedIrandom.clear();
        ASSERT_EQ(GlobalReal("room_randomizer"), layout);
    }
    CInstance* Placed(const char* object, int n) const {
        for (CInstance* i : Instances(object))
            if (Real(i, "id") == kPlacedBase + n) return i;
        return nullptr;
    }
};

struct BoxCase {
    const char* room;
    int code;
    // The edges the code stores, after the room code's shift; the others
    // are the zombie create event's business.
    std::vector<std::pair<const char*, double>> edges;
};

const BoxCase kBoxCases[] = {
    {"rm_mission_snow", 973, {{"range_x_left", 1312}}},
    {"rm_mission_snow", 990, {{"range_x_left", 1040}}},
    {"rm_mission_jungle", 1019, {{"range_x_right", 564}, {"range_y_bottom", 352}}},
    {"rm_mission_jungle",
     1051,
     {{"range_x_right", 552}, {"range_y_top", 208}, {"range_y_bottom", 956}}},
    {"rm_mission_farm",
     1271,
     {{"range_x_left", 1048},
      {"range_x_right", 1576},
      {"range_y_top", 1184},
      {"range_y_bottom", 1564}}},
    {"rm_mission_farm",
     1311,
     {{"range_x_left", 412}, {"range_x_right", 1184}, {"range_y_bottom", 640}}},
    {"rm_mission_labs",
     1387,
     {{"range_x_right", 168}, {"range_y_top", 608}, {"range_y_bottom", 1200}}},
    {"rm_mission_beach", 1450, {{"range_y_top", 2064}}},
    {"rm_mission_desert",
     1209,
     {{"range_x_right", 2332}, {"range_y_top", 164}, {"range_y_bottom", 536}}},
    {"rm_mission_office",
     1129,
     {{"range_x_left", 164}, {"range_x_right", 536}, {"range_y_top", 416}}},
    // The facility has no room code: its bands stay as stored.
    {"rm_mission_facility", 925, {{"range_y_top", 1444}, {"range_y_bottom", 1632}}},
};

TEST_F(FirstMissionsTest, StoredBoxesEndShiftedByTheRoomCode) {
    for (const BoxCase& c : kBoxCases) {
        SCOPED_TRACE(std::string(c.room) + " " + std::to_string(c.code));
        Enter(c.room, 0);
        CInstance* zombie = Placed("obj_par_zombie", c.code);
        ASSERT_NE(zombie, nullptr);
        for (const auto& [edge, value] : c.edges) EXPECT_EQ(Real(zombie, edge), value) << edge;
    }
}

// The edges a code leaves unset keep the zombie create event's whole room,
// and a room code's shift moves them too: snow 973 stores only its left
// edge; the facility (no room code) keeps 929's other edges as created.
TEST_F(FirstMissionsTest, EdgesACodeLeavesAreTheWholeRoomShiftedAlike) {
    Enter("rm_mission_snow", 0);
    CInstance* zombie = Placed("obj_par_zombie", 973);
    ASSERT_NE(zombie, nullptr);
    const double w = GlobalReal("room_width"), h = GlobalReal("room_height");
    EXPECT_EQ(Real(zombie, "range_x_left"), 1312);
    EXPECT_EQ(Real(zombie, "range_x_right"), w + 32);
    EXPECT_EQ(Real(zombie, "range_y_top"), 32);
    EXPECT_EQ(Real(zombie, "range_y_bottom"), h + 32);

    Enter("rm_mission_facility", 0);
    zombie = Placed("obj_par_zombie", 929);
    ASSERT_NE(zombie, nullptr);
    EXPECT_EQ(Real(zombie, "range_x_left"), 0);
    EXPECT_EQ(Real(zombie, "range_x_right"), GlobalReal("room_width"));
    EXPECT_EQ(Real(zombie, "range_y_top"), 2304);
    EXPECT_EQ(Real(zombie, "range_y_bottom"), GlobalReal("room_height"));
}

TEST_F(FirstMissionsTest, TheJunglePlayersStartOnTwentyHealth) {
    Enter("rm_mission_jungle", 4);
    CInstance* player = Placed("obj_player", 1018);
    ASSERT_NE(player, nullptr);
    EXPECT_EQ(Real(player, "health"), 20);
    EXPECT_EQ(GlobalReal("health2"), 20);
    EXPECT_EQ(Real(player, "direction_aim"), 190);
}

TEST_F(FirstMissionsTest, TheFarmPropDropsOnlyInLayoutEight) {
    Enter("rm_mission_farm", 7);
    CInstance* prop = Placed("obj_tractor", 1269);
    ASSERT_NE(prop, nullptr);
    const double x = Real(prop, "x"), y = Real(prop, "y");
    Enter("rm_mission_farm", 8);
    prop = Placed("obj_tractor", 1269);
    ASSERT_NE(prop, nullptr);
    EXPECT_EQ(Real(prop, "x"), x);
    EXPECT_EQ(Real(prop, "y"), y + 96);
    // Run again by hand: a layout that is not a number never equals 8.
    SetGlobal("room_randomizer", RValue::Text("8"));
    vtl_RoomCC_rm_mission_farm_1269_Create(prop, prop);
    EXPECT_EQ(Real(prop, "y"), y + 96);
    SetGlobal("room_randomizer", 8);
    vtl_RoomCC_rm_mission_farm_1269_Create(prop, prop);
    EXPECT_EQ(Real(prop, "y"), y + 192);
}

// The aims and the labs' turret count land on the player and the HUD the
// designs place under those ids.
TEST_F(FirstMissionsTest, AimsAndTurretLandOnThePlayerAndTheHud) {
    const struct {
        const char* room;
        int code;
        double aim;
    } kAims[] = {{"rm_mission_facility", 885, 270},
                 {"rm_mission_snow", 971, 330},
                 {"rm_mission_office", 1112, 90},
                 {"rm_mission_desert", 1184, 180},
                 {"rm_mission_labs", 1355, 180}};
    for (const auto& a : kAims) {
        SCOPED_TRACE(a.room);
        Enter(a.room, 3);
        CInstance* player = Placed("obj_player", a.code);
        ASSERT_NE(player, nullptr);
        EXPECT_EQ(Real(player, "direction_aim"), a.aim);
    }
    Enter("rm_mission_labs", 3);
    CInstance* hud = Placed("obj_hud", 1402);
    ASSERT_NE(hud, nullptr);
    EXPECT_EQ(Real(hud, "turret"), 0);
}

}  // namespace
