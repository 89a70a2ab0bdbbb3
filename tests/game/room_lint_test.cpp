// The rooms' lint, over the packed game and the compiled game's sources:
//   - every room and instance creation code defined is bound to exactly one
//     room or placed instance, under the name that room or instance gives;
//   - placed ids are unique and below the last instance id;
//   - each coded id is of the kind its code needs: zombies for range
//     boxes, obj_player for aims, obj_hud for turret counts,
//     obj_btn_save_file for the slot numbers 810-829, obj_btn_letter for
//     the keys 830-871;
//   - the settings switch 881 comes after 880 in the creation order (it
//     moves the buttons made before it when it removes itself);
//   - no map button stands at x = 320, the line between the two columns;
//   - no wall or floor has a negative scale (it turns their faces inside
//     out);
//   - rm_gameover holds a menu screen (an obj_par_title descendant);
//   - every path (the mother zombies' rounds) stays inside each arena's
//     walls;
//   - every arena holds its portals, weapons by the start, health and
//     power-up spawners, and a defence arena its supply crate.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "engine/data/path.h"
#include "engine/room/room.h"
#include "engine/room/room_table.h"
#include "engine/script/code.h"
#include "engine/script/object.h"
#include "tests/common/build_paths.h"
#include "tests/game/game_harness.h"
#include "tests/game/room_expectations.h"

namespace {

class RoomLintTest : public GameHarness {
protected:
    static bool DescendsFrom(int32_t object, const char* ancestor) {
        const int32_t target = Object_FindByName(ancestor);
        for (int32_t k = object; k >= 0; k = Object_Data(k)->m_ParentIndex)
            if (k == target) return true;
        return false;
    }
    static std::string ObjectName(int32_t object) { return Object_GetName(object); }
};

// The names of the room and instance creation codes the game's sources and
// the generated room codes define.
std::map<std::string, int> DefinedCodes() {
    const std::filesystem::path game = vttest::GameDataFile();
    const std::filesystem::path folders[] = {
        std::filesystem::path(vttest::SourceDir()) / "game",
        game.parent_path().parent_path().parent_path() / "generated" / "room_codes"};
    const std::regex definition(R"(^void\s+(vtl_Room(CC)?_\w+_Create)\s*\()");
    std::map<std::string, int> names;
    for (const auto& folder : folders) {
        for (const auto& f : std::filesystem::recursive_directory_iterator(folder)) {
            if (f.path().extension() != ".cpp") continue;
            std::ifstream in(f.path());
            for (std::string line; std::getline(in, line);) {
                std::smatch m;
                if (std::regex_search(line, m, definition)) ++names[m[1]];
            }
        }
    }
    return names;
}

}  // namespace

TEST_F(RoomLintTest, EveryCodeIsBoundOnceAndEveryIdIsOfItsKind) {
    std::map<std::string, int> bound;
    std::set<int32_t> ids;
    std::map<std::string, std::map<int, int32_t>> objectOf;  // room -> id -> object
    std::map<std::string, std::vector<int>> order;
    for (int32_t room = 0; room < Room_Count(); ++room) {
        const CRoom* r = Room_Data(room);
        if (!r) continue;
        const std::string name = Room_GetName(room);
        if (r->m_pCreationCode) {
            EXPECT_EQ(std::string(r->m_pCreationCode->m_pName), "vtl_Room_" + name + "_Create");
            ++bound[r->m_pCreationCode->m_pName];
        }
        if (!r->m_pInstanceEntries) continue;
        for (const RoomInstanceEntry& e : *r->m_pInstanceEntries) {
            SCOPED_TRACE(name + " id " + std::to_string(e.id - kPlacedIdBase));
            EXPECT_TRUE(ids.insert(e.id).second);
            EXPECT_GT(e.id, kPlacedIdBase);
            EXPECT_LE(e.id, Room_GetLastInstanceId());
            objectOf[name][e.id - kPlacedIdBase] = e.objectIndex;
            order[name].push_back(e.id - kPlacedIdBase);
            const std::string object = ObjectName(e.objectIndex);
            if (object.rfind("obj_btn_map_", 0) == 0) {
                EXPECT_NE(e.x, 320) << object;
            }
            if (DescendsFrom(e.objectIndex, "obj_par_solid") || object == "obj_block" ||
                object.find("wall") != std::string::npos ||
                object.find("floor") != std::string::npos) {
                EXPECT_GE(e.xscale, 0) << object;
                EXPECT_GE(e.yscale, 0) << object;
            }
            // A record without code holds a table position with no code object.
            const CCode* code = GetCode(e.creationCode);
            if (!code) continue;
            EXPECT_EQ(
                std::string(code->m_pName),
                "vtl_RoomCC_" + name + "_" + std::to_string(e.id - kPlacedIdBase) + "_Create");
            ++bound[code->m_pName];
        }
    }
    // Defined once and bound once, and nothing bound without a definition.
    const std::map<std::string, int> defined = DefinedCodes();
    for (const auto& [name, count] : defined) {
        EXPECT_EQ(count, 1) << name << " is defined " << count << " times";
        EXPECT_EQ(bound[name], 1) << name << " is bound " << bound[name] << " times";
    }
    for (const auto& [name, count] : bound)
        EXPECT_TRUE(defined.count(name) || count == 0) << name << " has no definition";

    for (const RoomExpectation& room : RoomExpectations_Read()) {
        const auto& objects = objectOf[room.room];
        SCOPED_TRACE(room.room);
        // The generator has made sure that every coded id is placed.
        for (int id : room.range) {
            EXPECT_TRUE(DescendsFrom(objects.at(id), "obj_par_zombie")) << id;
        }
        for (int id : room.aim) {
            EXPECT_EQ(ObjectName(objects.at(id)), "obj_player") << id;
        }
        for (int id : room.turret) {
            EXPECT_EQ(ObjectName(objects.at(id)), "obj_hud") << id;
        }
        for (int id : room.coded) {
            const std::string object = ObjectName(objects.at(id));
            if (id >= 810 && id <= 829) {
                EXPECT_EQ(object, "obj_btn_save_file") << id;
            }
            if (id >= 830 && id <= 871) {
                EXPECT_EQ(object, "obj_btn_letter") << id;
            }
        }
    }
    const std::vector<int>& settings = order["rm_settings"];
    EXPECT_LT(std::find(settings.begin(), settings.end(), 880) - settings.begin(),
              std::find(settings.begin(), settings.end(), 881) - settings.begin());
    // The level buttons tell their two columns apart by x = 320: each map
    // has its first mission left of it and its second right of it.
    std::map<std::string, int> left, right;
    for (const RoomInstanceEntry& e :
         *Room_Data(Room_Find("rm_mission_select"))->m_pInstanceEntries) {
        const std::string object = ObjectName(e.objectIndex);
        if (object.rfind("obj_btn_map_", 0) != 0) continue;
        ++(e.x < 320 ? left : right)[object];
    }
    EXPECT_EQ(left.size(), 8u);
    for (const auto& [object, count] : left) {
        EXPECT_EQ(count, 1) << object;
        EXPECT_EQ(right[object], 1) << object;
    }
    bool screen = false;
    for (const auto& [id, object] : objectOf["rm_gameover"])
        screen |= DescendsFrom(object, "obj_par_title");
    EXPECT_TRUE(screen);
}

// Every arena holds what its mode plays with: at least two portals, dual
// pistols within reach of the player's start (the player starts unarmed),
// two more weapons, a health pack and a power-up spawner; a defence arena
// its one supply crate.
TEST_F(RoomLintTest, EachArenaHoldsItsPortalsAndPickups) {
    for (int32_t room = Room_Find("rm_onslaught_facility");
         room >= 0 && room <= Room_Find("rm_survival_desert"); ++room) {
        const CRoom* r = Room_Data(room);
        ASSERT_NE(r, nullptr);
        ASSERT_NE(r->m_pInstanceEntries, nullptr);
        const std::string name = Room_GetName(room);
        SCOPED_TRACE(name);
        std::map<std::string, int> count;
        float px = -1e6f, py = -1e6f;
        std::vector<std::pair<float, float>> pistols;
        for (const RoomInstanceEntry& e : *r->m_pInstanceEntries) {
            const std::string object = ObjectName(e.objectIndex);
            ++count[object];
            if (DescendsFrom(e.objectIndex, "obj_par_gun_pickup")) ++count["weapon"];
            if (object == "obj_player") px = e.x, py = e.y;
            if (object == "obj_pistols") pistols.emplace_back(e.x, e.y);
        }
        EXPECT_GE(count["obj_spawner"], 2);
        EXPECT_EQ(count["obj_player"], 1);
        EXPECT_GE(count["weapon"], 3);
        EXPECT_GE(count["obj_health"], 1);
        EXPECT_GE(count["obj_pickup_spawner"], 1);
        EXPECT_EQ(count["obj_supples"], name.rfind("rm_defence_", 0) == 0 ? 1 : 0);
        bool near = false;
        for (const auto& [x, y] : pistols) near |= std::hypot(x - px, y - py) <= 200;
        EXPECT_TRUE(near) << "no dual pistols within 200 units of the start";
    }
}

// The arenas' border walls stand within 64 units of the room's edges.
TEST_F(RoomLintTest, PathsStayInsideEveryArenasWalls) {
    constexpr float kWalls = 64;
    for (int32_t room = Room_Find("rm_onslaught_facility");
         room >= 0 && room <= Room_Find("rm_survival_desert"); ++room) {
        const CRoom* r = Room_Data(room);
        ASSERT_NE(r, nullptr);
        for (int32_t path = 0; path < Path_Count(); ++path) {
            const CPath* p = Path_Data(path);
            if (!p) continue;
            for (int32_t k = 0; k < p->GetPointCount(); ++k) {
                const PathPoint at = p->GetControlPoint(k);
                EXPECT_TRUE(at.x >= kWalls && at.x <= r->m_width - kWalls && at.y >= kWalls &&
                            at.y <= r->m_height - kWalls)
                    << Room_GetName(room) << " " << Path_GetName(path) << " point " << k;
            }
        }
    }
}
