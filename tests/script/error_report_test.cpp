/*
 * Checks what an error leaves behind: the text of the report, the text of the error box, and
 * whether the game goes on or aborts. The tests raise errors through compiled code, RaiseError()
 * or ShowErrorMessage() and read the results from recorders in place of a real window or process
 * exit. Settings, error state and policy are global, so a test that changes them must reset them.
 */
#include <gtest/gtest.h>

#include <string>

#include "engine/data/options.h"
#include "engine/run/frame_loop.h"
#include "engine/runtime/rvalue.h"
#include "engine/script/error_report.h"
#include "engine/script/event_info.h"
#include "tests/common/error_window_recorder.h"
#include "tests/common/prepared_games.h"

using namespace vttest;

namespace {

const std::string kHashes(92, '#');
const std::string kDashes(92, '-');

using ErrorReportTest = CompiledGameTest;

TEST_F(ErrorReportTest, ArgumentErrorInAStepEventReportsTheCompiledCallChain) {
    // The header is built from this state and the call chain from the code that runs, which is why
    // the report speaks of a Step event while the chain names the Draw code.
    EventState.current = {0, 3, 0};
    RunEvent(CODE_DRAW);
    ASSERT_EQ(RuntimeError_RecordedReports().size(), 1u);
    EXPECT_EQ(RuntimeError_RecordedReports()[0],
              kHashes +
                  "\nFATAL ERROR in\naction number 1\nof  Step Event0\nfor object <undefined>:"
                  "\n\n\nvt_test_real argument 1 incorrect type (undefined) expecting a Number "
                  "(ZKGR)\n" +
                  kHashes + "\n" + kDashes +
                  "\ncalled from - vtl_Script_scr_checked (line 3)\n"
                  "called from - vtl_Object_obj_test_Draw_0 (line 7)\n");
}

// A report is cut, never overflowed: a header longer than a line of the
// report's console (16384 bytes with its terminator) keeps its first 16383
// characters, and the rule follows at once.
TEST_F(ErrorReportTest, AHeaderLongerThanALineOfTheReportIsCut) {
    const std::string message(40000, 'x');
    RaiseError(message.c_str(), false);
    ASSERT_EQ(RuntimeError_RecordedReports().size(), 1u);
    const std::string& report = RuntimeError_RecordedReports()[0];
    // Skips the opening rule and its line break, so the search below finds the closing rule.
    const size_t start = kHashes.size() + 1;
    const size_t end = report.find(kHashes + "\n" + kDashes + "\n", start);
    ASSERT_NE(end, std::string::npos);
    EXPECT_EQ(report.compare(start, 9, "ERROR in\n"), 0);
    // The limit covers the whole header, "ERROR in" included, so fewer than 16383 of the 40000 x's
    // remain.
    EXPECT_EQ(end - start, 16383u);
    EXPECT_EQ(report[end - 1], 'x');
}

TEST_F(ErrorReportTest, ErrorBoxTextBreaksLinesAndExpandsTabs) {
    const std::string rule(43, '_');
    EXPECT_TRUE(FormatErrorBox("one\r\ntwo\n\nthree\rfour\tend", true));
    // All three kinds of line break become \r\n, the empty line between "two" and "three"
    // disappears, and the tab turns into spaces.
    ASSERT_NE(Error_Form(), nullptr);
    EXPECT_EQ(std::string(Error_Form()->text),
              "\r\n" + rule + "\r\none\r\ntwo\r\nthree\r\nfour       end");
    EXPECT_TRUE(Error_Form()->offerAbort);
    ASSERT_EQ(ErrorWindow_Shown().size(), 1u);
    EXPECT_EQ(ErrorWindow_Shown()[0], Error_Form()->text);

    // The box is cut at twice the message length plus 256 bytes.
    const std::string tabs(300, '\t');
    FormatErrorBox(tabs.c_str(), false);
    // For 300 tabs the limit is 856 bytes: 855 characters and the terminator.
    EXPECT_EQ(std::string(Error_Form()->text).size(), 2 * tabs.size() + 255);
    EXPECT_FALSE(Error_Form()->offerAbort);
}

TEST_F(ErrorReportTest, DialogsHeadlessAndAbortSettings) {
    struct Case {
        bool dialogs, headless, abortOnAll, abort;
        size_t boxes;
        int aborts;
    } cases[] = {
        {false, false, false, false, 0, 0},  // -noerrors: the game goes on
        {false, false, false, true, 0, 1},   // a fatal error still ends it
        {true, false, false, false, 1, 1},   // closing the box always ends the game
        {true, true, false, false, 0, 0},    // headless: no box
        {false, false, true, false, 0, 1},   // the option to abort on every error
    };
    for (const Case& c : cases) {
        // Clears the error state and the abort count, so each row is counted from zero.
        Error_Reset();
        ErrorWindow_ClearShown();
        Error_SetDialogsOn(c.dialogs);
        Error_SetHeadless(c.headless);
        Options_SetBit(kOptionAbortOnError, c.abortOnAll);
        ShowErrorMessage("trouble", c.abort);
        EXPECT_EQ(ErrorWindow_Shown().size(), c.boxes);
        EXPECT_EQ(Error_RecordedAborts(), c.aborts);
        // The error is remembered in all the rows, even where no box is shown and nothing aborts.
        EXPECT_TRUE(Error_Occurred());
        EXPECT_STREQ(Error_LastText()->Text(), "trouble");
    }
    Options_SetBit(kOptionAbortOnError, false);
}

TEST_F(ErrorReportTest, AnAbortStopsTheRunnerAndLaterErrorsChangeNothing) {
    // Under this policy an abort does not end the process here: it asks the frame loop to stop the
    // runner.
    RuntimeError_SetPolicy(RuntimeErrorPolicy::ExitProcess);
    ShowErrorMessage("first", true);
    EXPECT_TRUE(Error_Aborting());
    EXPECT_EQ(FrameLoop.pendingRoom, PENDING_ROOM_STOP_RUNNER);
    // Cleared by hand so that it would show if one of the later errors set it again.
    Error_SetOccurred(false);
    ShowErrorMessage("second", true);
    RaiseError("third", false);
    EXPECT_STREQ(Error_LastText()->Text(), "first");
    EXPECT_FALSE(Error_Occurred());
    RuntimeError_SetPolicy(RuntimeErrorPolicy::Record);
}

}  // namespace
