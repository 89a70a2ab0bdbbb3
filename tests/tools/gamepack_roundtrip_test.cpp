// gamepack -> gamedump: a description of every kind packed, dumped and
// compared with the expected text (tests/tools/data/full_game.dump), and the
// link record written from the game's sources beside it.
//
// After an intended change of the packed form, write the expected text again
// with VT_WRITE_EXPECTED=1 and read its diff.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "tests/common/build_paths.h"
#include "tests/common/temp_dir.h"
#include "tests/tools/description_dir.h"
#include "tests/tools/tool_run.h"
#include "tools/gamepack/game_description.h"

namespace {

std::string ReadText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

gamepack::PackOptions Options(const TempDir& dir) {
    gamepack::PackOptions o;
    o.description = dir.File("description");
    o.output = dir.File("out/game.ios");
    o.fileDirectories = {dir.File("art"), VT_DEJAVU_DIR};
    o.gameSources = {dir.File("game")};
    o.linkOutput = dir.File("out/link");
    return o;
}

// The page images' bytes depend on the PNG encoder's zlib; their size and
// pixels are in the page entries and the image's header, so a page line ends
// after "PNG WxH".
std::string Stable(const std::string& dump) {
    std::istringstream in(dump);
    std::string out, line;
    while (std::getline(in, line)) {
        const size_t png = line.rfind(", PNG ");
        if (line.rfind("texture ", 0) == 0 && png != std::string::npos)
            line = line.substr(0, line.find(',', png + 2));
        out += line + "\n";
    }
    return out;
}

// The first line where the texts differ, with its neighbours.
std::string FirstDifference(const std::string& expected, const std::string& actual) {
    std::istringstream a(expected), b(actual);
    std::string x, y;
    for (int line = 1;; ++line) {
        const bool more = static_cast<bool>(std::getline(a, x));
        const bool moreActual = static_cast<bool>(std::getline(b, y));
        if (!more && !moreActual) return "";
        if (x != y || more != moreActual)
            return "line " + std::to_string(line) + "\n  expected: " + x + "\n  actual:   " + y;
    }
}

TEST(GamepackRoundTrip, EveryKindPacksToTheExpectedDump) {
    TempDir dir;
    DescriptionDir::Full(dir);
    std::vector<std::string> errors;
    ASSERT_TRUE(gamepack::Pack(Options(dir), &errors)) << errors[0];
    std::string dump;
    ASSERT_EQ(RunTool("gamedump", {dir.File("out/game.ios")}, &dump), 0) << dump;
    dump = Stable(dump);

    const std::string expectedPath =
        std::string(vttest::SourceDir()) + "/tests/tools/data/full_game.dump";
    if (std::getenv("VT_WRITE_EXPECTED")) {
        std::ofstream(expectedPath, std::ios::binary) << dump;
        GTEST_SKIP() << "wrote " << expectedPath;
    }
    const std::string expected = ReadText(expectedPath);
    ASSERT_FALSE(expected.empty()) << expectedPath;
    EXPECT_EQ(FirstDifference(expected, dump), "");

    // Packing again gives the same bytes.
    const std::string first = ReadText(dir.File("out/game.ios"));
    ASSERT_TRUE(gamepack::Pack(Options(dir), &errors));
    EXPECT_TRUE(first == ReadText(dir.File("out/game.ios")));
}

TEST(GamepackRoundTrip, TheLinkRecordFollowsTheSources) {
    TempDir dir;
    DescriptionDir::Full(dir);
    std::vector<std::string> errors;
    ASSERT_TRUE(gamepack::Pack(Options(dir), &errors)) << errors[0];
    const std::string names = ReadText(dir.File("out/link/game_names.h"));
    const std::string link = ReadText(dir.File("out/link/game_link.cpp"));
    for (const char* expected : {
             "namespace bv {\nextern CompiledVariableRef alarm;\nextern CompiledVariableRef "
             "image_angle;\n}",
             "namespace uv {\nextern CompiledVariableRef delete_;\nextern CompiledVariableRef "
             "hp;\nextern CompiledVariableRef level;\n}",
             "namespace bf {\nextern CompiledFunctionRef room_goto;\n}",
             "constexpr int32_t spr_ring = 3;",
             "constexpr int32_t obj_base = 4;",
             "constexpr int32_t rm_b = 1;",
             "RValue* vtl_Script_scr_a(CInstance* self, CInstance* other, RValue* result, int "
             "argc, RValue** args);",
             "void Timeline_tml_a_2(CInstance* self, CInstance* other);",
         })
        EXPECT_NE(names.find(expected), std::string::npos) << expected << "\n" << names;
    for (const char* expected : {
             "CompiledVariableRef delete_ = {\"delete\", 0};",
             "CompiledVariableRef level = {\"level\", 2};",
             "CompiledVariableRef alarm = {\"alarm\", -1};",
             "CompiledFunctionRef room_goto = {\"room_goto\", 0};",
             "constexpr int32_t kUserVariableCount = 3;",
             "    &uv::delete_,\n    &uv::hp,\n    &uv::level,\n    &bv::alarm,\n",
             "    Script(\"vtl_Script_scr_a\", vtl_Script_scr_a),\n"
             "    Script(\"vtl_Script_scr_c\", vtl_Script_scr_c),\n"
             "    Event(\"vtl_GlobalInit_setup\", vtl_GlobalInit_setup),\n"
             "    Event(\"Timeline_tml_a_0\", Timeline_tml_a_0),\n",
         })
        EXPECT_NE(link.find(expected), std::string::npos) << expected << "\n" << link;

    // An unchanged link record is not written again (the game is not compiled again).
    namespace fs = std::filesystem;
    const auto stamp = fs::last_write_time(dir.File("out/link/game_link.cpp"));
    fs::last_write_time(dir.File("out/link/game_link.cpp"), stamp - std::chrono::hours(1));
    ASSERT_TRUE(gamepack::Pack(Options(dir), &errors));
    EXPECT_EQ(fs::last_write_time(dir.File("out/link/game_link.cpp")),
              stamp - std::chrono::hours(1));
}

}  // namespace
