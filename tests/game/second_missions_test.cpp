// The eight second missions built from their designed rooms with their
// generated creation codes: range boxes as stored plus the room's shift
// (32 in facility_2, jungle_2, office_2 and beach_2; none in desert_2,
// farm_2 and labs_2; snow_2 instead boxes every enemy 300 around itself),
// the start aims and facings, the HUD's turret count, and which rooms carry
// a room creation code at all.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/room/room.h"
#include "engine/room/room_table.h"
#include "engine/runtime/instance.h"
#include "tests/game/game_harness.h"
#include "tests/game/harness_answers.h"

namespace {

constexpr int32_t kPlacedIdBase = 100000;
constexpr double kNotSet = NAN;  // an edge the code leaves to the create event

class SecondMissionsTest : public GameHarness {
protected:
    // The controller's room end draws the layout number: the draw is forced
    // to r, so the room is built in layout r.
    void Enter(const char* room, double r) {
        HarnessAnswers.forcedIrandom.push_back(r);
        GotoRoom(room);
        StartPlay();
        ASSERT_EQ(GlobalReal("room_randomizer"), r) << room;
    }
    CInstance* Placed(int32_t n) const { return Instance_FindById(kPlacedIdBase + n); }
    CInstance* EnemyAt(double x, double y) const {
        for (CInstance* e : Instances("obj_par_enemy"))
            if (Real(e, "x") == x && Real(e, "y") == y) return e;
        return nullptr;
    }
    void ExpectBox(CInstance* zombie, const double (&box)[4], const std::string& what) {
        static const char* const kEdges[4] = {"range_x_left", "range_x_right", "range_y_top",
                                              "range_y_bottom"};
        for (int e = 0; e < 4; ++e) {
            if (!std::isnan(box[e])) {
                EXPECT_EQ(Real(zombie, kEdges[e]), box[e]) << what << kEdges[e];
            }
        }
    }
};

// Boxes after the build, in layout 0: every stored constant moved by the
// room's shift; relative edges from where the zombie stands. Positions are
// the rooms' designs, checked first so a redesign shows here.
TEST_F(SecondMissionsTest, RangeBoxesEndAsStoredPlusTheRoomsShift) {
    const struct {
        const char* room;
        int32_t id;
        double x, y;
        double box[4];  // left, right, top, bottom
    } cases[] = {
        {"rm_mission_facility_2", 1491, 240, 304, {160, 416, kNotSet, 672}},
        {"rm_mission_facility_2", 1531, 464, 1296, {260, 672, 1056, 1468}},
        {"rm_mission_jungle_2", 1605, 208, 1808, {kNotSet, 2022, kNotSet, kNotSet}},
        {"rm_mission_jungle_2", 1610, 1360, 272, {924, 1440, 152, 404}},
        {"rm_mission_office_2", 1664, 688, 336, {536, 808, 164, 672}},
        {"rm_mission_office_2", 1747, 880, 240, {800, 920, 32, 416}},
        {"rm_mission_office_2", 1693, 1872, 112, {1052, kNotSet, kNotSet, 172}},
        // No shift: the stored values stand, bottom stored before top.
        {"rm_mission_desert_2", 1767, 176, 1040, {kNotSet, 288, 944, 1136}},
        {"rm_mission_desert_2", 1769, 144, 1232, {kNotSet, 224, 1104, 1312}},
        {"rm_mission_desert_2", 1773, 1488, 880, {1188, 1788, 580, 1180}},
        {"rm_mission_desert_2", 1781, 1424, 816, {1124, 1724, 516, 1116}},
        {"rm_mission_farm_2", 1918, 1872, 1872, {kNotSet, kNotSet, 292, kNotSet}},
        {"rm_mission_farm_2", 1922, 400, 1008, {144, 920, 920, 1064}},
        {"rm_mission_labs_2", 2012, 240, 1808, {kNotSet, 416, 1504, kNotSet}},
        {"rm_mission_labs_2", 1999, 1424, 272, {704, kNotSet, kNotSet, 640}},
        // Stored right, top, left, bottom; then shifted. A fully relative box
        // is the square x - 268 ... x + 332.
        {"rm_mission_beach_2", 2081, 1296, 272, {1028, 1628, 4, 604}},
        {"rm_mission_beach_2", 2088, 112, 1904, {kNotSet, 160, 1056, kNotSet}},
        {"rm_mission_beach_2", 2085, 1296, 112, {1028, 1628, -156, 160}},
        {"rm_mission_beach_2", 2093, 112, 784, {-156, 168, 516, 1116}},
    };
    for (const auto& c : cases) {
        const std::string what = std::string(c.room) + " " + std::to_string(c.id) + " ";
        Enter(c.room, 0);
        CInstance* zombie = Placed(c.id);
        ASSERT_NE(zombie, nullptr) << what;
        ASSERT_EQ(Real(zombie, "x"), c.x) << what;
        ASSERT_EQ(Real(zombie, "y"), c.y) << what;
        ExpectBox(zombie, c.box, what);
    }
}

// snow_2's room code boxes every enemy 300 around where it stands, unclipped
// (negative near the left and top), replacing what any code set.
TEST_F(SecondMissionsTest, SnowTwoBoxesEveryEnemyAroundItself) {
    Enter("rm_mission_snow_2", 4);
    const struct {
        double x, y, box[4];
    } cases[] = {{208, 176, {-92, 508, -124, 476}}, {1360, 1232, {1060, 1660, 932, 1532}}};
    for (const auto& c : cases) {
        CInstance* enemy = EnemyAt(c.x, c.y);
        ASSERT_NE(enemy, nullptr) << c.x << "," << c.y;
        ExpectBox(enemy, c.box, std::to_string(c.x) + "," + std::to_string(c.y) + " ");
    }
    // Layout 4 removes the zombie 1580 before the room code: it is gone, and
    // its partner 1581 stands with its own box.
    EXPECT_EQ(Placed(1580), nullptr);
    CInstance* kept = Placed(1581);
    ASSERT_NE(kept, nullptr);
    const double x = Real(kept, "x"), y = Real(kept, "y");
    ExpectBox(kept, {x - 300, x + 300, y - 300, y + 300}, "1581 ");
}

// Which second missions carry a room creation code, and of what kind: the
// +32 shift in four, the relative enemy boxes in snow_2, none in three.
TEST_F(SecondMissionsTest, TheRoomsWithAShiftArePinned) {
    const struct {
        const char* room;
        bool roomCode;
        int32_t zombie;  // a zombie whose code stores left = stored
        double stored, shift;
    } cases[] = {
        {"rm_mission_facility_2", true, 1491, 128, 32},
        {"rm_mission_snow_2", true, 0, 0, 0},
        {"rm_mission_jungle_2", true, 1610, 892, 32},
        {"rm_mission_office_2", true, 1664, 504, 32},
        {"rm_mission_desert_2", false, 1771, 512, 0},
        {"rm_mission_farm_2", false, 1914, 708, 0},
        {"rm_mission_labs_2", false, 1999, 704, 0},
        {"rm_mission_beach_2", true, 2080, 256, 32},
    };
    for (const auto& c : cases) {
        const CRoom* room = Room_Data(Room_Find(c.room));
        ASSERT_NE(room, nullptr) << c.room;
        EXPECT_EQ(room->m_pCreationCode != nullptr, c.roomCode) << c.room;
        if (!c.zombie) continue;
        Enter(c.room, 0);
        CInstance* zombie = Placed(c.zombie);
        ASSERT_NE(zombie, nullptr) << c.room << " " << c.zombie;
        EXPECT_EQ(Real(zombie, "range_x_left"), c.stored + c.shift) << c.room;
    }
}

// Aims, facings and the turret count after the build. A facing written
// after a layout test lands on the instance when it stays; the block that
// replaces it keeps its own direction.
TEST_F(SecondMissionsTest, AimsFacingsAndTheTurretCount) {
    const struct {
        const char* room;
        double r;
        int32_t id;
        const char* variable;
        double value;
    } cases[] = {
        {"rm_mission_facility_2", 0, 1492, "direction_aim", 135},
        {"rm_mission_facility_2", 0, 1499, "direction", 90},
        {"rm_mission_facility_2", 0, 1510, "direction", 90},
        {"rm_mission_snow_2", 0, 1584, "direction_aim", 180},
        {"rm_mission_jungle_2", 0, 1586, "direction_aim", 180},
        {"rm_mission_jungle_2", 0, 1598, "direction", 270},
        {"rm_mission_desert_2", 0, 1766, "direction_aim", 35},
        {"rm_mission_desert_2", 0, 1825, "turret", 0},
        {"rm_mission_desert_2", 0, 1757, "direction", 315},
        {"rm_mission_farm_2", 0, 1826, "direction_aim", 180},
        {"rm_mission_farm_2", 0, 1840, "direction", 270},
        {"rm_mission_labs_2", 0, 1972, "direction", 90},
        {"rm_mission_labs_2", 5, 1973, "direction", 90},
        {"rm_mission_beach_2", 0, 2073, "direction_aim", 90},
        {"rm_mission_beach_2", 0, 2072, "direction", 180},
    };
    for (const auto& c : cases) {
        Enter(c.room, c.r);
        CInstance* instance = Placed(c.id);
        ASSERT_NE(instance, nullptr) << c.room << " " << c.id;
        EXPECT_EQ(Real(instance, c.variable), c.value) << c.room << " " << c.id;
    }
    // Layout 0 walls off labs 1973's spot: the instance is gone and the
    // block there faces 0.
    Enter("rm_mission_labs_2", 0);
    EXPECT_EQ(Placed(1973), nullptr);
    int blocksFacing90 = 0;
    for (CInstance* block : Instances("obj_block"))
        blocksFacing90 += Real(block, "direction") == 90;
    EXPECT_EQ(blocksFacing90, 0);
}

}  // namespace
