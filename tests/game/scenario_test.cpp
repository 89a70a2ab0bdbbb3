// Scenario runs of the packed game through the runner program: the boot
// script during the intro, a level skeleton entered with --room and
// --global, drawn off-screen with the generated sprites, and the player
// walked by the keys and a scripted pad.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "engine/graphics/image_png.h"
#include "tests/common/build_paths.h"
#include "tests/common/run_program.h"
#include "tests/common/temp_dir.h"
#include "tests/game/save_area_files.h"

namespace {

std::vector<std::string> Offscreen(const std::vector<std::string>& more) {
    std::vector<std::string> args = {"--video=egl", "--clock=virtual", "--no-splash"};
    args.insert(args.end(), more.begin(), more.end());
    return args;
}

struct Shot {
    std::vector<uint8_t> rgba;
    int32_t w = 0, h = 0;
    const uint8_t* At(int x, int y) const {
        return &rgba[(static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x)) *
                     4];
    }
};

bool ReadShot(const std::string& file, Shot* shot) {
    std::ifstream in(file, std::ios::binary);
    const std::vector<uint8_t> png((std::istreambuf_iterator<char>(in)),
                                   std::istreambuf_iterator<char>());
    const uint8_t* px = PNG_Decode(png.data(), png.size(), &shot->w, &shot->h, false);
    if (!px) return false;
    shot->rgba.assign(px, px + static_cast<size_t>(shot->w) * static_cast<size_t>(shot->h) * 4);
    PNG_Free_Decoded();
    return true;
}

// The backdrop covers the window, drawn at 0.34 over black: every corner
// shows something of it, none more than a third of full brightness.
void ExpectDimmedBackdrop(const Shot& shot) {
    for (const auto& [x, y] : {std::pair{2, 2}, std::pair{shot.w - 3, 2}, std::pair{2, shot.h - 3},
                               std::pair{shot.w - 3, shot.h - 3}}) {
        const uint8_t* p = shot.At(x, y);
        EXPECT_GT(p[0] + p[1] + p[2], 0) << x << "," << y;
        for (int c = 0; c < 3; ++c) EXPECT_LE(p[c], 0.34 * 255 + 1) << x << "," << y;
    }
}

// The boot script plays through the intro to the next room; the controller
// draws nothing over the intro's frame.
TEST(ScenarioRun, BootPlaysTheIntro) {
    ScopedRunnerSaveArea saves;
    WriteSaveText(saves.File("Valmorth_Tessrift_Temp"), "[Other]\r\nLang=\"0\"\r\n");
    TempDir dir;
    std::string out;
    const std::string script =
        std::string(vttest::SourceDir()) + "/tests/game/scenarios/01-boot.txt";
    ASSERT_EQ(
        RunProgram(vttest::RunnerProgram(),
                   Offscreen({"--audio=wav:" + dir.File("boot.wav"), "--max-steps=400",
                              "--screenshot=100:" + dir.File("boot.png"), "--input=" + script}),
                   &out),
        0)
        << out;
    EXPECT_EQ(out.find("FATAL"), std::string::npos) << out;
    EXPECT_NE(out.find("Stopped after 400 steps"), std::string::npos) << out;
    Shot shot;
    ASSERT_TRUE(ReadShot(dir.File("boot.png"), &shot));
    // The logo in the middle; at the corners the backdrop at 0.34.
    EXPECT_GT(shot.At(shot.w / 2, shot.h / 2)[0], 128);
    ExpectDimmedBackdrop(shot);
}

// The intro with a stored language and slot, nothing pressed: the logo
// fading in at step 60, the title from step 168. A store a crash cut
// short (its temporary file beside slot 1) is cleared at the start and the
// slot itself still loads.
TEST(ScenarioRun, TheIntroWithAStoredLanguage) {
    ScopedRunnerSaveArea saves;
    WriteSaveText(saves.File("Valmorth_Tessrift_Temp"),
                  "[Other]\r\nLang=\"0\"\r\nLastSave=\"1\"\r\n");
    WriteSaveText(saves.File("Valmorth_Tessrift_Save_1"),
                  "[Options]\r\nMusic=\"0.3\"\r\nVoice=\"1\"\r\n");
    const std::string slot = ReadFileBytes(saves.File("Valmorth_Tessrift_Save_1"));
    const std::string partial = saves.File("Valmorth_Tessrift_Save_1.vt-partial-Ab12Cd");
    std::ofstream(partial) << "W09wdGlvbn";
    TempDir dir;
    std::string out;
    const std::string script =
        std::string(vttest::SourceDir()) + "/tests/game/scenarios/03-intro.txt";
    ASSERT_EQ(
        RunProgram(vttest::RunnerProgram(),
                   Offscreen({"--audio=wav:" + dir.File("intro.wav"), "--max-steps=400",
                              "--screenshot=60:" + dir.File("logo.png"), "--input=" + script}),
                   &out),
        0)
        << out;
    EXPECT_NE(out.find("Stopped after 400 steps in room rm_title"), std::string::npos) << out;
    EXPECT_FALSE(std::filesystem::exists(partial));
    EXPECT_EQ(ReadFileBytes(saves.File("Valmorth_Tessrift_Save_1")), slot);
    Shot shot;
    ASSERT_TRUE(ReadShot(dir.File("logo.png"), &shot));
    // The logo under a cover at 0.28: red dimmed to about 0.72 of full.
    const int red = shot.At(shot.w / 2, shot.h / 2)[0];
    EXPECT_GT(red, 150);
    EXPECT_LT(red, 215);
    ExpectDimmedBackdrop(shot);
}

// A level skeleton entered straight from the command line: status 0, and
// its player and display drawn with the generated sprites, frame numbers in
// white on them.
TEST(ScenarioRun, ASkeletonRoomFromTheCommandLine) {
    TempDir dir;
    std::string out;
    ASSERT_EQ(RunProgram(vttest::RunnerProgram(),
                         Offscreen({"--audio=null", "--max-steps=12",
                                    "--room=rm_onslaught_facility", "--global=game_mode=1",
                                    "--screenshot=10:" + dir.File("skeleton.png")}),
                         &out),
              0)
        << out;
    EXPECT_NE(out.find("Scenario: going to room rm_onslaught_facility (--room)"), std::string::npos)
        << out;
    EXPECT_NE(out.find("Scenario: global game_mode = 1 (--global)"), std::string::npos) << out;
    Shot shot;
    ASSERT_TRUE(ReadShot(dir.File("skeleton.png"), &shot));
    // Player 1's disc (blue) around (640, 360), its frame number in white.
    int blue = 0, white = 0;
    for (int y = 344; y < 376; ++y)
        for (int x = 624; x < 656; ++x) {
            const uint8_t* p = shot.At(x, y);
            blue += p[0] == 64 && p[1] == 160 && p[2] == 255;
            white += p[0] == 255 && p[1] == 255 && p[2] == 255;
        }
    EXPECT_GT(blue, 300);
    EXPECT_GT(white, 10);
    EXPECT_EQ(shot.At(32, 32)[0], 230);  // the display's plate
}

// The centre of player 1's blue disc.
bool DiscCentre(const Shot& shot, double* x, double* y) {
    double sx = 0, sy = 0;
    int n = 0;
    for (int py = 0; py < shot.h; ++py)
        for (int px = 0; px < shot.w; ++px) {
            const uint8_t* p = shot.At(px, py);
            if (p[0] == 64 && p[1] == 160 && p[2] == 255) {
                sx += px;
                sy += py;
                ++n;
            }
        }
    if (n < 100) return false;
    *x = sx / n;
    *y = sy / n;
    return true;
}

// The controls script: W and D walk player 1 up and right from (640, 360)
// for 50 steps (5 px a step, then slowing to a stop); the pad's left stick
// then walks it towards the aim while the right stick turns the aim 3.5
// degrees a step clockwise, so it walks a half circle down. The pad's first
// step makes it the input mode.
TEST(ScenarioRun, TheKeysThenThePadWalkThePlayer) {
    TempDir dir;
    std::string out;
    const std::string script =
        std::string(vttest::SourceDir()) + "/tests/game/scenarios/02-controls.txt";
    ASSERT_EQ(RunProgram(vttest::RunnerProgram(),
                         Offscreen({"--audio=null", "--max-steps=300",
                                    "--room=rm_onslaught_facility", "--global=turn_speed=3.5",
                                    "--input=" + script, "--screenshot=120:" + dir.File("keys.png"),
                                    "--screenshot=280:" + dir.File("pad.png")}),
                         &out),
              0)
        << out;
    EXPECT_NE(out.find("Player 1: input_mode 3 -> 1 at (826.431, 178.069), direction_aim -3.5"),
              std::string::npos)
        << out;
    Shot keys, pad;
    ASSERT_TRUE(ReadShot(dir.File("keys.png"), &keys));
    ASSERT_TRUE(ReadShot(dir.File("pad.png"), &pad));
    double kx = 0, ky = 0, px = 0, py = 0;
    ASSERT_TRUE(DiscCentre(keys, &kx, &ky));
    ASSERT_TRUE(DiscCentre(pad, &px, &py));
    const double diagonal = 50 * 5 / std::sqrt(2.0) + 5;  // ~5 px of slowing
    EXPECT_NEAR(kx, 640 + diagonal, 3);
    EXPECT_NEAR(ky, 360 - diagonal, 3);
    EXPECT_GT(py - ky, 100);  // half a circle of 50 * 4.5 px: 143 px across
    EXPECT_NEAR(px, kx, 20);
}

TEST(ScenarioRun, ANamelessRoomOrABadGlobalEndsWithStatus2) {
    std::string out;
    EXPECT_EQ(RunProgram(vttest::RunnerProgram(),
                         {"--video=null", "--audio=null", "--clock=virtual", "--no-splash",
                          "--max-steps=10", "--room=rm_nowhere"},
                         &out),
              2);
    EXPECT_NE(out.find("--room=rm_nowhere: the game has no such room"), std::string::npos) << out;
    EXPECT_EQ(
        RunProgram(vttest::RunnerProgram(),
                   {"--video=null", "--audio=null", "--room=rm_title", "--global=2x=1"}, &out),
        2);
    EXPECT_NE(out.find("--global=2x=1: the name must be"), std::string::npos) << out;
    EXPECT_EQ(RunProgram(vttest::RunnerProgram(),
                         {"--video=null", "--audio=null", "--clock=virtual", "--no-splash",
                          "--max-steps=10", "--room=rm_title", "--global=no_such_global=1"},
                         &out),
              2);
    EXPECT_NE(out.find("uses no variable no_such_global"), std::string::npos) << out;
}

}  // namespace
