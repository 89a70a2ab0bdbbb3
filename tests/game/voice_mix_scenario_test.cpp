// Voice lines are heard over the music: the runner's WAV mix of the facility
// arena at the default volumes (music 0.9, voice 0.8), where the player
// walks onto the pistols (their line plays) and stands; every English voice
// line found in it stands, over the 100 ms windows it speaks in, at least
// 6 dB above the music-only windows of the 1.5 s before and after it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <string>
#include <vector>

#include "tests/common/build_paths.h"
#include "tests/common/run_program.h"
#include "tests/common/temp_dir.h"
#include "tests/game/save_area_files.h"
#include "tests/game/scenario_sounds.h"

namespace {

const char* const kVoiceLines[] = {
    "snd_en_nuke",          "snd_en_one_shot_kill", "snd_en_penetration",   "snd_en_saw",
    "snd_en_assault_rifle", "snd_en_pistols",       "snd_en_shotgun",       "snd_en_smg",
    "snd_en_health_pickup", "snd_en_turret_unlock", "snd_en_turret_placed", "snd_en_game_intro",
    "snd_en_onslaught",     "snd_en_company"};

// Mean power of the samples [from, to) of the mix in dB.
double Level(const std::vector<float>& mix, size_t from, size_t to) {
    double sum = 0;
    to = std::min(to, mix.size());
    for (size_t i = from; i < to; ++i) sum += static_cast<double>(mix[i]) * mix[i];
    return to > from ? 10 * std::log10(sum / static_cast<double>(to - from) + 1e-20) : -200;
}

struct Line {
    std::string name;
    size_t start = 0, end = 0;        // samples of the mix
    std::vector<size_t> spokenWindows;  // 100 ms windows, their first sample
};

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
                          "--global=weatherSelected=0", "--input=" + script, "--max-steps=240", "-game", vttest::BoardGameFile()},
                         &out),
              0)
        << out;
    int rate = 0;
    const std::vector<float> mix = scenario::ReadMix(dir.File("mix.wav"), &rate);
    ASSERT_GT(rate, 0);
    const size_t window = static_cast<size_t>(rate / 10), perStep = static_cast<size_t>(rate / 30);

    std::vector<Line> lines;
    for (const char* name : kVoiceLines) {
        const std::vector<float> voice = scenario::PlaceholderSound(name, rate);
        ASSERT_FALSE(voice.empty()) << name;
        const std::vector<double> match = scenario::MatchPerStep(mix, voice, rate);
        for (size_t step = 0; step < match.size(); ++step) {
            if (match[step] < 0.6) continue;
            // The best step of a run of matches.
            if (step + 1 < match.size() && match[step + 1] > match[step]) continue;
            if (step > 0 && match[step - 1] >= match[step]) continue;
            Line line;
            line.name = name;
            line.start = step * perStep;
            line.end = line.start + voice.size();
            double loudest = -200;
            for (size_t w = 0; w + window <= voice.size(); w += window) {
                double sum = 0;
                for (size_t i = w; i < w + window; ++i) sum += static_cast<double>(voice[i]) * voice[i];
                loudest = std::max(loudest, 10 * std::log10(sum / window + 1e-20));
            }
            for (size_t w = 0; w + window <= voice.size(); w += window) {
                double sum = 0;
                for (size_t i = w; i < w + window; ++i) sum += static_cast<double>(voice[i]) * voice[i];
                if (10 * std::log10(sum / window + 1e-20) >= loudest - 20)
                    line.spokenWindows.push_back(line.start + w);
            }
            lines.push_back(line);
        }
    }
    std::string found;
    for (const Line& l : lines) found += " " + l.name + "@" + std::to_string(l.start / perStep);
    ASSERT_NE(found.find("snd_en_pistols"), std::string::npos) << "the pistols' line:" << found;
    auto spoken = [&](size_t from, size_t to) {
        for (const Line& l : lines)
            if (from < l.end && to > l.start) return true;
        return false;
    };
    const size_t around = static_cast<size_t>(rate) * 3 / 2;
    for (const Line& line : lines) {
        SCOPED_TRACE(line.name + " at " + std::to_string(line.start / perStep) + " steps");
        double voiceSum = 0;
        for (size_t w : line.spokenWindows) voiceSum += std::pow(10, Level(mix, w, w + window) / 10);
        const double voiceLevel = 10 * std::log10(voiceSum / line.spokenWindows.size());
        double musicSum = 0;
        int music = 0;
        const size_t first = line.start > around ? line.start - around : 0;
        for (size_t w = first; w + window <= line.end + around && w + window <= mix.size();
             w += window) {
            if (spoken(w, w + window)) continue;
            musicSum += std::pow(10, Level(mix, w, w + window) / 10);
            ++music;
        }
        ASSERT_GT(music, 3) << "music-only windows around the line";
        const double musicLevel = 10 * std::log10(musicSum / music);
        EXPECT_GT(musicLevel, -40) << "the music bed plays";
        EXPECT_GE(voiceLevel - musicLevel, 6.0)
            << "voice " << voiceLevel << " dB, music " << musicLevel << " dB";
    }
}

}  // namespace
