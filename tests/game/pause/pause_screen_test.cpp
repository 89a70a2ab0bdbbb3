// The paused start-up screen of an arena drawn off-screen, against the same
// step of a run started with Escape: the whole screen dimmed to 40 %, and
// the column of Start, View Help and View Controls centred under the title,
// with no fourth (quit) button.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/common/build_paths.h"
#include "tests/common/run_program.h"
#include "tests/common/temp_dir.h"
#include "tests/game/scenario_shots.h"

namespace {

using scenario::ReadShot;
using scenario::Shot;

Shot RunArena(TempDir& dir, const std::string& name, const std::string& input) {
    std::vector<std::string> args =
        scenario::Offscreen({"--audio=null", "--room=rm_onslaught_facility", "--global=game_mode=1",
                             "--global=weatherSelected=0", "--global=weather=0", "--global=map=1",
                             "--max-steps=6", "--screenshot=5:" + dir.File(name), "-game", vttest::BoardGameFile()});
    if (!input.empty()) {
        dir.Write(name + ".txt", input);
        args.push_back("--input=" + dir.File(name + ".txt"));
    }
    std::string out;
    EXPECT_EQ(RunProgram(vttest::RunnerProgram(), args, &out), 0) << out;
    Shot shot;
    EXPECT_TRUE(ReadShot(dir.File(name), &shot)) << out;
    return shot;
}

// Each channel of the paused pixel is 40 % of the playing one.
void ExpectDimmed(const Shot& paused, const Shot& playing, int x, int y) {
    const uint8_t* p = paused.At(x, y);
    const uint8_t* q = playing.At(x, y);
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(p[c], q[c] * 0.4, 3) << x << "," << y << " " << c;
}

TEST(PauseScreen, TheStartUpScreenDimsTheLevelUnderItsThreeButtons) {
    TempDir dir;
    const Shot paused = RunArena(dir, "paused.png", "");
    const Shot playing = RunArena(dir, "playing.png", "2 key down escape\n3 key up escape\n");
    ASSERT_EQ(paused.w, 1280);
    ASSERT_EQ(playing.w, 1280);
    for (const auto& [x, y] : {std::pair{100, 400}, {250, 600}, {1000, 420}, {1200, 650}})
        ExpectDimmed(paused, playing, x, y);
    // The buttons, 40 units apart from y 200 in the 480-unit-high GUI (1.5
    // pixels a unit), centred on the window; their face is the same grey on
    // every row and undimmed, brighter than any dimmed ground.
    const uint8_t* first = paused.At(560, 300);
    for (int y : {360, 420}) {
        const uint8_t* face = paused.At(560, y);
        for (int c = 0; c < 3; ++c) EXPECT_EQ(face[c], first[c]) << y;
    }
    EXPECT_GT(first[0] + first[1] + first[2], 3 * 120);
    // Below the column: no quit button on the start-up screen.
    ExpectDimmed(paused, playing, 560, 480);
}

}  // namespace
