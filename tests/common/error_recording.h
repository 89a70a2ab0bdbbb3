// A fixture for tests that raise runtime errors: errors are recorded instead
// of ending the process, console output is silenced, and the error state is
// reset around each test.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "engine/runtime/console.h"
#include "engine/script/error_report.h"
#include "engine/script/runtime_error.h"

class RecordErrorsTest : public ::testing::Test {
protected:
    void SetUp() override {
        RuntimeError_SetPolicy(RuntimeErrorPolicy::Record);
        RuntimeError_ClearRecorded();
        Error_Reset();
        Console_SetSilent(true);
    }
    void TearDown() override {
        Console_SetSilent(false);
        RuntimeError_ClearRecorded();
        Error_Reset();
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
