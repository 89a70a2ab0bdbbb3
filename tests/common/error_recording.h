// A fixture for tests that raise runtime errors: errors are recorded instead
// of ending the process, error dialogs are off (as with "-noerrors"), console
// output is silenced, and the error state is reset around each test.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "engine/runtime/console.h"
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
    void TearDown() override {
        Console_SetSilent(false);
        RuntimeError_ClearRecorded();
        Error_Reset();
        ErrorWindow_ClearShown();
        RuntimeError_SetPolicy(RuntimeErrorPolicy::ExitProcess);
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
