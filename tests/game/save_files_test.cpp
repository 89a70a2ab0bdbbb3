// The save slot and settings files through the game's own scripts: the
// one-line Base64 container, the text forms of numbers, every field written
// and loaded back, the clamps of the loaders, damaged files loading as
// defaults, and stores that fail keeping the old save whole.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "engine/script/compiled_calls.h"
#include "game/game_names.h"
#include "tests/common/console_capture.h"
#include "tests/common/file_size_limit.h"
#include "tests/game/game_harness.h"
#include "tests/game/save_area_files.h"

namespace {

// Runs the game's own save scripts with obj_score_control as both self and other. A test works on
// files in the harness's save area, and a runtime error recorded along the way fails it at
// teardown, whatever its own checks said.
class SavesTest : public GameHarness {
protected:
    void TearDown() override {
        // Read before the base class tears the harness down.
        EXPECT_EQ(Errors(), "");
        GameHarness::TearDown();
    }
    CInstance* Self() const { return First("obj_score_control"); }
    template <typename... Args>
    RValue Run(CompiledScriptFn script, const Args&... args) {
        RValue result;
        return CallScript(script, Self(), Self(), result, args...);
    }
    static RValue T(const char* text) { return RValue::Text(text); }
    static RValue N(double value) { return RValue::Real(value); }
    std::string Slot(int n) const {
        return files->save.File("Valmorth_Tessrift_Save_" + std::to_string(n));
    }
    // Changes the document that open_savefile opened; the file itself changes at
    // close_savefile(1), so a call belongs between the two.
    void Write(const char* section, const char* key, double value) {
        Run(vtl_Script_ini_write_real2, T(section), T(key), N(value));
    }
    void LoadSlot(int n) { Run(vtl_Script_scr_load_savefile, N(n)); }
    void LoadScores(int n) {
        // The high score script takes no slot argument and finds its slot through the global user,
        // so this must be set first.
        SetGlobal("user", n);
        Run(vtl_Script_scr_load_highscores);
    }
};

// The whole file is the Base64 of the INI text, with no line end.
TEST_F(SavesTest, AStoredDocumentIsOneLineOfBase64) {
    Run(vtl_Script_open_savefile, T("Valmorth_Tessrift_Save_2"));
    Write("Options", "Effects", 0.7);
    Run(vtl_Script_close_savefile, N(1));
    EXPECT_EQ(ReadFileBytes(Slot(2)), TestBase64Encode("[Options]\r\nEffects=\"0.70\"\r\n"));
    // The same bytes as a fixed literal, so that a fault in the test's own encoder cannot hide an
    // equal one in the game's.
    EXPECT_EQ(ReadFileBytes(Slot(2)), "W09wdGlvbnNdDQpFZmZlY3RzPSIwLjcwIg0K");
    // A storing close also forgets the name of the open file; a close with 0 keeps it, as a later
    // test shows.
    EXPECT_STREQ(Global("current_file").pString->Text(), "");
}

TEST_F(SavesTest, NumbersAreStoredAsTheirStringForms) {
    // Whole numbers are stored without decimals, others with exactly two: 0.7 becomes 0.70 and
    // 1234.567 is rounded to 1234.57. The last row's value is computed, so any tiny binary error
    // in it must not reach the text.
    const struct {
        double value;
        const char* text;
    } rows[] = {{1, "1"},      {0.65, "0.65"},        {0.7, "0.70"},
                {3.5, "3.50"}, {1234.567, "1234.57"}, {123, "123"},
                {-1, "-1"},    {1 - 7 * 0.05, "0.65"}};
    for (const auto& r : rows) {
        SCOPED_TRACE(r.text);
        Run(vtl_Script_open_savefile, T("Valmorth_Tessrift_Save_1"));
        Write("S", "K", r.value);
        Run(vtl_Script_close_savefile, N(1));
        EXPECT_EQ(ReadSaveText(Slot(1)), std::string("[S]\r\nK=\"") + r.text + "\"\r\n");
        // The next row starts without a file, so the text it finds can only come from its own
        // store.
        std::remove(Slot(1).c_str());
    }
}

// A key name for the level tables: co-op flag + 1, then the level.
std::string Key(int coop, int level) {
    // The first digit is the row and the rest is the level, without zero padding: level 8 alone is
    // "18", co-op level 12 is "212", and "116" is level 16 alone.
    return std::to_string(coop + 1) + std::to_string(level);
}

// Ties a section of the save file to the global array it loads into, with the highest level
// number. In the array the co-op row starts 32000 elements after the single-player row, so co-op
// level 3 is element 32003.
struct Table {
    const char* section;
    const char* global;
    int levels;
};
const Table kTables[] = {{"OnslaughtScores", "oscore", 8},
                         {"OnslaughtComplete", "ocomplete", 8},
                         {"DefenseScores", "dscore", 8},
                         {"DefenseComplete", "dcomplete", 8},
                         {"MissionsCompleteEasy", "mcompleteE", 16},
                         {"MissionsCompleteNormal", "mcompleteN", 16},
                         {"MissionsCompleteHard", "mcompleteH", 16},
                         {"MissionsCompleteVeryHard", "mcompleteVH", 16},
                         {"GoldSkull", "gold", 16},
                         {"NotHit", "not_hit_levels", 16},
                         {"BestTime", "best_times", 16}};

// A distinct value for each element that survives its conversion: whole
// scores and times, flags 0 or 1 in a pattern.
double Stored(const Table& t, int coop, int level) {
    const std::string s = t.section;
    // Both score sections match here. Co-op level 3 gets 2003 as a score, 181 as a best time and 0
    // as a flag, so a value loaded from the wrong row shows up in each kind of table.
    if (s.find("Scores") != std::string::npos) return 1000 * (coop + 1) + level;
    if (s == "BestTime") return 60 * level + coop;
    return (level + coop) % 2;
}

TEST_F(SavesTest, EveryFieldWrittenIsReadBack) {
    Run(vtl_Script_open_savefile, T("Valmorth_Tessrift_Save_4"));
    Write("Options", "TouchJoys", 1);
    Write("Options", "Invert", 1);
    Write("Options", "Turn", 4.5);
    Write("Options", "Effects", 0.55);
    Write("Options", "Music", 0.3);
    Write("Options", "Voice", 0.25);
    Write("Options", "Fullscreen", 1);
    Write("Options", "Difficulty", 2);
    Write("Awards", "coop_plays", 120);
    // Awards 4 and 6 are left out on purpose of the check below: they follow from the 120 co-op
    // plays, which pass both 50 and 100.
    for (const char* award : {"1", "2", "3", "5", "7", "8", "9"}) Write("Awards", award, 1);
    Write("Stats", "Kills", 1234);
    Write("Stats", "KillsSP", 1000);
    Write("Stats", "Time", 3725);
    // The survival scores have one key per row, the row digit followed by 5, and load into
    // elements 0 and 1.
    Write("SurvivalScores", "15", 500);
    Write("SurvivalScores", "25", 700);
    for (const Table& t : kTables)
        for (int coop = 0; coop <= 1; ++coop)
            for (int level = 1; level <= t.levels; ++level)
                Write(t.section, Key(coop, level).c_str(), Stored(t, coop, level));
    Run(vtl_Script_close_savefile, N(1));

    // A slot without this key would keep the count in memory, so it is zeroed here to make the 120
    // come from the file.
    SetGlobal("coop_plays", 0);
    LoadSlot(4);
    EXPECT_EQ(GlobalReal("option_floating_joys"), 1);
    EXPECT_EQ(GlobalReal("option_invert"), 1);
    EXPECT_EQ(GlobalReal("turn_speed"), 4.5);
    EXPECT_EQ(GlobalReal("op_effects_volume"), 0.55);
    EXPECT_EQ(GlobalReal("op_music_volume"), 0.3);
    EXPECT_EQ(GlobalReal("op_voice_volume"), 0.25);
    EXPECT_EQ(GlobalReal("window_fullscreen"), 1);
    EXPECT_EQ(GlobalReal("coop_plays"), 120);
    for (int k = 1; k <= 9; ++k) EXPECT_EQ(GlobalReal("award", k), 1) << k;

    CInstance* self = Self();
    LoadScores(4);
    EXPECT_EQ(GlobalReal("difficulty"), 2);
    EXPECT_EQ(GlobalReal("survival_score", 0), 500);
    EXPECT_EQ(GlobalReal("survival_score", 1), 700);
    for (const Table& t : kTables)
        for (int coop = 0; coop <= 1; ++coop)
            for (int level = 1; level <= t.levels; ++level)
                EXPECT_EQ(GlobalReal(t.global, coop * 32000 + level), Stored(t, coop, level))
                    << t.section << " " << Key(coop, level);
    EXPECT_EQ(Real(self, "total_kills"), 1234);
    // 3725 seconds are 1 hour, 2 minutes and 5 seconds.
    EXPECT_STREQ(Var(self, "total_time").pString->Text(), "01:02:05");
    // Flags set on odd level + coop: maps 1-8 each once over both rows.
    EXPECT_EQ(GlobalReal("total_onslaught_levels_complete"), 8);
    EXPECT_EQ(GlobalReal("total_defense_levels_complete"), 8);
    // The four difficulty tables carry the same flags, yet a mission counts once, not once per
    // difficulty.
    EXPECT_EQ(GlobalReal("total_missions_complete"), 16);
    // Eight skulls in the single-player row and eight in the co-op row.
    EXPECT_EQ(GlobalReal("total_gold"), 16);
}

TEST_F(SavesTest, OptionsAndAwardsAreClampedOnLoading) {
    // An index of -1 marks a plain global, not an array element. The turn speed is held to 1 to
    // 10, volumes to 0 to 1 and the play count to 0 to 999999. Text that is no number ends at the
    // lower bound, not at the default: "fast" gives a turn speed of 1, although a slot without the
    // key gives 3.5. Awards are rounded, so 0.5 gives 0 and 0.6 gives 1.
    const struct {
        const char* section;
        const char* key;
        const char* stored;
        const char* global;
        int index;
        double loaded;
    } rows[] = {{"Options", "Turn", "12", "turn_speed", -1, 10},
                {"Options", "Turn", "0.5", "turn_speed", -1, 1},
                {"Options", "Turn", "fast", "turn_speed", -1, 1},
                {"Options", "Effects", "1.5", "op_effects_volume", -1, 1},
                {"Options", "Effects", "-0.2", "op_effects_volume", -1, 0},
                {"Options", "Music", "loud", "op_music_volume", -1, 0},
                {"Options", "Voice", "0.65", "op_voice_volume", -1, 0.65},
                {"Options", "Invert", "3", "option_invert", -1, 1},
                {"Options", "TouchJoys", "-1", "option_floating_joys", -1, 0},
                {"Awards", "coop_plays", "-5", "coop_plays", -1, 0},
                {"Awards", "coop_plays", "2000000", "coop_plays", -1, 999999},
                {"Awards", "1", "0.4", "award", 1, 0},
                {"Awards", "1", "0.5", "award", 1, 0},
                {"Awards", "1", "0.6", "award", 1, 1},
                {"Awards", "9", "2", "award", 9, 1}};
    for (const auto& r : rows) {
        SCOPED_TRACE(std::string(r.key) + " " + r.stored);
        // Written straight to the file, past the game's own number writer, so that words and
        // out-of-range values reach the loader as they stand.
        WriteSaveText(Slot(5),
                      std::string("[") + r.section + "]\r\n" + r.key + "=\"" + r.stored + "\"\r\n");
        LoadSlot(5);
        EXPECT_DOUBLE_EQ(GlobalReal(r.global, r.index), r.loaded);
    }
}

TEST_F(SavesTest, TwoPlayerGamesGiveAwardsFourAndSix) {
    // The rows sit on both sides of each threshold: award 4 comes at 50 plays and award 6 at 100.
    const struct {
        const char* plays;
        double four, six;
    } rows[] = {{"49", 0, 0}, {"50", 1, 0}, {"99", 1, 0}, {"100", 1, 1}};
    for (const auto& r : rows) {
        SCOPED_TRACE(r.plays);
        WriteSaveText(Slot(6), std::string("[Awards]\r\ncoop_plays=\"") + r.plays + "\"\r\n");
        LoadSlot(6);
        EXPECT_EQ(GlobalReal("award", 4), r.four);
        EXPECT_EQ(GlobalReal("award", 6), r.six);
    }
    // Without the key the count in memory stays; the awards go.
    SetGlobal("coop_plays", 150);
    WriteSaveText(Slot(6), "[Awards]\r\n5=\"1\"\r\n");
    LoadSlot(6);
    EXPECT_EQ(GlobalReal("coop_plays"), 150);
    EXPECT_EQ(GlobalReal("award", 4), 0);
    EXPECT_EQ(GlobalReal("award", 6), 0);
    // Award 5 shows that the section was read, so the zeros of 4 and 6 come from the absent key
    // and not from an unread file.
    EXPECT_EQ(GlobalReal("award", 5), 1);
}

TEST_F(SavesTest, AMissingSlotLoadsEmptyRecords) {
    // Without a file the difficulty in memory is kept but still converted. The results fit
    // rounding halves to the even neighbour with a top of 3: 2.5 becomes 2, and 3.5 becomes 4 and
    // is held to 3.
    for (double before : {2.5, 3.5}) {
        SetGlobal("difficulty", before);
        // A leftover score in the last co-op element, which the load must clear even though there
        // is no file to read.
        SetGlobal("oscore", RValue::Real(7), 1 * 32000 + 8);
        LoadScores(7);
        EXPECT_EQ(GlobalReal("difficulty"), before == 2.5 ? 2 : 3);
        EXPECT_EQ(GlobalReal("oscore", 1 * 32000 + 8), 0);
        EXPECT_EQ(GlobalReal("survival_score", 0), 0);
        for (int m = 1; m <= 16; ++m) {
            // A best time of -1 stands for no time yet; scores and flags start from 0 instead.
            EXPECT_EQ(GlobalReal("best_times", m), -1);
            EXPECT_EQ(GlobalReal("best_times", 32000 + m), -1);
        }
        EXPECT_EQ(GlobalReal("total_missions_complete"), 0);
        EXPECT_EQ(Real(Self(), "total_kills"), 0);
        EXPECT_STREQ(Var(Self(), "total_time").pString->Text(), "00:00:00");
    }
    // Loading must not leave content in the missing slot.
    EXPECT_EQ(ReadFileBytes(Slot(7)), "");
}

TEST_F(SavesTest, ScoresAreConvertedAndTotalled) {
    // Key 108 is no spelling of level 8, whose key is 18, so its 55 must not appear in element 8.
    // Key 24 is co-op map 4 and lands in element 32004.
    WriteSaveText(Slot(8),
                  "[Options]\r\nDifficulty=\"7\"\r\n"
                  "[OnslaughtScores]\r\n11=\"1234.5\"\r\n12=\"1235.5\"\r\n13=\"-10\"\r\n"
                  "14=\"5000000\"\r\n108=\"55\"\r\n"
                  "[OnslaughtComplete]\r\n11=\"7\"\r\n12=\"-2\"\r\n13=\"0.5\"\r\n24=\"0.6\"\r\n"
                  "[DefenseComplete]\r\n13=\"1\"\r\n23=\"1\"\r\n"
                  "[BestTime]\r\n11=\"-7\"\r\n12=\"12.75\"\r\n"
                  "[Stats]\r\nKills=\"-3\"\r\nTime=\"200000000\"\r\n");
    LoadScores(8);
    EXPECT_EQ(GlobalReal("difficulty"), 3);
    // Scores are rounded with halves going to the even neighbour (1234.5 to 1234, 1235.5 to 1236)
    // and held to 0 to 999999. Completion flags are held to 0 to 1 but not rounded, so 0.5 and 0.6
    // survive. A negative best time becomes -1, while 12.75 keeps its fraction.
    const struct {
        const char* global;
        int index;
        double value;
    } rows[] = {{"oscore", 1, 1234},   {"oscore", 2, 1236},      {"oscore", 3, 0},
                {"oscore", 4, 999999}, {"oscore", 8, 0},         {"ocomplete", 1, 1},
                {"ocomplete", 2, 0},   {"ocomplete", 3, 0.5},    {"ocomplete", 32004, 0.6},
                {"best_times", 1, -1}, {"best_times", 2, 12.75}, {"best_times", 3, -1}};
    for (const auto& r : rows)
        EXPECT_EQ(GlobalReal(r.global, r.index), r.value) << r.global << " " << r.index;
    // The 0.5 of map 3 does not count as complete, while the 0.6 of co-op map 4 does.
    EXPECT_EQ(GlobalReal("total_onslaught_levels_complete"), 2);  // maps 1 and 4
    EXPECT_EQ(GlobalReal("total_defense_levels_complete"), 1);    // map 3 once
    EXPECT_EQ(Real(Self(), "total_kills"), 0);
    // The time is held to 99999999 seconds: 27777 hours take 99997200, and the 2799 left are 46
    // minutes and 39 seconds. The hours may grow past two digits.
    EXPECT_STREQ(Var(Self(), "total_time").pString->Text(), "27777:46:39");
}

// Completion per difficulty counts a mission once; sixteen golden skulls
// over both rows grant award 7.
TEST_F(SavesTest, CompletionPerDifficultyAndAllSkulls) {
    std::string ini =
        "[MissionsCompleteEasy]\r\n11=\"1\"\r\n"
        "[MissionsCompleteHard]\r\n11=\"1\"\r\n25=\"1\"\r\n"
        "[MissionsCompleteVeryHard]\r\n116=\"1\"\r\n"
        "[GoldSkull]\r\n";
    // Odd missions go to the co-op row and even ones to the single-player row ("21", "12", "23"
    // and so on), so neither row alone holds sixteen.
    for (int m = 1; m <= 16; ++m) ini += Key(m % 2, m) + "=\"1\"\r\n";
    WriteSaveText(Slot(9), ini);
    // Cleared first, so that the award found below must have been granted by the load.
    SetGlobal("award", RValue::Real(0), 7);
    LoadScores(9);
    EXPECT_EQ(GlobalReal("mcompleteE", 1), 1);
    EXPECT_EQ(GlobalReal("mcompleteH", 32000 + 5), 1);
    EXPECT_EQ(GlobalReal("mcompleteVH", 16), 1);
    // Mission 1 is complete on two difficulties and counts once; with co-op mission 5 and mission
    // 16 that makes three.
    EXPECT_EQ(GlobalReal("total_missions_complete"), 3);
    EXPECT_EQ(GlobalReal("total_gold"), 16);
    EXPECT_EQ(GlobalReal("award", 7), 1);
}

// A loaded slot's volumes reach the sounds: effects with each sound's own
// factor (the gun's 0.35), music and voices at the volume itself.
TEST_F(SavesTest, ALoadedSlotAppliesItsGains) {
    WriteSaveText(Slot(6), "[Options]\r\nEffects=\"0.5\"\r\nMusic=\"0.3\"\r\nVoice=\"0.25\"\r\n");
    // No recorded call begins with this name and a space; the call is here to empty the list, so
    // that gains set before the load are not counted.
    TakeAudioCalls("");
    LoadSlot(6);
    const std::vector<std::string> gains = TakeAudioCalls("audio_sound_gain");
    const auto count = [&gains](const std::string& part) {
        return std::count_if(gains.begin(), gains.end(), [&part](const std::string& g) {
            return g.find(part) != std::string::npos;
        });
    };
    // The effects volume 0.5 times the gun's factor 0.35 is 0.175.
    EXPECT_EQ(count("57 0.175 0 \"snd_gun\""), 1);
    // The heart beat follows the music volume, not the effects volume, and so makes nine sounds at
    // 0.3 with the eight music tracks.
    EXPECT_EQ(count("45 0.3 0 \"snd_heart_beat\""), 1);
    EXPECT_EQ(count(" 0.3 0 \"snd_music_"), 8);
    EXPECT_EQ(count(" 0.25 0 \"snd_e"), 45);
    // The total also catches a sound that is set twice or left out: 31 effects, 9 sounds at the
    // music volume and 45 voices.
    EXPECT_EQ(gains.size(), 31u + 9u + 45u);
}

// Damaged slots load as defaults with one logged line and no runtime error.
TEST_F(SavesTest, ADamagedSlotLoadsAsDefaults) {
    std::string manyLines;
    for (int i = 0; i < 1000001; ++i) manyLines += "A\n";
    // The last column says whether a log line is due; an empty file is treated like a fresh slot
    // and stays silent. The long document holds a valid Turn of 4, yet the loader must refuse it
    // as a whole and give 3.5.
    const struct {
        const char* what;
        std::string bytes;
        bool logged;
    } rows[] = {{"not Base64", "%%%% not a save %%%%", true},
                {"binary", std::string("\x01\x02\xff\xfe", 4), true},
                {"empty", "", false},
                {"not INI", TestBase64Encode("Turn=12 and some words\r\n[[[\r\n"), true},
                {"too many lines", manyLines, true},
                // A document whose text is far longer than any save's.
                {"one long line",
                 TestBase64Encode("[Options]\r\nTurn=\"4\"\r\n;" + std::string(1 << 20, 'x') +
                                  "\r\n"),
                 true}};
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        {
            // The bytes go in raw, since WriteSaveText would encode them into a valid container.
            // The inner block closes the stream, so the file is complete before the slot is
            // loaded.
            std::ofstream out(Slot(3), std::ios::binary);
            out << r.bytes;
        }
        const std::string log = CapturedLog([&] { LoadSlot(3); });
        EXPECT_EQ(GlobalReal("turn_speed"), 3.5);
        EXPECT_EQ(GlobalReal("op_effects_volume"), 0.7);
        EXPECT_EQ(GlobalReal("op_music_volume"), 0.9);
        EXPECT_EQ(GlobalReal("op_voice_volume"), 0.8);
        EXPECT_EQ(log.find("unreadable") != std::string::npos, r.logged) << log;
        // A load leaves the damaged file untouched and does not replace it with defaults.
        EXPECT_EQ(ReadFileBytes(Slot(3)), r.bytes);
    }
}

// What the first line decodes to before a foreign character is used.
TEST_F(SavesTest, OnlyTheFirstLineIsRead) {
    const std::string first = TestBase64Encode("[Options]\r\nTurn=\"4\"\r\n");
    // The second line is a valid document by itself, so a reader that joined the lines would bring
    // the music to 0.1 instead of the default 0.9.
    const std::string second = TestBase64Encode("[Options]\r\nMusic=\"0.1\"\r\n");
    std::ofstream(Slot(2), std::ios::binary) << first << "\n" << second;
    LoadSlot(2);
    EXPECT_EQ(GlobalReal("turn_speed"), 4);
    EXPECT_EQ(GlobalReal("op_music_volume"), 0.9);
}

TEST_F(SavesTest, ANonStoringCloseLeavesTheFileAsItWas) {
    WriteSaveText(Slot(1), "[Options]\r\nTurn=\"4\"\r\n");
    const std::string before = ReadFileBytes(Slot(1));
    Run(vtl_Script_open_savefile, T("Valmorth_Tessrift_Save_1"));
    Write("Options", "Turn", 2);
    // The 0 asks for a close without a store, which drops the Turn of 2 written above.
    Run(vtl_Script_close_savefile, N(0));
    EXPECT_EQ(ReadFileBytes(Slot(1)), before);
    EXPECT_STREQ(Global("current_file").pString->Text(), "Valmorth_Tessrift_Save_1");
}

// Only slots 1-10 and the settings file are ever stored.
TEST_F(SavesTest, NoFileOutsideTheElevenIsStored) {
    // One number below the slots, one above them, a valid slot name behind a path that leaves the
    // folder, and a plain word.
    for (const char* name : {"Valmorth_Tessrift_Save_0", "Valmorth_Tessrift_Save_11",
                             "../Valmorth_Tessrift_Save_1", "Ana"}) {
        SCOPED_TRACE(name);
        Run(vtl_Script_open_savefile, T(name));
        Write("Options", "Turn", 2);
        const std::string log = CapturedLog([&] { Run(vtl_Script_close_savefile, N(1)); });
        EXPECT_NE(log.find("is not a save slot"), std::string::npos) << log;
        EXPECT_EQ(ReadFileBytes(files->save.File(name)), "");
        // Said once per run: a run begun in a level room stores to slot 0 at
        // every record.
        Run(vtl_Script_open_savefile, T(name));
        // The message is held back per name: each of the four names is logged at its first store
        // and is silent at the second.
        const std::string again = CapturedLog([&] { Run(vtl_Script_close_savefile, N(1)); });
        EXPECT_EQ(again.find("is not a save slot"), std::string::npos) << again;
    }
    // The settings file is the one accepted name that is not a numbered slot.
    Run(vtl_Script_open_savefile, T("Valmorth_Tessrift_Temp"));
    Write("Other", "Lang", 1);
    Run(vtl_Script_close_savefile, N(1));
    EXPECT_EQ(ReadSaveText(files->save.File("Valmorth_Tessrift_Temp")),
              "[Other]\r\nLang=\"1\"\r\n");
}

// A store that cannot be written (a full disk here) keeps the old save
// byte for byte, logs, and the game goes on with its state in memory.
TEST_F(SavesTest, AFailedStoreKeepsTheOldSave) {
    WriteSaveText(Slot(1), "[Options]\r\nTurn=\"4\"\r\n");
    const std::string before = ReadFileBytes(Slot(1));
    Run(vtl_Script_open_savefile, T("Valmorth_Tessrift_Save_1"));
    // Forty keys of at least 15 bytes each come to more than 600 bytes before Base64, far over the
    // limit of 200 set below, while the old file needs 28 bytes.
    for (int k = 0; k < 40; ++k) Write("Stats", ("Key" + std::to_string(k)).c_str(), 123456);
    std::string log;
    {
        // The limit covers just the store and ends with the block, so the checks and the reload
        // run under normal conditions.
        ScopedFileSizeLimit full(200);
        log = CapturedLog([&] { Run(vtl_Script_close_savefile, N(1)); });
    }
    EXPECT_EQ(ReadFileBytes(Slot(1)), before);
    EXPECT_NE(log.find("Save file Valmorth_Tessrift_Save_1 could not be written: the old file is kept"),
              std::string::npos)
        << log;
    // The old file must still load, not just hold the same bytes.
    LoadSlot(1);
    EXPECT_EQ(GlobalReal("turn_speed"), 4);
}

// A first store that fails (a full disk, no old file) says that no file was
// written rather than that an old one is kept.
TEST_F(SavesTest, AFailedFirstStoreSaysNoFileWasWritten) {
    Run(vtl_Script_open_savefile, T("Valmorth_Tessrift_Save_6"));
    for (int k = 0; k < 40; ++k) Write("Stats", ("Key" + std::to_string(k)).c_str(), 123456);
    std::string log;
    RValue stored;
    {
        ScopedFileSizeLimit full(200);
        log = CapturedLog([&] { stored = Run(vtl_Script_close_savefile, N(1)); });
    }
    // The script's answer reports the failure as well as the log does: 0 for a failed store, 1 for
    // one that succeeded.
    EXPECT_EQ(stored.val, 0);
    EXPECT_NE(log.find("Save file Valmorth_Tessrift_Save_6 could not be written: no file was written"),
              std::string::npos)
        << log;
    EXPECT_EQ(log.find("the old file is kept"), std::string::npos) << log;
    struct stat info{};
    // The stat must fail: not even an empty or partly written slot may remain, since a later load
    // would find it.
    EXPECT_NE(stat(Slot(6).c_str(), &info), 0);
}

// A slot that cannot be replaced (here a folder stands in its place): the
// store answers 0, and the messages name the file and the real error.
TEST_F(SavesTest, AStoreThatFailsAtTheRenameIsSeenAndNamed) {
    // A file cannot be renamed onto a folder, so this fails at the replacement itself, with room
    // on the disk and the new content writable.
    ASSERT_EQ(mkdir(Slot(4).c_str(), 0755), 0);
    Run(vtl_Script_open_savefile, T("Valmorth_Tessrift_Save_4"));
    Write("Options", "Turn", 2);
    RValue stored;
    const std::string log =
        CapturedLog([&] { stored = Run(vtl_Script_close_savefile, N(1)); });
    EXPECT_EQ(stored.val, 0);
    EXPECT_NE(log.find("Save file Valmorth_Tessrift_Save_4 could not be written"),
              std::string::npos)
        << log;
    // The log must carry the system's text for EISDIR, the error of that rename, and not that of
    // some later call.
    EXPECT_NE(log.find(std::strerror(EISDIR)), std::string::npos) << log;
    // A store that succeeds answers 1.
    Run(vtl_Script_open_savefile, T("Valmorth_Tessrift_Save_5"));
    Write("Options", "Turn", 2);
    EXPECT_EQ(Run(vtl_Script_close_savefile, N(1)).val, 1);
}

}  // namespace
