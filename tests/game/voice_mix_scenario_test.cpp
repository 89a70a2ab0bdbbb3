// Voice lines are heard over the music: the runner's WAV mix at the default
// volumes (music 0.9, voice 0.8), where every English voice line found in
// it stands, over the 100 ms windows it speaks in, at least 6 dB above the
// music-only windows of the 1.5 s before and after it. One run plays the
// facility arena, where the player walks onto the pistols (their line
// plays) and stands; the others go through the front end from a save in
// slot 1: the intro's company line, the missions and onslaught lines of the
// level select, the co-op line of the two-player setup and a game-over
// line over the heart beat when the player is brought down.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "tests/common/build_paths.h"
#include "tests/common/run_program.h"
#include "tests/common/temp_dir.h"
#include "tests/game/save_area_files.h"
#include "tests/game/scenario_sounds.h"

namespace {

// A 100 ms window below this holds no music.
constexpr double kSilence = -60;

// Mean power of the samples [from, to) of the mix in dB.
double Level(const std::vector<float>& mix, size_t from, size_t to) {
    double sum = 0;
    to = std::min(to, mix.size());
    for (size_t i = from; i < to; ++i) sum += static_cast<double>(mix[i]) * mix[i];
    return to > from ? 10 * std::log10(sum / static_cast<double>(to - from) + 1e-20) : -200;
}

// The mean power of levels in dB, as a level.
double MeanLevel(const std::vector<double>& levels) {
    double sum = 0;
    for (double l : levels) sum += std::pow(10, l / 10);
    return 10 * std::log10(sum / static_cast<double>(levels.size()));
}

struct Line {
    std::string name;
    size_t start = 0, end = 0;          // samples of the mix
    std::vector<size_t> spokenWindows;  // 100 ms windows, their first sample
};

// Where each of the lines named starts in the mix (a correlation of at
// least 0.6 with its sound, the best step of a run of such steps), and the
// 100 ms windows in which it speaks (within 20 dB of its loudest).
std::vector<Line> FindLines(const std::vector<float>& mix, int rate,
                            const std::vector<std::string>& names) {
    const size_t window = static_cast<size_t>(rate / 10), perStep = static_cast<size_t>(rate / 30);
    std::vector<Line> lines;
    for (const std::string& name : names) {
        const std::vector<float> voice = scenario::PlaceholderSound(name, rate);
        EXPECT_FALSE(voice.empty()) << name;
        std::vector<double> own;
        for (size_t w = 0; w + window <= voice.size(); w += window)
            own.push_back(Level(voice, w, w + window));
        const double loudest = own.empty() ? 0 : *std::max_element(own.begin(), own.end());
        const std::vector<double> match = scenario::MatchPerStep(mix, voice, rate);
        for (size_t step = 0; step < match.size(); ++step) {
            if (match[step] < 0.6) continue;
            if (step + 1 < match.size() && match[step + 1] > match[step]) continue;
            if (step > 0 && match[step - 1] >= match[step]) continue;
            Line line;
            line.name = name;
            line.start = step * perStep;
            line.end = line.start + voice.size();
            for (size_t k = 0; k < own.size(); ++k)
                if (own[k] >= loudest - 20) line.spokenWindows.push_back(line.start + k * window);
            lines.push_back(line);
        }
    }
    return lines;
}

// Each line's level over its spoken windows against the music-only windows
// of the 1.5 s around it: no line speaks in them, and silence (below
// -60 dB, before the first track or between two) is no music.
void ExpectVoiceAboveMusic(const std::vector<float>& mix, int rate,
                           const std::vector<Line>& lines) {
    const size_t window = static_cast<size_t>(rate / 10), perStep = static_cast<size_t>(rate / 30);
    const size_t around = static_cast<size_t>(rate) * 3 / 2;
    auto spoken = [&](size_t from, size_t to) {
        for (const Line& l : lines)
            if (from < l.end && to > l.start) return true;
        return false;
    };
    for (const Line& line : lines) {
        SCOPED_TRACE(line.name + " at " + std::to_string(line.start / perStep) + " thirtieths");
        std::vector<double> voice, music;
        for (size_t w : line.spokenWindows) voice.push_back(Level(mix, w, w + window));
        const size_t first = line.start > around ? line.start - around : 0;
        for (size_t w = first; w + window <= line.end + around && w + window <= mix.size();
             w += window) {
            const double level = Level(mix, w, w + window);
            if (!spoken(w, w + window) && level > kSilence) music.push_back(level);
        }
        ASSERT_GT(music.size(), 3u) << "music-only windows around the line";
        const double voiceLevel = MeanLevel(voice), musicLevel = MeanLevel(music);
        std::printf("%s at %.2f s: voice %.1f dB, music %.1f dB (%zu windows), %+.1f dB\n",
                    line.name.c_str(), static_cast<double>(line.start) / rate, voiceLevel,
                    musicLevel, music.size(), voiceLevel - musicLevel);
        EXPECT_GT(musicLevel, -40) << "the music bed plays";
        EXPECT_GE(voiceLevel - musicLevel, 6.0)
            << "voice " << voiceLevel << " dB, music " << musicLevel << " dB";
    }
}

std::string Found(const std::vector<Line>& lines, int rate) {
    std::string found;
    for (const Line& l : lines)
        found.append(" ").append(l.name).append("@").append(
            std::to_string(l.start * 30 / static_cast<size_t>(rate)));
    return found;
}

bool Has(const std::vector<Line>& lines, const std::vector<std::string>& anyOf) {
    for (const Line& l : lines)
        if (std::find(anyOf.begin(), anyOf.end(), l.name) != anyOf.end()) return true;
    return false;
}

TEST(VoiceMixScenario, VoiceLinesStandSixDecibelsAboveTheMusic) {
    ScopedRunnerSaveArea saves;
    WriteSaveText(saves.File("Valmorth_Tessrift_Temp"), "[Other]\r\nLang=\"0\"\r\n");
    TempDir dir;
    const std::string script = dir.File("walk.txt");
    // Escape leaves the start-up screen; the player walks down onto the
    // pistols (80 below its start) and stands.
    std::ofstream(script) << "2 key down escape\n3 key up escape\n4 key down s\n28 key up s\n";
    std::string out;
    ASSERT_EQ(RunProgram(vttest::RunnerProgram(),
                         {"--video=null", "--clock=virtual", "--no-splash",
                          "--audio=wav:" + dir.File("mix.wav"), "--room=rm_onslaught_facility",
                          "--global=game_mode=1", "--global=coop=0", "--global=weather=0",
                          "--global=weatherSelected=0", "--input=" + script, "--max-steps=240",
                          "-game", vttest::BoardGameFile()},
                         &out),
              0)
        << out;
    int rate = 0;
    const std::vector<float> mix = scenario::ReadMix(dir.File("mix.wav"), &rate);
    ASSERT_GT(rate, 0);
    const std::vector<Line> lines =
        FindLines(mix, rate,
                  {"snd_en_nuke", "snd_en_one_shot_kill", "snd_en_penetration", "snd_en_saw",
                   "snd_en_assault_rifle", "snd_en_pistols", "snd_en_shotgun", "snd_en_smg",
                   "snd_en_health_pickup", "snd_en_turret_unlock", "snd_en_turret_placed",
                   "snd_en_game_intro", "snd_en_onslaught", "snd_en_company"});
    ASSERT_TRUE(Has(lines, {"snd_en_pistols"})) << "the pistols' line:" << Found(lines, rate);
    ExpectVoiceAboveMusic(mix, rate, lines);
}

// The front end's lines, each run from a save in slot 1 (English, last
// slot 1) through the intro, whose company line starts with the first
// track; the title, Start and slot 1 reach the main menu. Where the player
// is brought down the fight's effects (zombie attacks, hits) sound up to
// the game-over line: they are not music, so that run keeps the effects
// silent and the frames around the line hold the music and the heart beat.
TEST(VoiceMixScenario, FrontEndAndGameOverLinesStandSixDecibelsAboveTheMusic) {
    const std::string toMainMenu =
        "190 key down down\n192 key up down\n200 key down enter\n202 key up enter\n"
        "240 key down enter\n242 key up enter\n";
    const std::string toMissions = toMainMenu + "280 key down enter\n282 key up enter\n";
    const struct {
        const char* name;
        std::string script;
        int steps;
        const char* options;                          // the slot's [Options]
        std::vector<std::vector<std::string>> heard;  // one line of each group
    } runs[] = {
        // Down twice to Onslaught and Enter: its level select.
        {"onslaught",
         toMainMenu + "280 key down down\n282 key up down\n290 key down down\n292 key up down\n"
                      "300 key down enter\n302 key up enter\n",
         460,
         "",
         {{"snd_en_onslaught"}}},
        // Down to Missions Co-op and Enter: the two-player setup.
        {"co-op",
         toMainMenu + "280 key down down\n282 key up down\n290 key down enter\n292 key up enter\n",
         460,
         "",
         {{"snd_en_co_op"}}},
        // Enter on Missions (its line), the facility's first mission,
        // Escape to play, and the player walks into the first zombies until
        // it is brought down (about step 620); the results screen follows at
        // about 680.
        {"missions and game over",
         toMissions +
             "380 key down enter\n382 key up enter\n440 key down escape\n442 key up escape\n"
             "450 key down s\n520 key up s\n",
         760,
         "[Options]\r\nEffects=\"0\"\r\n",
         {{"snd_en_company"},
          {"snd_en_missions"},
          {"snd_en_gameover_1", "snd_en_gameover_2", "snd_en_gameover_3"}}},
    };
    const std::vector<std::string> names = {
        "snd_en_company",    "snd_en_game_intro", "snd_en_missions",     "snd_en_onslaught",
        "snd_en_defence",    "snd_en_co_op",      "snd_en_gameover_1",   "snd_en_gameover_2",
        "snd_en_gameover_3", "snd_en_pistols",    "snd_en_health_pickup"};
    for (const auto& run : runs) {
        SCOPED_TRACE(run.name);
        ScopedRunnerSaveArea saves;
        WriteSaveText(saves.File("Valmorth_Tessrift_Temp"),
                      "[Other]\r\nLang=\"0\"\r\nLastSave=\"1\"\r\n");
        WriteSaveText(saves.File("Valmorth_Tessrift_Save_1"),
                      std::string(run.options) +
                          "[Other]\r\nName=\"MIX\"\r\ncom.valmorth.tessrift=\"1\"\r\n");
        TempDir dir;
        std::ofstream(dir.File("keys.txt")) << run.script;
        std::string out;
        ASSERT_EQ(
            RunProgram(vttest::RunnerProgram(),
                       {"--video=null", "--clock=virtual", "--no-splash",
                        "--audio=wav:" + dir.File("mix.wav"), "--input=" + dir.File("keys.txt"),
                        std::string("--max-steps=").append(std::to_string(run.steps)), "-game",
                        vttest::GameDataFile()},
                       &out),
            0)
            << out;
        int rate = 0;
        const std::vector<float> mix = scenario::ReadMix(dir.File("mix.wav"), &rate);
        ASSERT_GT(rate, 0);
        const std::vector<Line> lines = FindLines(mix, rate, names);
        std::printf("%s:%s\n", run.name, Found(lines, rate).c_str());
        for (const auto& group : run.heard)
            EXPECT_TRUE(Has(lines, group)) << group[0] << " not found:" << Found(lines, rate);
        ExpectVoiceAboveMusic(mix, rate, lines);
    }
}

}  // namespace
