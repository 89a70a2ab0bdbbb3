// Equality and ordering tables.
//
// Where this runtime deliberately differs from the fifth edition (each is
// tested where it shows):
//   - a bool is a number for strict equality: 1 === true, 0 === false;
//   - hexadecimal text converts to a number through a signed 32-bit integer
//     ('0x80000000' is -2147483648), in ToNumber and in parseInt alike;
//   - numbers are rounded to integers ties-to-even where the number
//     functions round;
//   - elements written by index or pushed onto an Array are not enumerable
//     (attributes 6); only literal elements are (attributes 7).
#include <gtest/gtest.h>

#include <limits>

#include "engine/objrt/js_compare.h"
#include "engine/objrt/js_property.h"
#include "tests/objrt/objrt_fixture.h"

namespace {

class CompareTest : public ObjrtTest {
protected:
    static bool Loose(const RValue& a, const RValue& b) {
        RValue r;
        EXPECT_EQ(JS_AbstractEquals(&r, &a, &b), JS_OK);
        return r.val != 0.0;
    }
    // a < b, a > b, a <= b, a >= b as the bytecode machine asks them.
    static bool Less(const RValue& a, const RValue& b) {
        RValue r;
        EXPECT_EQ(JS_AbstractRelationalCompare(&r, &a, &b, true), JS_OK);
        return r.Kind() == VALUE_REAL && r.val == 1.0;
    }
    static bool LessOrEqual(const RValue& a, const RValue& b) {
        RValue r;
        EXPECT_EQ(JS_AbstractRelationalCompare(&r, &b, &a, false), JS_OK);
        return r.Kind() != VALUE_UNDEFINED && r.val == 0.0;
    }
    static bool GreaterOrEqual(const RValue& a, const RValue& b) {
        RValue r;
        EXPECT_EQ(JS_AbstractRelationalCompare(&r, &a, &b, true), JS_OK);
        return r.Kind() != VALUE_UNDEFINED && r.val == 0.0;
    }
};

TEST_F(CompareTest, StrictEquality) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        RValue a, b;
        bool equal;
        const char* what;
    } const cases[] = {
        {RValue::Real(0), RValue::Bool(false), true, "0 === false (bool is a number here)"},
        {RValue::Real(1), RValue::Bool(true), true, "1 === true"},
        {RValue::Bool(true), RValue::Real(1), true, "true === 1"},
        {RValue::Bool(true), RValue::Real(nan), false, "true === NaN"},
        {RValue::Real(nan), RValue::Real(nan), false, "NaN === NaN (ES5 11.9.6-1)"},
        {RValue::Real(0), RValue::Real(-0.0), true, "+0 === -0 (ES5 11.9.6_A3)"},
        {RValue(), Null(), false, "undefined === null (ES5 11.9.4_A7)"},
        {Null(), Null(), true, "null === null"},
        {Str("ab"), Str("ab"), true, "equal texts"},
        {Str("1"), RValue::Real(1), false, "'1' === 1 (ES5 11.9.4_A6)"},
        {RValue::Real(2), RValue::Int32(2), true, "a real with an int32"},
        {RValue::Int32(2), RValue::Int32(2), false, "a left int32 never equals"},
    };
    for (const Case& c : cases) EXPECT_EQ(JS_StrictEquals(&c.a, &c.b), c.equal) << c.what;
    ZKObjectBase* o = JS_NewObject();
    EXPECT_TRUE(JS_StrictEquals(L(Obj(o)), L(Obj(o))));
    EXPECT_FALSE(JS_StrictEquals(L(Obj(o)), L(Obj(JS_NewObject()))));
}

TEST_F(CompareTest, LooseEquality) {
    EXPECT_TRUE(Loose(RValue(), Null()));             // ES5 11.9.1_A2.1
    EXPECT_FALSE(Loose(Null(), RValue::Real(0)));     // ES5 11.9.1_A2.4
    EXPECT_TRUE(Loose(Str("1"), RValue::Real(1)));    // ES5 11.9.1_A5.2
    EXPECT_TRUE(Loose(RValue::Real(1), Str("1")));    // ES5 11.9.1_A5.1
    EXPECT_TRUE(Loose(RValue::Bool(true), Str("1")));  // ES5 11.9.1_A3.2: bool to 1, then '1' to 1
    EXPECT_FALSE(Loose(RValue::Real(std::nan("")), RValue::Real(std::nan(""))));
    EXPECT_FALSE(Loose(RValue::Int32(1), RValue::Real(1)));  // an int32 against a real
    // ES5 11.9.1_A7.2: a String wrapper against its text.
    RValue wrapper;
    F_JS_ToObject(&wrapper, L(Str("abc")));
    Method(wrapper.pObj, "valueOf", [](RValue& r, CInstance* self, CInstance*, int, RValue*) {
        JS_Get(reinterpret_cast<ZKObjectBase*>(self), &r, "[[PrimitiveValue]]");
    });
    EXPECT_TRUE(Loose(Str("abc"), wrapper));
    EXPECT_TRUE(Loose(wrapper, Str("abc")));
    EXPECT_FALSE(Loose(wrapper, Null()));
}

int g_conversions = 0;
void GivesObject(RValue& r, CInstance*, CInstance*, int, RValue*) {
    ++g_conversions;
    JS_SetObjectValue(&r, JS_NewObject());
}

TEST_F(CompareTest, AFailedConversionThrowsOneTypeErrorAndRunsValueOfOnce) {
    ZKObjectBase* o = JS_NewObject();
    Method(o, "valueOf", GivesObject);
    Method(o, "toString", GivesObject);
    g_conversions = 0;
    RValue r;
    EXPECT_EQ(JS_AbstractEquals(&r, L(Obj(o)), L(RValue::Real(1))), JS_FAILED);
    EXPECT_EQ(g_conversions, 2);  // valueOf once, toString once
    EXPECT_EQ(PendingMessage(), "Failed to convert left-hand-side of == to a primitive.");
    RuntimeError_ClearRecorded();
    EXPECT_EQ(JS_AbstractEquals(&r, L(Str("1")), L(Obj(o))), JS_FAILED);
    EXPECT_EQ(PendingMessage(), "Failed to convert right-hand-side of == to a primitive.");
    RuntimeError_ClearRecorded();
    EXPECT_EQ(JS_AbstractRelationalCompare(&r, L(RValue::Real(1)), L(Obj(o)), true), JS_FAILED);
    EXPECT_EQ(PendingMessage(), "Comparison failed to convert left argument to primitive value.");
}

TEST_F(CompareTest, Ordering) {
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    EXPECT_FALSE(Less(Str("b"), Str("ab")));        // ES5 11.8.1_A4.12_T1
    EXPECT_TRUE(Less(Str("ab"), Str("abc")));       // ES5 11.8.1_A4.11
    EXPECT_FALSE(Less(Str("abc"), Str("abc")));
    EXPECT_FALSE(Less(Str("\xC3\xA9"), Str("z")));  // U+00E9 is above 'z'
    EXPECT_TRUE(Less(Str("\xEF\xBC\xA1"), Str("\xF0\x9F\x98\x80")));  // code points, not UTF-16 units
    EXPECT_FALSE(Less(RValue::Real(1), RValue::Real(nan)));        // ES5 11.8.1_A4.1
    EXPECT_FALSE(Less(RValue::Real(nan), RValue::Real(1)));        // ES5 11.8.1_A4.2
    EXPECT_FALSE(LessOrEqual(RValue::Real(1), RValue::Real(nan)));  // ES5 11.8.3_A4.1
    EXPECT_FALSE(GreaterOrEqual(RValue::Real(1), RValue::Real(nan)));
    EXPECT_TRUE(Less(RValue::Real(-inf), RValue::Real(inf)));  // ES5 11.8.1_A4.8
    EXPECT_FALSE(Less(RValue::Real(inf), RValue::Real(inf)));
    EXPECT_FALSE(Less(RValue::Real(-0.0), RValue::Real(0)));  // ES5 11.8.1_A4.5
    EXPECT_TRUE(LessOrEqual(RValue::Real(-0.0), RValue::Real(0)));
    EXPECT_TRUE(Less(Str("2"), RValue::Real(10)));  // a number on one side compares numbers
    EXPECT_TRUE(Less(RValue::Bool(false), RValue::Bool(true)));
}

std::string g_order;
void ValueOfX(RValue& r, CInstance*, CInstance*, int, RValue*) {
    g_order += "x";
    r = RValue::Real(1);
}
void ValueOfY(RValue& r, CInstance*, CInstance*, int, RValue*) {
    g_order += "y";
    r = RValue::Real(2);
}

TEST_F(CompareTest, TheLeftFirstFlagOrdersTheConversions) {
    ZKObjectBase* x = JS_NewObject();
    ZKObjectBase* y = JS_NewObject();
    Method(x, "valueOf", ValueOfX);
    Method(y, "valueOf", ValueOfY);
    RValue r;
    g_order.clear();
    JS_AbstractRelationalCompare(&r, L(Obj(x)), L(Obj(y)), true);
    EXPECT_EQ(g_order, "xy");
    EXPECT_EQ(r.val, 1.0);
    g_order.clear();
    JS_AbstractRelationalCompare(&r, L(Obj(x)), L(Obj(y)), false);  // ES5 11.8.2_A2.3_T1
    EXPECT_EQ(g_order, "yx");
}

}  // namespace
