// The typed instructions over every operand kind a value holds (real,
// string, int32, int64, bool, undefined, NaN): comparisons, conversions and
// the results a code hands back. The operands are the code's arguments
// (argument k is read with push.v v:-13:k), so each kind arrives as a value
// exactly as the runner gives it.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>

#include "engine/builtins/variables/builtin_variable_families.h"
#include "engine/runtime/object_base.h"
#include "engine/runtime/ref_array.h"
#include "engine/runtime/rvalue.h"
#include "engine/runtime/string_values.h"
#include "engine/script/builtin_variables.h"
#include "engine/script/code.h"
#include "engine/script/variable_names.h"
#include "engine/script/vm/vm_buffer.h"
#include "engine/script/vm/vm_frame.h"
#include "tests/common/assembled_code.h"
#include "tests/common/error_recording.h"
#include "tests/common/value_kind_text.h"

namespace vm_operand_table_tests {

// Operand kinds.
RValue Real(double d) {
    return RValue::Real(d);
}
RValue Str(const char* t) {
    RValue v;
    SetStringValue(&v, t);
    return v;
}
RValue I32(int32_t i) {
    return RValue::Int32(i);
}
RValue I64(int64_t i) {
    return RValue::Int64(i);
}
RValue Bool(bool b) {
    return RValue::Bool(b);
}
RValue Undef() {
    return RValue();
}
RValue NaN() {
    return RValue::Real(std::nan(""));
}

class VMOperandTableTest : public RecordErrorsTest {
protected:
    void SetUp() override {
        RecordErrorsTest::SetUp();
        InitVariableNames(4, 4, 0);
        // Argument reads carry ids below the user variables: the table must
        // hold them.
        InitBuiltinVariables();
    }
    void TearDown() override {
        FreeBuiltinVariables();
        Variable_FreeAll();
        RecordErrorsTest::TearDown();
    }
    // Runs the code with the arguments; the result's text, with " !" and
    // the errors when the run raised any.
    std::string Run(const std::string& text, RValue a0 = RValue(), RValue a1 = RValue()) {
        const std::unique_ptr<CCode> code = AssembledCode(text, "vtl_table_code");
        if (!code->m_pVMBuffer) return "assembly failed";
        RValue args[2] = {a0, a1};
        RValue result;
        RuntimeError_ClearRecorded();
        const bool ok = VMExecute(code.get(), nullptr, nullptr, &result, nullptr, 2, args);
        std::string out = ValueKindText(result);
        if (!ok || !Errors().empty()) out += " ! " + Errors() + code->m_pVMBuffer->m_error;
        for (RValue& a : args) a.ReleaseAndClear();
        result.ReleaseAndClear();
        return out;
    }
};

// left KIND right on two values, the result a bool.
std::string Compare(const char* kind) {
    return std::string("push.v v:-13:0\npush.v v:-13:1\ncompare.v.v ") + kind + "\nreturn.b";
}

TEST_F(VMOperandTableTest, ComparisonsOverEveryOperandKind) {
    struct Case {
        const char* kind;
        RValue left;
        RValue right;
        const char* result;
    } cases[] = {
        // Numbers of every width compare by their exact difference.
        {"eq", Real(2), I32(2), "bool 1"},
        {"lt", I32(-3), I64(2), "bool 1"},
        {"lt", I64(INT64_MIN), I64(1), "bool 1"},
        {"gt", I64(INT64_MAX), I64(-1), "bool 1"},
        {"lt", I64(INT64_MAX), I64(INT64_MIN), "bool 0"},
        {"ne", I64(INT64_MIN), I64(INT64_MAX), "bool 1"},
        {"lt", I32(INT32_MIN), I64(INT64_MAX), "bool 1"},
        {"ge", I64(5000000000), Real(4999999999.5), "bool 1"},
        // A bool value is a number.
        {"eq", Bool(true), Real(1), "bool 1"},
        {"eq", Bool(true), I32(1), "bool 1"},
        {"lt", Bool(false), I64(1), "bool 1"},
        // Strings compare their bytes, with no tolerance.
        {"lt", Str("abc"), Str("abd"), "bool 1"},
        {"eq", Str("a"), Str("a"), "bool 1"},
        {"ge", Str("b"), Str("ab"), "bool 1"},
        // Pairs that never compare are only not equal.
        {"ne", Str("1"), Real(1), "bool 1"},
        {"eq", Str("1"), Real(1), "bool 0"},
        {"lt", Str("1"), I32(5), "bool 0"},
        {"ne", Undef(), Real(0), "bool 1"},
        {"eq", Undef(), Real(0), "bool 0"},
        {"eq", Undef(), Undef(), "bool 1"},
        // A NaN difference lies in no range: NaN is neither equal nor not
        // equal, not less, not greater.
        {"eq", NaN(), NaN(), "bool 0"},
        {"ne", NaN(), NaN(), "bool 0"},
        {"ne", NaN(), Real(1), "bool 0"},
        {"lt", NaN(), Real(1), "bool 0"},
        {"ge", NaN(), Real(1), "bool 0"},
        {"ne", NaN(), I64(1), "bool 0"},
        // The tolerance: 0.1 + 0.2 equals 0.3.
        {"eq", Real(0.1 + 0.2), Real(0.3), "bool 1"},
        {"ne", Real(0.1 + 0.2), Real(0.3), "bool 0"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Run(Compare(c.kind), c.left, c.right), c.result)
            << c.kind << " " << ValueKindText(c.left) << ", " << ValueKindText(c.right);
}

TEST_F(VMOperandTableTest, TypedInt64ComparisonsAreExact) {
    EXPECT_EQ(Run("push.l -9223372036854775808\npush.l 1\ncompare.l.l lt\nreturn.b"), "bool 1");
    EXPECT_EQ(Run("push.l 9223372036854775807\npush.i -1\ncompare.i.l gt\nreturn.b"), "bool 1");
    EXPECT_EQ(Run("push.i -2\npush.l 9223372036854775807\ncompare.l.i le\nreturn.b"), "bool 1");
}

// Arrays and objects compare by their addresses: an array is never equal to
// an object, and is equal to itself.
TEST_F(VMOperandTableTest, ArraysAndObjectsCompareByAddress) {
    RValue array;
    const RValue one = Real(1);
    SetValueAtIndex(&array, &one, 0);
    ASSERT_EQ(array.Kind(), VALUE_ARRAY);
    ZKObjectBase* object = ZKObjectBase::Alloc(0, VALUE_UNSET, false);
    RValue objectValue;
    objectValue.kind = VALUE_OBJECT;
    objectValue.pObj = object;
    EXPECT_EQ(Run(Compare("ne"), array, objectValue), "bool 1");
    EXPECT_EQ(Run(Compare("eq"), array, objectValue), "bool 0");
    EXPECT_EQ(Run(Compare("eq"), array, array), "bool 1");
    EXPECT_EQ(Run(Compare("eq"), objectValue, objectValue), "bool 1");
    objectValue.SetCleared();
    ZKObjectBase::Release(object);
    array.ReleaseAndClear();
}

TEST_F(VMOperandTableTest, CompareKindZeroRunsAndIsFalse) {
    EXPECT_EQ(Run("push.i 1\npush.i 1\ncompare.i.i\nreturn.b"), "bool 0");
    EXPECT_EQ(Run("push.v v:-13:0\npush.v v:-13:1\ncompare.v.v\nreturn.b", Str("a"), Real(1)),
              "bool 0");
}

TEST_F(VMOperandTableTest, ConversionsOverEveryOperandKind) {
    struct Case {
        const char* to;  // the conversion's target type letter
        RValue value;
        const char* result;
    } cases[] = {
        // To bool: a number above 0.5 (NaN is true), an integer above 0, the
        // text "true", undefined by its payload.
        {"b", Real(0.5), "bool 0"},
        {"b", Real(0.51), "bool 1"},
        {"b", NaN(), "bool 1"},
        {"b", I32(-1), "bool 0"},
        {"b", I64(3), "bool 1"},
        {"b", Bool(true), "bool 1"},
        {"b", Str("true"), "bool 1"},
        {"b", Str("True"), "bool 0"},
        {"b", Undef(), "bool 0"},
        // To a value: real and bool become reals, int32 a real, int64 stays,
        // a string stays, undefined is a bool holding its payload.
        {"v", Bool(true), "real 1"},
        {"v", Bool(false), "real 0"},
        {"v", I32(7), "real 7"},
        {"v", I64(-5), "int64 -5"},
        {"v", NaN(), "real nan"},
        {"v", Str("x"), "\"x\""},
        {"v", Undef(), "bool 0"},
        // To int32 and int64. NaN becomes int32 0 through int64 here, where
        // compiled code's conversion gives the most negative int32.
        {"i", Real(-2.7), "int32 -2"},
        {"i", NaN(), "int32 0"},
        {"i", I64(4294967297), "int32 1"},
        {"l", Str("123"), "int64 123"},
        {"l", Bool(true), "int64 1"},
        // To text.
        {"s", Real(1.5), "\"1.5\""},
        {"s", I64(-9), "\"-9\""},
        {"s", Bool(true), "\"1\""},  // a bool value is a number
        {"s", NaN(), "\"nan\""},
    };
    for (const Case& c : cases) {
        const std::string to = c.to;
        const std::string code = "push.v v:-13:0\nconv.v." + to + "\nreturn." + to;
        EXPECT_EQ(Run(code, c.value), c.result) << "to " << to << " of " << ValueKindText(c.value);
    }
}

TEST_F(VMOperandTableTest, ArithmeticOverEveryOperandKind) {
    struct Case {
        const char* op;
        RValue left;
        RValue right;
        const char* result;
    } cases[] = {
        {"add", I32(2147483647), I32(1), "int32 -2147483648"},
        {"add", I32(1), I64(2), "int64 3"},
        {"add", I64(INT64_MAX), I32(1), "int64 -9223372036854775808"},
        {"add", Real(0.5), I64(2), "real 2.5"},
        {"add", Bool(true), Real(1), "real 2"},
        {"add", Str("a"), Str("b"), "\"ab\""},
        {"add", NaN(), I32(1), "real nan"},
        {"sub", I64(0), I64(INT64_MIN), "int64 -9223372036854775808"},
        {"mul", I32(3), Str("ab"), "\"ababab\""},
        {"div", I32(7), I32(-2), "int32 -3"},
        {"div", I64(INT64_MIN), I64(-1), "int64 -9223372036854775808"},
        {"mod", I32(-7), I32(3), "int32 -1"},
        {"and", Real(6.9), I32(3), "real 2"},
        {"shl", I64(1), I32(63), "int64 -9223372036854775808"},
    };
    for (const Case& c : cases) {
        const std::string code =
            std::string("push.v v:-13:0\npush.v v:-13:1\n") + c.op + ".v.v\nreturn.v";
        EXPECT_EQ(Run(code, c.left, c.right), c.result)
            << c.op << " " << ValueKindText(c.left) << ", " << ValueKindText(c.right);
    }
    // Operand kinds arithmetic cannot use name the operand; the error stops the code.
    EXPECT_EQ(Run("push.v v:-13:0\npush.v v:-13:1\nadd.v.v\nreturn.v", Undef(), Real(1)),
              "undefined ! DoAdd :2: undefined value");
    EXPECT_EQ(Run("push.v v:-13:0\npush.v v:-13:1\nsub.v.v\nreturn.v", Real(1), Str("a")),
              "undefined ! DoSub :: Execution Engine - Cannot operate on string type");
}

TEST_F(VMOperandTableTest, TheLastValueOfACodeIsItsResult) {
    // Ending without Return, and Exit at the outermost call, keep the top of
    // the stack; what lies below it is released.
    EXPECT_EQ(Run("push.d 2.5"), "real 2.5");
    EXPECT_EQ(Run("push.i 4\npush.v v:-13:0", Str("kept")), "\"kept\"");
    EXPECT_EQ(Run("push.v v:-13:0\npush.i 9"), "int32 9");
    EXPECT_EQ(Run("push.d 3\nexit\npush.d 4\nreturn.d"), "real 3");
    EXPECT_EQ(Run("push.v v:-13:0\npush.v v:-13:1\nexit", Str("below"), Str("top")), "\"top\"");
    // An empty stack leaves the result as it was.
    EXPECT_EQ(Run("push.i 1\npopnull.i\nexit"), "undefined");
}

}  // namespace vm_operand_table_tests
