// The co-op road through the runner: from the title with a save in slot 1,
// the main menu's Onslaught Co-op, the two-player setup claimed by two
// scripted pads, the map select and the facility arena, which starts paused
// until Escape and then shows its two players in two views side by side.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/common/build_paths.h"
#include "tests/game/scenario_pixels.h"
#include "tests/common/run_program.h"
#include "tests/common/temp_dir.h"
#include "tests/game/save_area_files.h"
#include "tests/game/scenario_shots.h"
#include "tests/game/scenario_sounds.h"

namespace {

using scenario::ReadShot;
using scenario::Shot;

// Pixels of the player's jacket (the palette's player colour: its hue, at
// least 60 % of its brightness, so not dimmed by a cover) round a point.
int DiscPixels(const Shot& shot, int cx, int cy) {
    const std::vector<uint8_t> jacket = scenario::KeyColour("player");
    const int full = jacket[0] + jacket[1] + jacket[2];
    int blue = 0;
    for (int y = cy - 8; y < cy + 8; ++y)
        for (int x = cx - 12; x < cx + 12; ++x) {
            const uint8_t* p = shot.At(x, y);
            blue += scenario::SameHue(p, jacket.data(), 0.03) && p[0] + p[1] + p[2] > 0.6 * full;
        }
    return blue;
}

// Mean brightness (r + g + b) of the 8 x 8 pixels round a point: a glyph's
// white disc is bright, the screen's backdrop and text are not.
int Brightness(const Shot& shot, int cx, int cy) {
    int sum = 0;
    for (int y = cy - 4; y < cy + 4; ++y)
        for (int x = cx - 4; x < cx + 4; ++x)
            sum += shot.At(x, y)[0] + shot.At(x, y)[1] + shot.At(x, y)[2];
    return sum / 64;
}

TEST(CoopLoopScenario, TwoPadsClaimThePlayersAndTheArenaIsSplit) {
    ScopedRunnerSaveArea saves;
    WriteSaveText(saves.File("Valmorth_Tessrift_Temp"),
                  "[Other]\r\nLang=\"0\"\r\nLastSave=\"1\"\r\n");
    WriteSaveText(saves.File("Valmorth_Tessrift_Save_1"),
                  "[Other]\r\ncom.valmorth.tessrift=\"1\"\r\nName=\"AB\"\r\n");
    TempDir dir;
    std::string out;
    const std::string script =
        std::string(vttest::SourceDir()) + "/tests/game/scenarios/12-coop.txt";
    ASSERT_EQ(RunProgram(vttest::RunnerProgram(),
                         scenario::Offscreen(
                             {"--audio=wav:" + dir.File("coop.wav"), "--max-steps=540",
                              "--screenshot=345:" + dir.File("setup.png"),
                              "--screenshot=370:" + dir.File("ready.png"),
                              "--screenshot=436:" + dir.File("paused.png"),
                              "--screenshot=520:" + dir.File("arena.png"), "--input=" + script}),
                         &out),
              0)
        << out;
    EXPECT_EQ(out.find("FATAL"), std::string::npos) << out;
    EXPECT_NE(out.find("Stopped after 540 steps in room rm_onslaught_facility"), std::string::npos)
        << out;
    EXPECT_NE(out.find("Player 2: "), std::string::npos) << out;

    // The glyphs in the text block's gaps: before the claims face 3 in
    // player 1's pad prompt and face 4 in player 2's (rows 143 and 211);
    // after them the glyphs of the two cancel prompts (player 2's at row
    // 227).
    Shot setup, ready;
    ASSERT_TRUE(ReadShot(dir.File("setup.png"), &setup));
    ASSERT_TRUE(ReadShot(dir.File("ready.png"), &ready));
    ASSERT_EQ(setup.w, 640);
    // A glyph (a light disc) is far brighter than the backdrop beside the
    // text block (x 20, the same row); a gap without one is not. The disc's
    // brightest patch across its middle is taken, as its letter may cross
    // any one column.
    const auto glyph = [](const Shot& shot, int y) {
        double brightest = 0;
        for (int x = 237; x <= 249; ++x)
            brightest = std::max(brightest, double(Brightness(shot, x, y)));
        return brightest > Brightness(shot, 20, y) + 60;
    };
    EXPECT_TRUE(glyph(setup, 143));
    EXPECT_TRUE(glyph(setup, 211));
    EXPECT_FALSE(glyph(setup, 227));
    EXPECT_FALSE(glyph(ready, 143));
    EXPECT_FALSE(glyph(ready, 211));
    EXPECT_TRUE(glyph(ready, 227));

    // The arena starts paused under the start-up screen's dark cover, so the
    // discs show dimmed; Escape let go starts play. Then two 640 x 720
    // ports: player 1's view on the left, player 2's on the right, each with
    // its player's disc at its centre.
    Shot paused, arena;
    ASSERT_TRUE(ReadShot(dir.File("paused.png"), &paused));
    ASSERT_TRUE(ReadShot(dir.File("arena.png"), &arena));
    ASSERT_EQ(arena.w, 1280);
    ASSERT_EQ(arena.h, 720);
    EXPECT_EQ(DiscPixels(paused, 320, 360), 0);
    EXPECT_EQ(DiscPixels(paused, 960, 360), 0);
    EXPECT_GT(DiscPixels(arena, 320, 360), 60);
    EXPECT_GT(DiscPixels(arena, 960, 360), 60);
    EXPECT_EQ(DiscPixels(arena, 640, 360), 0);

    // Entering the setup room from the main menu greets the players with
    // the co-op line.
    int rate = 0;
    const std::vector<float> mix = scenario::ReadMix(dir.File("coop.wav"), &rate);
    ASSERT_GT(rate, 0);
    double best = 0;
    for (double m :
         scenario::MatchPerStep(mix, scenario::PlaceholderSound("snd_en_co_op", rate), rate))
        best = std::max(best, m);
    EXPECT_GT(best, 0.3);
}

}  // namespace
