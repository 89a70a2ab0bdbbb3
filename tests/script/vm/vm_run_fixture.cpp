/*
 * Assembles bytecode text, executes it and checks tables of cases against the value returned or
 * the errors recorded.
 */
#include "tests/script/vm/vm_run_fixture.h"

#include "engine/script/vm/vm_frame.h"
#include "tests/common/assembled_code.h"
#include "tests/common/value_kind_text.h"

CCode* VMRunTest::Code(const std::string& text, const char* name) {
    // The returned pointer stays valid as the vector grows, because the vector moves the owning
    // pointers and not the code objects.
    return codes.emplace_back(AssembledCode(text, name)).get();
}

RValue VMRunTest::Execute(CCode* code, CInstance* self, CInstance* other, bool* ok) {
    RValue result;
    const bool ran = VMExecute(code, self, other, &result, nullptr, 0, nullptr);
    if (ok) *ok = ran;
    return result;
}

void VMRunTest::ExpectValues(std::span<const ValueCase> cases) {
    for (const ValueCase& c : cases) {
        bool ok = false;
        EXPECT_EQ(ValueKindText(Run(c.code, &ok)), c.result) << c.code;
        EXPECT_TRUE(ok) << c.code << ": " << Errors();
        // Errors accumulate in the record, so it is cleared before the next case to keep one
        // failure from showing up in later ones.
        RuntimeError_ClearRecorded();
    }
}

void VMRunTest::ExpectErrors(std::span<const ErrorCase> cases) {
    for (const ErrorCase& c : cases) {
        bool ok = true;
        Run(c.code, &ok);
        EXPECT_FALSE(ok) << c.code;
        EXPECT_EQ(Errors(), c.error) << c.code;
        RuntimeError_ClearRecorded();
    }
}
