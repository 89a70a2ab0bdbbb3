// Conversions: the number and string tables, the integer conversions,
// primitive values through valueOf/toString, and wrapping in objects.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "engine/objrt/js_wrappers.h"
#include "tests/objrt/objrt_fixture.h"

namespace {

class ConversionsTest : public ObjrtTest {
protected:
    double Number(const RValue& v) {
        RValue out;
        EXPECT_EQ(JS_ToNumber(&out, &v), JS_OK);
        return out.val;
    }
    std::string String(const RValue& v) {
        RValue out;
        EXPECT_EQ(JS_ToString(&out, &v), JS_OK);
        return Text(out);
    }
};

TEST_F(ConversionsTest, StringsToNumbers) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        const char* text;
        double expected;
    } const cases[] = {
        {"", 0},                        // ES5 9.3.1-1: the empty string is 0
        {"  ", 0},                      // ES5 9.3.1_A1: white space alone is 0
        {" 12 ", 12},                   // ES5 9.3.1_A2: surrounding white space is skipped
        {"0x1A", 26},                   // ES5 9.3.1_A16
        {"0X1a", 26},                   // ES5 9.3.1_A17
        {"0x", nan},
        {"0x80000000", -2147483648.0},  // hexadecimal wraps in 32 bits
        {"0xFFFFFFFF", -1},
        {"1e3", 1000},                  // ES5 9.3.1_A9
        {"-Infinity", -inf},            // ES5 9.3.1_A12
        {"+Infinity", inf},
        {"Infinity", inf},
        {"infinity", nan},
        {"-inf", -inf},                 // after a sign the C library's spellings are taken
        {"12px", nan},                  // ES5 9.3.1_A2: trailing garbage is NaN
        {".5", 0.5},
        {"\xE3\x80\x80" "5\xE3\x80\x80", 5},  // U+3000 (Zs) around the digit
        {"\xC2\xA0" "7", 7},                  // U+00A0
        {"\xE2\x80\xA8" "8", 8},              // U+2028
        {"\x0B" "9", 9},                      // vertical tab
        {"abc", nan},
    };
    for (const Case& c : cases) {
        const double got = Number(Str(c.text));
        if (std::isnan(c.expected)) {
            EXPECT_TRUE(std::isnan(got)) << "'" << c.text << "' gave " << got;
        } else {
            EXPECT_EQ(got, c.expected) << "'" << c.text << "'";
        }
    }
    EXPECT_TRUE(std::isnan(Number(Undefined())));  // ES5 9.3_A1
    EXPECT_EQ(Number(Null()), 0);                  // ES5 9.3_A2
    EXPECT_EQ(Number(RValue::Bool(true)), 1);      // ES5 9.3_A3
    EXPECT_EQ(Number(RValue::Int32(-4)), -4);
}

TEST_F(ConversionsTest, TheRuntimesNaNHasEveryBitButTheSign) {
    RValue out;
    JS_ToNumber(&out, L(Str("nope")));
    EXPECT_EQ(static_cast<uint64_t>(out.v64), 0x7FFFFFFFFFFFFFFFull);
}

TEST_F(ConversionsTest, NumbersToStrings) {
    struct Case {
        double value;
        const char* expected;
    } const cases[] = {
        {1e21, "1e+21"},                             // ES5 9.8.1_A10
        {1e20, "100000000000000000000"},             // ES5 9.8.1_A9
        {1.5e21, "1500000000000000000000"},          // e = 22 is not above n + 20
        {0.000001, "0.000001"},                      // ES5 9.8.1_A8
        {1e-7, "1e-7"},                              // ES5 9.8.1_A11
        {-0.0, "0"},                                 // ES5 9.8.1_A2
        {0.1, "0.1"},
        {-12.5, "-12.5"},
        {123e-20, "1.23e-18"},
        {std::numeric_limits<double>::infinity(), "Infinity"},    // ES5 9.8.1_A3
        {-std::numeric_limits<double>::infinity(), "-Infinity"},  // ES5 9.8.1_A4
        {std::numeric_limits<double>::quiet_NaN(), "NaN"},        // ES5 9.8.1_A1
    };
    for (const Case& c : cases) EXPECT_EQ(String(RValue::Real(c.value)), c.expected) << c.value;
    EXPECT_EQ(String(RValue::Int32(-7)), "-7");
    EXPECT_EQ(String(Undefined()), "undefined");  // ES5 9.8_A1
    EXPECT_EQ(String(Null()), "null");            // ES5 9.8_A2
    EXPECT_EQ(String(RValue::Bool(false)), "false");
}

TEST_F(ConversionsTest, IntegerConversions) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        double value, int32, uint32, integer;
    } const cases[] = {
        {2147483648.0, -2147483648.0, 2147483648.0, 2147483648.0},  // ES5 9.5_A3.1_T1
        {4294967295.0, -1, 4294967295.0, 4294967295.0},             // ES5 9.5_A3.2_T1
        {3000000000.0, -1294967296.0, 3000000000.0, 3000000000.0},
        {-1.5, -1, 4294967295.0, -1},                               // ES5 9.6_A3.1_T1
        {-1, -1, 4294967295.0, -1},
        {-2.7, -2, 4294967294.0, -2},                               // ES5 9.4_A3_T1
        {nan, 0, 0, 0},                                             // ES5 9.5_A2.1_T1
        {inf, 0, 0, inf},                                           // ES5 9.5_A2.2_T1
        {-inf, 0, 0, -inf},
        {4294967296.0 * 3 + 5, 5, 5, 4294967296.0 * 3 + 5},
    };
    for (const Case& c : cases) {
        RValue in = RValue::Real(c.value);
        RValue out;
        ASSERT_EQ(JS_ToInt32(&out, &in), JS_OK);
        EXPECT_EQ(out.val, c.int32) << c.value;
        ASSERT_EQ(JS_ToUint32(&out, &in), JS_OK);
        EXPECT_EQ(out.val, c.uint32) << c.value;
        EXPECT_EQ(JS_ToInteger(&in), c.integer) << c.value;
    }
    RValue hex = Str("0x80000000");
    RValue out;
    JS_ToInt32(&out, &hex);
    EXPECT_EQ(out.val, -2147483648.0);
}

TEST_F(ConversionsTest, BoolsAreTruthyByValueAndUnknownKindsAreReported) {
    EXPECT_FALSE(JS_ToBoolean(L(Str(""))));
    EXPECT_TRUE(JS_ToBoolean(L(Str("0"))));
    EXPECT_FALSE(JS_ToBoolean(L(RValue::Real(std::nan("")))));
    EXPECT_FALSE(JS_ToBoolean(L(RValue::Int64(0))));
    EXPECT_TRUE(JS_ToBoolean(L(RValue::Int32(-1))));
    EXPECT_FALSE(JS_ToBoolean(L(Null())));
    RValue pointer;
    pointer.kind = VALUE_PTR;
    EXPECT_FALSE(JS_ToBoolean(&pointer));
    EXPECT_TRUE(Raised("unhandled type (3) for JS_ToBoolean"));
}

// valueOf and toString natives that record their order and give what the
// test asks.
std::string g_calls;
void ValueOfGivesObject(RValue& r, CInstance*, CInstance*, int, RValue*) {
    g_calls += "v";
    JS_SetObjectValue(&r, JS_NewObject());
}
void ValueOfGives42(RValue& r, CInstance*, CInstance*, int, RValue*) {
    g_calls += "v";
    r = RValue::Real(42);
}
void ToStringGivesText(RValue& r, CInstance*, CInstance*, int, RValue*) {
    g_calls += "s";
    SetStringValue(&r, "text");
}
void ToStringGivesObject(RValue& r, CInstance*, CInstance*, int, RValue*) {
    g_calls += "s";
    JS_SetObjectValue(&r, JS_NewObject());
}
void ToStringThrows(RValue&, CInstance*, CInstance*, int, RValue*) {
    JS_ThrowTypeError("from toString");
}

TEST_F(ConversionsTest, ObjectsBecomePrimitivesThroughTheirMethodsInHintOrder) {
    ZKObjectBase* o = JS_NewObject();
    Method(o, "valueOf", ValueOfGivesObject);
    Method(o, "toString", ToStringGivesText);
    g_calls.clear();
    RValue out;
    // ES5 9.1_A1_T1 style: with the number hint valueOf goes first; its object
    // result falls through to toString.
    ASSERT_EQ(F_JS_ToPrimitive(&out, L(Obj(o)), JS_HINT_NUMBER), JS_OK);
    EXPECT_EQ(Text(out), "text");
    EXPECT_EQ(g_calls, "vs");

    ZKObjectBase* n = JS_NewObject();
    Method(n, "valueOf", ValueOfGives42);
    Method(n, "toString", ToStringGivesText);
    g_calls.clear();
    ASSERT_EQ(JS_ToString(&out, L(Obj(n))), JS_OK);  // the string hint: toString first
    EXPECT_EQ(Text(out), "text");
    EXPECT_EQ(g_calls, "s");
    EXPECT_EQ(Number(Obj(n)), 42);

    ZKObjectBase* date = JS_NewObject();
    date->m_ClassName = "Date";
    Method(date, "valueOf", ValueOfGives42);
    Method(date, "toString", ToStringGivesText);
    g_calls.clear();
    ASSERT_EQ(F_JS_ToPrimitive(&out, L(Obj(date)), JS_HINT_DEFAULT), JS_OK);
    EXPECT_EQ(g_calls, "s");  // a Date's default hint is the string hint
    for (int32_t numberHint : {7, 10}) {
        g_calls.clear();
        ASSERT_EQ(F_JS_ToPrimitive(&out, L(Obj(date)), numberHint), JS_OK);
        EXPECT_EQ(g_calls, "v") << numberHint;
    }

    ZKObjectBase* neither = JS_NewObject();
    Method(neither, "valueOf", ValueOfGivesObject);
    Method(neither, "toString", ToStringGivesObject);
    EXPECT_EQ(F_JS_ToPrimitive(&out, L(Obj(neither)), JS_HINT_NUMBER), JS_FAILED);
    // A failed conversion leaves the integer result as it was.
    RValue kept = RValue::Real(99);
    EXPECT_EQ(JS_ToInt32(&kept, L(Obj(neither))), JS_FAILED);
    EXPECT_EQ(kept.val, 99);
    // Kinds foreign to the runtime: ToNumber leaves out as it was, ToString
    // names them unknown.
    RValue pointer;
    pointer.kind = VALUE_PTR;
    EXPECT_EQ(JS_ToNumber(&kept, &pointer), JS_OK);
    EXPECT_EQ(kept.Kind(), VALUE_REAL);
    EXPECT_EQ(kept.val, 99);
    EXPECT_EQ(JS_ToString(&out, &pointer), JS_OK);
    EXPECT_EQ(Text(out), "[[unknown]]");
    // A string converts to itself, flags word included.
    RValue flagged = Str("t");
    flagged.flags = 7;
    ASSERT_EQ(JS_ToString(&out, &flagged), JS_OK);
    EXPECT_EQ(Text(out), "t");
    EXPECT_EQ(out.flags, 7u);

    // A method slot holding a kind foreign to the runtime is reported, and
    // the other method serves.
    ZKObjectBase* foreign = JS_NewObject();
    RValue iterator;
    iterator.kind = VALUE_ITERATOR;
    foreign->AddValue("valueOf", &iterator, 7);
    Method(foreign, "toString", ToStringGivesText);
    RuntimeError_ClearRecorded();
    ASSERT_EQ(F_JS_ToPrimitive(&out, L(Obj(foreign)), JS_HINT_NUMBER), JS_OK);
    EXPECT_EQ(Text(out), "text");
    EXPECT_NE(Errors().find("unhandled type for JS_IsCallable 14"), std::string::npos) << Errors();

    ZKObjectBase* throwing = JS_NewObject();
    Method(throwing, "toString", ToStringThrows);
    JSHandlerSearch.find = [] { return true; };  // as if a try block were open
    EXPECT_EQ(JS_ToString(&out, L(Obj(throwing))), JS_UNWINDING);
    JSHandlerSearch.find = nullptr;
    EXPECT_EQ(PendingMessage(), "from toString");
}

TEST_F(ConversionsTest, PrimitivesBecomeWrappers) {
    RValue out;
    ASSERT_EQ(F_JS_ToObject(&out, L(RValue::Bool(true))), JS_OK);
    ZKObjectBase* b = out.pObj;
    EXPECT_STREQ(b->m_ClassName, "Boolean");
    EXPECT_EQ(b->m_Prototype, JSRuntime.booleanPrototype);
    ZKObjectBase* holder = JS_PrototypeSlotObject(b);
    ASSERT_NE(holder, nullptr);
    RValue constructor;
    JS_GetProperty(holder, &constructor, "constructor");
    EXPECT_EQ(constructor.pObj, b);
    EXPECT_EQ(constructor.flags, 6u);  // configurable and writable, not enumerable
    constructor.SetCleared();
    // new Boolean() wraps false.
    RValue bare;
    JS_CreateBooleanObject(bare, nullptr, nullptr, 0, nullptr);
    RValue primitive;
    JS_GetProperty(bare.pObj, &primitive, "[[PrimitiveValue]]");
    EXPECT_EQ(primitive.Kind(), VALUE_BOOL);
    EXPECT_EQ(primitive.val, 0.0);
    primitive.SetCleared();
    bare.SetCleared();
    // new Number() wraps +0.
    JS_CreateNumberObject(bare, nullptr, nullptr, 0, nullptr);
    JS_GetProperty(bare.pObj, &primitive, "[[PrimitiveValue]]");
    EXPECT_EQ(primitive.Kind(), VALUE_REAL);
    EXPECT_EQ(primitive.val, 0.0);
    EXPECT_FALSE(std::signbit(primitive.val));
    primitive.SetCleared();
    bare.SetCleared();
    // A kind foreign to the runtime has no primitive form.
    RValue foreign;
    foreign.kind = VALUE_PTR;
    RuntimeError_ClearRecorded();
    EXPECT_EQ(F_JS_ToPrimitive(&out, &foreign, JS_HINT_NUMBER), JS_FAILED);
    EXPECT_NE(Errors().find("unhandled type for F_JS_ToPrimitive (3)"), std::string::npos) << Errors();

    ASSERT_EQ(F_JS_ToObject(&out, L(RValue::Int32(3))), JS_OK);
    EXPECT_STREQ(out.pObj->m_ClassName, "Number");
    ASSERT_EQ(F_JS_ToObject(&out, L(Str("h\xC3\xA9\xF0\x9F\x98\x80"))), JS_OK);
    EXPECT_STREQ(out.pObj->m_ClassName, "String");
    RValue length;
    JS_GetProperty(out.pObj, &length, "length");
    EXPECT_EQ(length.val, 4);  // h, é and a surrogate pair
    EXPECT_EQ(F_JS_ToObject(&out, L(Undefined())), JS_FAILED);  // ES5 9.9_A1
    EXPECT_EQ(F_JS_ToObject(&out, L(Null())), JS_FAILED);       // ES5 9.9_A2

    // An argument that converts to no string: the String constructor's own
    // TypeError.
    ZKObjectBase* neither = JS_NewObject();
    Method(neither, "valueOf", ValueOfGivesObject);
    Method(neither, "toString", ToStringGivesObject);
    RValue argument = Obj(neither);
    RValue made;
    JS_CreateStringObject(made, nullptr, nullptr, 1, &argument);
    EXPECT_EQ(PendingName(), "TypeError");
    EXPECT_EQ(PendingMessage(), "Could not convert argument to a string in new String");
    argument.SetCleared();
    made.SetCleared();
}

}  // namespace
