// The profiler under the virtual clock: frame and step totals, regions
// merged across parents, and the dump file.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "engine/run/profiler.h"
#include "tests/common/engine_clock.h"
#include "tests/common/temp_dir.h"

namespace {

class ProfilerTest : public ::testing::Test {
protected:
    void SetUp() override { clock = &UseClock(); }
    void TearDown() override {
        Profiler_Free();
        UseSystemClock();
    }

    std::string DumpText() {
        std::ifstream in(dir.File("prof.txt"));
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

    VirtualClock* clock = nullptr;
    TempDir dir;
};

TEST_F(ProfilerTest, TenFramesOf16667MicrosecondsAverage16_67) {
    Profiler_Start(dir.File("prof.txt").c_str(), 0);
    for (int f = 0; f < 10; ++f) {
        Profiler_FrameStart();
        Profiler_StepBegin();
        clock->Advance(10000);
        Profiler_StepEnd();
        clock->Advance(6667);
        Profiler_FrameEnd();
    }
    EXPECT_EQ(Profiler.frames, 10);
    // Period 0: nothing was written before the final dump.
    EXPECT_TRUE(DumpText().empty());
    Profiler_FinalDump();
    const std::string text = DumpText();
    EXPECT_NE(text.find("Frame Count:                   10\n"), std::string::npos) << text;
    EXPECT_NE(text.find("Frame total ms:                166\n"), std::string::npos) << text;
    EXPECT_NE(text.find("Average frame time(ms):        16.67\n"), std::string::npos) << text;
    EXPECT_NE(text.find("Average step time(ms):         10.00\n"), std::string::npos) << text;
    EXPECT_NE(text.find("[DoAStep]"), std::string::npos) << text;
}

TEST_F(ProfilerTest, ARegionUnderTwoParentsIsTwoNodesAndOneDumpLine) {
    Profiler_Start(dir.File("prof.txt").c_str(), 0);
    Profiler_FrameStart();
    ASSERT_TRUE(Profiler_On());
    for (int32_t parent : {PROFILE_HANDLE_STEP, PROFILE_HANDLE_ALARM}) {
        Profiler_Push(PROFILE_CATEGORY_RUNNER, parent);
        Profiler_Push(PROFILE_CATEGORY_RUNNER, PROFILE_HANDLE_MOUSE);
        clock->Advance(1000);
        Profiler_Pop();
        Profiler_Pop();
    }
    Profiler_FrameEnd();
    // Root, the two parents and the region under each.
    EXPECT_EQ(Profiler.nodes.size(), 5u);
    ASSERT_TRUE(Profiler_Dump());
    const std::string text = DumpText();
    const size_t first = text.find("[HandleMouse]");
    ASSERT_NE(first, std::string::npos) << text;
    EXPECT_EQ(text.find("[HandleMouse]", first + 1), std::string::npos) << text;
    // 2 ms in one frame, 1 ms a call, 2 calls a frame; it sorts first.
    EXPECT_NE(text.find("[HandleMouse]                                      2.000        1.000 "
                        "       2.000"),
              std::string::npos)
        << text;
}

TEST_F(ProfilerTest, WithoutADumpFileNothingIsMeasured) {
    Profiler_Start(nullptr, 0);
    Profiler_FrameStart();
    EXPECT_FALSE(Profiler_On());
    EXPECT_EQ(Profiler_FrameStart(), 0);
    Profiler_FrameEnd();
    EXPECT_EQ(Profiler.frames, 0);
}

}  // namespace
