// gamepack refuses a broken description folder or game sources: status 1,
// every problem named with its file, entry and field, and nothing written.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>

#include "tests/common/temp_dir.h"
#include "tests/tools/description_dir.h"
#include "tests/tools/tool_run.h"
#include "tools/gamepack/game_description.h"

namespace {

// Both outputs lie below out/, which nothing here creates beforehand, so a test can check that one
// folder to see whether anything was written.
std::vector<std::string> Arguments(const TempDir& dir) {
    return {dir.File("description"),  "-o",
            dir.File("out/game.ios"), "--files",
            dir.File("art"),          "--game-sources",
            dir.File("game"),         "--link-out",
            dir.File("out/link")};
}

// Packs in process; every message, one per line.
bool Pack(const TempDir& dir, std::string* out) {
    // The values are picked by position from Arguments(), where the odd places hold the option
    // names. Adding or moving an argument there shifts these indices.
    gamepack::PackOptions o;
    const std::vector<std::string> a = Arguments(dir);
    o.description = a[0];
    o.output = a[2];
    o.fileDirectories = {a[4]};
    o.gameSources = {a[6]};
    o.linkOutput = a[8];
    std::vector<std::string> errors;
    const bool ok = gamepack::Pack(o, &errors);
    // Clearing comes first so that text from an earlier call does not mix with these messages; a
    // successful pack with no messages leaves the string empty.
    out->clear();
    for (const std::string& e : errors) *out += e + "\n";
    return ok;
}

// The baseline for the cases below: the unchanged small game packs without a word, so a refusal
// there comes from the case's own change.
TEST(GamepackRefusals, TheSmallGamePacks) {
    TempDir dir;
    DescriptionDir::Small(dir);
    std::string out;
    ASSERT_EQ(RunTool("gamepack", Arguments(dir), &out), 0) << out;
    EXPECT_EQ(out, "");
    EXPECT_TRUE(std::filesystem::exists(dir.File("out/game.ios")));
    EXPECT_TRUE(std::filesystem::exists(dir.File("out/link/game_names.h")));
    EXPECT_TRUE(std::filesystem::exists(dir.File("out/link/game_link.cpp")));
    // Names in comments and texts are no uses.
    std::ifstream in(dir.File("out/link/game_names.h"));
    // The extra parentheses round the first iterator keep this from being parsed as a function
    // declaration.
    const std::string names((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The closing brace straight after x is part of the check: a second name picked up from the
    // comment or the text would stand between the namespace's braces and break the match.
    EXPECT_NE(names.find("namespace bv {\nextern CompiledVariableRef x;\n}"), std::string::npos);
    EXPECT_NE(names.find("namespace uv {\nextern CompiledVariableRef hp;\n}"), std::string::npos);
}

// Each case changes one valid small game and names the message it must cause. The message is
// searched for as a part of the output behind the temporary folder's path, so further problems may
// be reported too, and an expectation can stop before wording that varies.
TEST(GamepackRefusals, BrokenInputIsNamedAndNothingIsWritten) {
    struct Case {
        const char* what;
        std::function<void(const TempDir&)> change;
        std::string message;
    };
    const std::string d = "/description/";
    const std::vector<Case> cases = {
        {"a name given twice",
         [](const TempDir& t) {
             // The image itself is valid and the clash is between a background and a sprite, which
             // shows that names are shared between kinds.
             t.Write("description/backgrounds.json", R"([{"name": "spr_a", "file": "a.png"}])");
         },
         d + "backgrounds.json: backgrounds[0]: name \"spr_a\" is already used by a sprite"},
        {"an index given twice across files",
         [](const TempDir& t) {
             // A single object in place of a list still counts as objects[0] of its own file,
             // while its index is compared with those of other files.
             t.Write("description/objects/more.json", R"({"index": 0, "name": "obj_b"})");
         },
         d + "objects/more.json: objects[0] (obj_b): index 0 is already used by obj_a"},
        {"a missing file",
         [](const TempDir& t) {
             t.Write("description/sprites.json", R"([{"name": "spr_a", "file": "nope.png"}])");
         },
         d + "sprites.json: sprites[0] (spr_a): \"file\" names \"nope.png\", which is in none of"},
        {"an absolute file name",
         [](const TempDir& t) {
             // The path leads to the image that Small() wrote, so the file does exist. The
             // expected text ends at the leading slash because the rest depends on the temporary
             // folder.
             t.Write("description/sprites.json",
                     R"([{"name": "spr_a", "file": ")" + t.File("art/a.png") + R"("}])");
         },
         d + "sprites.json: sprites[0] (spr_a): \"file\" names \"/"},
        {"a file name that climbs out of its folder",
         [](const TempDir& t) {
             // Taken from art/, the two steps up lead back to art/a.png, a real image. It is the
             // climb that must be refused, even where it ends in the right place.
             t.Write("description/sprites.json",
                     R"([{"name": "spr_a", "file": "x/../../art/a.png"}])");
         },
         d + "sprites.json: sprites[0] (spr_a): \"file\" names \"x/../../art/a.png\", which is "
             "not a relative name inside its folder"},
        {"a file that is not an image", [](const TempDir& t) { t.Write("art/a.png", "not a png"); },
         d + "sprites.json: sprites[0] (spr_a): \"file\" "},
        {"an image larger than a texture page",
         [](const TempDir& t) {
             // Only the width passes the limit, 2100 against 2048. The paint lambda captures
             // nothing, which lets it convert to the plain function pointer Png() takes.
             t.Write("art/a.png", DescriptionDir::Png(
                                      2100, 2, [](int, int) { return true; }, 0));
         },
         d + "sprites.json: sprites[0] (spr_a): an image of 2100 x 2 pixels does not fit on a "
             "2048 x 2048 texture page"},
        {"an unknown field",
         [](const TempDir& t) {
             // This room also loses its "creation_code" while the source still defines
             // vtl_Room_rm_a_Create; the test looks just for the message about the key.
             t.Write("description/rooms.json", R"([{"index": 0, "name": "rm_a", "colur": 1}])");
         },
         d + "rooms.json: rooms[0] (rm_a): unknown key \"colur\""},
        {"a reference to a missing resource",
         [](const TempDir& t) {
             // Step_0 stays listed so that the compiled function in game/code.cpp keeps its code
             // entry.
             t.Write("description/objects.json",
                     R"([{"index": 0, "name": "obj_a", "sprite": "spr_b", "events": ["Step_0"]}])");
         },
         d + "objects.json: objects[0] (obj_a): \"sprite\" names \"spr_b\", which is not a sprite"},
        {"a file that names no kind",
         [](const TempDir& t) { t.Write("description/sprite.json", "[]"); },
         d + "sprite.json: names no kind of the description"},
        {"a file that is not JSON",
         [](const TempDir& t) { t.Write("description/game.json", "{\"name\": }"); },
         d + "game.json: line 1, column 10"},
        {"a tile outside its background",
         [](const TempDir& t) {
             // Full() uses the same source rectangle on an 8 x 8 background, where it fits; a.png
             // is 4 x 4, so here it reaches past the edge.
             t.Write("description/backgrounds.json", R"([{"name": "bg_a", "file": "a.png"}])");
             t.Write("description/rooms.json",
                     R"([{"index": 0, "name": "rm_a", "creation_code": true,
                          "tiles": [{"background": "bg_a", "source": [2, 2, 4, 4]}]}])");
         },
         d + "rooms.json: rooms[0] (rm_a) tiles[0]: \"source\" [2, 2, 4, 4] lies outside the 4 x "
             "4 background"},
        {"a code entry without its compiled function",
         [](const TempDir& t) {
             // Step_0 has its function in game/code.cpp, so Draw_0 is the one left without, and it
             // is expected as entry 1.
             t.Write("description/objects.json",
                     R"([{"index": 0, "name": "obj_a", "events": ["Step_0", "Draw_0"]}])");
         },
         "/game: code entry 1 vtl_Object_obj_a_Draw_0 has no compiled function"},
        {"a compiled function without its code entry",
         [](const TempDir& t) {
             t.Write("game/extra.cpp",
                     "void vtl_Script_scr_gone(CInstance*, CInstance*, RValue* "
                     "r, int, RValue**) { }\n");
         },
         "/game/extra.cpp: vtl_Script_scr_gone is compiled, but no description gives that code "
         "entry"},
        {"a sprite with fewer sub-images than its stated minimum",
         [](const TempDir& t) {
             // A single file with no "frames" gives one sub-image, below the 3 asked for.
             t.Write("description/sprites.json",
                     R"([{"name": "spr_a", "file": "a.png", "min_frames": 3}])");
         },
         d + "sprites.json: sprites[0] (spr_a): has 1 sub-images, fewer than its \"min_frames\" "
             "3"},
        {"a sprite whose frames are not its stated frame size",
         [](const TempDir& t) {
             // Here the height differs, 4 against 5; the background case below differs in width,
             // so the two together cover both dimensions.
             t.Write("description/sprites.json",
                     R"([{"name": "spr_a", "file": "a.png", "frame_size": [4, 5]}])");
         },
         d + "sprites.json: sprites[0] (spr_a): frames are 4 x 4 pixels, not the \"frame_size\" "
             "4 x 5"},
        {"a background that is not its stated frame size",
         [](const TempDir& t) {
             t.Write("description/backgrounds.json",
                     R"([{"name": "bg_a", "file": "a.png", "frame_size": [8, 4]}])");
         },
         d + "backgrounds.json: backgrounds[0] (bg_a): frames are 4 x 4 pixels, not the "
             "\"frame_size\" 8 x 4"},
        {"a function both a stub and a written body",
         [](const TempDir& t) {
             // The empty body makes this the stub, while game/code.cpp holds the written one. The
             // expected text stops before the path of the other definition.
             t.Write("game/zz_stubs.cpp",
                     "void vtl_Object_obj_a_Step_0(CInstance*, CInstance*) { }\n");
         },
         "/game/zz_stubs.cpp: vtl_Object_obj_a_Step_0 is defined here and in "},
        {"a shader that fails to parse",
         [](const TempDir& t) {
             // The call to vec4 lacks its closing parenthesis. The fragment shader is well formed,
             // so the message has to name the "vertex" field.
             t.Write("art/s.vsh", "void main() {\n  gl_Position = vec4(0.0;\n}\n");
             t.Write("art/s.fsh", "void main() { }\n");
             t.Write("description/shaders.json",
                     R"([{"name": "shd_a", "vertex": "s.vsh", "fragment": "s.fsh"}])");
         },
         d + "shaders.json: shaders[0] (shd_a): \"vertex\" "},
        {"a variable used as a built-in and as the game's own",
         [](const TempDir& t) { t.Write("game/more.cpp", "int f() { return uv::x; }\n"); },
         "/game: \"x\" is used both as bv::x and as uv::x"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh folder for each case keeps one case's changed files out of the next.
        TempDir dir;
        DescriptionDir::Small(dir);
        c.change(dir);
        std::string out;
        EXPECT_FALSE(Pack(dir, &out));
        EXPECT_NE(out.find(dir.Path() + c.message), std::string::npos) << out;
        // Checked after the refusal: even the output folder must not exist, so a pack that fails
        // halfway may not leave part of its result behind.
        EXPECT_FALSE(std::filesystem::exists(dir.File("out")));
    }
}

// Unlike the cases above, this runs the real program and compares its whole output, so a missing,
// extra or reordered message fails.
TEST(GamepackRefusals, TheToolPrintsEveryProblemAndEndsWithStatus1) {
    TempDir dir;
    DescriptionDir::Small(dir);
    // Two independent mistakes in one file: a missing sprite in the first object and a repeated
    // index in the second.
    dir.Write("description/objects.json",
              R"([{"index": 0, "name": "obj_a", "sprite": "spr_b", "events": ["Step_0"]},
                  {"index": 0, "name": "obj_c"}])");
    std::string out;
    EXPECT_EQ(RunTool("gamepack", Arguments(dir), &out), 1);
    // The index clash of objects[1] is expected before the bad reference in objects[0], so the
    // order is not simply that of the entries.
    EXPECT_EQ(out, dir.File("description/objects.json") +
                       ": objects[1] (obj_c): index 0 is already used by obj_a\n" +
                       dir.File("description/objects.json") +
                       ": objects[0] (obj_a): \"sprite\" names \"spr_b\", which is not a sprite\n");
    EXPECT_FALSE(std::filesystem::exists(dir.File("out")));
    // A command line without its other arguments ends with status 2, which keeps wrong usage apart
    // from the status 1 of a refused description.
    EXPECT_EQ(RunTool("gamepack", {dir.File("description")}, &out), 2);
}

}  // namespace
