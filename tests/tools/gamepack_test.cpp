// gamepack: the data file built from a JSON description, and its messages.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "tests/common/temp_dir.h"
#include "tests/tools/file_strings.h"
#include "tools/gamepack/game_description.h"
#include "tools/writer/corrupt.h"
#include "tools/writer/header_chunk.h"

using namespace vtwriter;

namespace {

// Builds data files from JSON text and checks both outcomes: the exact words at known offsets in a
// good file, and the messages for a bad description. The good path goes from text through
// BuildDataFile to a DataFile, which Build turns into bytes that are read back with the writer's
// helpers. The bad path stops at BuildDataFile and looks only at the error list. A last test goes
// through PackFile, which works on paths, to check what is left on disk after success and failure.
int32_t I32(const FileBytes& file, size_t pos) {
    return static_cast<int32_t>(ReadU32(file, pos));
}

// Returns empty bytes when the description is refused, so a caller must look at the errors or at
// empty() before reading offsets. The caller's list is replaced, not added to. A failure in the
// later Build step is a test failure here, not an entry in that list.
FileBytes Pack(const std::string& json, std::vector<std::string>* errors = nullptr) {
    DataFile file;
    std::vector<std::string> local;
    const bool ok = gamepack::BuildDataFile(json, "test.json", &file, &local);
    if (errors) *errors = local;
    if (!ok) return {};
    std::string why;
    FileBytes bytes;
    EXPECT_TRUE(file.Build(&bytes, &why)) << why;
    return bytes;
}

// Things are listed out of order on purpose of the checks below: object 5 comes before its parent
// 2, and room 1 before room 0. Events appear both in the short form "Create_0" and as a full code
// name, and creation code both as true and as a name. Changing an index, id or name here changes
// the expected numbers in the next test.
const char kSmallGame[] = R"({
  "game": {"name": "demo", "display_name": "Demo Game", "window": [320, 200]},
  "sprites": [{"name": "spr_box", "size": [8, 4], "colour": [255, 0, 0], "origin": [4, 2]}],
  "scripts": ["scr_init"],
  "objects": [
    {"index": 5, "name": "obj_child", "parent": "obj_base", "depth": -7, "solid": true,
     "events": ["vtl_Object_obj_child_Step_0", "Collision_2"]},
    {"index": 2, "name": "obj_base", "sprite": "spr_box", "persistent": true,
     "events": ["Create_0"]}
  ],
  "rooms": [
    {"index": 1, "name": "rm_play", "speed": 60, "colour": "#102030",
     "instances": [{"id": 7, "object": "obj_child", "x": 10, "y": -20, "creation_code": true,
                    "scale": [2, 0.5], "angle": 90}]},
    {"index": 0, "name": "rm_menu", "size": [320, 200], "creation_code": "vtl_Room_rm_menu_Create",
     "views_enabled": true, "views": [{"visible": true, "view": [0, 0, 160, 100],
                                       "port": [0, 0, 320, 200], "follow": "obj_child"}],
     "instances": [{"id": 3, "object": "obj_base"}]}
  ],
  "room_order": ["rm_menu", "rm_play"]
})";

TEST(Gamepack, SmallDescriptionGivesAFileTheWriterHelpersCanRead) {
    std::vector<std::string> errors;
    const FileBytes file = Pack(kSmallGame, &errors);
    ASSERT_TRUE(errors.empty()) << errors[0];
    ASSERT_FALSE(file.empty());

    // Header: format 15, generation 1, names, window, room order.
    const ChunkSpan gen = FindChunk(file, "GEN8");
    // The format is a single byte, the second of the chunk, so it is read without I32.
    EXPECT_EQ(file[gen.data + 1], 15);
    EXPECT_EQ(I32(file, gen.data + 44), 1);
    // Names are stored as a file offset to the text, hence the two steps: read the word, then the
    // string it points at.
    EXPECT_EQ(StringAt(file, ReadU32(file, gen.data + 4)), "demo");
    EXPECT_EQ(I32(file, gen.data + 60), 320);
    EXPECT_EQ(I32(file, gen.data + 64), 200);
    // The room order's place depends on the format, so it is computed for 15. It is a count
    // followed by room indices: "rm_menu", "rm_play" becomes 2, 0, 1.
    const size_t order = gen.data + RoomOrderOffset(15);
    EXPECT_EQ(I32(file, order), 2);
    EXPECT_EQ(I32(file, order + 4), 0);
    EXPECT_EQ(I32(file, order + 8), 1);
    // The placed ids are 7 and 3; the larger gives 100000 + 7.
    EXPECT_EQ(ReadU32(file, gen.data + 12), 100007u);  // last instance id

    // Code entries: scripts, object events by object index, then rooms by index.
    const ChunkSpan code = FindChunk(file, "CODE");
    // The position in this list is the code index that other records refer to. obj_base comes
    // before obj_child because 2 is below 5, although the description has them the other way
    // round. The short "Collision_2" gets its full name, while the already full Step name is kept
    // as it is.
    const std::vector<std::string> expected = {
        "vtl_Script_scr_init",         "vtl_Object_obj_base_Create_0",
        "vtl_Object_obj_child_Step_0", "vtl_Object_obj_child_Collision_2",
        "vtl_Room_rm_menu_Create",     "vtl_RoomCC_rm_play_7_Create",
    };
    // Must stop the test on a mismatch, since the loop below reads one record for each expected
    // name.
    ASSERT_EQ(ReadU32(file, code.data), expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(StringAt(file, ReadU32(file, ListRecord(file, "CODE", static_cast<int>(i)))),
                  expected[i]);

    // Objects: slots 0, 1, 3 and 4 stay empty.
    const ChunkSpan objt = FindChunk(file, "OBJT");
    // The list is as long as the highest index plus one, 5 + 1 = 6, and an unused index keeps a
    // zero slot. This way a record's position is its object index.
    EXPECT_EQ(ReadU32(file, objt.data), 6u);
    EXPECT_EQ(ReadU32(file, ListSlot(file, "OBJT", 0)), 0u);
    EXPECT_EQ(ReadU32(file, ListSlot(file, "OBJT", 4)), 0u);
    const size_t child = ListRecord(file, "OBJT", 5);
    EXPECT_EQ(StringAt(file, ReadU32(file, child)), "obj_child");
    // An object without a sprite stores -1, because 0 is a real sprite index, as obj_base shows
    // below.
    EXPECT_EQ(I32(file, child + 4), -1);   // sprite
    EXPECT_EQ(I32(file, child + 12), 1);   // solid
    EXPECT_EQ(I32(file, child + 16), -7);  // depth
    // The parent was given by name and defined later in the text, so names can only be resolved
    // once the objects are known.
    EXPECT_EQ(I32(file, child + 24), 2);   // parent
    const size_t base = ListRecord(file, "OBJT", 2);
    EXPECT_EQ(I32(file, base + 4), 0);   // sprite spr_box
    EXPECT_EQ(I32(file, base + 20), 1);  // persistent

    // Rooms: placements with 100000 + id and their creation codes.
    const size_t play = ListRecord(file, "ROOM", 1);
    EXPECT_EQ(StringAt(file, ReadU32(file, play)), "rm_play");
    EXPECT_EQ(I32(file, play + 16), 60);
    // Red 0x10 ends in the lowest byte and blue 0x30 in the third, the reverse of how the text
    // reads.
    EXPECT_EQ(ReadU32(file, play + 24), 0x302010u);  // "#102030" as blue-green-red
    // The room holds an offset to a list made of a count and then one offset per placement, so the
    // first placement is reached through the word at instances + 4.
    const size_t instances = ReadU32(file, play + 48);
    ASSERT_EQ(ReadU32(file, instances), 1u);
    const size_t inst = ReadU32(file, instances + 4);
    EXPECT_EQ(I32(file, inst + 0), 10);
    EXPECT_EQ(I32(file, inst + 4), -20);
    // The object's index, not its position in the description, where obj_child comes first.
    EXPECT_EQ(I32(file, inst + 8), 5);
    EXPECT_EQ(I32(file, inst + 12), 100007);
    // The last of the six code entries listed above, counted from 0. The description only said
    // true, so the name was formed from the room and the id 7.
    EXPECT_EQ(I32(file, inst + 16), 5);  // code index of vtl_RoomCC_rm_play_7_Create
    const size_t menu = ListRecord(file, "ROOM", 0);
    EXPECT_EQ(I32(file, menu + 32), 4);            // vtl_Room_rm_menu_Create
    EXPECT_EQ(ReadU32(file, menu + 36) & 1u, 1u);  // views enabled
    // Views are reached like placements: a count, then offsets. In the view's record the visible
    // flag comes first and the view rectangle follows, so [0, 0, 160, 100] has its width at 4 + 2
    // * 4 = 12.
    const size_t views = ReadU32(file, menu + 44);
    const size_t view0 = ReadU32(file, views + 4);
    EXPECT_EQ(I32(file, view0), 1);
    EXPECT_EQ(I32(file, view0 + 12), 160);
    // "follow" was a name and is stored as the index of obj_child.
    EXPECT_EQ(I32(file, view0 + 52), 5);  // followed object

    EXPECT_TRUE(HasChunk(file, "SPRT"));
    EXPECT_EQ(ReadU32(file, FindChunk(file, "SPRT").data), 1u);
}

// Feeds descriptions with a known fault and looks for the message that names it. An expected text
// may be just a part of the message, so cases can leave out the place or the end of a range when
// these are not what is checked.
TEST(Gamepack, BrokenDescriptionsAreNamedPrecisely) {
    struct Case {
        const char* json;
        const char* message;
    };
    // A game needs at least one room, so most cases start from this one. Without it they would
    // also report the missing rooms beside the fault under test.
    const std::string room = R"("rooms": [{"index": 0, "name": "rm_a"}])";
    const std::string obj = R"({"index": 1, "name": "obj_a"})";
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"{\n  \"rooms\": [ }", "test.json: line 2, column 14: "},
        {"[1, 2]", "test.json: the description must be a JSON object"},
        {"{} x", "test.json: line 1, column 4"},
        {"{" + room + ", \"object\": []}", "test.json: unknown key \"object\""},
        {"{" + room + ", \"extensions\": []}", "test.json: unknown key \"extensions\""},
        {"{\"objects\": []}", "test.json: the game has no rooms"},
        {"{" + room + ", \"objects\": [" + obj + ", {\"index\": 2, \"name\": \"obj_a\"}]}",
         "test.json: objects[1]: name \"obj_a\" is already used by an object"},
        {R"({"rooms": [{"index": 0, "name": "rm_a"}, {"index": 1, "name": "rm_a"}]})",
         "test.json: rooms[1]: name \"rm_a\" is already used by a room"},
        {"{" + room + ", \"objects\": [{\"index\": 1, \"name\": \"rm_a\"}]}",
         "test.json: rooms[0]: name \"rm_a\" is already used by an object"},
        {"{" + room + ", \"objects\": [" + obj + ", {\"index\": 1, \"name\": \"obj_b\"}]}",
         "test.json: objects[1] (obj_b): index 1 is already used by obj_a"},
        {"{" + room + ", \"objects\": [{\"name\": \"obj_a\"}]}",
         "test.json: objects[0]: \"index\" is missing"},
        {"{" + room + ", \"objects\": [{\"index\": 100000, \"name\": \"obj_a\"}]}",
         "test.json: objects[0]: \"index\" is 100000, outside 0 .. 99999"},
        {"{" + room + ", \"objects\": [{\"index\": 1.5, \"name\": \"obj_a\"}]}",
         "\"index\" must be a whole number"},
        {"{" + room + ", \"objects\": [{\"index\": 1, \"name\": \"obj-a\"}]}",
         "name \"obj-a\" is not an identifier"},
        {"{" + room +
             ", \"objects\": [{\"index\": 1, \"name\": \"obj_a\", \"parent\": \"obj_z\"}]}",
         "objects[0] (obj_a): \"parent\" names \"obj_z\", which is not an object"},
        {"{" + room +
             R"(, "objects": [{"index": 1, "name": "obj_a", "parent": "obj_b"},
                              {"index": 2, "name": "obj_b", "parent": "obj_a"}]})",
         "objects[0] (obj_a): its parent chain comes back to obj_a"},
        {"{" + room +
             ", \"objects\": [{\"index\": 1, \"name\": \"obj_a\", \"parent\": \"obj_a\"}]}",
         "an object cannot be its own parent"},
        {"{" + room + ", \"objects\": [{\"index\": 1, \"name\": \"obj_a\", \"depth\": \"x\"}]}",
         "objects[0] (obj_a): \"depth\" must be a whole number"},
        {"{" + room + ", \"objects\": [{\"index\": 1, \"name\": \"obj_a\", \"colour\": 1}]}",
         "objects[0] (obj_a): unknown key \"colour\""},
        {"{" + room + ", \"objects\": [{\"index\": 1, \"name\": \"obj_a\", \"sprite\": \"spr\"}]}",
         "\"sprite\" names \"spr\", which is not a sprite"},
        {"{" + room +
             ", \"objects\": [{\"index\": 1, \"name\": \"obj_a\", \"events\": [\"Stepp_0\"]}]}",
         "event 0 \"Stepp_0\" is not <Event>_<sub-type>"},
        {"{" + room +
             ", \"objects\": [{\"index\": 1, \"name\": \"obj_a\", \"events\": [\"Step_x\"]}]}",
         "is not <Event>_<sub-type>"},
        {"{" + room +
             ", \"objects\": [{\"index\": 1, \"name\": \"obj_a\", \"events\": "
             "[\"vtl_Object_obj_b_Step_0\"]}]}",
         "belongs to another object"},
        {"{" + room +
             ", \"objects\": [{\"index\": 1, \"name\": \"obj_a\", \"events\": [\"Step_0\", "
             "\"vtl_Object_obj_a_Step_0\"]}]}",
         "event 1 \"vtl_Object_obj_a_Step_0\" is given twice"},
        {"{" + room +
             ", \"objects\": [{\"index\": 1, \"name\": \"obj_a\", \"events\": [\"Alarm_12\"]}]}",
         "alarms are numbered 0 to 11"},
        {"{" + room +
             ", \"objects\": [{\"index\": 1, \"name\": \"obj_a\", \"events\": [\"Collision_4\"]}]}",
         "there is no object 4 to collide with"},
        {"{" + room + ", \"objects\": [{\"index\": 1, \"name\": \"obj_a\", \"events\": [3]}]}",
         "event 0 must be a text"},
        {R"({"rooms": [{"index": 0, "name": "rm_a", "instances": [{"id": 1, "object": "obj_q"}]}]})",
         "rooms[0] (rm_a) instances[0]: \"object\" names \"obj_q\", which is not an object"},
        {"{\"objects\": [" + obj +
             R"(], "rooms": [{"index": 0, "name": "rm_a", "instances": [{"object": "obj_a"}]}]})",
         "instances[0]: \"id\" is missing"},
        {"{\"objects\": [" + obj +
             R"(], "rooms": [{"index": 0, "name": "rm_a", "instances": [{"id": 0, "object": "obj_a"}]}]})",
         "\"id\" is 0, outside 1 .. "},
        {"{\"objects\": [" + obj +
             R"(], "rooms": [{"index": 0, "name": "rm_a", "instances": [{"id": 4, "object": "obj_a"}]},
                             {"index": 1, "name": "rm_b", "instances": [{"id": 4, "object": "obj_a"}]}]})",
         "rooms[1] (rm_b) instances[0] (id 4): id 4 is already placed"},
        {"{\"objects\": [" + obj +
             R"(], "rooms": [{"index": 0, "name": "rm_a", "instances": [{"id": 1, "object": "obj_a",
                             "creation_code": "vtl_RoomCC_rm_a_2_Create"}]}]})",
         "creation code \"vtl_RoomCC_rm_a_2_Create\" must be named vtl_RoomCC_rm_a_1_Create"},
        {R"({"rooms": [{"index": 0, "name": "rm_a", "creation_code": 1}]})",
         "\"creation_code\" must be true, false or the code's name vtl_Room_rm_a_Create"},
        {R"({"rooms": [{"index": 0, "name": "rm_a", "colour": "#12345"}]})",
         "rooms[0] (rm_a): \"colour\" must be \"#RRGGBB\""},
        {R"({"rooms": [{"index": 0, "name": "rm_a", "speed": 0}]})", "\"speed\" is 0, outside 1"},
        {R"({"rooms": [{"index": 0, "name": "rm_a", "layers": []}]})",
         "\"layers\" is not supported yet"},
        {R"({"rooms": [{"index": 0, "name": "rm_a", "views": [{},{},{},{},{},{},{},{},{}]}]})",
         "a room has at most 8 views"},
        {R"({"rooms": [{"index": 0, "name": "rm_a", "views": [{"view": [1, 2, 3]}]}]})",
         "\"view\" must be a list of 4 whole numbers"},
        {"{" + room + ", \"room_order\": [\"rm_x\"]}", "room_order[0]: \"rm_x\" is not a room"},
        {"{" + room + ", \"room_order\": [\"rm_a\", \"rm_a\"]}", "\"rm_a\" is listed twice"},
        {"{" + room + ", \"room_order\": []}", "the room order is empty"},
        {"{" + room + ", \"sprites\": [{\"name\": \"spr\", \"size\": [0, 4]}]}",
         "sprites[0] (spr): \"size\" must be a list of 2 whole numbers from 1 to 4096"},
        {"{" + room + ", \"sprites\": [{\"name\": \"spr\", \"size\": [4, 4], \"colour\": [1, 2]}]}",
         "\"colour\" must be [red, green, blue]"},
        {"{" + room + ", \"scripts\": [\"scr_a\", \"scr_a\"]}",
         "scripts[1]: name \"scr_a\" is already used by a script"},
        {"{" + room + ", \"game\": {\"name\": \"a b\"}}",
         "game: name \"a b\" is not an identifier"},
    };
    for (const auto& [json, message] : cases) {
        // Prints the description with a failure, as the loop's line number alone would not tell
        // which case it was.
        SCOPED_TRACE(json);
        std::vector<std::string> errors;
        DataFile file;
        EXPECT_FALSE(gamepack::BuildDataFile(json, "test.json", &file, &errors));
        // Leaves the test if there is no message, because errors[0] is read further down.
        ASSERT_FALSE(errors.empty());
        bool found = false;
        for (const std::string& e : errors) {
            // Searching backwards from position 0 can match only at the start, so this checks that
            // the message begins with the file's name. It holds for each message, also those
            // beside the expected one.
            EXPECT_EQ(e.rfind("test.json: ", 0), 0u) << e;
            // The expected text may be in a later message, since one fault can cause several.
            found = found || e.find(message) != std::string::npos;
        }
        EXPECT_TRUE(found) << "got: " << errors[0];
    }
}

// A fault must not stop the search for others, so that an author can mend a description in one go.
TEST(Gamepack, EveryProblemIsReportedInOneRun) {
    std::vector<std::string> errors;
    Pack(R"({"objects": [{"index": 1, "name": "obj_a", "depth": "deep", "events": ["Nope_1"]}],
             "rooms": [{"index": 0, "name": "rm_a", "speed": -1,
                        "instances": [{"id": 1, "object": "obj_missing"}]}]})",
         &errors);
    // The four are the depth that is a text, the unknown event, the speed of -1 and the unknown
    // object. An exact count also shows that a fault is not reported twice.
    EXPECT_EQ(errors.size(), 4u);
}

// Goes through the ways PackFile can end: no input, input of the wrong type, a bad description and
// a good one. The error list is cleared between calls, so the counts and errors[0] speak of the
// latest call alone.
TEST(Gamepack, PackFileWritesOnlyWholeFiles) {
    TempDir dir;
    std::vector<std::string> errors;
    EXPECT_FALSE(gamepack::PackFile(dir.File("missing.json"), dir.File("out.ios"), &errors));
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("cannot be read"), std::string::npos);

    // A FIFO is refused by its type at once, never waited on.
    ASSERT_EQ(mkfifo(dir.File("pipe.json").c_str(), 0644), 0);
    errors.clear();
    EXPECT_FALSE(gamepack::PackFile(dir.File("pipe.json"), dir.File("out.ios"), &errors));
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find(dir.File("pipe.json") + " is not a regular file"), std::string::npos)
        << errors[0];

    // Valid JSON that fails as a game, since its room list is empty; the refusal must leave no
    // output file.
    dir.Write("bad.json", R"({"rooms": []})");
    errors.clear();
    EXPECT_FALSE(gamepack::PackFile(dir.File("bad.json"), dir.File("out/game.ios"), &errors));
    EXPECT_FALSE(std::filesystem::exists(dir.File("out/game.ios")));

    dir.Write("good.json", R"({"rooms": [{"index": 0, "name": "rm_a"}]})");
    errors.clear();
    // The test never makes "out/deeper", so success means that PackFile made the missing folders
    // itself.
    ASSERT_TRUE(gamepack::PackFile(dir.File("good.json"), dir.File("out/deeper/game.ios"), &errors))
        << errors[0];
    std::ifstream in(dir.File("out/deeper/game.ios"), std::ios::binary);
    // Stream buffer iterators take the bytes as they are; the formatted kind would skip those that
    // look like white space.
    const FileBytes bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_TRUE(HasChunk(bytes, "ROOM"));
    // No file with the ".partial" ending may stay beside the finished one.
    EXPECT_FALSE(std::filesystem::exists(dir.File("out/deeper/game.ios.partial")));
}

}  // namespace
