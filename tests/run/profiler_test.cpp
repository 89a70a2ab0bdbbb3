// The profiler under the virtual clock: frame and step totals, regions
// merged across parents, pausing, the profiler's own time, and the dump file
// (where it goes, when it is written, what names its lines).
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "engine/run/profiler.h"
#include "engine/script/builtin_functions.h"
#include "tests/common/console_capture.h"
#include "tests/common/engine_clock.h"
#include "tests/common/file_areas.h"
#include "tests/common/game_test.h"
#include "tests/common/temp_dir.h"

namespace {

class ProfilerTest : public ::testing::Test {
protected:
    void SetUp() override { clock = &UseClock(); }
    void TearDown() override {
        Profiler_Free();
        UseSystemClock();
    }

    std::string DumpText() { return TextOf(dir.File("prof.txt")); }
    static std::string TextOf(const std::string& path) {
        std::ifstream in(path);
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

// A bare file name goes into the save area; one with a folder is kept.
TEST_F(ProfilerTest, ABareDumpNameIsWrittenInTheSaveArea) {
    ScopedFileAreas areas;
    Profiler_Start("prof.txt", 0);
    Profiler_FrameStart();
    Profiler_FrameEnd();
    Profiler_FinalDump();
    EXPECT_NE(TextOf(areas.save.File("prof.txt")).find("Frame Count:                   1\n"),
              std::string::npos);
}

// With a period the dump is written each time that many seconds have passed
// since the first frame or the last dump; the totals go on from the start.
TEST_F(ProfilerTest, APeriodDumpsEachTimeItHasPassedAndTheTotalsRunOn) {
    Profiler_Start(dir.File("prof.txt").c_str(), 1);
    std::vector<std::string> counts;  // the frame count line after each frame
    for (int f = 1; f <= 9; ++f) {
        Profiler_FrameStart();
        clock->Advance(250000);
        Profiler_FrameEnd();
        const std::string text = DumpText();
        const size_t at = text.find("Frame Count:");
        counts.push_back(at == std::string::npos ? "-" : text.substr(at + 31, text.find('\n', at) - at - 31));
    }
    EXPECT_EQ(counts, (std::vector<std::string>{"-", "-", "-", "-", "5", "5", "5", "5", "9"}));
}

// A dump that cannot be opened is reported and skipped; frames go on counting.
TEST_F(ProfilerTest, ADumpFileThatCannotBeOpenedIsReportedAndProfilingGoesOn) {
    Profiler_Start(dir.File("missing/prof.txt").c_str(), 0);
    Profiler_FrameStart();
    Profiler_FrameEnd();
    EXPECT_EQ(CapturedLog([] { EXPECT_FALSE(Profiler_Dump()); }), "...FAILED to open file\n");
    Profiler_FrameStart();
    EXPECT_TRUE(Profiler_On());
    Profiler_FrameEnd();
    EXPECT_EQ(Profiler.frames, 2);
}

// Pausing or switching off clears the flag at once and keeps the totals;
// paused frames are not counted, and profiling picks up again on resuming.
TEST_F(ProfilerTest, PausingOrSwitchingOffStopsCountingAndKeepsTheTotals) {
    Profiler_Start(dir.File("prof.txt").c_str(), 0);
    const auto frame = [this] {
        Profiler_FrameStart();
        clock->Advance(1000);
        Profiler_FrameEnd();
    };
    frame();
    Profiler_FrameStart();
    Profiler_SetPaused(true);
    EXPECT_FALSE(Profiler_On());
    Profiler_FrameEnd();
    frame();
    EXPECT_EQ(Profiler.frames, 1);
    Profiler_SetPaused(false);
    frame();
    EXPECT_EQ(Profiler.frames, 2);
    EXPECT_EQ(Profiler.frameTotal, 2000);
    Profiler_FrameStart();
    Profiler_SetActive(false);
    EXPECT_FALSE(Profiler_On());
    Profiler_FrameEnd();
    frame();
    EXPECT_EQ(Profiler.frames, 2);
    EXPECT_EQ(Profiler.frameTotal, 2000);
}

// A clock that moves on by a microsecond at every reading, as a real one
// moves while the profiler works.
class SteppingClock final : public Clock {
public:
    int64_t MonotonicMicros() override { return m_now++; }
    int64_t WallMicros() override { return m_now; }
    void SleepMicros(int64_t us) override { m_now += us; }
    void SpinPass(int64_t us) override { m_now += us; }

private:
    int64_t m_now = 0;
};

// The time a push spends is the profiler's own: kept out of the regions
// opened after it, out of the frame, and handed to the next frame's wait.
TEST_F(ProfilerTest, ThePushesOwnTimeIsKeptOutOfRegionsAndFrames) {
    UseClock<SteppingClock>();
    Profiler_Start(dir.File("prof.txt").c_str(), 0);
    Profiler_FrameStart();
    for (int k = 0; k < 2; ++k) {
        Profiler_Push(PROFILE_CATEGORY_RUNNER, PROFILE_HANDLE_STEP);
        Profiler_Pop();
    }
    Profiler_FrameEnd();
    // Each push reads the clock twice (1 us of its own); a region holds only
    // the pop's reading.
    ASSERT_EQ(Profiler.nodes.size(), 2u);
    EXPECT_EQ(Profiler.nodes[1].calls, 2);
    EXPECT_EQ(Profiler.nodes[1].total, 2);
    // Seven readings from frame start to end, two of them the pushes' own.
    EXPECT_EQ(Profiler.frameTotal, 5);
    EXPECT_EQ(Profiler_FrameStart(), 2);
}

TEST_F(ProfilerTest, WithoutADumpFileNothingIsMeasured) {
    Profiler_Start(nullptr, 0);
    Profiler_FrameStart();
    EXPECT_FALSE(Profiler_On());
    EXPECT_EQ(Profiler_FrameStart(), 0);
    Profiler_FrameEnd();
    EXPECT_EQ(Profiler.frames, 0);
}

// Built-ins and code are named as the game knows them, engine phases by
// their label in brackets, anything else "<?>"; the longest total comes first.
class ProfilerNamesTest : public GameTest {
protected:
    void TearDown() override {
        Profiler_Free();
        UseSystemClock();
        GameTest::TearDown();
    }
};

void Probe(RValue&, CInstance*, CInstance*, int, RValue*) {}

TEST_F(ProfilerNamesTest, EntriesAreNamedByKindAndTheLongestComesFirst) {
    VirtualClock& clock = UseClock();
    game.file.AddRoom("rm_a");
    game.file.AddCode("gml_Script_unused");
    const int code = game.file.AddCode("gml_Script_probe");
    TempDir dir;
    std::string error;
    ASSERT_TRUE(game.file.WriteTo(dir.File("game.ios"), &error)) << error;
    ASSERT_TRUE(game.LoadFile(dir.File("game.ios")));
    const int32_t builtins = BuiltinFunctionCount();
    AddBuiltinFunction("vt_probe", Probe, 0, false);
    Profiler_Start(dir.File("prof.txt").c_str(), 0);
    Profiler_FrameStart();
    const struct {
        int32_t category, id;
    } regions[] = {{PROFILE_CATEGORY_CODE, code},          {PROFILE_CATEGORY_BUILTIN, builtins},
                   {PROFILE_CATEGORY_RUNNER, PROFILE_END_FRAME}, {PROFILE_CATEGORY_RUNNER, 27},
                   {PROFILE_CATEGORY_CODE, 5000},          {PROFILE_CATEGORY_BUILTIN, 1 << 27},
                   {3, 0}};
    int64_t spent = 1000;
    for (const auto& r : regions) {
        Profiler_Push(r.category, r.id);
        clock.Advance(spent);
        spent /= 2;
        Profiler_Pop();
    }
    Profiler_FrameEnd();
    ASSERT_TRUE(Profiler_Dump());
    TruncateBuiltinFunctions(builtins);
    std::ifstream in(dir.File("prof.txt"));
    std::vector<std::string> names;
    for (std::string line; std::getline(in, line);)
        if (names.size() < 8 && (names.empty() ? line.rfind("CALL", 0) == 0 : true))
            names.push_back(line.substr(0, line.find(' ')));
    EXPECT_EQ(names, (std::vector<std::string>{"CALL", "gml_Script_probe", "vt_probe", "[End_Frame]",
                                               "<?>", "<?>", "<?>", "<?>"}));
}

}  // namespace
