// A fixture for the tests that run hand-assembled bytecode: the code objects
// it assembles live until the test ends, and tables of cases are checked one
// way, code that must return a value and code that must stop with an error.
#pragma once

#include <memory>
#include <span>
#include <string>
#include <vector>

#include "engine/runtime/rvalue.h"
#include "engine/script/code.h"
#include "tests/common/error_recording.h"

class CInstance;

class VMRunTest : public RecordErrorsTest {
protected:
    struct ValueCase {
        const char* code;
        const char* result;  // as ValueKindText writes it
    };
    struct ErrorCase {
        const char* code;
        const char* error;  // the messages recorded, as Errors() joins them
    };

    // Runs the code text as the test runs code: the value it returned
    // (undefined when none); *ok: it ran without an error.
    virtual RValue Run(const std::string& text, bool* ok = nullptr) = 0;

    // The assembled text's code object (tests/common/assembled_code.h),
    // kept until the test ends.
    CCode* Code(const std::string& text, const char* name);
    // Runs the code with self and other and no arguments: the value it
    // returned (undefined when none); *ok: it ran without an error.
    static RValue Execute(CCode* code, CInstance* self, CInstance* other, bool* ok);

    // Each case runs without an error and returns its result.
    void ExpectValues(std::span<const ValueCase> cases);
    // Each case stops with its error.
    void ExpectErrors(std::span<const ErrorCase> cases);

    std::vector<std::unique_ptr<CCode>> codes;
};
