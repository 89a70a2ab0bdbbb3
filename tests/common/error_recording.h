// A fixture for tests that raise runtime errors: errors are recorded instead
// of ending the process, error dialogs are off (as with "-noerrors"), console
// output is silenced, and the error state is reset around each test.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "engine/runtime/console.h"
#include "engine/runtime/rvalue.h"
#include "engine/runtime/runtime_error.h"
#include "engine/script/error_report.h"
#include "tests/common/error_window_recorder.h"

class RecordErrorsTest : public ::testing::Test {
protected:
    void SetUp() override {
        RuntimeError_SetPolicy(RuntimeErrorPolicy::Record);
        RuntimeError_ClearRecorded();
        Error_Reset();
        Error_SetDialogsOn(false);
        ErrorWindow_ClearShown();
        Console_SetSilent(true);
    }
    // True once when an error whose report holds the text was raised since
    // the last call.
    static bool Raised(const char* text) {
        const bool raised = Error_Occurred() && Error_LastText() &&
                            std::string(Error_LastText()->Text()).find(text) != std::string::npos;
        Error_Reset();
        return raised;
    }
    // What the consoles printed while f ran.
    template <typename F>
    static std::string Logged(F f) {
        Console_SetSilent(false);
        testing::internal::CaptureStdout();
        f();
        fflush(stdout);
        const std::string out = testing::internal::GetCapturedStdout();
        Console_SetSilent(true);
        return out;
    }
    void TearDown() override {
        Console_SetSilent(false);
        RuntimeError_ClearRecorded();
        Error_Reset();
        ErrorWindow_ClearShown();
        RuntimeError_SetPolicy(RuntimeErrorPolicy::ExitProcess);
    }

    // The message of each report shown so far, "FATAL " first when the
    // report is fatal, joined by "|" (errors raised without RuntimeError
    // have no recorded message of their own).
    static std::string Reported() {
        const std::string rule = "\n" + std::string(92, '#');
        std::string all;
        for (const std::string& r : RuntimeError_RecordedReports()) {
            if (!all.empty()) all += "|";
            const size_t header = r.find('\n') + 1;
            if (r.compare(header, 6, "FATAL ") == 0) all += "FATAL ";
            const size_t message = r.find(":\n\n\n", header);
            const size_t end = r.find(rule, header);
            if (message != std::string::npos && end != std::string::npos && message < end)
                all += r.substr(message + 4, end - message - 4);
        }
        return all;
    }
    // The messages recorded so far, joined by "|".
    static std::string Errors() {
        std::string all;
        for (const std::string& m : RuntimeError_RecordedMessages()) {
            if (!all.empty()) all += "|";
            all += m;
        }
        return all;
    }
};
