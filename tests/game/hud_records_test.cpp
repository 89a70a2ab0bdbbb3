// Kills and play time written into the playing saves, their clamps (also
// against tampered totals), the kill awards, and the level texts: the time
// format, the objective and the map names.
#include <gtest/gtest.h>

#include <string>

#include "engine/script/compiled_calls.h"
#include "game/game_names.h"
#include "tests/game/game_harness.h"
#include "tests/game/save_area_files.h"

namespace {

// Fixture for the score scripts. A test seeds a slot's save text, runs a compiled script with
// obj_score_control as both self and other, then reads the file back and compares text. The
// globals set up here choose which slots the scripts write, and the in-memory award flags decide
// whether a grant is still due, so a test that changes either must do it before the call.
class HudRecordsTest : public GameHarness {
protected:
    void SetUp() override {
        GameHarness::SetUp();
        SetGlobal("coop", 0);
        SetGlobal("user", 1);
        SetGlobal("user_p2", -1);
        // Flags 1 to 9 start at 0 because a flag already set keeps its award from being written.
        for (int k = 1; k <= 9; ++k) SetGlobal("award", RValue::Real(0), k);
    }
    void TearDown() override {
        // Checked before the base class tears the harness down, so a script error fails even a
        // test whose own expectations all held.
        EXPECT_EQ(Errors(), "");
        GameHarness::TearDown();
    }
    CInstance* Self() const { return First("obj_score_control"); }
    // The slot is the same number that the globals user and user_p2 hold: user_p2 = 4 means the
    // file ending in _4.
    std::string Path(int slot) const {
        return files->save.File("Valmorth_Tessrift_Save_" + std::to_string(slot));
    }
    // Reads the file afresh on each call, so it shows the latest write; a slot without a file
    // gives "".
    std::string Save(int slot) const { return ReadSaveText(Path(slot)); }
    void Kill(double n) {
        RValue r;
        CallScript(vtl_Script_scr_record_kill, Self(), Self(), r, RValue::Real(n));
    }
    // The value text of a key ("" when absent).
    std::string Key(int slot, const std::string& section, const std::string& key) const {
        const std::string text = Save(slot);
        const size_t at = text.find("[" + section + "]");
        if (at == std::string::npos) return "";
        // The leading line break and the trailing =" make the match exact: looking for Kills does
        // not stop at KillsSP.
        const size_t k = text.find("\n" + key + "=\"", at);
        if (k == std::string::npos) return "";
        // Skips the line break, the key, the equals sign and the opening quote: for Kills that is
        // 5 + 3 = 8 characters.
        const size_t from = k + key.size() + 3;
        return text.substr(from, text.find('"', from) - from);
    }
};

// Each row adds n to both totals, then clamps to 0..999999: 999990 + 20 gives 999999, and -5000 +
// 1 gives 0. A fraction is rounded (12.6 + 1 = 13.6 is stored as 14), nan counts as 0 and inf as
// the cap. Only KillsSP decides the awards, at 2000 and 10000 inclusive: Kills at 5001 or 999999
// grants nothing by itself.
TEST_F(HudRecordsTest, KillsAreClampedAndGrantTheKillAwards) {
    const struct {
        const char* label;
        const char* stats;  // the save's "Stats" before
        double n;
        const char* kills;
        const char* single;
        bool award2, award3;
    } rows[] = {
        {"a first kill creates the keys", "", 1, "1", "1", false, false},
        {"2000 grants award 2", "Kills=\"5000\"\r\nKillsSP=\"1999\"", 1, "5001", "2000", true,
         false},
        {"one update crossing both grants both", "KillsSP=\"1999\"", 8001, "8001", "10000", true,
         true},
        {"the cap holds", "Kills=\"999999\"\r\nKillsSP=\"999990\"", 20, "999999", "999999", true,
         true},
        {"a tampered negative total", "Kills=\"-5000\"\r\nKillsSP=\"-3\"", 1, "0", "0", false,
         false},
        {"a tampered huge total", "Kills=\"1e300\"\r\nKillsSP=\"12.6\"", 1, "999999", "14", false,
         false},
        {"a tampered total that is no number", "Kills=\"nan\"\r\nKillsSP=\"inf\"", 2, "2", "999999",
         true, true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.label);
        // Without this reset, a grant in one row would suppress the same award in the next.
        for (int k = 1; k <= 9; ++k) SetGlobal("award", RValue::Real(0), k);
        WriteSaveText(Path(1), std::string("[Stats]\r\n") + row.stats + "\r\n");
        Kill(row.n);
        EXPECT_EQ(Key(1, "Stats", "Kills"), row.kills);
        EXPECT_EQ(Key(1, "Stats", "KillsSP"), row.single);
        // An award not granted must leave no key at all, not a key holding 0.
        EXPECT_EQ(Key(1, "Awards", "2"), row.award2 ? "1" : "");
        EXPECT_EQ(Key(1, "Awards", "3"), row.award3 ? "1" : "");
        EXPECT_EQ(GlobalReal("award", 2), row.award2 ? 1 : 0);
        EXPECT_EQ(GlobalReal("award", 3), row.award3 ? 1 : 0);
    }
}

// Award 3 is tested first, so it is written before award 2.
TEST_F(HudRecordsTest, AwardThreeIsGrantedBeforeAwardTwo) {
    // 9999 + 1 = 10000 meets both limits, so a single call grants both awards and their order can
    // be seen.
    WriteSaveText(Path(1), "[Stats]\r\nKillsSP=\"9999\"\r\n");
    Kill(1);
    const std::string text = Save(1);
    // These must be hard asserts: npos is the largest size_t, so a missing award 3 would let the
    // order check below pass.
    ASSERT_NE(text.find("\n3="), std::string::npos) << text;
    ASSERT_NE(text.find("\n2="), std::string::npos) << text;
    // New keys are put first in their section: the later write stands first.
    EXPECT_LT(text.find("\n2="), text.find("\n3=")) << text;
    // Already granted in memory: not written again.
    WriteSaveText(Path(1), "[Stats]\r\nKillsSP=\"20000\"\r\n");
    // The rewritten save has no awards and its 20001 kills pass both limits, so only the flags
    // left by the first call hold the write back.
    Kill(1);
    EXPECT_EQ(Key(1, "Awards", "2"), "");
}

// Neither slot has a save at first, so the script has to create both. The single-player key must
// be absent, not 0.
TEST_F(HudRecordsTest, CoopKillsReachBothSavesWithoutSinglePlayerCounts) {
    SetGlobal("coop", 1);
    SetGlobal("user_p2", 4);
    Kill(3);
    EXPECT_EQ(Key(1, "Stats", "Kills"), "3");
    EXPECT_EQ(Key(4, "Stats", "Kills"), "3");
    EXPECT_EQ(Key(1, "Stats", "KillsSP"), "");
    EXPECT_EQ(Key(4, "Stats", "KillsSP"), "");
    // Player 2 without a save: player 1's only.
    SetGlobal("user_p2", -1);
    // Still co-op, but only slot 1 grows, 3 + 1 = 4, while slot 4 keeps its 3.
    Kill(1);
    EXPECT_EQ(Key(1, "Stats", "Kills"), "4");
    EXPECT_EQ(Key(4, "Stats", "Kills"), "3");
}

// The same 10.25 seconds go to both slots: slot 1 starts from nothing and keeps the fraction,
// while slot 2 would reach 100000000.25 and stops at 99999999.
TEST_F(HudRecordsTest, PlayTimeKeepsItsFractionAndItsCap) {
    SetGlobal("coop", 1);
    SetGlobal("user_p2", 2);
    WriteSaveText(Path(2), "[Stats]\r\nTime=\"99999990\"\r\n");
    CInstance* self = Self();
    SetVar(self, "gameplay_time", RValue::Real(10.25));
    RValue r;
    CallScript(vtl_Script_scr_record_play_time, self, self, r);
    // The counter is emptied once saved; otherwise the next call would add the same seconds again.
    EXPECT_EQ(Real(self, "gameplay_time"), 0);
    EXPECT_EQ(Key(1, "Stats", "Time"), "10.25");
    EXPECT_EQ(Key(2, "Stats", "Time"), "99999999");
    WriteSaveText(Path(1), "[Stats]\r\nTime=\"-80\"\r\n");
    // -80 + 1.5 is still below zero, so 0 is stored.
    SetVar(self, "gameplay_time", RValue::Real(1.5));
    CallScript(vtl_Script_scr_record_play_time, self, self, r);
    EXPECT_EQ(Key(1, "Stats", "Time"), "0") << "a tampered negative total is clamped";
}

// A negative time gives dashes. Fractions are cut, not rounded, so 59.99 stays at 59 seconds.
// Without hours the minutes run past 59: 6005 s is 100:05, with hours 01:40:05.
TEST_F(HudRecordsTest, TheTimeFormat) {
    const struct {
        double t;
        bool hours;
        const char* text;
    } rows[] = {
        {-1, false, "--:--"},      {-1, true, "--:--:--"},  {65.9, false, "01:05"},
        {0, false, "00:00"},       {6005, false, "100:05"}, {6005, true, "01:40:05"},
        {59.99, true, "00:00:59"},
    };
    for (const auto& row : rows) {
        RValue r;
        CallScript(vtl_Script_format_time, Self(), Self(), r, RValue::Real(row.t),
                   RValue::Real(row.hours ? 1 : 0));
        EXPECT_STREQ(r.pString->Text(), row.text) << row.t << " " << row.hours;
    }
}

// Both scripts leave their text in a variable of the calling instance, so the checks read
// str_objective and str_map instead of the call's result.
TEST_F(HudRecordsTest, ObjectiveAndMapTexts) {
    CInstance* self = Self();
    RValue r;
    const struct {
        double mode, survival, spanish;
        const char* text;
    } objectives[] = {
        {0, 0, 0, "Kill all the zombies and zombie cocoons to finish the mission."},
        {0, 0, 1, "Mata a todos los zombis y capullos de zombis para completar la misión."},
        {1, 1, 0, "Zombies spawn from portals with no end.#"},
        {1, 1, 1, "Los zombis se generan desde los portales sin fin.#"},
        {1, 0, 0,
         "Zombies spawn from portals.#To finish kill 400 zombies and clear out any that remain."},
        {1, 0, 1,
         "Los zombis se generan desde los portales.#Para acabar mata a 400 zombis y acaba con "
         "los que queden."},
        {2, 0, 0,
         "Protect your supply crate from zombies.#To finish kill 400 zombies and clear out any "
         "that remain."},
        {2, 0, 1,
         "Protege tu caja de suministros de los zombis.#Para acabar mata a 400 zombis y acaba "
         "con los que queden."},
    };
    for (const auto& o : objectives) {
        // All three globals are set for every row, since they persist from one row to the next.
        SetGlobal("game_mode", o.mode);
        SetGlobal("survival_mode", o.survival);
        SetGlobal("is_spanish", o.spanish);
        CallScript(vtl_Script_scr_get_objective_string, self, self, r);
        EXPECT_STREQ(Var(self, "str_objective").pString->Text(), o.text);
    }
    // Every map in both languages; maps 9 to 16 are the second missions.
    const struct {
        const char* english;
        const char* spanish;
    } names[] = {{"Facility", "Complejo"}, {"Snow", "Nieve"},      {"Jungle", "Jungla"},
                 {"Office", "Oficina"},    {"Desert", "Desierto"}, {"Farm", "Granja"},
                 {"Labs", "Laboratorios"}, {"Beach", "Playa"}};
    for (int m = 1; m <= 16; ++m)
        for (int spanish = 0; spanish <= 1; ++spanish) {
            SetGlobal("map", m);
            SetGlobal("is_spanish", spanish);
            CallScript(vtl_Script_scr_get_map_string, self, self, r);
            // Maps 9 to 16 reuse the eight names with " 2" added: map 9 gives index 0, "Facility
            // 2", and map 16 index 7, "Beach 2".
            const auto& name = names[(m - 1) % 8];
            const std::string text =
                std::string(spanish ? name.spanish : name.english) + (m > 8 ? " 2" : "");
            EXPECT_EQ(std::string(Var(self, "str_map").pString->Text()), text) << m;
        }
    // A map outside 1 to 16 leaves the text as it was.
    for (double m : {0.0, 17.0}) {
        SetGlobal("map", m);
        CallScript(vtl_Script_scr_get_map_string, self, self, r);
        // The loop above ended on map 16 in Spanish, hence "Playa 2"; changing its order or range
        // changes this expected text.
        EXPECT_STREQ(Var(self, "str_map").pString->Text(), "Playa 2") << m;
    }
}

}  // namespace
