// The onslaught scenario: player 1 picks up the arena's pistols, walks near
// the portals' row and stands turning and firing. The log shows zombies
// spawning at the four portals, the kills counted one by one with the
// save's Kills agreeing with the last count, and game over once; the mix
// holds the groans, the attack sounds, the squishes and a game-over line.
#include <gtest/gtest.h>

#include <algorithm>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "tests/common/build_paths.h"
#include "tests/common/run_program.h"
#include "tests/common/temp_dir.h"
#include "tests/game/save_area_files.h"
#include "tests/game/scenario_shots.h"
#include "tests/game/scenario_sounds.h"

namespace {

// The best match of any of the sounds starting in steps [from, to).
double BestMatch(const std::vector<float>& mix, int rate, const std::vector<std::string>& names,
                 size_t from, size_t to) {
    const size_t perStep = static_cast<size_t>(rate) / 30;
    double best = 0;
    for (const std::string& name : names) {
        const std::vector<float> sound = scenario::PlaceholderSound(name, rate);
        const size_t end = std::min(mix.size(), to * perStep + sound.size());
        if (from * perStep >= end) continue;
        const std::vector<float> part(mix.begin() + from * perStep, mix.begin() + end);
        for (double m : scenario::MatchPerStep(part, sound, rate)) best = std::max(best, m);
    }
    return best;
}

TEST(OnslaughtScenario, PortalsSpawnKillsRiseAndTheSaveAgrees) {
    TempDir dir;
    ScopedRunnerSaveArea saves;
    std::string out;
    const std::string script =
        std::string(vttest::SourceDir()) + "/tests/game/scenarios/08-onslaught.txt";
    ASSERT_EQ(RunProgram(
                  vttest::RunnerProgram(),
                  scenario::Offscreen(
                      {"--room=rm_onslaught_facility", "--global=game_mode=1", "--global=weather=0",
                       "--global=user=1", "--audio=wav:" + dir.File("onslaught.wav"),
                       "--max-steps=3000", "--seed=7", "--screenshot=403:" + dir.File("blood.png"),
                       "--screenshot=443:" + dir.File("spawn.png"), "--input=" + script}),
                  &out),
              0)
        << out;
    EXPECT_EQ(out.find("FATAL"), std::string::npos) << out;

    // Spawns only at the design's portals, (160 + 240 k, 1120).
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

    scenario::Shot shot;
    for (const char* name : {"blood.png", "spawn.png"}) {
        ASSERT_TRUE(scenario::ReadShot(dir.File(name), &shot)) << name;
        EXPECT_EQ(shot.w, 1280);
    }

    // Where the seeded run has them: groans from the first zombies on their
    // way, their attacks once they reach the player, the first kills' squish.
    int rate = 0;
    const std::vector<float> mix = scenario::ReadMix(dir.File("onslaught.wav"), &rate);
    ASSERT_GT(rate, 0);
    EXPECT_GT(
        BestMatch(mix, rate, {"snd_zombies_1", "snd_zombies_2", "snd_zombies_3", "snd_zombies_4"},
                  63, 263),
        0.3);
    EXPECT_GT(BestMatch(mix, rate,
                        {"snd_zombie_attack_1", "snd_zombie_attack_2", "snd_zombie_attack_3",
                         "snd_zombie_attack_4"},
                        403, 603),
              0.3);
    EXPECT_GT(BestMatch(mix, rate, {"snd_squish"}, 383, 443), 0.3);
    // The player goes down between the progress lines of play steps 660 and
    // 690 (play starts at step 4); one of the three game-over lines starts
    // then, over the zombies' attacks, and matches far better than anywhere
    // in the hundred steps before.
    ASSERT_EQ(over, 1u);
    const std::vector<std::string> lines = {"snd_en_gameover_1", "snd_en_gameover_2",
                                            "snd_en_gameover_3"};
    EXPECT_GT(BestMatch(mix, rate, lines, 658, 698), 0.2);
    EXPECT_LT(BestMatch(mix, rate, lines, 558, 658), 0.1);
}

}  // namespace
