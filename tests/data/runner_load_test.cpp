// Start-up loading from files: the link record, options.ini, the debug
// companion, a missing data file, and the start-up order around the walk.
#include <gtest/gtest.h>

#include "app/engine_modules.h"
#include "engine/data/data_image.h"
#include "engine/data/debug_companion.h"
#include "engine/data/game_header.h"
#include "engine/data/options_ini.h"
#include "engine/data/runner_load.h"
#include "engine/run/load_and_start.h"
#include "engine/runtime/command_line.h"
#include "engine/runtime/runtime_error.h"
#include "engine/script/compiled_link.h"
#include "tests/common/loader_fixture.h"
#include "tools/writer/data_file.h"

namespace {

using RunnerLoadTest = LoaderTest;

int g_getLinkCalls = 0;
void FillLink(CompiledGameLink* link) {
    ++g_getLinkCalls;
    link->compiledFunctionCount = 3;
    link->globalVariableCount = 7;
}

std::string WriteGame(const TempDir& dir, const std::string& name, vtwriter::DataFile f = {}) {
    const std::string path = dir.File(name);
    EXPECT_TRUE(f.WriteTo(path));
    return path;
}

}  // namespace

TEST_F(RunnerLoadTest, ReadsTheGameFileAndKeepsTheLinkRecord) {
    CommandLine_Settings().gameFile = WriteGame(temp, "game.ios");
    g_getLinkCalls = 0;
    ASSERT_EQ(RunnerLoadGame(FillLink), 0);
    EXPECT_EQ(g_getLinkCalls, 1);
    ASSERT_NE(CompiledGame_CurrentLink(), nullptr);
    EXPECT_EQ(CompiledGame_CurrentLink()->compiledFunctionCount, 3);
    EXPECT_TRUE(IsGameDataPointer(DataImage_Start()));
    EXPECT_TRUE(IsGameDataPointer(DataImage_Start() + DataImage_Size() - 1));
    EXPECT_FALSE(IsGameDataPointer(DataImage_Start() + DataImage_Size()));
    EXPECT_NE(Log().find("IFF wad found"), std::string::npos);
    EXPECT_NE(Log().find("ZKG Game launching. Game file: " + temp.File("game.ios")),
              std::string::npos);
    ASSERT_TRUE(ScanGameHeader(DataImage_Start(), DataImage_Size()));
    ASSERT_TRUE(LoadAndStartGame()) << LoadGame_Error();
    // The preparation steps run in their fixed order.
    const std::string log = Log();
    size_t at = 0;
    for (const char* line : {"LoadGameData()", "initialise everything!", "Extension_Prepare() ",
                             "Code_Constant_Prepare() ", "Script_Prepare() ", "TimeLine_Prepare() ",
                             "Object_Prepare() ", "Room_Prepare() ", "Sound_Prepare() ",
                             "InitGraphics() ", "Finished PrepareGame() "}) {
        const size_t found = log.find(line, at);
        ASSERT_NE(found, std::string::npos) << line;
        at = found;
    }
}

TEST_F(RunnerLoadTest, RejectedFileFailsToLoadTheGame) {
    vtwriter::DataFile f;
    f.extraChunks.push_back(vtwriter::RawChunk("ZZZZ", {1, 2, 3, 4}));
    CommandLine_Settings().gameFile = WriteGame(temp, "game.ios", f);
    ASSERT_EQ(RunnerLoadGame(nullptr), 0);
    ASSERT_TRUE(ScanGameHeader(DataImage_Start(), DataImage_Size()));
    EXPECT_FALSE(LoadAndStartGame());
    EXPECT_EQ(CountLines("Failed to load the game"), 1);
    EXPECT_EQ(CountLines("Extension_Prepare() "), 0);
}

TEST_F(RunnerLoadTest, MissingDataFileIsReported) {
    CommandLine_Settings().gameFile = temp.File("nothing.ios");
    EXPECT_EQ(RunnerLoadGame(nullptr), -1);
    EXPECT_NE(LoadGame_Error().find("Unable to find game!!: "), std::string::npos);
    EXPECT_EQ(DataImage_Start(), nullptr);
}

TEST_F(RunnerLoadTest, OptionsIniMacSection) {
    struct Case {
        const char* ini;
        bool debugBefore;
        bool debugAfter;
        int landscape;
    } cases[] = {
        {"[Mac]\nDebug=0\n", true, false, 1},
        {"[Mac]\nDebug=True\nOrientLandscape=False\n", true, false, 0},  // integer rule: off
        {"[Mac]\nDebug=2\nOrientLandscape=True\n", false, true, 1},
        {"[Mac]\nTrace=1\n", true, true, 1},  // a missing key changes nothing
        {"[Other]\nDebug=1\n", false, false, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ini);
        Options_ResetMacInfo();
        CommandLine_ResetAll();
        temp.Write("options.ini", c.ini);
        CommandLine_Settings().gameFile = WriteGame(temp, "game.ios");
        CommandLine_Settings().debugMode = c.debugBefore;
        ASSERT_EQ(RunnerLoadGame(nullptr), 0);
        EXPECT_EQ(CommandLine_Settings().debugMode, c.debugAfter);
        EXPECT_EQ(Options_MacInfo().orientLandscape, c.landscape);
        EXPECT_EQ(CommandLine_Settings().scriptTrace,
                  std::string(c.ini).find("Trace=1") != std::string::npos);
        Modules_Free(Engine_Modules());
    }
}

TEST_F(RunnerLoadTest, OptionsIniDisplayNameAndVersions) {
    temp.Write(
        "options.ini",
        "; comment\n[Mac]\nDisplayName = \"Valmorth Tessrift\"\nMajorVersion=2\nBuildVersion=9\n");
    CommandLine_Settings().gameFile = WriteGame(temp, "game.ios");
    ASSERT_EQ(RunnerLoadGame(nullptr), 0);
    EXPECT_EQ(Options_MacInfo().displayName, "Valmorth Tessrift");
    EXPECT_EQ(Options_MacInfo().majorVersion, 2);
    EXPECT_EQ(Options_MacInfo().minorVersion, 0);
    EXPECT_EQ(Options_MacInfo().buildVersion, 9);
    EXPECT_NE(Log().find("INIFile " + temp.File("options.ini") + " Exists"), std::string::npos);
}

TEST_F(RunnerLoadTest, DebugCompanionNameAndChunks) {
    EXPECT_EQ(DebugCompanion_Name("/a/b/game.ios"), "/a/b/game.zkdebug");
    EXPECT_EQ(DebugCompanion_Name("/a/b.dir/game"), "");
    EXPECT_EQ(DebugCompanion_Name("game"), "");

    vtwriter::ChunkList companion;
    companion.AddRaw("DBGI", {2, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2});
    companion.AddRaw("INST", {1, 0, 0, 0, 'i', 0, 0, 0});
    companion.AddRaw("SCPT", {0, 0, 0, 0});
    const auto bytes = companion.Build();
    temp.Write("game.zkdebug", std::string(bytes.begin(), bytes.end()));
    CommandLine_Settings().gameFile = WriteGame(temp, "game.ios");
    ASSERT_EQ(RunnerLoadGame(nullptr), 0);
    ASSERT_NE(DebugCompanion_Image(), nullptr);
    EXPECT_EQ(DebugCompanion_DebugInfo(), 8u + 8u + 4u);
    EXPECT_EQ(DebugCompanion_InstanceNameCount(), 1);
    EXPECT_NE(DebugCompanion_ScriptInfo(), 0u);
}
