// The onslaught scenario at noon: player 1 picks up the arena's pistols,
// walks near the portals' row and stands turning and firing. The log shows
// zombies spawning at the four portals, the kills counted one by one with the
// save's Kills agreeing with the last count, and game over once; the frames
// show a portal's spawn animation and a burst of blood where the log puts
// them; the mix holds the groans, the attack sounds, the squishes and a
// game-over line.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "tests/common/build_paths.h"
#include "tests/common/temp_dir.h"
#include "tests/game/save_area_files.h"
#include "tests/game/scenario_pixels.h"
#include "tests/game/scenario_runs.h"
#include "tests/game/scenario_shots.h"
#include "tests/game/scenario_sounds.h"

namespace {

using scenario::BestMatch;

// The runner's log, each line with the step of player 1's last progress line
// before it ("Player 1: play time 1.00 s, step 30, at (x, y)", one every 30
// steps): the game's own lines carry no step.
struct Progress {
    int step = 0;
    double x = 0, y = 0;
};
struct LogLine {
    int after = 0;
    std::string text;
};
struct ScenarioLog {
    std::vector<Progress> progress;
    std::vector<LogLine> lines;

    explicit ScenarioLog(const std::string& out) {
        const std::regex line(
            R"(Player 1: play time [0-9.]+ s, step (\d+), at \(([-0-9.]+), ([-0-9.]+)\))");
        size_t at = 0;
        while (at < out.size()) {
            size_t end = out.find('\n', at);
            if (end == std::string::npos) end = out.size();
            const std::string text = out.substr(at, end - at);
            std::smatch m;
            if (std::regex_search(text, m, line))
                progress.push_back(
                    {std::stoi(m[1].str()), std::stod(m[2].str()), std::stod(m[3].str())});
            else
                lines.push_back({progress.empty() ? 0 : progress.back().step, text});
            at = end + 1;
        }
    }
    // The progress line of the step (step 0 when there is none).
    Progress At(int step) const {
        for (const Progress& p : progress)
            if (p.step == step) return p;
        return {};
    }
    // The lines starting with the text logged between the progress lines of
    // steps from and from + 30.
    int Count(const std::string& text, int from) const {
        int n = 0;
        for (const LogLine& l : lines) n += l.after == from && l.text.rfind(text, 0) == 0;
        return n;
    }
    // The step of the progress line before the first line starting with the
    // text, or -1.
    int StepBefore(const std::string& text) const {
        for (const LogLine& l : lines)
            if (l.text.rfind(text, 0) == 0) return l.after;
        return -1;
    }
};

// The blood drop's key colour (a red splat, drawn unlit).
std::vector<uint8_t> BloodColour() {
    return scenario::KeyColour("spr_55");
}

// The pixels of the drop's colour within reach (room units) of the player,
// at the centre of the frame; the drops fly 18 above the floor.
int BloodNearPlayer(const scenario::Shot& shot, double reach) {
    const std::vector<uint8_t> blood = BloodColour();
    const scenario::LevelView at;
    return scenario::HueCount(shot, at.X(640 - reach, 18), at.Y(360 - reach, 18),
                              at.X(640 + reach, 18), at.Y(360 + reach, 18), blood.data(), 0.03);
}

// The damage tint: a red vignette over the view while the player is being
// hurt, clear in the middle. At (200, 200), where the frames of this run
// show no floor (black), it shows as its own hue.
bool DamageTintCovers(const scenario::Shot& shot) {
    const std::vector<uint8_t> tint = scenario::KeyColour("bg_30");
    return scenario::HueCount(shot, 200, 200, 200, 200, tint.data(), 0.02) == 1;
}

// The low-health tint: the dark red vignette of bg_31 stretched over the
// view at alpha 0.45 while the player's health is at most 20, clear round
// the middle. It is found at (200, 200), where the frames of this run show
// no floor (black), as a dim red of its hue; where it lies, the room's own
// colours are worked back out of the blend, the vignette's alpha read from
// its image (sampled as the GPU's linear filter does).
constexpr double kLowHealthAlpha = 0.45;
bool TakeOffLowHealthTint(scenario::Shot* shot) {
    const std::vector<uint8_t> tint = scenario::KeyColour("bg_31");
    scenario::Shot vignette;
    if (tint.size() != 3 ||
        !scenario::ReadShot(std::string(vttest::ArtDir()) + "/bg_31.png", &vignette))
        return false;
    const uint8_t* corner = shot->At(200, 200);
    // Too dim for a hue test: the tint's pure red over black.
    if (corner[0] <= 8 || corner[1] > 1 || corner[2] > 1) return false;
    const auto alphaAt = [&vignette, shot](int x, int y) {
        const double u = std::clamp((x + 0.5) * vignette.w / shot->w - 0.5, 0.0, vignette.w - 1.0);
        const double v = std::clamp((y + 0.5) * vignette.h / shot->h - 0.5, 0.0, vignette.h - 1.0);
        const int u0 = static_cast<int>(u), v0 = static_cast<int>(v);
        const int u1 = std::min(u0 + 1, vignette.w - 1), v1 = std::min(v0 + 1, vignette.h - 1);
        const double fu = u - u0, fv = v - v0;
        const double top = vignette.At(u0, v0)[3] * (1 - fu) + vignette.At(u1, v0)[3] * fu;
        const double bottom = vignette.At(u0, v1)[3] * (1 - fu) + vignette.At(u1, v1)[3] * fu;
        return kLowHealthAlpha * (top * (1 - fv) + bottom * fv) / 255.0;
    };
    for (int y = 0; y < shot->h; ++y)
        for (int x = 0; x < shot->w; ++x) {
            const double a = alphaAt(x, y);
            uint8_t* p = &shot->rgba[(static_cast<size_t>(y) * shot->w + x) * 4];
            for (int c = 0; c < 3; ++c) {
                const double room = (p[c] - a * tint[c]) / (1 - a);
                p[c] = static_cast<uint8_t>(std::clamp(std::lround(room), 0L, 255L));
            }
        }
    return true;
}

// Play starts at step 4, once Escape has left the start-up screen: the
// progress lines count steps of play, the screenshots and the mix steps of
// the runner, kPlayStart more.
constexpr int kPlayStart = 3;

// Where the seeded run has them, in steps of play. The exploding zombie of
// the first spawns reaches the player and bursts about step 408, its kill
// logged between the progress lines of steps 390 and 420; the damage tint
// covers steps 410 to 420, and at 422 its drops, living 17 to 23 steps,
// still fly round the player. From 450 to 480 the player stands 185 units
// above the portals' row (the view reaches 184 below it, so the portals'
// centres lie just past the frame's lower edge, their upper halves in it);
// the zombies spawned just after step 450 at the portals below it are in
// their spawn animation (20 steps long) at 458 and have left it by 470; the
// player's health is low at 470, so the low-health tint lies over that
// frame.
constexpr int kBurstFrom = 390;
constexpr int kBloodStep = 422;
constexpr int kGlowStep = 458;
constexpr int kSpawnStep = 470;

TEST(OnslaughtScenario, PortalsSpawnKillsRiseAndTheSaveAgrees) {
    TempDir dir;
    ScopedRunnerSaveArea saves;
    const std::string script =
        std::string(vttest::SourceDir()) + "/tests/game/scenarios/08-onslaught.txt";
    // The frames drawn in a run of their own that stops at the last; the
    // log, the mix and the save are the played run's.
    const scenario::DrawnAndPlayed runs = scenario::PlayDrawnAndPlayed(
        {"--room=rm_onslaught_facility", "--global=game_mode=1",
         "--global=weatherSelected=0",  // an arena keeps the weather given
         "--global=weather=0", "--global=user=1", "--seed=7", "--input=" + script, "-game",
         vttest::BoardGameFile()},
        {{kPlayStart + kBloodStep, dir.File("blood.png")},
         {kPlayStart + kGlowStep, dir.File("glow.png")},
         {kPlayStart + kSpawnStep, dir.File("spawn.png")}},
        {"--audio=wav:" + dir.File("onslaught.wav")}, 3000, saves);
    const std::string& out = runs.played.out;
    ASSERT_TRUE(scenario::RanAsOneGame(runs));
    EXPECT_EQ(out.find("FATAL"), std::string::npos) << out;
    const ScenarioLog log(out);

    // Spawns only at the sample board's portals, (160 + 240 k, 1120).
    const std::regex spawn(R"(Portal at \((\d+), (\d+)\): zombie spawned)");
    std::set<std::string> portals;
    size_t spawns = 0;
    for (std::sregex_iterator it(out.begin(), out.end(), spawn), end; it != end; ++it, ++spawns)
        portals.insert((*it)[1].str() + "," + (*it)[2].str());
    EXPECT_GE(spawns, 6u);
    for (const std::string& p : portals)
        EXPECT_TRUE(p == "160,1120" || p == "400,1120" || p == "640,1120" || p == "880,1120") << p;

    // Kills counted 1, 2, 3, ... and the save's Kills equal to the last.
    const std::regex kill(R"(Zombie killed: kills (\d+))");
    int kills = 0;
    for (std::sregex_iterator it(out.begin(), out.end(), kill), end; it != end; ++it)
        EXPECT_EQ(std::stoi((*it)[1].str()), ++kills);
    EXPECT_GE(kills, 3);
    const std::string save = ReadSaveText(saves.File("Valmorth_Tessrift_Save_1"));
    std::smatch saved;
    ASSERT_TRUE(std::regex_search(save, saved, std::regex("Kills=\"(\\d+)\""))) << save;
    EXPECT_EQ(std::stoi(saved[1].str()), kills) << save;

    // Game over at most once.
    size_t over = 0;
    for (size_t at = out.find("game over"); at != std::string::npos;
         at = out.find("game over", at + 1))
        ++over;
    EXPECT_LE(over, 1u);

    scenario::Shot blood, glowing, spawned;
    ASSERT_TRUE(scenario::ReadShot(dir.File("blood.png"), &blood));
    ASSERT_TRUE(scenario::ReadShot(dir.File("glow.png"), &glowing));
    ASSERT_TRUE(scenario::ReadShot(dir.File("spawn.png"), &spawned));
    ASSERT_EQ(blood.w, 1280);
    ASSERT_EQ(spawned.w, 1280);
    EXPECT_FALSE(DamageTintCovers(blood)) << "the player is being hurt at step " << kBloodStep;
    EXPECT_FALSE(DamageTintCovers(spawned)) << "the player is being hurt at step " << kSpawnStep;
    EXPECT_FALSE(TakeOffLowHealthTint(&blood));
    EXPECT_TRUE(TakeOffLowHealthTint(&spawned));

    // The burst: its kill logged, and a cluster of drops round the player,
    // a few drops' worth (one full-size drop covers about 2,500 pixels). 48
    // steps later none is left there.
    EXPECT_GE(log.Count("Zombie killed: kills", kBurstFrom), 1) << out;
    EXPECT_GT(BloodNearPlayer(blood, 100), 3000);
    EXPECT_LT(BloodNearPlayer(spawned, 100), 100);

    // The spawns: the player stands still over the screenshot's progress
    // lines, so the camera is over it. Each portal with a spawn logged
    // between them whose zombies' scatter (25 round it, and the animation
    // sprite's radius 16, drawn 3.5 above the floor) reaches well into the
    // frame shows the portal model's texture there, and while the zombies
    // rise (step 458) the spawn animation's sprite in the scatter's part of
    // the frame, each told by its own key colour (the portal purple, the
    // spawn glow teal).
    const int spawnFrom = kSpawnStep / 30 * 30;
    const Progress before = log.At(spawnFrom), after = log.At(spawnFrom + 30);
    ASSERT_EQ(before.step, spawnFrom) << out;
    ASSERT_EQ(after.step, spawnFrom + 30) << out;
    EXPECT_EQ(before.x, after.x);
    EXPECT_EQ(before.y, after.y);
    const scenario::LevelView at(before.x, before.y);
    const std::vector<uint8_t> portal = scenario::KeyColour("bg_zombie_spawner");
    const std::vector<uint8_t> animation = scenario::KeyColour("spr_71");
    ASSERT_EQ(portal.size(), 3u);
    ASSERT_EQ(animation.size(), 3u);
    // The counts tell the two apart only while their hues differ.
    EXPECT_FALSE(scenario::SameHue(portal.data(), animation.data(), 0.1));
    int portalsSeen = 0, glow = 0;
    for (const double x : {160.0, 400.0, 640.0, 880.0}) {
        const std::string text = "Portal at (" + std::to_string(static_cast<int>(x)) + ", 1120)";
        if (log.Count(text, spawnFrom) == 0) continue;
        const double reach = 25 + 16;
        const int y0 = at.Y(1120 - reach, 3.5), y1 = at.Y(1120 + reach, 3.5);
        // Its middle across and at least a third of the scatter's rows in
        // the frame.
        const int sx = at.X(x);
        if (sx < 0 || sx >= spawned.w || y0 > spawned.h - (y1 - y0) / 3) continue;
        SCOPED_TRACE(text);
        ++portalsSeen;
        EXPECT_TRUE(scenario::HueNear(spawned, sx, std::min(at.Y(1120), spawned.h - 1), 30,
                                      portal.data()));
        // The glow is small, half over the portal's purple and under the
        // reddening edge of the frame: its hue is looser there.
        glow += scenario::HueCount(glowing, at.X(x - reach, 3.5), y0, at.X(x + reach, 3.5), y1,
                                   animation.data(), 0.06);
    }
    EXPECT_GE(portalsSeen, 1) << out;
    EXPECT_GT(glow, 150);

    // Groans while zombies are about, their attacks once they reach the
    // player, the burst's squish.
    int rate = 0;
    const std::vector<float> mix = scenario::ReadMix(dir.File("onslaught.wav"), &rate);
    ASSERT_GT(rate, 0);
    EXPECT_GT(
        BestMatch(mix, rate, {"snd_zombies_1", "snd_zombies_2", "snd_zombies_3", "snd_zombies_4"},
                  kPlayStart + 60, kPlayStart + 600),
        0.3);
    EXPECT_GT(BestMatch(mix, rate,
                        {"snd_zombie_attack_1", "snd_zombie_attack_2", "snd_zombie_attack_3",
                         "snd_zombie_attack_4"},
                        kPlayStart + 400, kPlayStart + 600),
              0.3);
    EXPECT_GT(
        BestMatch(mix, rate, {"snd_squish"}, kPlayStart + kBurstFrom, kPlayStart + kBurstFrom + 30),
        0.3);
    // The player goes down between two progress lines; one of the three
    // game-over lines starts then, over the zombies' attacks, and matches far
    // better than anywhere in the hundred steps before.
    ASSERT_EQ(over, 1u);
    const int down = kPlayStart + log.StepBefore("Player 1 down");
    ASSERT_GT(down, kPlayStart) << out;
    const std::vector<std::string> lines = {"snd_en_gameover_1", "snd_en_gameover_2",
                                            "snd_en_gameover_3"};
    EXPECT_GT(BestMatch(mix, rate, lines, down - 5, down + 35), 0.2);
    EXPECT_LT(BestMatch(mix, rate, lines, down - 105, down - 5), 0.1);
}

}  // namespace
