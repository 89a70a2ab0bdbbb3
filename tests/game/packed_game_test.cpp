// The game as the build packs it: its data file loads with the compiled
// game's generated link record, every name the game code uses is bound, the
// runner refuses a data file out of step with the compiled game, and the
// intro's first start and logo.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/builtins/variables/builtin_variable_families.h"
#include "engine/data/data_image.h"
#include "engine/data/runner_load.h"
#include "engine/graphics/image_png.h"
#include "engine/run/frame_loop.h"
#include "engine/run/load_and_start.h"
#include "engine/runtime/command_line.h"
#include "engine/runtime/data_view.h"
#include "engine/runtime/value_conversions.h"
#include "engine/script/builtin_functions.h"
#include "engine/script/builtin_variables.h"
#include "engine/script/compiled_link.h"
#include "engine/script/compiled_variables.h"
#include "engine/script/variable_names.h"
#include "game/game_link.h"
#include "game/game_names.h"
#include "tests/common/build_paths.h"
#include "tests/common/loader_fixture.h"
#include "tests/common/run_program.h"
#include "tests/common/temp_dir.h"
#include "tests/game/save_area_files.h"
#include "tools/writer/corrupt.h"

namespace {

std::vector<uint8_t> GameBytes() {
    std::ifstream in(vttest::GameDataFile(), std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)),
                                std::istreambuf_iterator<char>());
}

std::vector<std::string> HeadlessRun(const std::string& game, int steps) {
    return {"-game",
            game,
            "--video=null",
            "--audio=null",
            "--clock=virtual",
            "--no-splash",
            "--max-steps=" + std::to_string(steps)};
}

// The built-in variables registered as the runner's start-up registers them.
class PackedGameTest : public LoaderTest {
protected:
    void SetUp() override {
        LoaderTest::SetUp();
        InitBuiltinVariables();
    }
    void TearDown() override {
        LoadGame_Free();
        LoaderTest::TearDown();
        FreeBuiltinVariables();
    }
};

TEST_F(PackedGameTest, EveryNameTheGameCodeUsesIsBound) {
    CommandLine_Settings().gameFile = vttest::GameDataFile();
    ASSERT_EQ(RunnerLoadGame(CompiledGame_GetLink), 0);
    ASSERT_TRUE(ScanGameHeader(DataImage_Start(), DataImage_Size())) << LoadGame_Error();
    ASSERT_TRUE(LoadGameData()) << LoadGame_Error();

    const CompiledGameLink* link = CompiledGame_CurrentLink();
    ASSERT_NE(link, nullptr);
    EXPECT_GT(link->compiledFunctionCount, 0);
    // Every built-in the game code calls is registered.
    for (int32_t i = 0; i < CompiledGame_UnboundBuiltinCount(); ++i)
        ADD_FAILURE() << "built-in " << CompiledGame_UnboundBuiltin(i) << " is unbound";
    ASSERT_NE(link->functionRefs, nullptr);
    for (CompiledFunctionRef** f = link->functionRefs; *f; ++f)
        EXPECT_GE((*f)->index, 0) << (*f)->name;
    // The user variables first, each at its slot; every other record a
    // built-in variable the runner has.
    int32_t slot = 0;
    for (CompiledVariableRef** v = link->variableRefs; v && *v; ++v, ++slot) {
        if (slot < link->instanceVariableCount)
            EXPECT_EQ((*v)->id, VARIABLE_ID_USER_BASE + slot) << (*v)->name;
        else
            EXPECT_EQ((*v)->id, FindBuiltinVariable((*v)->name)) << (*v)->name;
        EXPECT_GE((*v)->id, 0) << (*v)->name;
    }

    ASSERT_TRUE(PrepareGame());
}

TEST(PackedGameRun, SwappedCodeEntriesStopTheRunnerWithStatus1) {
    std::vector<uint8_t> bytes = GameBytes();
    ASSERT_FALSE(bytes.empty());
    vtwriter::SwapListEntries(bytes, "CODE", 0, 1);
    TempDir dir;
    dir.Write("swapped.ios", std::string(bytes.begin(), bytes.end()));
    std::string out;
    EXPECT_EQ(RunProgram(vttest::RunnerProgram(), HeadlessRun(dir.File("swapped.ios"), 10), &out),
              1);
    const size_t at = out.find("Code entry 0 is ");
    ASSERT_NE(at, std::string::npos) << out;
    EXPECT_NE(out.find(" in the data file but ", at), std::string::npos) << out;
    EXPECT_NE(out.find(" in the compiled game", at), std::string::npos) << out;
    EXPECT_NE(out.find("Failed to load the game"), std::string::npos) << out;
    EXPECT_EQ(out.find("Entering main loop"), std::string::npos) << out;
}

// A first start (no settings file) goes to the language screen.
TEST(PackedGameRun, AFirstStartGoesToTheLanguageScreen) {
    ScopedRunnerSaveArea saves;
    std::string out;
    EXPECT_EQ(RunProgram(vttest::RunnerProgram(), HeadlessRun(vttest::GameDataFile(), 200), &out),
              0)
        << out;
    EXPECT_NE(out.find("Stopped after 200 steps in room rm_language"), std::string::npos) << out;
}

// Under a file-size limit a store fails with "File too large" instead of
// ending the runner: the run goes on, says so, the old settings file stays,
// and the run ends with the status of a failed save. (Down twice, then
// Enter, picks Espanol on the language screen.)
TEST(PackedGameRun, AStoreBeyondTheFileSizeLimitIsReportedAndTheRunGoesOn) {
    ScopedRunnerSaveArea saves;
    WriteSaveText(saves.File("Valmorth_Tessrift_Temp"), "[Other]\r\nLang=\"0\"\r\n");
    const std::string before = ReadFileBytes(saves.File("Valmorth_Tessrift_Temp"));
    TempDir dir;
    dir.Write("keys.txt",
              "10 key down down\n11 key up down\n14 key down down\n15 key up down\n"
              "18 key down enter\n19 key up enter\n");
    std::vector<std::string> args = {"-c", "ulimit -f 0 && exec \"$0\" \"$@\"",
                                     vttest::RunnerProgram()};
    for (const std::string& a : HeadlessRun(vttest::GameDataFile(), 40)) args.push_back(a);
    args.push_back("--room=rm_language");
    args.push_back("--input=" + dir.File("keys.txt"));
    std::string out;
    EXPECT_EQ(RunProgram("/bin/sh", args, &out), EXIT_SAVE_FAILED) << out;
    EXPECT_NE(out.find(std::strerror(EFBIG)), std::string::npos) << out;
    EXPECT_NE(out.find("Save file Valmorth_Tessrift_Temp could not be written"), std::string::npos)
        << out;
    EXPECT_NE(out.find("Stopped after 40 steps"), std::string::npos) << out;
    EXPECT_EQ(ReadFileBytes(saves.File("Valmorth_Tessrift_Temp")), before);
}

// Drawn off-screen once the cover has faded, the intro's frame shows the
// logo sprite: a red block in the middle of a black room (the white mouse
// pointer at the window's corner is not red).
TEST(PackedGameRun, TheIntroDrawsItsLogo) {
    ScopedRunnerSaveArea saves;
    WriteSaveText(saves.File("Valmorth_Tessrift_Temp"), "[Other]\r\nLang=\"0\"\r\n");
    TempDir dir;
    const std::string shot = dir.File("intro.png");
    std::vector<std::string> args = HeadlessRun(vttest::GameDataFile(), 102);
    args[2] = "--video=egl";
    args.push_back("--screenshot=100:" + shot);
    std::string out;
    ASSERT_EQ(RunProgram(vttest::RunnerProgram(), args, &out), 0) << out;
    std::ifstream in(shot, std::ios::binary);
    const std::vector<uint8_t> png((std::istreambuf_iterator<char>(in)),
                                   std::istreambuf_iterator<char>());
    int32_t w = 0, h = 0;
    const uint8_t* px = PNG_Decode(png.data(), png.size(), &w, &h, false);
    ASSERT_NE(px, nullptr) << out;
    // The decoded pixels are bytes R, G, B, A.
    int red = 0, redAtCorners = 0;
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            const uint8_t* p = px + (static_cast<size_t>(y) * w + x) * 4;
            const bool isRed = p[0] > 128 && p[1] < 96 && p[2] < 96;
            red += isRed;
            if ((x < 100 || x >= w - 100) && (y < 100 || y >= h - 100)) redAtCorners += isRed;
        }
    PNG_Free_Decoded();
    EXPECT_GT(red, 2000);  // the logo at a third of the window height
    EXPECT_EQ(redAtCorners, 0);
}

}  // namespace
