// Seeded mutations and truncations of valid writer-made files: the loader
// must accept or reject every one without reading or writing outside the
// data (the asan preset turns any stray access into a failure).
#include <gtest/gtest.h>

#include <random>

#include "app/engine_modules.h"
#include "engine/data/options.h"
#include "engine/data/runner_load.h"
#include "engine/data/sprite_table.h"
#include "engine/runtime/command_line.h"
#include "engine/runtime/runtime_error.h"
#include "engine/script/error_report.h"
#include "tests/common/error_recording.h"
#include "tests/common/loader_fixture.h"
#include "tools/writer/corrupt.h"
#include "tools/writer/data_file.h"

namespace {

std::vector<uint8_t> Base(int format) {
    vtwriter::DataFile f;
    f.header.formatVersion = static_cast<uint8_t>(format);
    const int spr = f.AddSolidSprite("spr_a", 4, 4, 1, 2, 3);
    const int obj = f.AddObject("obj_a", -1, spr);
    f.AddEvent(obj, 0, 0);
    f.AddEvent(obj, 3, 0);
    f.AddScript("scr_a");
    const int room = f.AddRoom("rm_a");
    f.Place(room, obj, 1, 2, true);
    f.AddTimeline("tl_a", {1, 5});
    f.codes[0].bytecode =
        BytecodeWords({0x45000000, 0x40000000, 0x45000000, 0x40000000, (19u << 24), 0});
    f.codes[1].bytecode = BytecodeWords({0x45000000, 0x40000000});
    f.variables.globalCount = 2;
    f.variables.variables = {{"hp", -1, 0, {{0, 0}, {0, 8}, {1, 0}}}, {"score", -5, 1, {}}};
    f.stringConstants = {"alpha", "beta"};
    f.options.constants = {{"c_a", "1"}, {"@@SleepMargin", "10"}};
    f.globalInitialisers = {1};
    return f.Build();
}

// A precise three-frame sprite with one mask per frame, one with a shared
// mask, and (second generation) an extended record with playback fields.
std::vector<uint8_t> SpriteBase(int generation) {
    vtwriter::DataFile f;
    f.header.projectGeneration = generation;
    const int page = f.AddTexture(vtwriter::SolidPng(12, 5, 1, 2, 3));
    for (int kind = 0; kind < 3; ++kind) {
        vtwriter::SpriteDesc s;
        s.name = "spr_" + std::to_string(kind);
        s.width = 12;
        s.height = 5;
        s.boxRight = 11;
        s.boxBottom = 4;
        s.collisionKind = 1 + kind % 2;
        s.xOrigin = 6;
        s.extended = kind == 2 && generation > 1;
        for (int k = 0; k < 3; ++k)
            s.frames.push_back(
                f.AddPageEntry(vtwriter::WholeFrameEntry(0, 0, 12, 5, int16_t(page))));
        for (int m = 0; m < (kind == 1 ? 1 : 3); ++m) {
            std::vector<uint8_t> mask(60);
            for (size_t i = 0; i < mask.size(); ++i) mask[i] = (i * 7 + m) % 3 == 0;
            s.masks.push_back(mask);
        }
        f.sprites.push_back(s);
    }
    f.AddSolidSprite("spr_solid", 4, 4, 9, 9, 9);
    return f.Build();
}

// Uses what the sprites of a loaded file point at: masks, page entries and
// the precise tests over every frame.
void UseSprites() {
    for (int32_t i = 0; i < Sprite_Count(); ++i) {
        CSprite* s = Sprite_Data(i);
        if (!s) continue;
        s->UnpackStoredMasks();
        const tagZKRECT box{0, 0, 3, 3};
        for (int32_t f = -1; f <= 3; ++f) {
            s->PointCollision(f, box, 0, 0, 1, 1, 1, 0, 1);
            s->GetFrameBounds(f);
            PreciseCollision(s, f, box, 0, 0, s, 1, 1, 0, 1, 1, 30, f, box, 1, 1);
        }
    }
}

class MutationTest : public RecordErrorsTest {
protected:
    void SetUp() override {
        RecordErrorsTest::SetUp();
        CommandLine_ResetAll();
        Options_ResetAll();
    }
    void TearDown() override {
        Modules_Free(Engine_Modules());
        RecordErrorsTest::TearDown();
    }
};

}  // namespace

TEST_F(MutationTest, MutatedAndTruncatedFilesAreAcceptedOrRejectedCleanly) {
    for (int format : {15, 14}) {
        const std::vector<uint8_t> base = Base(format);
        ASSERT_TRUE(LoadGameFromMemory(base.data(), base.size())) << LoadGame_Error();
        std::mt19937 rng(20240611u + static_cast<uint32_t>(format));
        const uint32_t interesting[] = {0u,
                                        1u,
                                        0xFFFFFFFFu,
                                        0x7FFFFFFFu,
                                        0x80000000u,
                                        static_cast<uint32_t>(base.size()),
                                        static_cast<uint32_t>(base.size() - 1),
                                        0x10000u};
        int accepted = 0, rejected = 0;
        for (int round = 0; round < 2500; ++round) {
            std::vector<uint8_t> bytes = base;
            const int kind = static_cast<int>(rng() % 4);
            if (kind == 0) {  // a few random bytes
                for (int k = 1 + static_cast<int>(rng() % 6); k > 0; --k)
                    bytes[rng() % bytes.size()] = static_cast<uint8_t>(rng());
            } else if (kind == 1) {  // an aligned word set to an edge value
                const size_t at = (rng() % (bytes.size() / 4)) * 4;
                const uint32_t v = interesting[rng() % std::size(interesting)];
                for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<uint8_t>(v >> (8 * i));
            } else {  // truncated, with (kind 2) or without a matching container length
                bytes.resize(rng() % bytes.size());
                if (kind == 2 && bytes.size() >= 8) {
                    const uint32_t len = static_cast<uint32_t>(bytes.size() - 8);
                    for (int i = 0; i < 4; ++i) bytes[4 + i] = static_cast<uint8_t>(len >> (8 * i));
                }
            }
            if (LoadGameFromMemory(bytes.data(), bytes.size())) {
                ++accepted;
            } else {
                ++rejected;
                EXPECT_FALSE(LoadGame_Error().empty());
            }
            RuntimeError_ClearRecorded();
            Error_Reset();
        }
        // Both outcomes occur: the mutations reach past the container checks.
        EXPECT_GT(accepted, 0) << format;
        EXPECT_GT(rejected, 0) << format;
    }
}

TEST_F(MutationTest, MutatedSpriteAndPageEntryChunksAreAcceptedOrRejectedCleanly) {
    for (int generation : {1, 2}) {
        const std::vector<uint8_t> base = SpriteBase(generation);
        ASSERT_TRUE(LoadGameFromMemory(base.data(), base.size())) << LoadGame_Error();
        UseSprites();
        std::mt19937 rng(77u + static_cast<uint32_t>(generation));
        int accepted = 0, rejected = 0;
        for (int round = 0; round < 1500; ++round) {
            std::vector<uint8_t> bytes = base;
            // Words inside "SPRT" or "TPAG" set to random or edge values.
            const vtwriter::ChunkSpan c =
                vtwriter::FindChunk(bytes, round % 3 == 0 ? "TPAG" : "SPRT");
            for (int k = 1 + static_cast<int>(rng() % 3); k > 0; --k) {
                const size_t at = c.data + (rng() % (c.length / 4)) * 4;
                const uint32_t edges[] = {0u,
                                          1u,
                                          0xFFFFFFFFu,
                                          0x7FFFFFFFu,
                                          0x8000u,
                                          static_cast<uint32_t>(bytes.size() - 2),
                                          static_cast<uint32_t>(rng())};
                vtwriter::WriteU32(bytes, at, edges[rng() % std::size(edges)]);
            }
            if (LoadGameFromMemory(bytes.data(), bytes.size())) {
                ++accepted;
                UseSprites();
            } else {
                ++rejected;
                EXPECT_FALSE(LoadGame_Error().empty());
            }
            RuntimeError_ClearRecorded();
            Error_Reset();
        }
        EXPECT_GT(accepted, 0) << generation;
        EXPECT_GT(rejected, 0) << generation;
    }
}
