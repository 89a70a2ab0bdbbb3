// The arsenal scenario: player 1 walks down the column of weapon pickups
// below its start in rm_onslaught_facility (pistols, shotgun, SMG, saw),
// firing each to the right, then across to the rifle by the east wall and
// fires it. The frames show each weapon's pattern where its bullets fly
// (the camera keeps the player at the frame's centre): the pistols' pair,
// the shotgun's fan of pellets, the SMG's burst of three close together,
// the rifle's bullets strung along the aim and the saw blade beside the
// body. The mix holds a pickup sound at each of the five pickups, each
// gun's sound while it fires, and the saw's loop from its pickup until the
// rifle's replaces it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "tests/common/build_paths.h"
#include "tests/common/run_program.h"
#include "tests/common/temp_dir.h"
#include "tests/game/save_area_files.h"
#include "tests/game/scenario_pixels.h"
#include "tests/game/scenario_shots.h"
#include "tests/game/scenario_sounds.h"

namespace arsenal_scenario {

// The steps of the frames, each while its weapon fires (scenarios/09-arsenal.txt).
constexpr int kPistolsShot = 56, kShotgunShot = 126, kSmgShot = 198, kSawShot = 240,
              kRifleShot = 532;

// The projectiles' key colours, from the art's palette table.
const std::vector<uint8_t> kPistolColour = scenario::KeyColour("spr_pistol_bullet");
const std::vector<uint8_t> kBulletColour = scenario::KeyColour("spr_bullet");  // rifle, SMG
const std::vector<uint8_t> kPelletColour = scenario::KeyColour("spr_pellet");
const std::vector<uint8_t> kBladeColour = scenario::KeyColour("spr_blade");
const uint8_t* const kPistolYellow = kPistolColour.data();
const uint8_t* const kBulletOrange = kBulletColour.data();
const uint8_t* const kPelletOrange = kPelletColour.data();
const uint8_t* const kBladeGrey = kBladeColour.data();

struct ArsenalRun {
    std::string out;
    scenario::Shot pistols, shotgun, smg, saw, rifle;
    std::vector<float> mix;
    int rate = 0;
};

void RunArsenal(const TempDir& dir, ArsenalRun* run) {
    const std::string script =
        std::string(vttest::SourceDir()) + "/tests/game/scenarios/09-arsenal.txt";
    std::vector<std::string> args = {"--room=rm_onslaught_facility",
                                     "--global=game_mode=1",
                                     "--global=weather=0",
                                     "--global=weatherSelected=0",
                                     "--audio=wav:" + dir.File("arsenal.wav"),
                                     "--max-steps=570",
                                     "--seed=5",
                                     "--input=" + script,
                                     "-game",
                                     vttest::BoardGameFile()};
    const struct {
        int step;
        scenario::Shot* shot;
    } shots[] = {{kPistolsShot, &run->pistols},
                 {kShotgunShot, &run->shotgun},
                 {kSmgShot, &run->smg},
                 {kSawShot, &run->saw},
                 {kRifleShot, &run->rifle}};
    for (const auto& s : shots)
        args.push_back("--screenshot=" + std::to_string(s.step) + ":" +
                       dir.File(std::to_string(s.step) + ".png"));
    ASSERT_EQ(RunProgram(vttest::RunnerProgram(), scenario::Offscreen(args), &run->out), 0)
        << run->out;
    for (const auto& s : shots)
        ASSERT_TRUE(scenario::ReadShot(dir.File(std::to_string(s.step) + ".png"), s.shot))
            << s.step;
    run->mix = scenario::ReadMix(dir.File("arsenal.wav"), &run->rate);
}

// Columns right of the player holding the colour within the rows [y0, y1):
// the separate runs of them (each a bullet or a few touching), and the
// first and last such column.
struct Columns {
    int runs = 0, first = -1, last = -1;
};
Columns ColumnsRightOf(const scenario::Shot& shot, const uint8_t* colour, int x0, int y0, int y1) {
    Columns c;
    int gap = 99;
    for (int x = x0; x < 1230; ++x) {
        bool is = false;
        for (int y = y0; y < y1 && !is; ++y) is = scenario::SameHue(shot.At(x, y), colour, 0.03);
        if (is && gap > 6) ++c.runs;
        if (is && c.first < 0) c.first = x;
        if (is) c.last = x;
        gap = is ? 0 : gap + 1;
    }
    return c;
}
int RunsAcross(const scenario::Shot& shot, const uint8_t* colour, int x0, int y0, int y1) {
    return ColumnsRightOf(shot, colour, x0, y0, y1).runs;
}

// The topmost and lowest rows of the colour right of the player, below the
// HUD's weapon panel (its plates reach down to row 285, some of them in the
// bullets' hue).
std::pair<int, int> RowSpan(const scenario::Shot& shot, const uint8_t* colour) {
    int top = shot.h, bottom = -1;
    for (int y = 290; y < 520; ++y)
        for (int x = 690; x < 1230; ++x)
            if (scenario::SameHue(shot.At(x, y), colour, 0.03)) {
                top = std::min(top, y);
                bottom = std::max(bottom, y);
                break;
            }
    return {top, bottom};
}

bool BladeGrey(const uint8_t* p) {
    for (int c = 0; c < 3; ++c)
        if (std::abs(p[c] - kBladeGrey[c]) > 25) return false;
    return true;
}

int CountBlade(const scenario::Shot& shot, int cx, int cy, int reach) {
    int n = 0;
    for (int y = cy - reach; y <= cy + reach; ++y)
        for (int x = cx - reach; x <= cx + reach; ++x) n += BladeGrey(shot.At(x, y));
    return n;
}

// The steps where the sound's best match (above the threshold) starts,
// one per group of steps less than 20 apart.
std::vector<size_t> Starts(const std::vector<double>& match, double threshold) {
    std::vector<size_t> starts;
    for (size_t s = 0; s < match.size(); ++s)
        if (match[s] > threshold && (starts.empty() || s > starts.back() + 20)) starts.push_back(s);
    return starts;
}

double Max(const std::vector<double>& match, size_t from, size_t to) {
    double best = 0;
    for (size_t s = from; s < to && s < match.size(); ++s) best = std::max(best, match[s]);
    return best;
}

TEST(ArsenalScenario, EachPickupFiresItsPatternWithItsSound) {
    TempDir dir;
    ScopedRunnerSaveArea saves;
    ArsenalRun run;
    RunArsenal(dir, &run);
    ASSERT_EQ(run.out.find("FATAL"), std::string::npos) << run.out;

    // The pistols: a pair, one bullet 10 units (16 pixels) each side of
    // the aim line, none on it.
    EXPECT_GE(RunsAcross(run.pistols, kPistolYellow, 690, 335, 354), 1);
    EXPECT_GE(RunsAcross(run.pistols, kPistolYellow, 690, 367, 386), 1);
    EXPECT_EQ(RunsAcross(run.pistols, kPistolYellow, 690, 356, 365), 0);
    // The shotgun: its pellets fanned across rows, none of the rifle's
    // bullets.
    const auto [top, bottom] = RowSpan(run.shotgun, kPelletOrange);
    EXPECT_GE(bottom - top, 16) << top << " " << bottom;
    EXPECT_LE(bottom - top, 80) << top << " " << bottom;
    EXPECT_EQ(RowSpan(run.shotgun, kBulletOrange).second, -1);
    // The SMG's burst and the rifle's line, beyond the held weapon's disc
    // (to x 780): the rifle's bullets, one every 3 steps (60 units), spread
    // over the frame; the SMG's burst of three within four steps, close
    // together. Neither shows a pellet.
    const Columns smg = ColumnsRightOf(run.smg, kBulletOrange, 780, 330, 390);
    EXPECT_GE(smg.runs, 2);
    EXPECT_LT(smg.last - smg.first, 280);
    EXPECT_EQ(RowSpan(run.smg, kPelletOrange).second, -1);
    const Columns rifle = ColumnsRightOf(run.rifle, kBulletOrange, 780, 330, 390);
    EXPECT_GE(rifle.runs, 3);
    EXPECT_GT(rifle.last - rifle.first, 300);
    EXPECT_EQ(RowSpan(run.rifle, kPelletOrange).second, -1);
    for (const scenario::Shot* shot : {&run.smg, &run.rifle}) {
        const auto [t, b] = RowSpan(*shot, kBulletOrange);
        EXPECT_GE(t, 330);
        EXPECT_LE(b, 390);
    }
    // The saw blade 42 units out at 13 degrees below the aim, 17 units up;
    // nothing of it on the other side.
    const scenario::LevelView view(0, 0);
    const double a = 13 * M_PI / 180;
    const int bx = view.X(42 * std::cos(a), 17), by = view.Y(42 * std::sin(a), 17);
    EXPECT_GE(CountBlade(run.saw, bx, by, 20), 400) << bx << "," << by;
    EXPECT_EQ(CountBlade(run.saw, 2 * 640 - bx, by, 20), 0);
    EXPECT_EQ(CountBlade(run.pistols, bx, by, 20), 0);

    // The mix: a pickup sound at each of the five pickups, in the walks.
    const int rate = run.rate;
    ASSERT_GT(rate, 0);
    const auto match = [&](const char* name) {
        return scenario::MatchPerStep(run.mix, scenario::PlaceholderSound(name, rate), rate);
    };
    const std::vector<size_t> pickups = Starts(match("snd_pickup"), 0.3);
    ASSERT_EQ(pickups.size(), 5u);
    const size_t walks[][2] = {{5, 25}, {65, 90}, {140, 160}, {210, 230}, {320, 490}};
    for (size_t k = 0; k < 5; ++k) {
        EXPECT_GE(pickups[k], walks[k][0]) << k;
        EXPECT_LE(pickups[k], walks[k][1]) << k;
    }
    // Each gun's sound while the button is held (the mix may place a
    // step's sounds a step early), well above its best anywhere no gun
    // fires. The SMG plays one of its two sounds a shot.
    const struct {
        std::vector<const char*> sounds;
        size_t from, to;
    } guns[] = {{{"snd_gun"}, 50, 62},
                {{"snd_shoty"}, 120, 135},
                {{"snd_smg", "snd_smg_2"}, 190, 205},
                {{"snd_mini_gun"}, 520, 545}};
    const auto firing = [&](size_t s) {
        for (const auto& g : guns)
            if (s + 4 >= g.from && s <= g.to + 2) return true;
        return false;
    };
    for (const auto& g : guns) {
        double own = 0, elsewhere = 0;
        for (const char* name : g.sounds) {
            const std::vector<double> m = match(name);
            own = std::max(own, Max(m, g.from - 3, g.to + 1));
            for (size_t s = 0; s < m.size(); ++s)
                if (!firing(s)) elsewhere = std::max(elsewhere, m[s]);
        }
        EXPECT_GT(own, 0.22) << g.sounds[0];
        EXPECT_GT(own, 1.3 * elsewhere) << g.sounds[0];
    }
    // The saw's loop from its pickup until the rifle's, and silent after.
    const std::vector<double> saw = match("snd_saw");
    for (size_t s = pickups[3] + 10; s + 30 < pickups[4]; ++s) EXPECT_GT(saw[s], 0.6) << s;
    EXPECT_LT(Max(saw, 0, pickups[3] - 30), 0.25);
    EXPECT_LT(Max(saw, pickups[4] + 3, saw.size()), 0.25);
}

}  // namespace arsenal_scenario
