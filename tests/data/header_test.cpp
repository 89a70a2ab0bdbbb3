// The general-information header: tail layout per format version, derived
// switches, and rejection of a header that does not fit its chunk.
#include <gtest/gtest.h>

#include <cmath>
#include <optional>

#include "engine/builtins/variables/builtin_variable_families.h"
#include "engine/data/game_header.h"
#include "engine/data/options.h"
#include "engine/data/runner_load.h"
#include "engine/objrt/js_runtime.h"
#include "engine/run/frame_loop.h"
#include "engine/runtime/command_line.h"
#include "engine/runtime/header_flags.h"
#include "engine/script/builtin_variables.h"
#include "engine/script/gc_collector.h"
#include "engine/script/variable_access.h"
#include "tests/common/loader_fixture.h"
#include "tools/writer/corrupt.h"
#include "tools/writer/data_file.h"

namespace {

using HeaderTest = LoaderTest;

vtwriter::DataFile FileWithFormat(int format) {
    vtwriter::DataFile f;
    f.header.formatVersion = static_cast<uint8_t>(format);
    f.autoRoomOrder = false;
    f.header.roomOrder = {2, 0, 1};
    f.header.displayName = "Tessrift";
    f.header.featureMask = 0x0200000000000000ull;  // bit 57 only
    f.header.steamAppId = 4242;
    f.header.debuggerPort = 7000;
    f.header.gameSpeed = 50.5;
    return f;
}

}  // namespace

TEST_F(HeaderTest, RoomOrderAndTailFieldsFollowTheFormatVersion) {
    struct Case {
        int format;
        uint32_t roomOrderAt;
    } cases[] = {{7, 44},   {8, 100},  {9, 100},  {10, 104}, {11, 112},
                 {12, 120}, {13, 124}, {14, 128}, {15, 128}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format);
        EXPECT_EQ(Header_RoomOrderOffset(c.format), c.roomOrderAt);
        ASSERT_TRUE(Load(FileWithFormat(c.format).Build())) << LoadGame_Error();
        const GameHeaderInfo& h = Header_Info();
        EXPECT_EQ(h.formatVersion, c.format);
        EXPECT_EQ(h.roomOrder, (std::vector<int32_t>{2, 0, 1}));
        EXPECT_EQ(h.displayName, c.format >= 10 ? "Tessrift" : "Made with Vantor: Kadmor");
        // Without the mask every feature counts as present.
        EXPECT_EQ(h.featureMask, c.format >= 12 ? 0x0200000000000000ull : ~0ull);
        EXPECT_EQ(h.steamAppId, c.format >= 13 ? 4242u : 0u);
        EXPECT_EQ(h.debuggerPort, c.format >= 14 ? 7000u : 6502u);
        // The game speed follows the room order from format 14 on.
        EXPECT_EQ(h.gameSpeed, c.format >= 14 ? 50.5 : 0.0);
        EXPECT_EQ(Header_IsBytecodeFormat(), c.format > 14);
        // Below format 8 the room-order count is also read as the generation.
        EXPECT_EQ(Header_IsSecondGeneration(), c.format < 8);
        EXPECT_EQ(Header_DataGeneration(), 800);
    }
}

// A rate the game-speed clock can run at is taken by the scan, before any
// chunk loads; anything else counts as none and leaves the clock as it was.
TEST_F(HeaderTest, GameSpeedIsTakenOnlyWhenItIsAUsableRate) {
    struct Case {
        const char* name;
        std::optional<double> written;
        double taken;
    } cases[] = {
        {"usable", 59.94, 59.94},
        {"the largest int32", 2147483647.0, 2147483647.0},
        {"zero", 0.0, 0.0},
        {"negative", -30.0, 0.0},
        {"not a number", std::nan(""), 0.0},
        {"infinite", HUGE_VAL, 0.0},
        {"beyond an int32", 1e12, 0.0},
        {"absent", std::nullopt, 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        vtwriter::DataFile f;
        f.header.gameSpeed = c.written;
        FrameLoop.timing.SetFrameRate(12.0);
        ASSERT_TRUE(Load(f.Build())) << LoadGame_Error();
        EXPECT_EQ(Header_Info().gameSpeed, c.taken);
        EXPECT_EQ(FrameLoop.timing.GetFrameRate(), c.taken > 0.0 ? c.taken : 12.0);
    }

    // A header that ends inside the field, last in the file: the speed counts
    // as absent, and nothing past the chunk is read.
    vtwriter::DataFile f;
    f.autoRoomOrder = false;
    f.header.gameSpeed = 50.0;
    const auto whole = f.Build();
    const vtwriter::ChunkSpan gen = vtwriter::FindChunk(whole, "GEN8");
    auto bytes = whole;
    vtwriter::RenameChunk(bytes, "GEN8", "DAFL");
    vtwriter::AppendChunk(bytes, "GEN8",
                          std::vector<uint8_t>(whole.begin() + static_cast<long>(gen.data),
                                               whole.begin() + static_cast<long>(gen.data + 136)));
    FrameLoop.timing.SetFrameRate(12.0);
    ASSERT_TRUE(Load(bytes)) << LoadGame_Error();
    EXPECT_EQ(Header_Info().gameSpeed, 0.0);
    EXPECT_EQ(FrameLoop.timing.GetFrameRate(), 12.0);
}

TEST_F(HeaderTest, FieldsAndDerivedSwitches) {
    vtwriter::DataFile f;
    f.header.debugOff = 0;
    f.header.configName = "Release";
    f.header.projectName = "tessrift";
    f.header.gameId = 77;
    f.header.windowWidth = 1280;
    f.header.windowHeight = 720;
    f.header.infoFlags = 0x1 | 0x2 | (1u << 12) | (1u << 15);
    f.header.projectGeneration = 2;
    ASSERT_TRUE(Load(f.Build())) << LoadGame_Error();
    const GameHeaderInfo& h = Header_Info();
    EXPECT_TRUE(Header_DebugMode());
    EXPECT_EQ(h.configName, "Release");
    EXPECT_EQ(h.projectName, "tessrift");
    EXPECT_EQ(h.gameId, 77u);
    EXPECT_EQ(h.windowWidth, 1280u);
    EXPECT_EQ(h.windowHeight, 720u);
    EXPECT_EQ(h.infoFlags & 1u, 1u);
    EXPECT_TRUE(Header_ExternalCallsOff());
    EXPECT_TRUE(JS_RuntimeOn());
    EXPECT_TRUE(Header_IsSecondGeneration());
    // Second-generation games always get the collision tree and box rounding.
    EXPECT_TRUE(Options_Bit(kOptionCollisionTree));
    EXPECT_TRUE(Options_Bit(kOptionBoxRounding));
    // What the switched-on runtime made goes as at game end.
    GC_FreeAll();
    JS_SetRuntimeOn(false);
}

// Only bit 0 of the debug-off byte counts; debug_mode reads it.
TEST_F(HeaderTest, DebugModeIsBitZeroOfTheDebugOffByte) {
    const struct {
        uint8_t debugOff;
        bool debug;
    } cases[] = {{0, true}, {1, false}, {2, true}, {3, false}, {0xfe, true}};
    InitBuiltinVariables();
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.debugOff));
        vtwriter::DataFile f;
        f.header.debugOff = c.debugOff;
        ASSERT_TRUE(Load(f.Build())) << LoadGame_Error();
        EXPECT_EQ(Header_DebugMode(), c.debug);
        RValue mode;
        ASSERT_TRUE(GetVariableById(nullptr, FindBuiltinVariable("debug_mode"), BUILTIN_NO_INDEX,
                                    &mode));
        EXPECT_EQ(mode.val, c.debug ? 1 : 0);
    }
    FreeBuiltinVariables();
}

TEST_F(HeaderTest, InAWindowClearsTheFullScreenBitInScanAndWalk) {
    vtwriter::DataFile f;
    f.header.infoFlags = 0x3;
    f.options.flags |= vtwriter::option_bit::kFullScreen;
    const auto bytes = f.Build();
    ASSERT_TRUE(Load(bytes));
    EXPECT_EQ(Header_Info().infoFlags, 0x3u);
    EXPECT_TRUE(Options_Bit(kOptionFullScreen));

    CommandLine_Settings().inAWindow = true;
    ASSERT_TRUE(Load(bytes));
    EXPECT_EQ(Header_Info().infoFlags, 0x2u);
    EXPECT_FALSE(Options_Bit(kOptionFullScreen));
}

TEST_F(HeaderTest, OlderHeaderTagsSetDataGeneration700) {
    vtwriter::DataFile f;
    f.header.tag = "GEN7";
    ASSERT_TRUE(Load(f.Build())) << LoadGame_Error();
    EXPECT_EQ(Header_DataGeneration(), 700);
}

TEST_F(HeaderTest, HeaderThatDoesNotFitItsChunkIsRejected) {
    vtwriter::DataFile f;
    f.autoRoomOrder = false;
    f.header.roomOrder = {0, 1};
    const auto whole = f.Build();
    const vtwriter::ChunkSpan gen = vtwriter::FindChunk(whole, "GEN8");
    struct Case {
        uint32_t keep;  // bytes of the header record kept
        const char* field;
    } cases[] = {{40, "header record"}, {110, "header record"}, {136, "room order"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keep);
        ASSERT_LT(c.keep, gen.length);
        // The original header becomes an ignored chunk (so every string it
        // names stays in place) and a cut copy is appended as the header.
        auto bytes = whole;
        vtwriter::RenameChunk(bytes, "GEN8", "DAFL");
        vtwriter::AppendChunk(
            bytes, "GEN8",
            std::vector<uint8_t>(whole.begin() + static_cast<long>(gen.data),
                                 whole.begin() + static_cast<long>(gen.data + c.keep)));
        EXPECT_FALSE(Load(bytes));
        EXPECT_NE(LoadGame_Error().find("chunk GEN8, " + std::string(c.field)), std::string::npos)
            << LoadGame_Error();
    }
}
