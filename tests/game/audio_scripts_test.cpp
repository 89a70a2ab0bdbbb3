// The music, volume and voice-stop scripts, seen through the calls they make
// of the audio built-ins through the wrapper scripts, as the harness records
// them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/script/compiled_calls.h"
#include "game/game_names.h"
#include "tests/game/game_harness.h"
#include "tests/game/harness_answers.h"
#include "tests/game/save_area_files.h"

namespace {

// Each test puts the globals a script reads in place, runs the compiled script on the score
// control instance, and compares the recorded audio calls, as text, with what it expects. Scripts
// are judged by those calls and by the globals they leave behind, since their return value is
// dropped. Reading the calls of one built-in empties the whole record, so each check sees only
// what was recorded since the last read or clear. A test that needs two built-ins from one run
// must therefore take them from the record itself.
class AudioScriptsTest : public GameHarness {
protected:
    void SetUp() override {
        GameHarness::SetUp();
        // Drops whatever the base set-up recorded, so the first read in a test holds only that
        // test's calls.
        HarnessAnswers.calls.clear();
    }
    void TearDown() override {
        // A script error fails the test even when the calls matched. EXPECT is used because an
        // ASSERT would return here and skip the base tear-down.
        EXPECT_EQ(Errors(), "");
        GameHarness::TearDown();
    }
    // Passes the arguments on unchanged after the instance, which is given twice, so the script
    // meets the same instance in both roles.
    template <typename... Args>
    void Run(CompiledScriptFn script, const Args&... args) {
        RValue result;
        CInstance* self = First("obj_score_control");
        CallScript(script, self, self, result, args...);
    }
    // The recorded calls of one audio built-in as "sound args \"name\"";
    // forgets every recorded call.
    std::vector<std::string> Take(const std::string& builtin) { return TakeAudioCalls(builtin); }
};

TEST_F(AudioScriptsTest, TheNextTrackIsNeverThePreviousOne) {
    // -1 matches no track, so the first run may pick any of the eight.
    SetGlobal("previous_music", -1);
    // Nine slots let tracks 1 to 8 index the array directly; slot 0 stays 0.
    int seen[9] = {};
    for (int k = 0; k < 200; ++k) {
        // Read before the run, because the script overwrites this global with the track it picks.
        const double previous = GlobalReal("previous_music");
        Run(vtl_Script_scr_play_music);
        const std::vector<std::string> played = Take("audio_play_sound");
        // Must stop the test on failure, as played[0] is read below.
        ASSERT_EQ(played.size(), 1u);
        const int track = static_cast<int>(GlobalReal("previous_music"));
        // The two range checks also guard the index into seen, so they have to come before the
        // count.
        ASSERT_GE(track, 1);
        ASSERT_LE(track, 8);
        EXPECT_NE(track, previous) << k;
        // Sound ids follow the track number from 46 on: track 3 gives 45 + 3, so the expected text
        // starts "48 1 1", which is the id, priority 1 and looping on.
        EXPECT_EQ(played[0],
                  std::to_string(45 + track) + " 1 1 \"snd_music_" + std::to_string(track) + "\"");
        ++seen[track];
    }
    // 200 plays over eight tracks average 25 each, so more than 5 is a loose bound that still
    // catches a track that is hardly ever drawn.
    for (int t = 1; t <= 8; ++t) EXPECT_GT(seen[t], 5) << t;
}

// The first call takes the first draw; a rejected draw is drawn again.
TEST_F(AudioScriptsTest, ARepeatedDrawIsDrawnAgain) {
    SetGlobal("previous_music", -1);
    // These draws land on tracks 3, 3, 3 and 8. The first run takes 2.5 and plays 3; the second
    // rejects 2.9 and 2.2 as repeats of 3 and settles on 7.5, track 8.
    HarnessAnswers.forcedRandom = {2.5, 2.9, 2.2, 7.5};
    Run(vtl_Script_scr_play_music);
    EXPECT_EQ(GlobalReal("previous_music"), 3);
    Run(vtl_Script_scr_play_music);
    EXPECT_EQ(GlobalReal("previous_music"), 8);
    Run(vtl_Script_scr_stop_music);
    const std::vector<std::string> stops = Take("audio_stop_sound");
    // All eight tracks are stopped, not just the one last started.
    ASSERT_EQ(stops.size(), 8u);
    EXPECT_EQ(stops[0], "46 \"snd_music_1\"");
    EXPECT_EQ(stops[7], "53 \"snd_music_8\"");
    // Stopping leaves the remembered track alone, so the next play still avoids track 8.
    EXPECT_EQ(GlobalReal("previous_music"), 8);
}

TEST_F(AudioScriptsTest, EffectsGainsCarryTheirFactors) {
    // At volume 1 each recorded gain is the sound's own factor.
    Run(vtl_Script_scr_set_effects_gain, RValue::Real(1));
    const std::vector<std::string> gains = Take("audio_sound_gain");
    // Each entry is the sound id, the gain and a fade time of 0, which applies the gain at once.
    // The order of the calls is compared too, and it is not id order: 71 to 76 come before 54.
    const std::vector<std::string> expected = {"71 0.8 0 \"snd_squish\"",
                                               "72 1 0 \"snd_spider_web\"",
                                               "73 1 0 \"snd_zombie_attack_1\"",
                                               "74 1 0 \"snd_zombie_attack_2\"",
                                               "75 1 0 \"snd_zombie_attack_3\"",
                                               "76 1 0 \"snd_zombie_attack_4\"",
                                               "54 1 0 \"snd_saw\"",
                                               "55 0.405 0 \"snd_mini_gun\"",
                                               "56 0.735 0 \"snd_shoty\"",
                                               "57 0.35 0 \"snd_gun\"",
                                               "60 0.87 0 \"snd_smg\"",
                                               "61 0.87 0 \"snd_smg_2\"",
                                               "58 0.9 0 \"snd_pickup\"",
                                               "59 0.9 0 \"snd_turret\"",
                                               "62 0.6 0 \"snd_door\"",
                                               "63 1 0 \"snd_hit\"",
                                               "64 1 0 \"snd_crate\"",
                                               "68 1 0 \"snd_supplies_smash\"",
                                               "69 1 0 \"snd_supplies_smash_2\"",
                                               "70 1 0 \"snd_supplies_smash_3\"",
                                               "65 1 0 \"snd_health_pack\"",
                                               "77 1 0 \"snd_zombies_1\"",
                                               "78 1 0 \"snd_zombies_2\"",
                                               "79 1 0 \"snd_zombies_3\"",
                                               "80 1 0 \"snd_zombies_4\"",
                                               "66 1 0 \"snd_gold_skull\"",
                                               "67 1 0 \"snd_gong\"",
                                               "84 1 0 \"snd_jukebox\"",
                                               "81 1 0 \"snd_key_1\"",
                                               "82 1 0 \"snd_key_2\"",
                                               "83 1 0 \"snd_key_fail\""};
    EXPECT_EQ(gains, expected);
    Run(vtl_Script_scr_set_effects_gain, RValue::Real(0.5));
    const std::vector<std::string> half = Take("audio_sound_gain");
    ASSERT_EQ(half.size(), 31u);
    // Entry 9 is the gun, whose factor 0.35 times 0.5 gives 0.175, so the factor scales the volume
    // instead of replacing it.
    EXPECT_EQ(half[9], "57 0.175 0 \"snd_gun\"");
}

// Music: the heart beat and the eight tracks; voices: 23 English lines, then
// 22 Spanish, each at the volume itself; sounds 0-53 all covered once.
TEST_F(AudioScriptsTest, MusicAndVoiceGainsAreTheVolume) {
    Run(vtl_Script_scr_set_music_gain, RValue::Real(0.3));
    const std::vector<std::string> music = Take("audio_sound_gain");
    ASSERT_EQ(music.size(), 9u);
    EXPECT_EQ(music[0], "45 0.3 0 \"snd_heart_beat\"");
    EXPECT_EQ(music[8], "53 0.3 0 \"snd_music_8\"");
    Run(vtl_Script_scr_set_voice_gain, RValue::Real(0.25));
    const std::vector<std::string> voice = Take("audio_sound_gain");
    ASSERT_EQ(voice.size(), 45u);
    std::vector<bool> covered(54, false);
    for (size_t k = 0; k < voice.size(); ++k) {
        // The conversion reads the leading id and stops at the space after it.
        const int sound = std::stoi(voice[k]);
        EXPECT_FALSE(covered[sound]) << sound;
        covered[sound] = true;
        // One search checks the gain, the zero fade time and the language prefix together.
        EXPECT_NE(voice[k].find(" 0.25 0 \"snd_" + std::string(k < 23 ? "en_" : "es_")),
                  std::string::npos)
            << voice[k];
    }
    for (const std::string& m : music) covered[std::stoi(m)] = true;
    // 45 distinct voice ids and 9 music calls fill 54 slots only if no id is in both groups.
    for (int s = 0; s < 54; ++s) EXPECT_TRUE(covered[s]) << s;
    EXPECT_EQ(voice[11], "28 0.25 0 \"snd_en_game_intro\"");
    EXPECT_EQ(voice[23], "37 0.25 0 \"snd_es_company\"");
}

TEST_F(AudioScriptsTest, VoiceLinesStoppedBySituation) {
    // In these rows only spanish 1 picks the Spanish lines; -1 gives English like 0. The menu adds
    // the mode, co-op and game-over lines, plus mission complete in mode 0 or objective complete
    // in modes 1 and 2. The nuke line is stopped only outside mode 0, the health pickup line only
    // without co-op.
    const struct {
        bool menu;
        int spanish;
        int mode;
        bool coop;
        std::vector<std::string> stopped;
    } rows[] = {
        {true,
         0,
         0,
         false,
         {"snd_en_game_intro", "snd_en_onslaught", "snd_en_survival", "snd_en_company",
          "snd_en_gameover_1", "snd_en_gameover_2", "snd_en_gameover_3", "snd_en_co_op",
          "snd_en_mission_complete", "snd_en_one_shot_kill", "snd_en_penetration", "snd_en_saw",
          "snd_en_assault_rifle", "snd_en_pistols", "snd_en_smg", "snd_en_shotgun",
          "snd_en_health_pickup", "snd_en_turret_unlock", "snd_en_turret_placed"}},
        {true,
         -1,
         2,
         true,
         {"snd_en_game_intro", "snd_en_onslaught", "snd_en_survival", "snd_en_company",
          "snd_en_gameover_1", "snd_en_gameover_2", "snd_en_gameover_3", "snd_en_co_op",
          "snd_en_objective_complete", "snd_en_one_shot_kill", "snd_en_nuke", "snd_en_penetration",
          "snd_en_saw", "snd_en_assault_rifle", "snd_en_pistols", "snd_en_smg", "snd_en_shotgun",
          "snd_en_turret_unlock", "snd_en_turret_placed"}},
        {false,
         0,
         1,
         false,
         {"snd_en_one_shot_kill", "snd_en_nuke", "snd_en_penetration", "snd_en_saw",
          "snd_en_assault_rifle", "snd_en_pistols", "snd_en_smg", "snd_en_shotgun",
          "snd_en_health_pickup", "snd_en_turret_unlock", "snd_en_turret_placed"}},
        {false,
         0,
         0,
         true,
         {"snd_en_one_shot_kill", "snd_en_penetration", "snd_en_saw", "snd_en_assault_rifle",
          "snd_en_pistols", "snd_en_smg", "snd_en_shotgun", "snd_en_turret_unlock",
          "snd_en_turret_placed"}},
        {true,
         1,
         1,
         false,
         {"snd_es_company", "snd_es_onslaught", "snd_es_survival", "snd_es_co_op",
          "snd_es_gameover_1", "snd_es_gameover_2", "snd_es_gameover_3",
          "snd_es_objective_complete", "snd_es_nuke", "snd_es_one_shot_kill",
          "snd_es_health_pickup", "snd_es_turret_unlock", "snd_es_turret_placed",
          "snd_es_penetration", "snd_es_saw", "snd_es_assault_rifle", "snd_es_pistols",
          "snd_es_shotgun", "snd_es_smg"}},
        {true,
         1,
         0,
         true,
         {"snd_es_company", "snd_es_onslaught", "snd_es_survival", "snd_es_co_op",
          "snd_es_gameover_1", "snd_es_gameover_2", "snd_es_gameover_3", "snd_es_mission_complete",
          "snd_es_one_shot_kill", "snd_es_turret_unlock", "snd_es_turret_placed",
          "snd_es_penetration", "snd_es_saw", "snd_es_assault_rifle", "snd_es_pistols",
          "snd_es_shotgun", "snd_es_smg"}},
        {false,
         1,
         2,
         false,
         {"snd_es_nuke", "snd_es_one_shot_kill", "snd_es_health_pickup", "snd_es_turret_unlock",
          "snd_es_turret_placed", "snd_es_penetration", "snd_es_saw", "snd_es_assault_rifle",
          "snd_es_pistols", "snd_es_shotgun", "snd_es_smg"}},
    };
    for (const auto& r : rows) {
        // Names the failing row by its four inputs; the second row reads "1 -1 2 1".
        SCOPED_TRACE(std::to_string(r.menu) + " " + std::to_string(r.spanish) + " " +
                     std::to_string(r.mode) + " " + std::to_string(r.coop));
        // All four globals are set for every row, since values from the row before would otherwise
        // carry over.
        SetGlobal("is_menu", r.menu ? 1 : 0);
        SetGlobal("is_spanish", r.spanish);
        SetGlobal("game_mode", r.mode);
        SetGlobal("coop", r.coop ? 1 : 0);
        HarnessAnswers.calls.clear();
        Run(vtl_Script_scr_dialog_stop);
        std::vector<std::string> names;
        for (const std::string& call : Take("audio_stop_sound")) {
            const size_t q = call.find('"');
            // Cuts out the text between the quotes, relying on the closing quote being the last
            // character. In 46 "snd_music_1" the quote is at 3 and the length is 16, so 11
            // characters are taken from position 4.
            names.push_back(call.substr(q + 1, call.size() - q - 2));
        }
        // Compares the order of the stops as well as the set.
        EXPECT_EQ(names, r.stopped);
    }
}

}  // namespace
