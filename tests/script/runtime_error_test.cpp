/*
 * Checks how the engine reports runtime errors, along with the stack trace, source line and
 * console helpers around that path. A test sets the global event triple and pushes trace frames,
 * raises an error through RuntimeError or RaiseError, and compares the recorded message with the
 * full report built around it. Event state, suppress flag, launcher flag and pending room are
 * globals that steer the outcome, so the fixture puts them back after each test. The later tests
 * call the helpers directly with small hand-made tables and texts.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "engine/data/timeline.h"
#include "engine/objrt/js_runtime.h"
#include "engine/run/frame_loop.h"
#include "engine/runtime/gc_context.h"
#include "engine/runtime/rvalue.h"
#include "engine/script/event_info.h"
#include "engine/script/source_lines.h"
#include "engine/script/stack_trace.h"
#include "tests/common/error_recording.h"

namespace {

class RuntimeErrorTest : public RecordErrorsTest {
protected:
    // Reset before the base class tears down, since a leftover suppress flag would hide the next
    // test's errors and a leftover launchedGame would change how a fatal one ends.
    void TearDown() override {
        EventState.current = {0, 0, 0};
        RuntimeErrors.suppress = false;
        RuntimeErrors.flag = false;
        RuntimeErrors.launchedGame = false;
        FrameLoop.pendingRoom = PENDING_ROOM_NONE;
        RecordErrorsTest::TearDown();
    }
};

// Reports are compared as whole strings, so these rules must match the engine's width of 92
// characters exactly.
const std::string kHashLine(92, '#');
const std::string kDashLine(92, '-');

TEST_F(RuntimeErrorTest, ReportNamesTheEventAndEveryFrameInnermostFirst) {
    EventState.current = {3, 3, 0};
    StackTraceScope a("vtl_Script_a");
    StackTraceFrame b, c;
    StackTrace_Push(&b, "vtl_Script_b");
    b.line = 5;
    StackTrace_Push(&c, "vtl_Object_obj_c_Step_0");
    c.line = 12;
    // A line of -1 means no line is known, so this frame is listed without a "(line n)" suffix.
    a.SetLine(-1);
    RuntimeError("boom %d", 7);
    // b and c are locals pushed without a scope object, so they are popped by hand, last one
    // first, before the function ends.
    StackTrace_Pop(&c);
    StackTrace_Pop(&b);

    ASSERT_EQ(RuntimeError_RecordedReports().size(), 1u);
    EXPECT_EQ(RuntimeError_RecordedReports()[0],
              kHashLine +
                  "\nFATAL ERROR in\naction number 1\nof  Step Event0\nfor object "
                  "<undefined>:\n\n\nboom 7\n" +
                  kHashLine + "\n" + kDashLine +
                  "\ncalled from - vtl_Object_obj_c_Step_0 (line 12)\n"
                  "called from - vtl_Script_b (line 5)\ncalled from - vtl_Script_a\n");
    // Errors() holds the bare message, while the last error text holds the whole report with its
    // rules and frames.
    EXPECT_EQ(Errors(), "boom 7");
    ASSERT_NE(Error_LastText(), nullptr);
    EXPECT_EQ(Error_LastText()->Text(), RuntimeError_RecordedReports()[0]);
    EXPECT_TRUE(Error_Occurred());
}

TEST_F(RuntimeErrorTest, TimelineMomentHeaderAndNonFatalReport) {
    // For a timeline moment the first number selects a timeline instead of an object and the third
    // is the time step. No timeline 2 exists here, hence "<undefined>".
    EventState.current = {2, EVENT_TIMELINE_MOMENT, 30};
    RaiseError("late", false);
    ASSERT_EQ(RuntimeError_RecordedReports().size(), 1u);
    EXPECT_EQ(RuntimeError_RecordedReports()[0],
              kHashLine +
                  "\nERROR in\naction number 1\nat time step30\nof time line <undefined>:\n\n\n"
                  "late\n" +
                  kHashLine + "\n" + kDashLine + "\n");

    // A timeline that exists is named.
    const int32_t line = TimeLine_Add();
    // Drops the first report so that the count of one below refers to the second error alone.
    RuntimeError_ClearRecorded();
    EventState.current = {line, EVENT_TIMELINE_MOMENT, 5};
    RaiseError("named", false);
    ASSERT_EQ(RuntimeError_RecordedReports().size(), 1u);
    EXPECT_NE(RuntimeError_RecordedReports()[0].find(
                  "\nat time step5\nof time line __newtimeline" + std::to_string(line) + ":\n"),
              std::string::npos)
        << RuntimeError_RecordedReports()[0];
    TimeLine_Init();
}

TEST_F(RuntimeErrorTest, SuppressedErrorsOnlySetTheFlag) {
    // With suppress set, the flag is the one trace an error leaves: no message, no report, and
    // Error_Occurred stays false.
    RuntimeErrors.suppress = true;
    RuntimeError("hidden");
    EXPECT_TRUE(RuntimeErrors.flag);
    EXPECT_TRUE(RuntimeError_RecordedMessages().empty());
    EXPECT_TRUE(RuntimeError_RecordedReports().empty());
    EXPECT_FALSE(Error_Occurred());
}

TEST_F(RuntimeErrorTest, LongMessagesAreCut) {
    const std::string longText(5000, 'x');
    RuntimeError("%s", longText.c_str());
    // Of 5000 characters 1023 remain, which fits a 1024-byte buffer including its terminating
    // zero.
    EXPECT_EQ(RuntimeError_RecordedMessages()[0], std::string(1023, 'x'));
}

TEST_F(RuntimeErrorTest, ByDefaultAFatalErrorEndsTheProcessWithStatusOne) {
    RuntimeError_SetPolicy(RuntimeErrorPolicy::ExitProcess);
    // EXPECT_EXIT runs the statement in a child process, so this process goes on and the child's
    // error state does not reach the checks below.
    EXPECT_EXIT(RuntimeError("fatal %s", "stop"), ::testing::ExitedWithCode(1), "");

    // A game launched by another game ends that game instead.
    RuntimeErrors.launchedGame = true;
    // This call returns: it requests the end-of-game room and marks the engine as aborting, and
    // from then on a further error no longer replaces the last text.
    RuntimeError("back to the launcher");
    EXPECT_EQ(FrameLoop.pendingRoom, PENDING_ROOM_END_GAME);
    EXPECT_TRUE(Error_Aborting());
    RaiseError("dropped while aborting", true);
    const std::string last = Error_LastText()->Text();
    EXPECT_NE(last.find("back to the launcher"), std::string::npos);
    EXPECT_EQ(last.find("dropped"), std::string::npos);
}

TEST_F(RuntimeErrorTest, CallStackBuiltinListsFramesThenZero) {
    RValue result;
    // With no frames pushed the array still has one element, the closing zero.
    debug_get_callstack(result, nullptr, nullptr, 0, nullptr);
    ASSERT_TRUE(result.IsArray());
    ASSERT_EQ(result.pArray->m_Rows[0].m_Length, 1);
    EXPECT_EQ(result.pArray->m_Rows[0].m_Elements[0].kind, VALUE_REAL);

    StackTraceScope first("vtl_Script_first");
    StackTraceScope second("vtl_Script_second");
    StackTraceScope third("vtl_Script_third");
    first.SetLine(1);
    second.SetLine(-1);
    // Frames come out innermost first, and a line set as 12 is listed as 13, 1 as 2, while -1
    // gives the bare name. Three frames plus the closing zero make four elements.
    third.SetLine(12);
    debug_get_callstack(result, nullptr, nullptr, 0, nullptr);
    const ArrayRow& row = result.pArray->m_Rows[0];
    ASSERT_EQ(row.m_Length, 4);
    EXPECT_STREQ(row.m_Elements[0].pString->Text(), "vtl_Script_third:13");
    EXPECT_STREQ(row.m_Elements[1].pString->Text(), "vtl_Script_second");
    EXPECT_STREQ(row.m_Elements[2].pString->Text(), "vtl_Script_first:2");
    EXPECT_EQ(row.m_Elements[3].kind, VALUE_REAL);
    EXPECT_EQ(row.m_Elements[3].val, 0.0);
}

TEST_F(RuntimeErrorTest, ErrorStreamConsoleKeepsEveryByte) {
    TErrStreamConsole console;
    EXPECT_EQ(console.Capacity(), 102400);
    const std::string line = std::string(99, 'y') + "\n";
    // 1500 lines of 100 bytes make 150000 bytes, more than the starting 102400, so the buffer has
    // to grow while keeping what it already holds.
    for (int i = 0; i < 1500; ++i) console.Output("%s", line.c_str());
    EXPECT_GT(console.Capacity(), 150000);
    EXPECT_EQ(std::string(console.Text()).size(), 150000u);
}

TEST_F(RuntimeErrorTest, SourceLines) {
    const char* text = "a\n#line main 10\nb\nc";
    const auto at = [&](const char* what) {
        return VMDebugEntry{0, static_cast<int32_t>(std::string(text).find(what))};
    };
    const VMDebugEntry c = at("\nc"), b = at("\nb");
    // The search matched the newline before the letter; adding one moves the position onto the
    // letter's own line.
    VMDebugEntry cChar{0, c.sourcePosition + 1}, bChar{0, b.sourcePosition + 1};
    char* file = nullptr;
    EXPECT_EQ(VM_GetSourceLine(&cChar, text, &file), 11);
    ASSERT_NE(file, nullptr);
    EXPECT_STREQ(file, "main");
    // The returned file name belongs to the caller and is released with std::free; passing nullptr
    // instead, as below, asks for the number alone.
    std::free(file);
    EXPECT_EQ(VM_GetSourceLine(&bChar, text, nullptr), 10);

    const char* plain = "first\nsecond line\nthird";
    // "first" and its newline fill positions 0 to 5, so position 8 lies inside "second line".
    // Position 1000 is past the end and yields the last line.
    const VMDebugEntry zero{0, 0}, second{0, 8}, past{0, 1000};
    EXPECT_EQ(VM_GetSourceLine(&zero, plain, nullptr), 1);
    EXPECT_EQ(VM_GetSourceLine(&second, plain, nullptr), 2);
    EXPECT_EQ(VM_GetSourceLine(nullptr, plain, nullptr), -1);
    EXPECT_STREQ(VM_GetSourceLineText(&second, plain), "second line");
    EXPECT_STREQ(VM_GetSourceLineText(&past, plain), "third");
    EXPECT_STREQ(VM_GetSourceLineText(nullptr, plain), "<unknown source line>");
    // The leading character takes two bytes, so cutting after 255 characters instead would leave
    // 256 bytes.
    const std::string longLine = "\xC3\xA9" + std::string(300, 'z');  // cut at 255 bytes
    EXPECT_EQ(std::string(VM_GetSourceLineText(&zero, longLine.c_str())).size(), 255u);

    // Entries are sorted by code offset, and a lookup gives the last one at or before the offset:
    // 39 lies between 12 and 40 and finds 12.
    const VMDebugEntry entries[] = {{0, 0}, {12, 1}, {40, 2}};
    const auto find = [&](int32_t offset) {
        const VMDebugEntry* e = VM_FindDebugEntry(entries, sizeof entries, offset);
        return e ? e->codeOffset : -1;
    };
    EXPECT_EQ(find(12), 12);
    EXPECT_EQ(find(39), 12);
    EXPECT_EQ(find(40), 40);
    EXPECT_EQ(find(5000), 40);
    // The size is in bytes, and 7 bytes do not hold one whole entry.
    EXPECT_EQ(VM_FindDebugEntry(entries, 7, 0), nullptr);
    const VMDebugEntry late[] = {{8, 0}};
    EXPECT_EQ(VM_FindDebugEntry(late, sizeof late, 4), nullptr);
}

TEST_F(RuntimeErrorTest, GCContextStackFillsOnlyWithTheObjectRuntime) {
    EXPECT_EQ(GCContext_Top(), nullptr);
    // The test compares this address but never reads through it, so a made-up value is enough.
    auto* marker = reinterpret_cast<ZKObjectBase*>(0x1000);
    GCContext_Push(marker);
    EXPECT_EQ(GCContext_Count(), 0);
    JS_SetRuntimeOn(true);
    for (int i = 0; i < 5; ++i) GCContext_Push(marker);
    EXPECT_EQ(GCContext_Top(), marker);
    // One pop more than the five pushes: the extra one must leave the count at 0, not take it
    // below.
    for (int i = 0; i < 6; ++i) GCContext_Pop();
    EXPECT_EQ(GCContext_Count(), 0);
    // The switch is global and the fixture does not reset it, so it is turned off here.
    JS_SetRuntimeOn(false);
}

}  // namespace
