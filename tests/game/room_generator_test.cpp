// The room-code generator (assets/rooms/make_room_code.py) on small tables:
// what it writes for each family, the same bytes on a second run, and the
// build stopping with the table file and line on input outside the format.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/common/build_paths.h"
#include "tests/common/run_program.h"
#include "tests/common/temp_dir.h"

namespace {

// Instance 13 carries no creation_code and has no table row, so the generator must write no
// function for it. The other three each stand for one family: a range box, a layout variant and a
// facing.
const char* const kRoom =
    R"({"index": 1, "name": "rm_small", "size": [640, 640], "creation_code": true,
        "instances": [
  {"id": 10, "object": "obj_zombie", "x": 100, "y": 50, "creation_code": true},
  {"id": 11, "object": "obj_crate", "x": 64, "y": 64, "creation_code": true},
  {"id": 12, "object": "obj_player", "x": 32, "y": 32, "creation_code": true},
  {"id": 13, "object": "obj_crate", "x": 96, "y": 64}]})";

const char* const kTable = R"(# rm_small
room code: shift range boxes of obj_par_zombie by 32
room code: set global player2 -1

## range boxes
| Code | range_x_left | range_x_right | range_y_top | range_y_bottom | Order |
|---|---|---|---|---|---|
| 10 | x − 300 | x + 300 | 7 | – | top, left, right |

## layout variants
| Code | Values of room_randomizer | Test | Action |
|---|---|---|---|
| 11 | 2–6, 8 | clamp 2..6; = 8 | block, then remove; then direction 90 |

## facing and others
| Code | What it sets |
|---|---|
| 12 | direction_aim −60, turret 0 |

## layout summary
| room_randomizer | Replaced by a wall block |
|---|---|
| 0–1 | – |
| 2–6, 8 | 11 |
)";

class RoomGeneratorTest : public testing::Test {
protected:
    // Runs the generator on one table; its exit status, *out what it printed.
    int Generate(const std::string& table, std::string* out, const char* room = kRoom) {
        // Both inputs are overwritten under fixed names, so one test can call this repeatedly with
        // altered text, and the output folder is kept between the calls.
        dir.Write("tables/rm_small.md", table);
        dir.Write("rooms/01_rm_small.json", room);
        return RunProgram("python3",
                          {std::string(vttest::SourceDir()) + "/assets/rooms/make_room_code.py",
                           dir.File("tables"), dir.File("rooms"), dir.File("out")},
                          out);
    }
    // Changes the first occurrence only, in a copy. Text that is not found fails the test, so a
    // case whose pattern no longer matches the table or room cannot go unnoticed.
    std::string Replace(std::string text, const std::string& from, const std::string& to) {
        const size_t at = text.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        if (at != std::string::npos) text.replace(at, from.size(), to);
        return text;
    }
    TempDir dir;
};

}  // namespace

TEST_F(RoomGeneratorTest, WritesEachFamilyAsItsPrimitivesAndTheSameBytesTwice) {
    std::string out;
    ASSERT_EQ(Generate(kTable, &out), 0) << out;
    const std::string code = dir.Read("out/room_rm_small.cpp");
    // Each excerpt runs to the closing brace, so an extra call at the end of a function fails too.
    // Code 10 follows its Order column (top, left, right) and gets no bottom call for the dash.
    // Code 11 becomes one if per test, Clamp 2 to 6 and Equal 8, while its direction 90 stands
    // outside both and applies for every value.
    for (const char* expected :
         {"void vtl_Room_rm_small_Create(CInstance* self, CInstance* other) {\n"
          "    StackTraceScope frame(\"vtl_Room_rm_small_Create\");\n"
          "    frame.SetLine(1);\n"
          "    RoomBox_ShiftZombies(self, other, 32);\n"
          "    GlobalVar(uv::player2) = -1;\n}",
          "    RoomBox_Set(self, RoomEdge::Top, 7);\n"
          "    RoomBox_Relative(self, RoomEdge::Left, 300);\n"
          "    RoomBox_Relative(self, RoomEdge::Right, 300);\n}",
          "    if (RoomLayout_Test(RoomTest::Clamp, 2, 6)) RoomLayout_BlockThenRemove(self, "
          "other);\n"
          "    if (RoomLayout_Test(RoomTest::Equal, 8, 0)) RoomLayout_BlockThenRemove(self, "
          "other);\n"
          "    RoomFacing_Direction(self, 90);\n}",
          "    RoomFacing_Aim(self, -60);\n    RoomFacing_Turret(self, 0);\n}"})
        EXPECT_NE(code.find(expected), std::string::npos) << expected << "\nin\n" << code;
    EXPECT_EQ(code.find("_13_"), std::string::npos);
    const std::string expectations = dir.Read("out/room_expectations.txt");
    // Empty lists keep their key: "handwritten " with its trailing space is a line without ids,
    // which RoomExpectations_Read turns into an empty set.
    EXPECT_NE(expectations.find("layout 11\nhandwritten \nrange 10\naim 12\nturret 12\n"),
              std::string::npos)
        << expectations;
    // The summary's "2–6, 8" is spread over single values, so 8 has a row of its own.
    EXPECT_NE(expectations.find("r 8 blocked : 11\n"), std::string::npos) << expectations;
    // A failed second run must end the test here, since the file from the first run would still be
    // in the output folder and would compare equal to itself.
    ASSERT_EQ(Generate(kTable, &out), 0) << out;
    EXPECT_EQ(dir.Read("out/room_rm_small.cpp"), code);
}

// Each fault names the table file and its line.
TEST_F(RoomGeneratorTest, InputOutsideTheFormatStopsTheBuildNamingFileAndLine) {
    // Each case makes one edit within a line, so the line numbers stay those of kTable. In the
    // "2–7, 8" case the test itself is well formed but disagrees with its values column: clamp
    // 2..6 or = 8 does not hold for 7.
    const struct {
        const char* from;
        const char* to;
        const char* message;
    } cases[] = {
        {"| 12 | direction_aim", "| 14 | direction_aim", "rm_small.md:18: code 14: no instance 14"},
        {"| 12 | direction_aim −60", "| 12 | speed 4", "rm_small.md:18: \"speed 4\" is not"},
        {"clamp 2..6; = 8", "between 2..6; = 8", "rm_small.md:13: the test \"between 2..6\""},
        {"| 2–6, 8 | clamp", "| 2–7, 8 | clamp", "rm_small.md:13: the test"},
        {"block, then remove;", "burn;", "rm_small.md:13: the action"},
        {"## facing and others", "## props", "rm_small.md:15: unknown section \"props\""},
        {"room code: set global player2 -1", "room code: spawn zombies",
         "rm_small.md:3: room code \"spawn zombies\""},
        {"| 10 | x − 300 |", "| 10 | y − 300 |", "rm_small.md:8: range_x_left"},
    };
    for (const auto& c : cases) {
        std::string out;
        EXPECT_EQ(Generate(Replace(kTable, c.from, c.to), &out), 1) << c.to;
        EXPECT_NE(out.find(c.message), std::string::npos) << out;
    }
    // An instance code the room design does not mark, and a room code the
    // room does not have.
    std::string out;
    EXPECT_EQ(Generate(kTable, &out,
                       Replace(kRoom, R"("y": 32, "creation_code": true)", R"("y": 32)").c_str()),
              1);
    EXPECT_NE(out.find("rm_small.md:18: code 12: instance 12 of rm_small has no"),
              std::string::npos)
        << out;
    EXPECT_EQ(Generate(kTable, &out,
                       Replace(kRoom, R"("size": [640, 640], "creation_code": true,)",
                               R"("size": [640, 640],)")
                           .c_str()),
              1);
    EXPECT_NE(out.find("rm_small.md:1: rm_small's \"creation_code\" must be true"),
              std::string::npos)
        << out;
}
