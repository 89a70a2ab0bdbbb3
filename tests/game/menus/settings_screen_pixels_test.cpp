// The settings room drawn off-screen by the runner on a desktop (no touch
// screen): the column of seven option buttons on the left, one row higher
// for the missing touch switch and nothing in the row below the rename
// button; the two control pages on the right; the save folder line centred
// along the bottom.
#include <gtest/gtest.h>

#include <string>

#include "tests/common/build_paths.h"
#include "tests/common/run_program.h"
#include "tests/common/temp_dir.h"
#include "tests/game/save_area_files.h"
#include "tests/game/scenario_shots.h"

namespace {

using scenario::Shot;

// The 640 x 480 room fills its window one pixel a unit.
constexpr double kAcross = 1;

int Brightness(const Shot& shot, int x, int y) {
    const uint8_t* p = shot.At(x, y);
    return p[0] + p[1] + p[2];
}

// Pixels of the box clearly darker than the backdrop left of the screen's
// content (x 20) on the same row: text drawn in black.
int DarkPixels(const Shot& shot, int x0, int y0, int x1, int y1) {
    int dark = 0;
    for (int y = y0; y <= y1; ++y) {
        const int backdrop = Brightness(shot, 20, y);
        for (int x = x0; x <= x1; ++x)
            if (Brightness(shot, x, y) < backdrop - 60) ++dark;
    }
    return dark;
}

TEST(SettingsScreenPixels, ColumnPagesAndSaveLineWhereTheyBelong) {
    ScopedRunnerSaveArea saves;
    TempDir dir;
    std::string out;
    const std::string file = dir.File("settings.png");
    ASSERT_EQ(RunProgram(vttest::RunnerProgram(),
                         scenario::Offscreen({"--audio=null", "--room=rm_settings",
                                              "--max-steps=30", "--screenshot=25:" + file}),
                         &out),
              0)
        << out;
    Shot shot;
    ASSERT_TRUE(scenario::ReadShot(file, &shot));
    ASSERT_EQ(shot.h, 480);
    const int centre = shot.w / 2;
    // The buttons' centre: x 160 of the 640-unit layout, moved with the
    // room's centre.
    const int column = static_cast<int>((160 - 320) * kAcross) + centre;
    // Each face is read 60 left of the centre, clear of its label (in
    // either language).
    for (int row = 0; row < 7; ++row) {
        const int y = 140 + 40 * row;
        EXPECT_GT(Brightness(shot, column - 60, y - 10), Brightness(shot, 20, y - 10) + 15)
            << "button row " << row;
    }
    const int below = 420;
    EXPECT_LE(Brightness(shot, column - 60, below - 10), Brightness(shot, 20, below - 10) + 5);
    // The keyboard page's heading (70 lower without touch) and its lines
    // right of the centre; none of that text in the gap between the
    // buttons' right arrows and the page's label column.
    const int heading = 130;
    EXPECT_GT(DarkPixels(shot, centre, heading, centre + 300, heading + 20), 200);
    EXPECT_EQ(DarkPixels(shot, column + 96, heading, centre - 40, heading + 20), 0);
    // The save line: as much text either side of the centre, within a band
    // 18 rows above the bottom.
    const int line = 480 - 18;
    const int left = DarkPixels(shot, centre - 300, line, centre - 1, line + 14);
    const int right = DarkPixels(shot, centre, line, centre + 300, line + 14);
    EXPECT_GT(left, 40) << left;
    EXPECT_GT(right, 40) << right;
    EXPECT_LT(std::abs(left - right), (left + right) / 3) << left << " " << right;
}

}  // namespace
