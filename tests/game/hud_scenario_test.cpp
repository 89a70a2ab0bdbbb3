// The heads-up display in a run of the packed game: player 1 walking and
// firing in an onslaught arena, drawn off-screen. The pixel checks find the
// HUD's pieces where the layout puts them, in view units scaled to the
// window: the 1280 x 720 window fits view 0 to 853.33 x 480 units (r * 480
// wide over the room's 480 high view), so a unit is 1.5 pixels either way;
// the margins are 3.5 % of the view (29.87 and 16.8).
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "tests/common/build_paths.h"
#include "tests/common/golden_image.h"
#include "tests/common/temp_dir.h"
#include "tests/game/save_area_files.h"
#include "tests/game/scenario_pixels.h"
#include "tests/game/scenario_runs.h"
#include "tests/game/scenario_shots.h"

namespace {

using scenario::ReadShot;
using scenario::Shot;

constexpr double kUnit = 1.5;
constexpr double kMarginH = 853.333333 * 0.035, kMarginV = 480 * 0.035;

int Px(double units) {
    return static_cast<int>(units * kUnit);
}

// The health bar's full colour, 1751043 (red 3, green 184, blue 26).
bool HealthGreen(const uint8_t* p) {
    return p[0] == 3 && p[1] == 184 && p[2] == 26;
}

int CountGreen(const Shot& shot, int x0, int y0, int x1, int y1) {
    int n = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) n += HealthGreen(shot.At(x, y));
    return n;
}

// The frame of step 63 from a run that stops there; the run played to
// step 300 without video ends well.
Shot RunHud(const std::string& global, const std::string& name) {
    TempDir dir;
    ScopedRunnerSaveArea saves;
    const std::string script =
        std::string(vttest::SourceDir()) + "/tests/game/scenarios/07-hud.txt";
    std::vector<std::string> game = {"--room=rm_onslaught_facility", "--global=game_mode=1",
                                     "--input=" + script, "-game", vttest::BoardGameFile()};
    if (!global.empty()) game.push_back("--global=" + global);
    const scenario::DrawnAndPlayed runs = scenario::PlayDrawnAndPlayed(
        game, {{63, dir.File(name)}}, {"--audio=null"}, 300, saves);
    EXPECT_TRUE(scenario::RanAsOneGame(runs));
    EXPECT_EQ(runs.played.out.find("FATAL"), std::string::npos) << runs.played.out;
    Shot shot;
    EXPECT_TRUE(ReadShot(dir.File(name), &shot)) << runs.drawn.out;
    return shot;
}

// The label texts as a mask: the HUD's red text (colour 255) is white, the
// rest black, whatever the floor behind it.
std::vector<uint8_t> LabelMask(const Shot& shot, int x0, int y0, int w, int h) {
    std::vector<uint8_t> mask;
    for (int y = y0; y < y0 + h; ++y)
        for (int x = x0; x < x0 + w; ++x) {
            const uint8_t* p = shot.At(x, y);
            const uint8_t v = p[0] > 150 && p[1] < 60 && p[2] < 60 ? 255 : 0;
            mask.insert(mask.end(), {v, v, v, 255});
        }
    return mask;
}

TEST(HudScenario, TheSinglePlayerLayout) {
    const Shot shot = RunHud("", "hud.png");
    ASSERT_EQ(shot.w, 1280);
    ASSERT_EQ(shot.h, 720);
    // The health bar, full: 100 x 10 units right of the label, its top at
    // ov + 10 (the label's half width is some 20 units).
    const int barTop = Px(kMarginV + 10);
    EXPECT_GT(CountGreen(shot, Px(kMarginH + 10), barTop, Px(kMarginH + 140), barTop + 16),
              100 * kUnit * 9 * kUnit);
    // The weapon panel: five icons, 30 units apart from ov + 40, at the
    // panel's left end W - 110 - oh. The pistols, picked up on the way and
    // held, show whole (the held sub-image's light plate at full alpha);
    // the four weapons not owned show their dark plate at half alpha.
    // Sampled beside the icons' centres, clear of their numbers.
    const int iconX = static_cast<int>((853.333333 - 110 - kMarginH) * kUnit);
    const auto sum = [&](int dy) {
        const uint8_t* p = shot.At(iconX + 8, Px(kMarginV + dy));
        return p[0] + p[1] + p[2];
    };
    EXPECT_GT(sum(40), 550);
    for (int dy : {70, 100, 130, 160}) EXPECT_LT(sum(dy), sum(40) - 150) << dy;
    // The mini-map's player marker (drawn over the radar at full size, in
    // its key colour's hue) round its centre (oh + 52, h - ov - 52).
    const std::vector<uint8_t> radar = scenario::KeyColour("spr_7");
    const int cx = static_cast<int>((kMarginH + 52) * kUnit);
    const int cy = Px(480 - kMarginV - 52);
    int disc = 0;
    for (int y = cy - 8; y <= cy + 8; ++y)
        for (int x = cx - 20; x <= cx + 20; ++x) {
            const uint8_t* p = shot.At(x, y);
            disc += scenario::SameHue(p, radar.data(), 0.03);
        }
    EXPECT_GT(disc, 100);
}

// Co-op: a health bar in each player's half, the shared bars' caption in the
// middle, and no mini-map.
TEST(HudScenario, TheCoopLayout) {
    const Shot shot = RunHud("coop=1", "hud-coop.png");
    const double w = 426.666667;  // each view: r * 480 / 2
    const int barTop = Px(kMarginV + 10);
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        const double v = w / 2 + i * w + 2 - 50;
        EXPECT_GT(CountGreen(shot, Px(v), barTop, Px(v + 140), barTop + 16),
                  100 * kUnit * 9 * kUnit);
    }
    const std::vector<uint8_t> radar = scenario::KeyColour("spr_7");
    const int cx = static_cast<int>((kMarginH + 52) * kUnit);
    const int cy = Px(480 - kMarginV - 52);
    int disc = 0;
    for (int y = cy - 8; y <= cy + 8; ++y)
        for (int x = cx - 20; x <= cx + 20; ++x) {
            const uint8_t* p = shot.At(x, y);
            disc += scenario::SameHue(p, radar.data(), 0.03);
        }
    EXPECT_EQ(disc, 0);
}

// The Spanish labels, against a golden mask of the label area; the English
// labels differ from it.
TEST(HudScenario, TheSpanishLabels) {
    const int x0 = 40, y0 = 25, w = 220, h = 80;
    const Shot spanish = RunHud("is_spanish=1", "hud-es.png");
    EXPECT_TRUE(MatchesGolden(LabelMask(spanish, x0, y0, w, h), w, h,
                              "tests/game/images/hud_labels_es.png", 0));
    const Shot english = RunHud("", "hud-en.png");
    EXPECT_NE(LabelMask(english, x0, y0, w, h), LabelMask(spanish, x0, y0, w, h));
}

}  // namespace
