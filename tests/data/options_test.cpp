// Game options: both layouts, the defaults a reset restores, the options that
// survive it, and the user constants with their three special names.
#include <gtest/gtest.h>

#include "engine/data/options.h"
#include "engine/data/runner_load.h"
#include "engine/graphics/debug_overlay.h"
#include "engine/runtime/command_line.h"
#include "engine/runtime/timing.h"
#include "engine/script/error_report.h"
#include "tests/common/loader_fixture.h"
#include "tools/writer/corrupt.h"
#include "tools/writer/data_file.h"

namespace {

using OptionsTest = LoaderTest;
namespace ob = vtwriter::option_bit;

// Returns copies in stored order, so a test can compare the names and their order in one step.
// Special names that loading removes do not appear.
std::vector<std::string> ConstantNames() {
    std::vector<std::string> names;
    for (int32_t i = 0; i < Options_ConstantCount(); ++i)
        names.emplace_back(Options_ConstantName(i));
    return names;
}

}  // namespace

// Every value differs from what a reset would leave, for example 5 against a default numberA of
// 100, so a field that was not read would show up.
TEST_F(OptionsTest, NewLayoutStoresFlagsNumbersAndConstants) {
    vtwriter::DataFile f;
    f.options.flags = ob::kFullScreen | ob::kAudioEngine | ob::kAbortOnError | ob::kSetDisplayMode;
    f.options.numberA = 5;
    f.options.windowColour = 0x123456;
    f.options.numberF = 9;
    f.options.switchH = 0;
    f.options.constants = {{"VersionMajor", "3"}, {"c_speed", "12"}, {"VersionMinor", "7"}};
    ASSERT_TRUE(Load(f.Build())) << LoadGame_Error();
    EXPECT_TRUE(Options_Bit(kOptionFullScreen));
    EXPECT_TRUE(Options_AudioEngine());
    EXPECT_TRUE(Options_Bit(kOptionAbortOnError));
    EXPECT_TRUE(Options_Bit(kOptionSetDisplayMode));
    EXPECT_FALSE(Options_Bit(kOptionCursorShown));  // the file's word wins over the default
    const GameOptions& o = Options_Get();
    EXPECT_EQ(o.numberA, 5);
    EXPECT_EQ(o.windowColour, 0x123456);
    EXPECT_EQ(o.numberF, 9);
    EXPECT_FALSE(o.switchH);
    // The two version constants fill versionMajor and versionMinor yet stay in the list, unlike
    // the "@@" names, which are removed once applied.
    EXPECT_EQ(ConstantNames(),
              (std::vector<std::string>{"VersionMajor", "c_speed", "VersionMinor"}));
    EXPECT_STREQ(Options_ConstantValue(1), "12");
    EXPECT_EQ(o.versionMajor, 3);
    EXPECT_EQ(o.versionMinor, 7);
}

TEST_F(OptionsTest, TheOverlayHeaderShowsTheGamesNameAndVersionOnceLoaded) {
    const char* name = nullptr;
    int32_t major = 0, minor = 0;
    ASSERT_NE(DebugOverlayHooks.gameInfo, nullptr);
    // Before a load the hook is present but returns false, so a caller has to check the result
    // before using the name and numbers.
    EXPECT_FALSE(DebugOverlayHooks.gameInfo(&name, &major, &minor));
    vtwriter::DataFile f;
    f.header.gameFileName = "tessrift";
    f.options.constants = {{"VersionMajor", "3"}, {"VersionMinor", "7"}};
    ASSERT_TRUE(Load(f.Build())) << LoadGame_Error();
    ASSERT_TRUE(DebugOverlayHooks.gameInfo(&name, &major, &minor));
    EXPECT_STREQ(name, "tessrift");
    EXPECT_EQ(major, 3);
    EXPECT_EQ(minor, 7);
}

// An unexpected layout version does not fail the load. The options in the chunk are passed over as
// a whole: flags of 0 would have hidden the cursor, numberA stays 100 instead of 5, and even the
// constant is not taken.
TEST_F(OptionsTest, NewLayoutOfAnotherVersionKeepsTheDefaults) {
    vtwriter::DataFile f;
    f.options.layoutVersion = 1;
    f.options.flags = 0;
    f.options.numberA = 5;
    f.options.constants = {{"c_speed", "12"}};
    ASSERT_TRUE(Load(f.Build())) << LoadGame_Error();
    EXPECT_TRUE(Options_Bit(kOptionCursorShown));
    for (int bit : {9, 10, 11, 12, 13, 14, 16, 18}) EXPECT_TRUE(Options_Bit(bit)) << bit;
    EXPECT_EQ(Options_Get().numberA, 100);
    EXPECT_EQ(Options_Get().windowColour, 0xffffff);
    EXPECT_TRUE(Options_Get().switchH);
    EXPECT_EQ(Options_ConstantCount(), 0);
}

TEST_F(OptionsTest, OldLayoutReadsOneWordPerOptionAndLeavesTreeBitsAlone) {
    // Both bits are on before the load, so afterwards an untouched bit and a cleared one can be
    // told apart.
    Options_SetBit(kOptionCollisionTree, true);
    Options_SetBit(24, true);
    vtwriter::DataFile f;
    f.options.newLayout = false;
    // Bit 24 is on in the file as well as beforehand, so finding it off later shows that the old
    // layout clears it whatever the file says.
    f.options.flags = ob::kAudioEngine | ob::kAbortOnError | (1ull << 23) | (1ull << 24);
    f.options.numberA = 11;
    f.options.windowColour = 0x00ff00;
    f.options.numberB = 22;
    f.options.numberE = 55;
    f.options.numberF = 66;
    f.options.constants = {{"c_one", "1"}};
    ASSERT_TRUE(Load(f.Build())) << LoadGame_Error();
    EXPECT_TRUE(Options_AudioEngine());
    EXPECT_TRUE(Options_Bit(kOptionAbortOnError));
    EXPECT_TRUE(Options_Bit(23));
    EXPECT_FALSE(Options_Bit(24));                   // the old layout clears 24 and 25
    EXPECT_TRUE(Options_Bit(kOptionCollisionTree));  // 26 and 27 untouched
    EXPECT_FALSE(Options_Bit(kOptionBoxRounding));
    const GameOptions& o = Options_Get();
    EXPECT_EQ(o.numberA, 11);
    EXPECT_EQ(o.windowColour, 0x00ff00);
    EXPECT_EQ(o.numberB, 22);
    EXPECT_EQ(o.numberE, 55);
    EXPECT_EQ(o.numberF, 66);
    EXPECT_EQ(ConstantNames(), std::vector<std::string>{"c_one"});
}

// Bit 23 is a switch of data format 5 and later only.
TEST_F(OptionsTest, BitTwentyThreeIsReadFromFormatFiveOn) {
    for (const uint8_t format : {4, 5}) {
        // Options outlive a load, so the bit is cleared each time; otherwise a leftover value
        // could pass for one read from the file.
        Options_SetBit(23, false);
        vtwriter::DataFile f;
        f.header.formatVersion = format;
        f.options.newLayout = false;
        f.options.flags = 1ull << 23;
        ASSERT_TRUE(Load(f.Build())) << LoadGame_Error();
        EXPECT_EQ(Options_Bit(23), format >= 5) << int{format};
    }
}

TEST_F(OptionsTest, ResetKeepsTheAudioEngineAndTreeBits) {
    vtwriter::DataFile f;
    // The cursor flag is left out, so loading turns the cursor off, and finding it on after the
    // reset shows that the default was restored. The two flags given here differ: they have to
    // come through the reset unchanged.
    f.options.flags = ob::kAudioEngine | ob::kCollisionTree;
    ASSERT_TRUE(Load(f.Build()));
    Error_SetDialogsOn(false);  // as -noerrors leaves them
    Options_Reset();
    EXPECT_TRUE(Error_DialogsOn());
    EXPECT_TRUE(Options_AudioEngine());
    EXPECT_TRUE(Options_Bit(kOptionCollisionTree));
    EXPECT_TRUE(Options_Bit(kOptionCursorShown));
    EXPECT_EQ(Options_ConstantCount(), 0);
}

// Values follow C number prefixes: "0x00ff00" is hexadecimal, "010" is octal 8 and "255" is
// decimal. When a special name is repeated the last one wins, so margins 4 and then 6 give 6,
// while the ordinary constant between them stays. The cases without a draw colour expect 0, so the
// 255 of the case before must not carry over.
TEST_F(OptionsTest, SpecialConstantsAreAppliedAndDropped) {
    struct Case {
        std::vector<std::pair<std::string, std::string>> constants;
        uint32_t drawColour;
        int32_t sleepMargin;
        std::vector<std::string> kept;
    } cases[] = {
        {{{"@@DrawColour", "0x00ff00"}}, 0x00ff00u, 10, {}},
        {{{"@@DrawColour", "010"}, {"a", "1"}}, 8u, 10, {"a"}},  // leading zero: octal
        {{{"@@DrawColour", "255"}}, 255u, 10, {}},
        {{{"@@SleepMargin", "4"}, {"b", "2"}, {"@@SleepMargin", "6"}}, 0u, 6, {"b"}},
        {{{"@@SleepMargin", "3"}}, 0u, 3, {}},
    };
    for (const Case& c : cases) {
        // The sleep margin is kept by the timing code rather than in the options, so each case
        // starts from 10; the cases that expect 10 rely on it.
        Timing_SetSleepMargin(10);
        vtwriter::DataFile f;
        f.options.constants = c.constants;
        ASSERT_TRUE(Load(f.Build()));
        EXPECT_EQ(Options_Get().initialDrawColour, c.drawColour);
        EXPECT_EQ(Timing_GetSleepMargin(), c.sleepMargin);
        EXPECT_EQ(ConstantNames(), c.kept);
    }
    // The last case leaves a margin of 3, which later tests in the same process would otherwise
    // inherit.
    Timing_SetSleepMargin(10);
}

TEST_F(OptionsTest, ConstantListThatLeavesTheChunkIsRejected) {
    vtwriter::DataFile f;
    f.options.constants = {{"a", "1"}};
    auto bytes = f.Build();
    const vtwriter::ChunkSpan optn = vtwriter::FindChunk(bytes, "OPTN");
    // In the new layout 60 bytes, or 15 words, come before the constant count. If fields are added
    // in front of it, this offset has to move too, or the test would damage another option. A
    // count of 1000 with one stored constant runs far past the chunk, and the error has to name
    // both the chunk and the field.
    vtwriter::WriteU32(bytes, optn.data + 60, 1000);  // constant count
    EXPECT_FALSE(Load(bytes));
    EXPECT_NE(LoadGame_Error().find("chunk OPTN, constant count"), std::string::npos)
        << LoadGame_Error();
}
