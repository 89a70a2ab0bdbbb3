// A fixture for the Math family's built-ins: the family alone in the table,
// runtime errors recorded, and results read back by kind.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/builtins/math/math_builtins.h"
#include "engine/runtime/ref_array.h"
#include "engine/runtime/rvalue.h"
#include "engine/script/builtin_functions.h"
#include "tests/common/builtin_call.h"
#include "tests/common/error_recording.h"

class MathBuiltinsTest : public RecordErrorsTest {
protected:
    void SetUp() override {
        RecordErrorsTest::SetUp();
        FreeBuiltinFunctions();
        InitMathFunctions();
    }
    void TearDown() override {
        FreeBuiltinFunctions();
        RecordErrorsTest::TearDown();
    }

    // The real a built-in yields; a result of another kind fails the test.
    static double Number(const char* name, std::vector<RValue> args = {}) {
        const RValue r = CallBuiltin(name, std::move(args));
        EXPECT_EQ(r.kind, static_cast<uint32_t>(VALUE_REAL)) << name << " yields a real";
        return r.val;
    }
    // The text a built-in yields; a result of another kind fails the test.
    static std::string Text(const char* name, std::vector<RValue> args = {}) {
        const RValue r = CallBuiltin(name, std::move(args));
        EXPECT_EQ(r.kind, static_cast<uint32_t>(VALUE_STRING)) << name << " yields a string";
        return r.Kind() == VALUE_STRING && r.pString ? r.pString->Text() : "";
    }
    // Same value and sign (a negative zero is not 0), or both not a number.
    static bool Same(double a, double b) {
        return (std::isnan(a) && std::isnan(b)) || (a == b && std::signbit(a) == std::signbit(b));
    }
};

// A new one-row array of the values (its own owner).
inline RValue ArrayValueOf(const std::vector<RValue>& items) {
    RValue a;
    a.kind = VALUE_ARRAY;
    a.pArray = CreateArray(&a);
    int32_t i = 0;
    for (const RValue& v : items) SetArrayElement(&a, &v, i++);
    return a;
}
