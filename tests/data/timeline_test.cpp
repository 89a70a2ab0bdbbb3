// Timelines: loaded from writer-made files, the moment searches the frame
// loop's timeline phase runs forwards and backwards, run-time edits, the
// table, preparation, and the records the loader refuses.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/data/timeline.h"
#include "engine/runtime/instance.h"
#include "engine/script/code.h"
#include "engine/script/event.h"
#include "engine/script/event_info.h"
#include "tests/common/error_recording.h"
#include "tests/common/fixture_game.h"
#include "tools/writer/corrupt.h"

namespace {

// Kept at file scope because Moment is installed as a plain function pointer and can't reach the
// fixture. Entries read "timeline@step" in the order the moments ran.
std::vector<std::string> g_ran;
// Serves as the compiled code of a moment. It reads the current event rather than its arguments,
// so an entry shows what PerformTimelineMoment set up: timeline 0, moment 1 at step 20 records
// "0@20", the step and not the moment's index.
void Moment(CInstance*, CInstance*) {
    g_ran.push_back(std::to_string(EventState.current.objectIndex) + "@" +
                    std::to_string(EventState.current.eventSubtype));
}

class TimelineTest : public RecordErrorsTest {
protected:
    void SetUp() override {
        RecordErrorsTest::SetUp();
        // The list outlives each fixture object, so without this a test would see the entries of
        // the one before.
        g_ran.clear();
    }
    // Loads the test game's objects and then its timelines.
    bool Load(std::string* error = nullptr) {
        std::string why;
        if (!game.file.Build(&bytes, &why)) {
            if (error) *error = why;
            return false;
        }
        // The timelines are read only once the objects have loaded; a failure in the first call
        // skips the second and leaves its message in error.
        return game.LoadBytes(bytes, error) && game.LoadChunks(bytes, {"TMLN"}, error);
    }
    // Covers the codes present at the time of the call, so it has to follow the AddTimeline calls
    // whose moments bring them in.
    void AllCodesRun() {
        for (size_t c = 0; c < game.file.codes.size(); ++c) game.SetFunction(int(c), &Moment);
    }

    FixtureGame game;
    std::vector<uint8_t> bytes;
};

// The steps of the moments a timeline runs for position p and speed s, as
// the frame loop's timeline phase selects them (s < 0: descending).
std::vector<int32_t> MomentsPassed(const CTimeLine& line, double p, double s) {
    std::vector<int32_t> steps;
    // Forwards the window is p <= step < p + s. A moment exactly at p + s is left for the next
    // window, so consecutive windows neither skip nor repeat it: from 9 at speed 1 the search
    // finds step 10, but 10 < 10 fails; from 10 it runs.
    if (s > 0) {
        for (int32_t k = line.FindMomentAtOrAfter(p);
             k < line.GetCount() && line.GetStep(k) < p + s; ++k)
            steps.push_back(line.GetStep(k));
    } else if (s < 0) {
        // Backwards the window is p + s < step <= p, the mirror image. From 30 at speed -25 the
        // bound is 5, so 30, 20 and 10 run before k reaches -1 and ends the loop.
        for (int32_t k = line.FindMomentAtOrBefore(p); k >= 0 && line.GetStep(k) > p + s; --k)
            steps.push_back(line.GetStep(k));
    }
    // A speed of zero enters neither branch and gives no steps, even when p lies on a moment.
    return steps;
}

TEST_F(TimelineTest, LoadedTimelinesKeepTheirMomentsAndNames) {
    game.file.AddTimeline("tl_walk", {10, 20, 30});
    // An empty slot still takes an index and counts towards TimeLine_Count, which puts tl_jump at
    // index 2.
    game.file.timelines.push_back(std::nullopt);
    const int jump = game.file.AddTimeline("tl_jump", {0});
    game.file.timelines[jump]->moments.push_back(vtwriter::MomentDesc{5, -1});  // no code
    AllCodesRun();
    std::string error;
    ASSERT_TRUE(Load(&error)) << error;

    EXPECT_EQ(TimeLine_Count(), 3);
    EXPECT_TRUE(TimeLine_Exists(0));
    EXPECT_FALSE(TimeLine_Exists(1));
    EXPECT_FALSE(TimeLine_Exists(3));
    EXPECT_STREQ(TimeLine_GetName(0), "tl_walk");
    EXPECT_STREQ(TimeLine_GetName(1), "<undefined>");
    EXPECT_STREQ(TimeLine_GetName(-1), "<undefined>");
    EXPECT_EQ(TimeLine_Find("tl_jump"), 2);
    EXPECT_EQ(TimeLine_Find("TL_JUMP"), -1);

    const CTimeLine* walk = TimeLine_Data(0);
    ASSERT_EQ(walk->GetCount(), 3);
    EXPECT_EQ(walk->GetStep(1), 20);
    // An index past the end gives 0, which is also a valid step, so callers have to check against
    // GetCount first.
    EXPECT_EQ(walk->GetStep(3), 0);
    EXPECT_EQ(walk->GetScript(1), -1);
    ASSERT_NE(walk->GetEvent(2), nullptr);
    // The code's name ends in the moment's index, 2, not in its step, 30.
    EXPECT_STREQ(walk->GetEvent(2)->Code()->m_pName, "Timeline_tl_walk_2");
    EXPECT_EQ(TimeLine_Data(2)->GetEvent(1), nullptr);

    CInstance self(0, 0, 100001, -1, false);
    PerformTimelineMoment(&self, &self, 0, 1);
    PerformTimelineMoment(&self, &self, 2, 1);  // a moment without code runs nothing
    EXPECT_EQ(g_ran, (std::vector<std::string>{"0@20"}));
    // Neither the empty slot nor the moment without code makes preparation fail.
    EXPECT_TRUE(TimeLine_Prepare());
}

TEST_F(TimelineTest, MomentSearchesForwardsAndBackwards) {
    game.file.AddTimeline("tl_walk", {10, 20, 30});
    AllCodesRun();
    ASSERT_TRUE(Load());
    const CTimeLine& line = *TimeLine_Data(0);
    struct Search {
        double position;
        int32_t atOrAfter;
        int32_t atOrBefore;
    };
    // A search that finds nothing gives the count (3 here) going forwards and -1 going backwards.
    // Positions may be fractional: 29.5 lies between indices 1 and 2.
    for (const Search s : {Search{15, 1, 0}, Search{30, 2, 2}, Search{31, 3, 2}, Search{9, 0, -1},
                           Search{10, 0, 0}, Search{29.5, 2, 1}}) {
        EXPECT_EQ(line.FindMomentAtOrAfter(s.position), s.atOrAfter) << s.position;
        EXPECT_EQ(line.FindMomentAtOrBefore(s.position), s.atOrBefore) << s.position;
        EXPECT_EQ(line.FirstMomentAtOrAfter(s.position), s.atOrAfter) << s.position;
        EXPECT_EQ(line.LastMomentAtOrBefore(s.position), s.atOrBefore) << s.position;
    }
    EXPECT_EQ(line.FindMoment(20), 1);
    EXPECT_EQ(line.FindMoment(21), -1);

    struct Range {
        double position;
        double speed;
        std::vector<int32_t> steps;
    };
    const Range ranges[] = {
        {9, 1, {}},     {10, 1, {10}},    {15, 10, {20}}, {0, 100, {10, 20, 30}},
        {20, -1, {20}}, {20.5, -1, {20}}, {19.5, -1, {}}, {30, -25, {30, 20, 10}},
        {31, -1, {}},   {10, -1, {10}},   {9.5, -1, {}},  {30, 0.5, {30}},
    };
    for (const Range& r : ranges)
        EXPECT_EQ(MomentsPassed(line, r.position, r.speed), r.steps)
            << r.position << " " << r.speed;

    // With no moments the results 0 and -1 are already the end values of both loops in
    // MomentsPassed, so nothing is read.
    CTimeLine empty;
    EXPECT_EQ(empty.FindMomentAtOrAfter(0), 0);
    EXPECT_EQ(empty.FindMomentAtOrBefore(100), -1);
}

TEST_F(TimelineTest, RunTimeMomentsStayInStepOrder) {
    const int32_t index = TimeLine_Add();
    EXPECT_STREQ(TimeLine_GetName(index), "__newtimeline0");
    CTimeLine& line = *TimeLine_Data(index);
    // timeline_moment_add_script: a new step is inserted, a known one replaced.
    auto addScript = [&line](int32_t step, int32_t script) {
        // The check is needed because AddMomentScript ignores a step already present: without it
        // addScript(20, 9) would leave script 2 in place.
        if (line.FindMoment(step) < 0) {
            line.AddMomentScript(step, script);
        } else {
            line.SetMomentScript(step, script);
        }
    };
    for (int32_t step : {10, 30, 20}) addScript(step, step / 10);
    line.AddMomentEvent(40, new CEvent());
    addScript(25, 7);
    addScript(5, 8);
    addScript(20, 9);
    auto steps = [&line] {
        std::vector<int32_t> s;
        for (int32_t k = 0; k < line.GetCount(); ++k) s.push_back(line.GetStep(k));
        return s;
    };
    // Seven additions give six moments, since the second one at step 20 replaces the first.
    // Indices shift as earlier steps arrive: step 20 moves from index 1 to 2 once step 5 is
    // inserted.
    EXPECT_EQ(steps(), (std::vector<int32_t>{5, 10, 20, 25, 30, 40}));
    EXPECT_EQ(line.GetScript(0), 8);
    EXPECT_EQ(line.GetScript(2), 9);
    EXPECT_EQ(line.GetScript(3), 7);
    EXPECT_EQ(line.GetEvent(5) != nullptr, true);
    addScript(40, 4);  // the event is replaced by the script
    EXPECT_EQ(line.GetEvent(5), nullptr);
    EXPECT_EQ(line.GetScript(5), 4);
    // Adding at a step that has a moment leaves the timeline as it was.
    line.AddMomentScript(25, 11);
    EXPECT_EQ(steps(), (std::vector<int32_t>{5, 10, 20, 25, 30, 40}));
    EXPECT_EQ(line.GetScript(3), 7);

    line.ClearMoment(10);
    // No moment has step 15, so this removes nothing.
    line.ClearMoment(15);
    EXPECT_EQ(steps(), (std::vector<int32_t>{5, 20, 25, 30, 40}));
    EXPECT_EQ(line.GetScript(1), 9);
    line.Clear();
    EXPECT_EQ(line.GetCount(), 0);

    // Deleted slots are not reused.
    EXPECT_TRUE(TimeLine_Delete(index));
    EXPECT_FALSE(TimeLine_Delete(index));
    EXPECT_FALSE(TimeLine_Exists(index));
    EXPECT_EQ(TimeLine_Add(), 1);
    EXPECT_STREQ(TimeLine_GetName(1), "__newtimeline1");
}

TEST_F(TimelineTest, PreparationNamesAMomentWithoutCompiledCode) {
    game.file.AddTimeline("tl_walk", {10, 20});
    // Only the code of moment 10 gets a function. Loading still succeeds, and the gap at moment 20
    // shows up in TimeLine_Prepare.
    game.SetFunction(0, &Moment);
    ASSERT_TRUE(Load());
    EXPECT_FALSE(TimeLine_Prepare());
    const auto& reports = RuntimeError_RecordedReports();
    ASSERT_FALSE(reports.empty());
    EXPECT_NE(reports.back().find("Time line tl_walk, moment 20: code index 1 has no compiled"),
              std::string::npos)
        << reports.back();
    EXPECT_EQ(EventState.current.eventType, EVENT_TIMELINE_MOMENT);
}

TEST_F(TimelineTest, MalformedTimelinesAreRejected) {
    struct Case {
        const char* name;
        // A plain function pointer, so the patches are lambdas without captures and work only on
        // the bytes they are given.
        void (*patch)(std::vector<uint8_t>& bytes);
        const char* expected;
    };
    // Timeline 0 has moments 10, 20, 30; its record: name, count, then
    // {step, action list} per moment.
    const Case cases[] = {
        {"steps out of order",
         [](std::vector<uint8_t>& b) {
             // Offset 16 is the second moment's step: name at 0, count at 4, first moment at 8 and
             // 12. Its 20 becomes 5, below the preceding 10.
             vtwriter::WriteU32(b, vtwriter::ListRecord(b, "TMLN", 0) + 16, 5);
         },
         "chunk TMLN, timeline moment step: step 5 follows step 10"},
        {"moment count beyond the chunk",
         [](std::vector<uint8_t>& b) {
             // At 8 bytes a moment this count needs exactly 2^32 bytes, which would wrap to 0 in a
             // 32-bit product.
             vtwriter::WriteU32(b, vtwriter::ListRecord(b, "TMLN", 0) + 4, 0x20000000);
         },
         "chunk TMLN, timeline moments: count 536870912 does not fit"},
        {"negative moment count",
         [](std::vector<uint8_t>& b) {
             vtwriter::WriteU32(b, vtwriter::ListRecord(b, "TMLN", 0) + 4, 0xFFFFFFFF);
         },
         "chunk TMLN, timeline moments: negative count -1"},
        {"action list outside the file",
         [](std::vector<uint8_t>& b) {
             vtwriter::SetOffsetOutOfRange(b, vtwriter::ListRecord(b, "TMLN", 0) + 12);
         },
         "chunk TMLN, event action count"},
        {"record outside the file",
         [](std::vector<uint8_t>& b) {
             // This damages the list's offset to the record, while the record itself stays intact.
             vtwriter::SetOffsetOutOfRange(b, vtwriter::ListSlot(b, "TMLN", 0));
         },
         "chunk TMLN, timeline: record at"},
    };
    game.file.AddTimeline("tl_walk", {10, 20, 30});
    game.file.AddTimeline("tl_run", {1});
    std::vector<uint8_t> good;
    ASSERT_TRUE(game.file.Build(&good, nullptr));
    for (const Case& c : cases) {
        // Each case patches a fresh copy, so damage doesn't carry over to the next.
        std::vector<uint8_t> file = good;
        c.patch(file);
        std::string error;
        EXPECT_FALSE(game.LoadChunks(file, {"TMLN"}, &error)) << c.name;
        EXPECT_NE(error.find(c.expected), std::string::npos) << c.name << ": " << error;
        // One bad record leaves the table empty, although tl_run is intact.
        EXPECT_EQ(TimeLine_Count(), 0) << c.name;
    }
    std::string error;
    // The unpatched bytes load after all the refusals, so the failed attempts leave nothing behind
    // that blocks or adds to a later load.
    EXPECT_TRUE(game.LoadChunks(good, {"TMLN"}, &error)) << error;
    EXPECT_EQ(TimeLine_Count(), 2);
}

}  // namespace
