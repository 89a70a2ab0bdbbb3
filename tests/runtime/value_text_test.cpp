#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "engine/runtime/memory_manager.h"
#include "engine/runtime/object_base.h"
#include "engine/runtime/ref_array.h"
#include "engine/runtime/string_builder.h"
#include "engine/runtime/string_values.h"
#include "engine/runtime/value_conversions.h"
#include "tests/common/error_recording.h"

namespace {

using ConversionTest = RecordErrorsTest;

std::string Text(const RValue& v) {
    StringBuilder b;
    b.AppendValue(&v);
    return b.Text();
}

RValue Row(std::initializer_list<RValue> items) {
    RValue a;
    int i = 0;
    for (const RValue& v : items) SetValueAtIndex(&a, &v, i++);
    return a;
}

TEST_F(ConversionTest, TextForms) {
    RValue emptyArray;
    emptyArray.kind = VALUE_ARRAY;
    emptyArray.pArray = CreateArray(&emptyArray);
    RValue nullObject;
    nullObject.kind = VALUE_OBJECT;
    RValue twoRows = Row({RValue::Real(1)});
    const RValue s = RValue::Text("x");
    SetValueAtIndex(&twoRows, &s, 32001);
    RValue holdsEmpty = Row({emptyArray});

    const struct {
        RValue value;
        const char* text;
    } cases[] = {
        {RValue::Real(3), "3"},
        {RValue::Real(3.5), "3.50"},
        {RValue::Real(-2.346), "-2.35"},
        {RValue::Real(1e20), "100000000000000000000.00"},
        {RValue::Real(-0.0), "0"},
        {RValue::Real(NAN), "NaN"},
        {RValue::Real(INFINITY), "inf"},
        {RValue::Bool(false), "0"},
        {RValue::Bool(true), "1"},
        {RValue(), "undefined"},
        {nullObject, "null"},
        {RValue::Int32(-7), "-7"},
        {RValue::Int64(1LL << 40), "1099511627776"},
        {RValue::Text("hello"), "hello"},
        {Row({RValue::Real(1), RValue::Real(2), RValue::Real(3)}), "{ { 1,2,3 },  }"},
        {emptyArray, "{  }"},
        {holdsEmpty, "{ { {  } },  }"},
        {twoRows, "{ { 1 }, { 0,x },  }"},
    };
    for (const auto& c : cases) EXPECT_EQ(Text(c.value), c.text);
    EXPECT_EQ(Errors(), "");
}

// A "toString" method that prints its own object inside angle brackets.
void WrapSelf(RValue& result, CInstance* self, CInstance*, int, RValue*) {
    RValue me;
    me.kind = VALUE_OBJECT;
    me.pObj = reinterpret_cast<ZKObjectBase*>(self);
    result = ("<" + Text(me) + ">").c_str();
}

// An object prints as the text its "toString" method gives; within that
// call the object itself prints as nothing, and the next print is whole.
TEST_F(ConversionTest, AnObjectPrintsByItsToStringMethodOnce) {
    RValue o;
    MakeObjectValue(&o);
    RValue method;
    MakeScriptRefValue(&method);
    static_cast<CScriptRef*>(method.pObj)->m_Builtin = WrapSelf;
    o.pObj->AddValue("toString", &method, 0);
    EXPECT_EQ(Text(o), "<>");
    EXPECT_EQ(Text(Row({o, o})), "{ { <>,<> },  }");
    EXPECT_EQ(Errors(), "");
    ZKObjectBase::Release(o.pObj);
    ZKObjectBase::Release(method.pObj);
}

TEST_F(ConversionTest, SelfContainingArraysPrintWithoutRecursing) {
    RValue a = Row({RValue::Real(1), RValue::Real(2)});
    SetValueAtIndex(&a, &a, 0);  // the array holds itself first ...
    SetValueAtIndex(&a, &a, 2);  // ... and after the first element
    EXPECT_EQ(Text(a), "{ { {  },2,{  } },  }");

    // The same array twice beside each other prints in full both times.
    RValue inner = Row({RValue::Real(5)});
    RValue pair = Row({inner, inner});
    EXPECT_EQ(Text(pair), "{ { { { 5 },  },{ { 5 },  } },  }");

    const RValue one = RValue::Real(1);
    SetValueAtIndex(&a, &one, 0);  // break the cycle so the array can be freed
    SetValueAtIndex(&a, &one, 2);
}

TEST_F(ConversionTest, NumericConversions) {
    const RValue digits = RValue::Text("12abc");
    EXPECT_EQ(ValueToInt32(&digits), 12);
    const RValue octal = RValue::Text("010"), hex = RValue::Text("0x10");
    EXPECT_EQ(ValueToInt32(&octal), 10);  // always base 10
    EXPECT_EQ(ValueToInt32(&hex), 0);
    EXPECT_EQ(ValueToInt64(&octal), 10);
    const RValue negative64 = RValue::Int64(-1);
    EXPECT_FALSE(ValueToBool(&negative64));
    const RValue neg = RValue::Real(-2.7);
    EXPECT_EQ(ValueToInt32(&neg), -2);
    const RValue half = RValue::Real(0.5), more = RValue::Real(0.51);
    EXPECT_FALSE(ValueToBool(&half));
    EXPECT_TRUE(ValueToBool(&more));
    const RValue t06 = RValue::Text("0.6"), ff = RValue::Text("ff");
    EXPECT_TRUE(ValueToBool(&t06));
    EXPECT_EQ(ValueToPtr(&ff), 255);
    const RValue wide = RValue::Real(1099511627776.0), minusOne = RValue::Int32(-1);
    EXPECT_EQ(ValueToPtr(&wide), int64_t{1} << 40);  // 64 bits wide
    EXPECT_EQ(ValueToPtr(&minusOne), -1);              // widened with its sign
    const RValue big = RValue::Real(1e30);
    EXPECT_EQ(ValueToInt32(&big), INT32_MIN);
    EXPECT_EQ(ValueToInt64(&big), INT64_MIN);
    // NaN too, where the bytecode machine's conversion gives 0.
    const RValue nan = RValue::Real(std::nan(""));
    EXPECT_EQ(ValueToInt32(&nan), INT32_MIN);
    const RValue l = RValue::Int64(0x100000005LL);
    EXPECT_EQ(ValueToInt32(&l), 5);
    EXPECT_EQ(ValueToReal(&l), 4294967301.0);

    // A pointer counts by its low 32 bits taken as a signed int32.
    const struct {
        int64_t payload;
        bool truth;
        int32_t low;
    } pointers[] = {{5, true, 5}, {int64_t{1} << 32, false, 0}, {0x80000000LL, false, INT32_MIN}};
    for (const auto& p : pointers) {
        RValue ptr;
        ptr.kind = VALUE_PTR;
        ptr.v64 = p.payload;
        EXPECT_EQ(ValueToBool(&ptr), p.truth) << p.payload;
        EXPECT_EQ(ValueToInt32(&ptr), p.low) << p.payload;
        EXPECT_EQ(ValueToInt64(&ptr), p.payload);
        EXPECT_EQ(ValueToPtr(&ptr), p.payload);
    }
    EXPECT_EQ(Errors(), "");

    // An array converts through element 0, made when absent.
    RValue arr;
    arr.kind = VALUE_ARRAY;
    arr.pArray = CreateArray(&arr);
    EXPECT_EQ(ValueToReal(&arr), 0.0);
    EXPECT_EQ(arr.pArray->m_Rows[0].m_Length, 1);
    EXPECT_EQ(Errors(), "");

    const RValue unset = RValue::Unset();
    RValue object;
    object.kind = VALUE_OBJECT;
    EXPECT_EQ(ValueToReal(&unset), 0.0);
    EXPECT_EQ(ValueToReal(&object), 0.0);
    EXPECT_EQ(ValueToInt32(&unset), 0);
    EXPECT_FALSE(ValueToBool(&object));
    EXPECT_EQ(Text(unset), "");
    // A pointer is no number; an object's address is a pointer.
    RValue pointer;
    pointer.kind = VALUE_PTR;
    pointer.v64 = 5;
    EXPECT_EQ(ValueToReal(&pointer), 0.0);
    EXPECT_EQ(Text(pointer), "0x5");
    object.v64 = 0x1234;
    EXPECT_EQ(ValueToPtr(&object), 0x1234);
    object.v64 = 0;
    EXPECT_EQ(Errors(),
              "REAL argument is unset|REAL argument incorrect type 6|I32 argument is unset|"
              "bool argument incorrect type 6|STRING argument is unset|"
              "REAL argument incorrect type 3");
}

// Conversions follow element 0 through nested arrays; a chain that comes back
// to itself converts as undefined and leaves the arrays as they were.
TEST_F(ConversionTest, ArraysHoldingThemselvesAtElementZeroConvertAsUndefined) {
    RValue nested = Row({Row({RValue::Real(7.6)})});
    EXPECT_EQ(ValueToInt32(&nested), 7);

    RValue self = Row({RValue::Real(1), RValue::Real(2)});
    SetValueAtIndex(&self, &self, 0);
    RValue a = Row({RValue::Real(3)});
    RValue b = Row({a});
    SetValueAtIndex(&a, &b, 0);  // a[0] holds b, b[0] holds a
    for (RValue* v : {&self, &a, &b}) {
        RefArray* before = v->pArray;
        EXPECT_EQ(ValueToReal(v), 0.0);
        EXPECT_EQ(ValueToInt32(v), 0);
        EXPECT_EQ(ValueToInt64(v), 0);
        EXPECT_FALSE(ValueToBool(v));
        EXPECT_EQ(ValueToPtr(v), 0);
        EXPECT_EQ(v->pArray, before);
        EXPECT_EQ(before->m_Rows[0].m_Elements[0].pArray->m_Rows[0].m_Elements[0].Kind(),
                  static_cast<uint32_t>(VALUE_ARRAY));
    }
    EXPECT_EQ(self.pArray->m_Rows[0].m_Elements[0].pArray, self.pArray);
    EXPECT_EQ(Errors(), "");

    const RValue one = RValue::Real(1);
    SetValueAtIndex(&self, &one, 0);  // break the cycles so the arrays can be freed
    SetValueAtIndex(&a, &one, 0);
}

TEST_F(ConversionTest, HashKeys) {
    const RValue n = RValue::Real(42.9), b = RValue::Bool(true), i = RValue::Int32(-3);
    EXPECT_EQ(ValueToHash(&n), 42u);
    EXPECT_EQ(ValueToHash(&b), 0u);  // the low bits of the double 1.0
    EXPECT_EQ(ValueToHash(&i), static_cast<uint32_t>(-3));
    const RValue abc = RValue::Text("abc");
    EXPECT_EQ(ValueToHash(&abc), 0xCADBBE3Du);
    RValue noText;
    MakeStringValue(&noText, nullptr);
    EXPECT_EQ(ValueToHash(&noText), 0xFFFFFFFFu);
    // An array by its row table's address, no array as 0.
    RValue a;
    SetValueAtIndex(&a, &n, 0);
    EXPECT_EQ(ValueToHash(&a), static_cast<uint32_t>(reinterpret_cast<uintptr_t>(a.pArray->m_Rows)));
    RValue noArray;
    noArray.kind = VALUE_ARRAY;
    EXPECT_EQ(ValueToHash(&noArray), 0u);
    EXPECT_EQ(Errors(), "");
    RValue unset = RValue::Unset();
    unset.v64 = 0x500000007LL;
    EXPECT_EQ(ValueToHash(&unset), 7u);  // the error, then the payload's low bits
    EXPECT_EQ(Errors(), "HASH argument is unset");
}

}  // namespace
