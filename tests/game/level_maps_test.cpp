// The level maps (assets/levels/make_levels.py): a small map that passes,
// each fault stopping the build with the room, the cell and the id; and the
// mission rooms the build wrote from the real maps, each holding what a
// player needs to win and floors of small tiles.
#include <gtest/gtest.h>
#include <json-c/json.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "tests/common/build_paths.h"
#include "tests/common/run_program.h"
#include "tests/common/temp_dir.h"

namespace {

// Runs the map builder as a separate python3 program on files written to a temporary directory,
// then judges its exit status, its output and the JSON it writes. The fault tests start from one
// passing pair of map and table and change a single piece of text in one of them, so a failure
// points at that change. A further test builds the small room for real and reads its instances
// back. The last test needs no fixture: it walks the room files already generated beside the game
// data, so these must exist before it runs.
const char* const kTable = R"(# rm_small
room code: none

## range boxes
| Code | range_x_left | range_x_right | range_y_top | range_y_bottom |
|---|---|---|---|---|
| 10 | – | – | 128 | – |

## layout variants
| Code | Values of room_randomizer | Test | Action |
|---|---|---|---|
| 11 | 8 | = 8 | remove, then block |

## facing and others
| Code | What it sets |
|---|---|
| 12 | direction_aim 90 |
)";

// Holds id 50, which the small room must not use. No map is written for this room, so a table
// without a map has to be accepted for the unchanged case to pass.
const char* const kOtherTable = R"(# rm_other
room code: none

## facing and others
| Code | What it sets |
|---|---|
| 50 | direction 90 |
)";

// The wall across the middle has a doorway three cells wide, one of them
// the crate that layout 8 turns into a block: two cells stay open.
const char* const kMap = R"(// a small map
room rm_small 1
floor .

legend:
# obj_block
. obj_cement
P obj_player 12
Z obj_zombie 10
k obj_crate_broken 11
! obj_pistols

map:
##########
#P!......#
#........#
###..k####
#........#
#......Z.#
#........#
##########
)";

// Each test gets its own temporary directory, but the calls of Check within one test write the
// same three file names, so a case must supply its whole map and table.
class LevelMapsTest : public testing::Test {
protected:
    // Checks the map against the tables; the exit status, *out what it printed.
    int Check(const std::string& map, const std::string& table, std::string* out) {
        dir.Write("tables/rm_small.md", table);
        dir.Write("tables/rm_other.md", kOtherTable);
        dir.Write("levels/rm_small.txt", map);
        const std::string source = vttest::SourceDir();
        // The last argument is --check where a real build names its output directory.
        return RunProgram("python3",
                          {source + "/assets/levels/make_levels.py", source + "/assets/game",
                           dir.File("tables"), dir.File("levels"), "--check"},
                          out);
    }
    // Changes the first occurrence only. A piece of text that is not found fails the test but
    // returns the input unchanged; EXPECT is needed here because gtest's ASSERT macros work only
    // in functions returning void.
    static std::string Replace(std::string text, const std::string& from, const std::string& to) {
        const size_t at = text.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        if (at != std::string::npos) text.replace(at, from.size(), to);
        return text;
    }
    TempDir dir;
};

TEST_F(LevelMapsTest, EachFaultStopsTheBuildNamingTheRoomTheCellAndTheId) {
    std::string out;
    // The unchanged pair must pass first, or the faults below could come from the shared text and
    // not from the edit.
    ASSERT_EQ(Check(kMap, kTable, &out), 0) << out;
    const struct {
        const char* from;
        const char* to;
        bool inTable;
        const char* message;
    } cases[] = {
        {"#P!......#", "#P!..Q...#", false,
         "rm_small.txt:15: rm_small cell (5, 1): unknown character \"Q\""},
        {"Z obj_zombie 10", "Z obj_zombie 50", false,
         "rm_small cell (7, 5) id 50: the tables give this id to rm_other"},
        {"P obj_player 12", "P obj_player", false,
         "rm_small id 12: the table codes this id but the map places no instance"},
        {"legend:\n", "place:\n11 obj_crate_broken 2 2\nlegend:\n", false,
         "rm_small cell (2, 2) id 11: the id is placed twice"},
        {"###..k####", "####.k####", false,
         "rm_small cell (7, 5) id 10: layout 8: no route from the player start"},
        {"Z obj_zombie 10", "Z obj_cactus 10", false,
         "rm_small cell (7, 5) id 10: a range box needs a zombie, not obj_cactus"},
        {"| 128 |", "| 200 |", true, "rm_small cell (7, 5) id 10: the zombie stands outside"},
        {"k obj_crate_broken 11", "k obj_crate_broken 11 13", false,
         "rm_small id 13: \"k\" is on fewer cells than its ids"},
        {"! obj_pistols", "! obj_pistols on m\nm obj_metal_mesh", false,
         "rm_small cell (2, 1): obj_pistols stands on obj_metal_mesh, which is drawn over it"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.to);
        const std::string map = c.inTable ? kMap : Replace(kMap, c.from, c.to);
        const std::string table = c.inTable ? Replace(kTable, c.from, c.to) : kTable;
        EXPECT_EQ(Check(map, table, &out), 1) << out;
        EXPECT_NE(out.find(c.message), std::string::npos) << out;
        // An uncaught Python exception also exits with 1, so the status alone would not tell a
        // reported fault from a crash of the script.
        EXPECT_EQ(out.find("Traceback"), std::string::npos) << out;
    }
}

// What is never drawn may stand under a raised floor: an invisible wall
// makes a rock shelf solid.
TEST_F(LevelMapsTest, AnInvisibleWallMayStandUnderARaisedFloor) {
    std::string out;
    // The wall goes to cell (8, 1), over the same mesh that makes the pistols a fault in the cases
    // above.
    const std::string map = Replace(Replace(kMap, "#P!......#", "#P!.....I#"), "legend:\n",
                                    "legend:\nI obj_invisible_wall on m\nm obj_metal_mesh\n");
    EXPECT_EQ(Check(map, kTable, &out), 0) << out;
}

// What a map writes: each option lands in a key the packer takes.
TEST_F(LevelMapsTest, OptionsAreWrittenAsTheRoomsOwnKeys) {
    std::string out;
    const std::string map = Replace(kMap, "! obj_pistols", "! obj_pistols dir 90 scale 2 1");
    // Check cannot be used here, as this test needs the room file written.
    dir.Write("tables/rm_small.md", kTable);
    dir.Write("tables/rm_other.md", kOtherTable);
    dir.Write("levels/rm_small.txt", map);
    const std::string source = vttest::SourceDir();
    ASSERT_EQ(RunProgram("python3",
                         {source + "/assets/levels/make_levels.py", source + "/assets/game",
                          dir.File("tables"), dir.File("levels"), dir.File("out")},
                         &out),
              0)
        << out;
    // The caller owns the parsed tree and releases it with json_object_put; the objects fetched
    // from it are borrowed and must not be released.
    json_object* room = json_object_from_file(dir.File("out/rooms/01_rm_small.json").c_str());
    ASSERT_NE(room, nullptr);
    json_object* instances = nullptr;
    ASSERT_TRUE(json_object_object_get_ex(room, "instances", &instances));
    bool found = false;
    for (size_t i = 0; i < json_object_array_length(instances); ++i) {
        json_object* inst = json_object_array_get_idx(instances, i);
        json_object *object = nullptr, *angle = nullptr, *other = nullptr;
        json_object_object_get_ex(inst, "object", &object);
        if (std::string(json_object_get_string(object)) != "obj_pistols") continue;
        found = true;
        ASSERT_TRUE(json_object_object_get_ex(inst, "angle", &angle));
        EXPECT_EQ(json_object_get_double(angle), 90);
        // The map's dir 90 comes out as angle 90, and no direction key may appear beside it.
        EXPECT_FALSE(json_object_object_get_ex(inst, "direction", &other));
    }
    // Without this, a room that lost its pistols would pass with nothing checked.
    EXPECT_TRUE(found);
    json_object_put(room);
}

// The rooms the build wrote from the maps.
std::filesystem::path RoomsDir() {
    const std::filesystem::path game = vttest::GameDataFile();
    // The first parent drops the file name and the next two climb two directories: /b/x/y/data
    // gives /b/generated/description/rooms.
    return game.parent_path().parent_path().parent_path() / "generated" / "description" / "rooms";
}

// Edge of each floor's tile at scale 1. Times the scale it may reach 64 at most, so a 16 edge may
// be scaled by 4, a 32 by 2 and a 64 by 1. A floor kind missing here is not checked for size.
const std::map<std::string, double> kFloorEdges = {
    {"obj_cement", 64},     {"obj_dirt", 64},        {"obj_floor", 64},
    {"obj_grass", 64},      {"obj_grass_edge", 16},  {"obj_metal_mesh", 32},
    {"obj_rock", 64},       {"obj_sand", 64},        {"obj_snow", 64},
    {"obj_snow_edge", 16},  {"obj_wood_floor", 64},  {"obj_wood_varnish_floor", 64},
    {"obj_water", 64}};

TEST(LevelRoomsTest, EveryMissionHoldsAWeaponAHealthPackOneSkullAndSmallFloorTiles) {
    const std::vector<std::string> weapons = {"obj_pistols", "obj_saw", "obj_ak", "obj_shot_gun",
                                              "obj_smg"};
    int missions = 0;
    for (const auto& f : std::filesystem::directory_iterator(RoomsDir())) {
        const std::string name = f.path().filename().string();
        // The selection room's name also contains _rm_mission_, so it has to be excluded
        // separately.
        if (name.find("_rm_mission_") == std::string::npos ||
            name.find("_rm_mission_select") != std::string::npos)
            continue;
        SCOPED_TRACE(name);
        ++missions;
        json_object* doc = json_object_from_file(f.path().c_str());
        ASSERT_NE(doc, nullptr);
        json_object* instances = nullptr;
        ASSERT_TRUE(json_object_object_get_ex(doc, "instances", &instances));
        std::map<std::string, int> count;
        for (size_t k = 0; k < json_object_array_length(instances); ++k) {
            json_object* inst = json_object_array_get_idx(instances, k);
            json_object *object = nullptr, *scale = nullptr;
            json_object_object_get_ex(inst, "object", &object);
            const std::string kind = json_object_get_string(object);
            ++count[kind];
            const auto edge = kFloorEdges.find(kind);
            // An instance without a scale needs no check, since no edge in the table exceeds 64.
            if (edge == kFloorEdges.end() || !json_object_object_get_ex(inst, "scale", &scale))
                continue;
            for (size_t axis = 0; axis < 2; ++axis)
                EXPECT_LE(json_object_get_double(json_object_array_get_idx(scale, axis)) *
                              edge->second,
                          64)
                    << kind;
        }
        int armed = 0;
        // Indexing the map adds a zero for a kind the room lacks, so absent weapons count as none.
        for (const std::string& w : weapons) armed += count[w];
        EXPECT_GE(armed, 1);
        EXPECT_GE(count["obj_pistols"], 1);
        EXPECT_GE(count["obj_health"], 1);
        EXPECT_EQ(count["obj_gold_skull"], 1);
        json_object_put(doc);
    }
    // Catches missing rooms, and an empty directory, which would otherwise pass without a single
    // check.
    EXPECT_EQ(missions, 16);
}

}  // namespace
