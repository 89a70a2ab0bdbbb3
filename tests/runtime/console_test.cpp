/*
 * Sends lines through the release, error and debug consoles under different option settings and
 * compares the exact bytes that reach stdout, stderr and two log files. The routing is
 * process-wide and log files are appended to, so the fixture resets the consoles and deletes both
 * files around each test. A table covers the combinations of options, and the remaining tests
 * cover appending, resetting and failing writes.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "engine/runtime/console.h"

namespace {

// Binary mode keeps line breaks as written. A missing file reads as empty text, so an expectation
// of nothing holds whether or not the file was created.
std::string ReadConsoleLog(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

class ConsoleRoutingTest : public testing::Test {
protected:
    // The reset comes first so that no console still uses a file being removed. The test name in
    // the path keeps tests from sharing logs.
    void SetUp() override {
        Console_Reset();
        const std::string base = testing::TempDir() + "console_" +
                                 testing::UnitTest::GetInstance()->current_test_info()->name();
        outputPath = base + "_output.txt";
        debugPath = base + "_debug.txt";
        std::remove(outputPath.c_str());
        std::remove(debugPath.c_str());
    }
    void TearDown() override {
        Console_Reset();
        std::remove(outputPath.c_str());
        std::remove(debugPath.c_str());
    }
    std::string outputPath, debugPath;
};

enum class Target { Release, Error, Debug };

struct RoutingCase {
    const char* name;
    bool output;       // "-output FILE"
    bool debugOutput;  // "-debugoutput FILE"
    bool headless;     // "-headless"
    Target target;
    // Counts the closing line break: 20 means 19 letters and a newline.
    size_t messageLength;
    // How much of the message each destination must hold (0: nothing).
    size_t onStdout, inOutputFile, inDebugFile;
};

// Release and error lines go to the debug file. Debug lines appear only once a debug file is set,
// and then go to the output file instead. Headless silences stdout alone. A file takes at most
// 4095 bytes of a line while stdout gets it whole, so the 4096-byte case loses just its newline in
// the file.
const RoutingCase kRoutingCases[] = {
    {"ReleaseLineWithoutOptionsGoesToStdoutOnly", false, false, false, Target::Release, 20, 20, 0,
     0},
    {"DebugLineWithoutDebugOutputIsDropped", false, false, false, Target::Debug, 20, 0, 0, 0},
    {"DebugLineWithOnlyOutputIsDropped", true, false, false, Target::Debug, 20, 0, 0, 0},
    {"OutputAloneChangesNothingPrinted", true, false, false, Target::Release, 20, 20, 0, 0},
    {"DebugOutputAlsoLogsReleaseLines", false, true, false, Target::Release, 20, 20, 0, 20},
    {"DebugOutputAlsoLogsErrorLines", false, true, false, Target::Error, 20, 20, 0, 20},
    {"DebugLineWithDebugOutputReachesStdout", false, true, false, Target::Debug, 20, 20, 0, 0},
    {"DebugLineWithBothFilesGoesToOutputFile", true, true, false, Target::Debug, 20, 20, 20, 0},
    {"HeadlessWithDebugOutputWritesOnlyTheFile", false, true, true, Target::Release, 20, 0, 0, 20},
    {"HeadlessWithoutFilesPrintsNothing", false, false, true, Target::Release, 20, 0, 0, 0},
    {"LongLineReachesStdoutWholeAndTheFileCut", false, true, false, Target::Release, 5000, 5000, 0,
     4095},
    {"LongDebugLineIsCutInTheOutputFile", true, true, false, Target::Debug, 4096, 4096, 4095, 0},
};

TEST_F(ConsoleRoutingTest, RoutesEachLineAsTheOptionsSay) {
    for (const RoutingCase& c : kRoutingCases) {
        SCOPED_TRACE(c.name);
        // All cases run inside one test and so share the same two paths. Without a fresh start,
        // options and appended lines of one case would leak into the next.
        SetUp();
        if (c.output) Console_SetOutputFile(outputPath.c_str());
        if (c.debugOutput) Console_SetDebugOutputFile(debugPath.c_str());
        Console_SetSilent(c.headless);

        // A line of recognisable text ending with its own line break.
        std::string message;
        for (size_t i = 0; i + 1 < c.messageLength; ++i) message += char('a' + i % 26);
        message += '\n';
        tagIConsole& console = c.target == Target::Release ? ReleaseConsole
                               : c.target == Target::Error ? ErrorConsole
                                                           : DebugConsole;
        testing::internal::CaptureStdout();
        // The text goes in as an argument, so the long cases exercise the formatted length rather
        // than the length of the format.
        console.Output("%s", message.c_str());
        const std::string printed = testing::internal::GetCapturedStdout();

        // Each destination must hold a prefix of the message, since cutting removes the tail; a
        // length of 0 demands nothing at all.
        EXPECT_EQ(printed, message.substr(0, c.onStdout));
        EXPECT_EQ(ReadConsoleLog(outputPath), message.substr(0, c.inOutputFile));
        EXPECT_EQ(ReadConsoleLog(debugPath), message.substr(0, c.inDebugFile));
    }
}

TEST_F(ConsoleRoutingTest, LinesAppendToTheLogFileAndNullFormatPrintsNothing) {
    Console_SetDebugOutputFile(debugPath.c_str());
    const char* noFormat = nullptr;
    testing::internal::CaptureStdout();
    ReleaseConsole.Output("first %d\n", 1);
    // A null format on purpose: clang warns of any format that is not a
    // literal.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-security"
    ReleaseConsole.Output(noFormat);
#pragma GCC diagnostic pop
    ErrorConsole.Output("second %s\n", "line");
    // This helper adds its own prefix and line break and takes the same route as the other lines,
    // into stdout and the debug file.
    ReportSpineError("bad bone");
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "first 1\nsecond line\nSpine Error:bad bone\n");
    EXPECT_EQ(ReadConsoleLog(debugPath), "first 1\nsecond line\nSpine Error:bad bone\n");
}

TEST_F(ConsoleRoutingTest, ResetDropsDebugLinesAgain) {
    Console_SetDebugOutputFile(debugPath.c_str());
    // Forgetting the debug file also switches the debug console off again.
    Console_Reset();
    testing::internal::CaptureStdout();
    DebugConsole.Output("hidden\n");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    // Being ready does not depend on whether lines are currently printed.
    EXPECT_TRUE(DebugConsole.IsReady());
}

}  // namespace

namespace {

// A log file on a full disk: the first failed line is reported on standard
// error, once, and the lines still reach standard output.
TEST_F(ConsoleRoutingTest, FailedWritesAreReportedOnce) {
    // The debug console, switched on, writes its lines to the "-output" file.
    Console_SetOutputFile("/dev/full");
    // On Linux, /dev/full can be opened but refuses writes with ENOSPC, which gives a full disk on
    // demand.
    Console_SetDebugOutputFile(debugPath.c_str());
    testing::internal::CaptureStderr();
    testing::internal::CaptureStdout();
    DebugConsole.Output("first\n");
    DebugConsole.Output("second\n");
    const std::string out = testing::internal::GetCapturedStdout();
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(out, "first\nsecond\n");
    const std::string report =
        "Log output to /dev/full failed: No space left on device (later failures are not "
        "reported)\n";
    // Exact equality matters here: a second report for the second line would make the text longer.
    EXPECT_EQ(err, report);

    // Naming the file again reports its next failure again.
    Console_SetOutputFile("/dev/full");
    // Both streams are captured again, but the stdout text is thrown away because only the renewed
    // report is of interest.
    testing::internal::CaptureStderr();
    testing::internal::CaptureStdout();
    DebugConsole.Output("third\n");
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), report);
}

}  // namespace
