// Start-up loading from files: the link record, options.ini, the debug
// companion, a missing data file, and the start-up order around the walk.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstring>
#include <utility>
#include <vector>

#include "app/engine_modules.h"
#include "engine/data/data_image.h"
#include "engine/data/debug_companion.h"
#include "engine/data/game_header.h"
#include "engine/data/options_ini.h"
#include "engine/data/runner_load.h"
#include "engine/effects/physics/physics_world.h"
#include "engine/room/room.h"
#include "engine/room/room_table.h"
#include "engine/run/frame_loop.h"
#include "engine/run/load_and_start.h"
#include "engine/runtime/command_line.h"
#include "engine/runtime/console.h"
#include "engine/runtime/runtime_error.h"
#include "engine/script/compiled_link.h"
#include "engine/support/save_area.h"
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
    // A layer-format game with a game speed of its own and a physics room.
    vtwriter::DataFile f;
    f.header.projectGeneration = 2;
    f.header.gameSpeed = 50.5;
    const int room = f.AddRoom("rm_world");
    f.rooms[room]->speed = 30;
    f.rooms[room]->physics = true;
    CommandLine_Settings().gameFile = WriteGame(temp, "game.ios", f);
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
    // The header's speed paces the game-speed clock, and was there before the
    // rooms loaded: the room's world steps at it, not at the room speed.
    EXPECT_EQ(FrameLoop.timing.GetFrameRate(), 50.5);
    ASSERT_NE(Room_Data(room), nullptr);
    ASSERT_NE(Room_Data(room)->m_pPhysicsWorld, nullptr);
    EXPECT_EQ(Room_Data(room)->m_pPhysicsWorld->m_updateSpeed, 50);
}

// The working directory is the game file's folder up to its last "/" (a path
// without one: up to its last "\"), computed once; the folder is logged.
TEST_F(RunnerLoadTest, TheWorkingDirectoryIsTheGameFilesFolder) {
    const std::string rule(73, '#');
    CommandLine_Settings().gameFile = WriteGame(temp, "game.ios");
    ASSERT_EQ(RunnerLoadGame(nullptr), 0);
    EXPECT_EQ(LoadGame_WorkingDirectory(), temp.File(""));
    EXPECT_EQ(CountLines(rule), 2) << Log();
    EXPECT_EQ(CountLines("####!!!!$$$$$$ pwd - " + temp.File("")), 1) << Log();
    // Known already: another game file changes nothing.
    Modules_Free(Engine_Modules());
    ASSERT_EQ(mkdir(temp.File("other").c_str(), 0755), 0);
    CommandLine_Settings().gameFile = WriteGame(temp, "other/game.ios");
    ASSERT_EQ(RunnerLoadGame(nullptr), 0);
    EXPECT_EQ(LoadGame_WorkingDirectory(), temp.File(""));

    // Relative paths in the game's folder: a backslash separates when no
    // slash does; no separator at all gives no folder and no log lines.
    struct BackToCwd {
        char* path = getcwd(nullptr, 0);
        ~BackToCwd() {
            EXPECT_EQ(chdir(path), 0);
            free(path);
        }
    } back;
    ASSERT_EQ(chdir(temp.File("").c_str()), 0);
    const struct {
        const char* file;
        const char* directory;
    } cases[] = {{"win\\dir\\game.ios", "win\\dir\\"}, {"plain.ios", ""}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        Modules_Free(Engine_Modules());
        ResetWorkingDirectory();
        ClearLog();
        WriteGame(temp, c.file);
        CommandLine_Settings().gameFile = c.file;
        ASSERT_EQ(RunnerLoadGame(nullptr), 0);
        EXPECT_EQ(LoadGame_WorkingDirectory(), c.directory);
        EXPECT_EQ(CountLines(rule), c.directory[0] ? 2 : 0);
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

std::vector<uint8_t> g_embedded;
void FillEmbeddedLink(CompiledGameLink* link) {
    link->embeddedData = g_embedded.data();
    link->embeddedSize = static_cast<int32_t>(g_embedded.size());
}

// A data image held by the compiled game is loaded in place of a file, under
// the executable's own name.
TEST_F(RunnerLoadTest, AnEmbeddedImageTakesThePlaceOfTheFile) {
    vtwriter::DataFile f;
    f.AddRoom("rm_inside");
    g_embedded = f.Build();
    CommandLine_Settings().gameFile = temp.File("nothing.ios");
    ASSERT_EQ(RunnerLoadGame(FillEmbeddedLink), 0) << LoadGame_Error();
    ASSERT_EQ(DataImage_Size(), g_embedded.size());
    EXPECT_EQ(std::memcmp(DataImage_Start(), g_embedded.data(), g_embedded.size()), 0);
    EXPECT_NE(Log().find(std::string("ZKG Game launching. Game file: ") + GetExecutablePath()),
              std::string::npos);
    ASSERT_TRUE(ScanGameHeader(DataImage_Start(), DataImage_Size()));
    ASSERT_TRUE(LoadAndStartGame()) << LoadGame_Error();
    EXPECT_NE(Room_Data(0), nullptr);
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

// Files that are no regular files or too large for their kind are refused
// with a message naming them, without blocking: the game file (a FIFO held
// open, so only its type can refuse it), and options.ini and the debug
// companion beside a sound game file, which then loads without them.
TEST_F(RunnerLoadTest, UnreadableFilesAreRefusedWithTheirNames) {
    const std::string fifo = temp.File("pipe.ios");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
    const int holder = open(fifo.c_str(), O_RDWR | O_NONBLOCK);
    ASSERT_GE(holder, 0);
    CommandLine_Settings().gameFile = fifo;
    EXPECT_EQ(RunnerLoadGame(nullptr), -1);
    EXPECT_EQ(CountLines("_ReadFile : " + fifo + " is not a regular file"), 1) << Log();
    close(holder);
    Modules_Free(Engine_Modules());

    ClearLog();
    for (const auto& [name, bytes] : {std::pair<const char*, off_t>{"options.ini", 2 << 20},
                                      {"game.zkdebug", off_t{300} << 20}}) {
        const int fd = open(temp.File(name).c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(ftruncate(fd, bytes), 0);  // a hole: no room taken
        close(fd);
    }
    CommandLine_Settings().gameFile = WriteGame(temp, "game.ios");
    ASSERT_EQ(RunnerLoadGame(nullptr), 0);
    EXPECT_EQ(CountLines("Options file not used: " + temp.File("options.ini") +
                         " is too large (2097152 bytes; an options file may have at most "
                         "1048576)"),
              1)
        << Log();
    EXPECT_EQ(CountLines("Debug file not used: " + temp.File("game.zkdebug") +
                         " is too large (314572800 bytes; a debug file may have at most "
                         "268435456)"),
              1)
        << Log();
    EXPECT_EQ(DebugCompanion_Image(), nullptr);
}

// A file of four million empty chunks is checked and walked without a
// directory of its chunks: the load's peak memory stays near the file's
// size. Measured in a child process, whose peak is its own.
TEST_F(RunnerLoadTest, ManyChunksCostNoMemoryPerChunk) {
    constexpr size_t kChunks = 4u << 20;
    std::vector<uint8_t> file(8 + 8 * kChunks, 0);
    std::memcpy(file.data(), "FORM", 4);
    const uint32_t length = static_cast<uint32_t>(file.size() - 8);
    std::memcpy(file.data() + 4, &length, 4);
    for (size_t k = 0; k < kChunks; ++k) std::memcpy(file.data() + 8 + 8 * k, "ZERO", 4);
    const pid_t child = fork();
    if (child == 0) {
        // Nothing logged: a line per chunk would only measure the log.
        Console_Reset();
        Console_SetSilent(true);
        rusage before{}, after{};
        getrusage(RUSAGE_SELF, &before);
        LoadGameFromMemory(file.data(), file.size());
        getrusage(RUSAGE_SELF, &after);
        // Growth in KiB: the image copy (32 MiB) and small change; a
        // directory would add 40 bytes a chunk, 160 MiB, on each pass.
        _exit(after.ru_maxrss - before.ru_maxrss < 64 * 1024 ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}
