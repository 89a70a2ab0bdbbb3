// Code, variable, function and string chunks: occurrence chains in both
// layouts, the checks that keep chain writes inside the bytecode, and the
// translation of older bytecode.
#include <gtest/gtest.h>

#include "engine/data/code_chunks.h"
#include "engine/data/data_image.h"
#include "engine/data/runner_load.h"
#include "engine/runtime/runtime_error.h"
#include "tests/common/loader_fixture.h"
#include "tools/writer/corrupt.h"
#include "tools/writer/data_file.h"

namespace {

using CodeChunksTest = LoaderTest;

// Two code entries of four words; the operand words carry high bits that the
// patching must keep.
vtwriter::DataFile TwoCodes(int format = 15) {
    vtwriter::DataFile f;
    f.header.formatVersion = static_cast<uint8_t>(format);
    f.AddCode("code_a");
    f.AddCode("code_b");
    f.codes[0].bytecode = BytecodeWords({0x45000000, 0x50000000, 0x45000000, 0x50000000});
    f.codes[1].bytecode = BytecodeWords({0x45000000, 0x50000000, 0x45000000, 0x50000000});
    return f;
}

}  // namespace

TEST_F(CodeChunksTest, NewerVariablesPatchTheirWholeChainAndKeepTopBits) {
    vtwriter::DataFile f = TwoCodes();
    f.variables.globalCount = 4;
    f.variables.instanceCount = 0;  // read as 2
    f.variables.variables = {
        {"hp", -1, 3, {{0, 0}, {0, 8}, {1, 8}}},
        {"score", -5, 1, {{1, 0}}},
        {"arguments", -6, 0, {}},
        {"unused", -1, 4, {}},
    };
    ASSERT_TRUE(Load(f.Build())) << LoadGame_Error();
    EXPECT_EQ(Vari_GlobalCount(), 4);
    EXPECT_EQ(Vari_InstanceCount(), 2);
    EXPECT_EQ(ImageU32(BytecodeOf(0) + 4), 0x50000000u | 100003u);
    EXPECT_EQ(ImageU32(BytecodeOf(0) + 12), 0x50000000u | 100003u);
    EXPECT_EQ(ImageU32(BytecodeOf(1) + 12), 0x50000000u | 100003u);
    EXPECT_EQ(ImageU32(BytecodeOf(1) + 4), 0x50000000u | 100001u);
    EXPECT_EQ(ImageU32(BytecodeOf(0)), 0x45000000u);  // instruction words untouched
}

TEST_F(CodeChunksTest, BuiltinScopeArgumentsBecomesTheArgumentsVariable) {
    vtwriter::DataFile f = TwoCodes();
    f.variables.variables = {{"arguments", -6, 0, {{0, 0}}}};
    ASSERT_TRUE(Load(f.Build())) << LoadGame_Error();
    // Registered as instance slot 10000000, so its id is 100000 + 10000000.
    EXPECT_EQ(ImageU32(BytecodeOf(0) + 4) & 0x0FFFFFFFu, 10100000u);
}

TEST_F(CodeChunksTest, ShortVariableChunkIsIgnored) {
    vtwriter::DataFile f = TwoCodes();
    f.variables.globalCount = 5;  // 12-byte chunk: no records
    ASSERT_TRUE(Load(f.Build())) << LoadGame_Error();
    EXPECT_EQ(vtwriter::FindChunk(f.Build(), "VARI").length, 12u);
    EXPECT_EQ(Vari_GlobalCount(), 0);
}

TEST_F(CodeChunksTest, OlderVariablesBindByNameWithTheWiderDistance) {
    vtwriter::DataFile f = TwoCodes(14);
    f.variables.globalCount = 3;
    f.variables.variables = {
        {"alpha", -1, 0, {{0, 0}, {1, 0}}}, {"beta", -1, 0, {{0, 8}}}, {"gamma", -1, 0, {}}};
    ASSERT_TRUE(Load(f.Build())) << LoadGame_Error();
    EXPECT_EQ(Vari_GlobalCount(), 0);  // the older layout has no counts
    // Bit 28 belongs to the distance here, so only bits 29-31 survive.
    EXPECT_EQ(ImageU32(BytecodeOf(0, false) + 4), 0x40000000u | 100000u);
    EXPECT_EQ(ImageU32(BytecodeOf(1, false) + 4), 0x40000000u | 100000u);
    EXPECT_EQ(ImageU32(BytecodeOf(0, false) + 12), 0x40000000u | 100001u);
}

TEST_F(CodeChunksTest, ChainWritesOutsideTheBytecodeRejectTheFile) {
    struct Case {
        const char* what;
        void (*damage)(vtwriter::FileBytes& bytes, size_t record);  // record: the "hp" record
    } cases[] = {
        {"first occurrence in another chunk",
         [](vtwriter::FileBytes& b, size_t r) {
             vtwriter::WriteU32(b, r + 16,
                                static_cast<uint32_t>(vtwriter::FindChunk(b, "STRG").data));
         }},
        {"first occurrence off an instruction boundary",
         [](vtwriter::FileBytes& b, size_t r) {
             vtwriter::WriteU32(b, r + 16, vtwriter::ReadU32(b, r + 16) + 2);
         }},
        {"first occurrence past the file",
         [](vtwriter::FileBytes& b, size_t r) { vtwriter::WriteU32(b, r + 16, 0xFFFFFFF0u); }},
        {"count longer than the chain runs out of the bytecode",
         [](vtwriter::FileBytes& b, size_t r) { vtwriter::WriteU32(b, r + 12, 40); }},
        {"negative count",
         [](vtwriter::FileBytes& b, size_t r) { vtwriter::WriteU32(b, r + 12, 0xFFFFFFFFu); }},
    };
    vtwriter::DataFile f = TwoCodes();
    // The last occurrence sits in the last word pair of code_b; a distance
    // of 8 from there leads past its bytecode.
    f.variables.variables = {{"hp", -1, 3, {{0, 0}, {1, 8}}}};
    const auto good = f.Build();
    const size_t record = vtwriter::FindChunk(good, "VARI").data + 12;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto bytes = good;
        if (std::string(c.what).find("count longer") != std::string::npos) {
            // Make the last link point 8 bytes further on, out of code_b.
            const size_t last = vtwriter::ReadU32(bytes, record + 16);
            const uint32_t d = vtwriter::ReadU32(bytes, last + 4);
            const size_t second = last + (d & 0x0FFFFFFF);
            vtwriter::WriteU32(bytes, second + 4,
                               (vtwriter::ReadU32(bytes, second + 4) & 0xF0000000u) | 8);
        }
        c.damage(bytes, record);
        EXPECT_FALSE(Load(bytes));
        EXPECT_NE(LoadGame_Error().find("chunk VARI, variable occurrence"), std::string::npos)
            << LoadGame_Error();
    }
}

// A chain may patch each word of the bytecode once: a count beyond the words
// of the bytecode, a chain that stays on one word or comes back, and two
// chains through one word are refused at once. (room_goto is function 0, so
// its chain's patched words read as distance 0.)
TEST_F(CodeChunksTest, ChainsThatComeBackOrRunTooLongAreRefusedAtOnce) {
    struct Case {
        const char* what;
        void (*damage)(vtwriter::FileBytes& bytes, size_t record);  // the room_goto record
        const char* reason;
    } cases[] = {
        {"a hundred million occurrences on one word",
         [](vtwriter::FileBytes& b, size_t r) { vtwriter::WriteU32(b, r + 4, 100000000); },
         "100000000 occurrences in 8 words of bytecode"},
        {"a chain that stays on its word",
         [](vtwriter::FileBytes& b, size_t r) { vtwriter::WriteU32(b, r + 4, 2); },
         "occurrence 2 of 2"},
        {"a chain that comes back",
         [](vtwriter::FileBytes& b, size_t r) {
             vtwriter::WriteU32(b, r + 4, 3);
             const size_t first = vtwriter::ReadU32(b, r + 8);
             vtwriter::WriteU32(b, first + 4, 8);  // on to the next instruction ...
             vtwriter::WriteU32(b, first + 12, static_cast<uint32_t>(-8));  // ... and back
         },
         "occurrence 3 of 3"},
        {"a chain through a word the variable chain patched",
         [](vtwriter::FileBytes& b, size_t r) {
             const vtwriter::ChunkSpan vari = vtwriter::FindChunk(b, "VARI");
             vtwriter::WriteU32(b, r + 8, vtwriter::ReadU32(b, vari.data + 12 + 16));
         },
         "occurrence 1 of 1"},
    };
    vtwriter::DataFile f = TwoCodes();
    f.variables.variables = {{"hp", -1, 3, {{1, 0}}}};
    f.functions.functions = {{"room_goto", {{0, 0}}}};
    const auto good = f.Build();
    ASSERT_TRUE(Load(good)) << LoadGame_Error();
    const size_t record = vtwriter::FindChunk(good, "FUNC").data + 4;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto bytes = good;
        c.damage(bytes, record);
        EXPECT_FALSE(Load(bytes));
        EXPECT_NE(LoadGame_Error().find("chunk FUNC, function occurrence"), std::string::npos)
            << LoadGame_Error();
        EXPECT_NE(LoadGame_Error().find(c.reason), std::string::npos) << LoadGame_Error();
    }
}

TEST_F(CodeChunksTest, GlobalSlotOutsideTheGlobalCountIsRejected) {
    vtwriter::DataFile f = TwoCodes();
    f.variables.globalCount = 2;
    f.variables.variables = {{"score", -5, 2, {}}};
    EXPECT_FALSE(Load(f.Build()));
    EXPECT_NE(LoadGame_Error().find("chunk VARI, variable id"), std::string::npos)
        << LoadGame_Error();
}

TEST_F(CodeChunksTest, UnknownFunctionEndsTheLoad) {
    vtwriter::DataFile f = TwoCodes();
    f.functions.functions = {{"scr_missing", {{0, 0}}}};
    EXPECT_FALSE(Load(f.Build()));
    EXPECT_NE(Log().find("Unable to find function scr_missing"), std::string::npos) << Log();
}

TEST_F(CodeChunksTest, OlderBytecodeIsTranslatedStepOverOperands) {
    vtwriter::DataFile f = TwoCodes(14);
    f.codes[0].bytecode = BytecodeWords({
        0x40000000u | (1u << 24),   // old 1 with an 8-byte operand (type 0)
        0x13000000u, 0x13000000u,   // the operand: left alone
        (19u << 24) | 0x00020000u,  // old comparison 19: opcode 21, kind 3
        (23u << 24),                // old 23 -> 22
        (31u << 24),                // 31 stays
        // Second type 2 (bits 20-23) beside first type 3: the operand is
        // 8 bytes (first type long), left alone.
        0x40000000u | (1u << 24) | 0x00230000u,
        0x13000000u, 0x13000000u,
        (23u << 24),  // the next instruction is translated
    });
    ASSERT_TRUE(Load(f.Build())) << LoadGame_Error();
    const size_t b = BytecodeOf(0, false);
    EXPECT_EQ(ImageU32(b), 0x40000000u | (5u << 24));
    EXPECT_EQ(ImageU32(b + 4), 0x13000000u);
    EXPECT_EQ(ImageU32(b + 8), 0x13000000u);
    EXPECT_EQ(ImageU32(b + 12), (21u << 24) | 0x00020000u | (3u << 8));
    EXPECT_EQ(ImageU32(b + 16), 22u << 24);
    EXPECT_EQ(ImageU32(b + 20), 31u << 24);
    EXPECT_EQ(ImageU32(b + 24), 0x40000000u | (5u << 24) | 0x00230000u);
    EXPECT_EQ(ImageU32(b + 28), 0x13000000u);
    EXPECT_EQ(ImageU32(b + 32), 0x13000000u);
    EXPECT_EQ(ImageU32(b + 36), 22u << 24);
    EXPECT_EQ(Code_TranslateOldWord(0), 0u);
}

TEST_F(CodeChunksTest, StringsAndCodeEntriesAreKept) {
    vtwriter::DataFile f = TwoCodes();
    f.stringConstants = {"hello", "", "zombie"};
    ASSERT_TRUE(Load(f.Build())) << LoadGame_Error();
    EXPECT_EQ(Code_EntryCount(), 2);
    ASSERT_GE(String_Count(), 3);
    EXPECT_STREQ(String_Get(0), "hello");
    EXPECT_STREQ(String_Get(1), "");
    EXPECT_STREQ(String_Get(2), "zombie");
    EXPECT_EQ(String_Get(String_Count()), nullptr);
}

TEST_F(CodeChunksTest, BytecodeOutsideTheCodeChunkIsRejected) {
    vtwriter::DataFile f = TwoCodes();
    auto bytes = f.Build();
    const size_t entry = vtwriter::ListRecord(bytes, "CODE", 1);
    vtwriter::WriteU32(bytes, entry + 4, 100000);  // bytecode length
    EXPECT_FALSE(Load(bytes));
    EXPECT_NE(LoadGame_Error().find("chunk CODE, bytecode"), std::string::npos) << LoadGame_Error();
}
