// The high-score table: insertion order, the file layout, and damaged files.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/run/high_score.h"
#include "engine/support/save_area.h"
#include "tests/common/temp_dir.h"

namespace {

// Checks the high-score table from the inside out: scores go in through HighScore_Add and are read
// back by position, then the table is turned into bytes and parsed again, and finally it is saved
// to a directory and loaded. All of this works on one shared table, HighScores, with a changed
// flag that decides whether a save writes anything. Each test therefore starts from
// HighScore_Init, and teardown resets the table and the save directory so that nothing carries
// over to the next test.
class HighScoreTest : public ::testing::Test {
protected:
    void SetUp() override { HighScore_Init(); }
    void TearDown() override {
        HighScore_Init();
        SaveArea_SetDirectory(nullptr);
    }
};

// Positions count from 1. Comparing the whole list also catches entries that moved where a test
// did not look.
std::vector<int32_t> Scores() {
    std::vector<int32_t> out;
    for (int32_t p = 1; p <= HIGHSCORE_ENTRIES; ++p) out.push_back(HighScore_GetValue(p));
    return out;
}

// Overwrites four bytes in place, lowest byte first, so the vector must already reach at + 4. The
// unsigned cast makes the shifts work on the bit pattern: -5 becomes FB FF FF FF.
void PutInt(std::vector<uint8_t>* b, size_t at, int32_t v) {
    for (int i = 0; i < 4; ++i) (*b)[at + i] = static_cast<uint8_t>(static_cast<uint32_t>(v) >> (8 * i));
}

TEST_F(HighScoreTest, ScoresAreKeptBestFirstAndTiesKeepTheOlderEntryAbove) {
    HighScore_Add("a", 100);
    HighScore_Add("b", 300);
    HighScore_Add("c", 200);
    EXPECT_EQ(Scores(), (std::vector<int32_t>{300, 200, 100, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_STREQ(HighScore_GetName(1), "b");
    EXPECT_STREQ(HighScore_GetName(4), "<nobody>");
    // Ties with "c", so it lands below it at position 3 and pushes "a" down to 4.
    HighScore_Add("d", 200);
    EXPECT_STREQ(HighScore_GetName(2), "c");
    EXPECT_STREQ(HighScore_GetName(3), "d");
    // Positions outside 1-10 read as nothing.
    EXPECT_EQ(HighScore_GetValue(0), 0);
    EXPECT_EQ(HighScore_GetName(11), nullptr);

    HighScore_Init();
    // Only ties with the 0 of the empty entries, so it is not inserted and the changed flag stays
    // clear.
    HighScore_Add("zero", 0);
    EXPECT_FALSE(HighScores.changed);
    for (int32_t s = 10; s >= 1; --s) HighScore_Add("x", s);
    HighScore_Add("late", 1);  // equal to the tenth: no change
    EXPECT_EQ(HighScore_GetValue(10), 1);
    EXPECT_STREQ(HighScore_GetName(10), "x");
}

TEST_F(HighScoreTest, FileLayoutPadsNamesAndRoundTrips) {
    HighScore_Add("abcde", 42);
    HighScore_Add(nullptr, 7);
    const std::vector<uint8_t> bytes = HighScore_Serialise();
    ASSERT_GE(bytes.size(), 28u);
    EXPECT_EQ(std::memcmp(bytes.data(), "HISC", 4), 0);
    // The stored size counts the whole file, its 8-byte header included; only its low byte is
    // compared here.
    EXPECT_EQ(bytes[4], bytes.size() & 0xFF);
    // Length 5, the name filled up with 0xF0 to 8 bytes, then the score: 16 bytes from offset 8,
    // which puts the second entry at 24.
    const uint8_t first[] = {5, 0, 0, 0, 'a', 'b', 'c', 'd', 'e', 0xF0, 0xF0, 0xF0, 42, 0, 0, 0};
    EXPECT_EQ(std::memcmp(bytes.data() + 8, first, sizeof first), 0);
    // An entry without a name: length 0 and 0 for its score.
    const uint8_t second[] = {0, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(std::memcmp(bytes.data() + 24, second, sizeof second), 0);

    HighScore_Init();
    // Sets the flag, so that finding it clear at the end is the work of the parse.
    HighScore_Add("changed", 1);
    ASSERT_TRUE(HighScores.changed);
    // Loading clears the changed flag.
    ASSERT_TRUE(HighScore_Parse(bytes.data(), bytes.size()));
    EXPECT_STREQ(HighScore_GetName(1), "abcde");
    EXPECT_EQ(HighScore_GetValue(1), 42);
    EXPECT_EQ(HighScore_GetName(2), nullptr);
    EXPECT_FALSE(HighScores.changed);
}

TEST_F(HighScoreTest, DamagedFilesStopAtTheFirstBadEntryAndNeverReadPastTheBytes) {
    HighScore_Add("first", 500);
    HighScore_Add("second", 400);
    const std::vector<uint8_t> good = HighScore_Serialise();
    // A name of 257 bytes, whole in the file: longer than a name may be.
    HighScore_Init();
    HighScore_Add(std::string(257, 'n').c_str(), 600);
    const std::vector<uint8_t> longName = HighScore_Serialise();
    const struct {
        const char* what;
        std::vector<uint8_t> bytes;
        // What the parse returns: false when the header or the total size is wrong, true once
        // those hold, even if an entry is bad. Entries before the bad one are kept.
        bool table;
        int32_t firstScore;
    } cases[] = {
        {"foreign magic", [&] { auto b = good; b[0] = 'X'; return b; }(), false, 0},
        {"cut short", std::vector<uint8_t>(good.begin(), good.begin() + 30), false, 0},
        {"stored size above the bytes", [&] { auto b = good; PutInt(&b, 4, 1 << 30); return b; }(), false, 0},
        {"negative name length", [&] { auto b = good; PutInt(&b, 8, -5); return b; }(), true, 0},
        {"huge name length", [&] { auto b = good; PutInt(&b, 8, 0x7FFFFFFF); return b; }(), true, 0},
        {"second length runs off", [&] { auto b = good; PutInt(&b, 24, 256); return b; }(), true, 500},
        {"a name over 256 bytes", longName, true, 0},
    };
    for (const auto& c : cases) {
        HighScore_Init();
        EXPECT_EQ(HighScore_Parse(c.bytes.data(), c.bytes.size()), c.table) << c.what;
        EXPECT_EQ(HighScore_GetValue(1), c.firstScore) << c.what;
        EXPECT_EQ(HighScore_GetValue(2), 0) << c.what;
    }
}

TEST_F(HighScoreTest, TheTableIsSavedOnlyWhenChangedAndLoadedBack) {
    TempDir dir;
    SaveArea_SetDirectory(dir.Path().c_str());
    HighScore_Save();
    EXPECT_FALSE(SaveFileExists("hiscore.dat"));
    HighScore_Add("p", 300);
    HighScore_Save();
    ASSERT_TRUE(SaveFileExists("hiscore.dat"));
    EXPECT_FALSE(HighScores.changed);
    // Empties the table in memory, so the values below can only come from the file.
    HighScore_Init();
    HighScore_Load();
    EXPECT_EQ(HighScore_GetValue(1), 300);
    EXPECT_STREQ(HighScore_GetName(1), "p");
}

}  // namespace
