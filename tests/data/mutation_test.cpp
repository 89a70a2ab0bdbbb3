// Seeded mutations and truncations of valid writer-made files: the loader
// must accept or reject every one without reading or writing outside the
// data (the asan preset turns any stray access into a failure).
#include <gtest/gtest.h>

#include <random>

#include "app/engine_modules.h"
#include "engine/data/options.h"
#include "engine/data/runner_load.h"
#include "engine/runtime/command_line.h"
#include "engine/runtime/runtime_error.h"
#include "engine/script/error_report.h"
#include "tests/common/error_recording.h"
#include "tests/common/loader_fixture.h"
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
