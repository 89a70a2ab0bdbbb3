// The defence scenario: player 1 walks up to see the supply crate in
// rm_defence_facility, then stands at its start while the portals' zombies
// reach the crate. The log shows the crate's hp falling with each smash and
// the level lost exactly once; the frame shows the crate's label and bar
// where its drawing puts them; the mix holds a smash sound between the
// progress lines around each logged smash, and none elsewhere.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "tests/common/build_paths.h"
#include "tests/common/temp_dir.h"
#include "tests/game/save_area_files.h"
#include "tests/game/scenario_runs.h"
#include "tests/game/scenario_shots.h"
#include "tests/game/scenario_sounds.h"

namespace defence_scenario {

constexpr int kShotStep = 90;  // the player stands below the crate
constexpr double kCrateX = 800, kCrateY = 640;
// The label and bar float 35 above the crate and 32 north of it (the
// camera does not turn with the keys and pointer); the text's top is 19
// further north, the bar 64 x 8 round the lifted point.
constexpr double kLift = 35, kBack = 32, kTextTop = 19, kBarHalfW = 32, kBarHalfH = 4;

// The most steps the start-up screen holds play before Escape's release.
constexpr int kStartUpSteps = 6;

struct Smash {
    double hp;
    int progressStep;  // of the progress line before it: the smash is in the next 30 steps
};

struct DefenceRun {
    std::string out;  // of the played run
    std::vector<Smash> smashes;
    double shotX = 0, shotY = 0;  // the player when the frame was taken
};

// The frame drawn in a run of its own that stops there; the log and the mix
// are the played run's.
void RunDefence(const TempDir& dir, const ScopedRunnerSaveArea& saves, DefenceRun* run) {
    const std::string script =
        std::string(vttest::SourceDir()) + "/tests/game/scenarios/09-defence.txt";
    const scenario::DrawnAndPlayed runs = scenario::PlayDrawnAndPlayed(
        {"--room=rm_defence_facility", "--global=game_mode=2", "--global=weather=0",
         "--global=weatherSelected=0", "--seed=3", "--input=" + script},
        {{kShotStep, dir.File("crate.png")}}, {"--audio=wav:" + dir.File("defence.wav")}, 5000,
        saves);
    run->out = runs.played.out;
    ASSERT_TRUE(scenario::RanAsOneGame(runs));
    const std::regex progress(
        R"(Player 1: play time [\d.]+ s, step (\d+), at \(([-\d.]+), ([-\d.]+)\))");
    const std::regex smash(R"(Supply crate smashed: hp (-?[\d.]+))");
    std::istringstream lines(run->out);
    int step = 0;
    for (std::string line; std::getline(lines, line);) {
        std::smatch m;
        if (std::regex_search(line, m, progress)) {
            step = std::stoi(m[1].str());
            if (step == kShotStep)
                run->shotX = std::stod(m[2].str()), run->shotY = std::stod(m[3].str());
        } else if (std::regex_search(line, m, smash)) {
            run->smashes.push_back({std::stod(m[1].str()), step});
        }
    }
}

// The label's red text (colour 255) and the full bar's green (32768).
bool LabelRed(const uint8_t* p) {
    return p[0] > 200 && p[1] < 40 && p[2] < 40;
}
bool BarGreen(const uint8_t* p) {
    return p[0] < 20 && std::abs(p[1] - 128) < 12 && p[2] < 20;
}

int CountIn(const scenario::Shot& shot, int x0, int y0, int x1, int y1,
            bool (*is)(const uint8_t*)) {
    int n = 0;
    for (int y = std::max(0, y0); y < std::min(shot.h, y1); ++y)
        for (int x = std::max(0, x0); x < std::min(shot.w, x1); ++x) n += is(shot.At(x, y));
    return n;
}

TEST(DefenceScenario, TheCrateFallsSmashBySmashInViewAndInTheMix) {
    TempDir dir;
    ScopedRunnerSaveArea saves;
    DefenceRun run;
    ASSERT_NO_FATAL_FAILURE(RunDefence(dir, saves, &run));
    const std::string& out = run.out;
    EXPECT_EQ(out.find("FATAL"), std::string::npos) << out;

    // The hp falls with each smash: the first contact, then a band within
    // 1.4 of a multiple of 10 at least 3 below the last sound.
    ASSERT_GE(run.smashes.size(), 3u) << out;
    EXPECT_GT(run.smashes[0].hp, 99);
    for (size_t k = 1; k < run.smashes.size(); ++k) {
        const double hp = run.smashes[k].hp;
        const double tenths = hp / 10;
        EXPECT_LT(hp, run.smashes[k - 1].hp);
        EXPECT_LT(std::fabs(tenths - std::round(tenths)), 0.14) << hp;
        EXPECT_GE(run.smashes[k - 1].hp - hp, 3) << hp;
    }
    size_t lost = 0;
    for (size_t at = out.find("Supply crate destroyed: level lost"); at != std::string::npos;
         at = out.find("Supply crate destroyed: level lost", at + 1))
        ++lost;
    EXPECT_EQ(lost, 1u) << out;

    // The label and the full bar above the crate.
    scenario::Shot shot;
    ASSERT_TRUE(scenario::ReadShot(dir.File("crate.png"), &shot));
    ASSERT_EQ(shot.w, 1280);
    ASSERT_LT(run.shotY, 800) << "the player did not walk up";
    const scenario::LevelView view(run.shotX, run.shotY);
    const int textTop = view.Y(kCrateY - kBack - kTextTop, kLift);
    const int mid = view.X(kCrateX, kLift);
    EXPECT_GE(CountIn(shot, mid - 40, textTop - 2, mid + 40, textTop + 14, LabelRed), 20);
    const int barL = view.X(kCrateX - kBarHalfW, kLift), barR = view.X(kCrateX + kBarHalfW, kLift);
    const int barT = view.Y(kCrateY - kBack - kBarHalfH, kLift),
              barB = view.Y(kCrateY - kBack + kBarHalfH, kLift);
    const int inner = (barR - barL - 8) * (barB - barT - 4);
    EXPECT_GE(CountIn(shot, barL + 4, barT + 2, barR - 4, barB - 2, BarGreen), inner * 9 / 10);
    // No green beside it, nor red text below the bar.
    EXPECT_EQ(CountIn(shot, barR + 6, barT, barR + 60, barB, BarGreen), 0);
    EXPECT_EQ(CountIn(shot, barL - 60, barT, barL - 6, barB, BarGreen), 0);
    EXPECT_EQ(CountIn(shot, mid - 40, barB + 2, mid + 40, barB + 30, LabelRed), 0);

    // A smash sound starts in the 30 steps after the progress line before
    // each logged smash, and nowhere far from one. The mix may place a
    // step's sounds up to a step early; the progress lines count steps of
    // play, behind the runner's steps by those of the start-up screen.
    int rate = 0;
    std::vector<float> mix = scenario::ReadMix(dir.File("defence.wav"), &rate);
    ASSERT_GT(rate, 0);
    // Up to a second past the last smash: the level is lost just after it.
    mix.resize(std::min(mix.size(),
                        static_cast<size_t>(run.smashes.back().progressStep + 60 + kStartUpSteps) *
                            static_cast<size_t>(rate) / 30));
    std::vector<double> match;
    for (const char* name :
         {"snd_supplies_smash", "snd_supplies_smash_2", "snd_supplies_smash_3"}) {
        const std::vector<double> m =
            scenario::MatchPerStep(mix, scenario::PlaceholderSound(name, rate), rate);
        if (match.size() < m.size()) match.resize(m.size(), 0);
        for (size_t s = 0; s < m.size(); ++s) match[s] = std::max(match[s], m[s]);
    }
    const auto near = [&](size_t step) {
        for (const Smash& s : run.smashes)
            if (step + 2 >= static_cast<size_t>(s.progressStep) &&
                step <= static_cast<size_t>(s.progressStep) + 32 + kStartUpSteps)
                return true;
        return false;
    };
    for (const Smash& s : run.smashes) {
        double best = 0;
        for (size_t step = static_cast<size_t>(std::max(0, s.progressStep - 2));
             step <= static_cast<size_t>(s.progressStep) + 31 + kStartUpSteps &&
             step < match.size();
             ++step)
            best = std::max(best, match[step]);
        EXPECT_GT(best, 0.3) << "smash at hp " << s.hp;
    }
    for (size_t step = 0; step < match.size(); ++step)
        if (!near(step)) {
            EXPECT_LT(match[step], 0.25) << step;
        }
}

}  // namespace defence_scenario
