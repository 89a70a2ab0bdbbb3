// The value ordering of the ds layer: one row per rule of the comparison,
// including the pairs that are not symmetric.
#include <gtest/gtest.h>

#include <limits>

#include "engine/runtime/object_base.h"
#include "engine/runtime/ref_array.h"
#include "engine/support/ds_handles.h"
#include "engine/support/ds_values.h"

namespace {

RValue Str(const char* t) {
    return RValue::Text(t);
}

TEST(DsCompare, TheComparisonTable) {
    RValue array;
    const RValue one = RValue::Real(1);
    SetValueAtIndex(&array, &one, 0);
    // The copy shares the array record, while otherArray below has equal contents in a record of
    // its own. Arrays compare by record, so only the copy is equal.
    RValue sameArray = array;
    RValue otherArray;
    SetValueAtIndex(&otherArray, &one, 0);
    RValue noRecord;
    noRecord.kind = VALUE_STRING;  // a string value without a record
    RValue lowPtr, highPtr;
    lowPtr.kind = highPtr.kind = VALUE_PTR;
    // These addresses are only compared, so they need not point at anything.
    lowPtr.v64 = 0x1000;
    highPtr.v64 = 0x2000;
    RValue marked = RValue::Real(3);
    marked.kind |= DS_MARK_MAP;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    RValue noArray;
    noArray.kind = VALUE_ARRAY;  // an array value without a record
    RValue boolOnePointNine = RValue::Bool(true);
    // The value 1.9 tells truncation from rounding: truncated to 1 it equals int32 1 and comes
    // before int32 2, while rounded to 2 it would change both results.
    boolOnePointNine.val = 1.9;

    struct Row {
        const char* what;
        RValue a, b;
        // A result of 1 means "after" but also "not equal and without an order", so some pairs
        // give 1 in both directions and a caller cannot get the reverse result by negating. For
        // int32 max against -1 a 32-bit subtraction would wrap to a negative number, yet 1 is
        // expected.
        int32_t expected;
        // The tolerance is inclusive: 1 and 1.5 are equal at 0.5, and both numbers are exact in
        // binary, so rounding does not blur the edge.
        double epsilon = 1e-8;
    } rows[] = {
        {"real 1 = int32 1", RValue::Real(1), RValue::Int32(1), 0},
        {"real before string", RValue::Real(1), Str("1"), -1},
        {"string after real", Str("1"), RValue::Real(1), 1},
        {"0.1 + 0.2 = 0.3 within 1e-8", RValue::Real(0.1 + 0.2), RValue::Real(0.3), 0},
        {"single precision: 16777217 = int32 16777216", RValue::Real(16777217.0),
         RValue::Int32(16777216), 0},
        {"int32 max after int32 -1", RValue::Int32(2147483647), RValue::Int32(-1), 1},
        {"undefined = undefined", RValue(), RValue(), 0},
        {"undefined after real", RValue(), RValue::Real(0), 1},
        {"real before undefined", RValue::Real(0), RValue(), -1},
        {"bool with real", RValue::Bool(true), RValue::Real(1), 0},
        {"int32 with bool truncated", RValue::Int32(1), RValue::Bool(true), 0},
        {"real truncated against int64", RValue::Real(5.9), RValue::Int64(5), 0},
        {"int64 against int32", RValue::Int64(-3), RValue::Int32(2), -1},
        {"texts byte-wise", Str("abc"), Str("abd"), -1},
        {"a string without a record is never equal", noRecord, noRecord, 1},
        {"the same array record", array, sameArray, 0},
        {"different array records", array, otherArray, 1},
        {"lower pointer orders after", lowPtr, highPtr, 1},
        {"higher pointer orders before", highPtr, lowPtr, -1},
        {"marks are not looked at", marked, RValue::Real(3), 0},
        {"NaN is equal to any number", RValue::Real(nan), RValue::Real(7), 0},
        {"string against array orders after", Str("x"), array, 1},
        {"array against string orders after too", array, Str("x"), 1},
        {"a difference of exactly the tolerance is equal", RValue::Real(1), RValue::Real(1.5), 0,
         0.5},
        {"just beyond the tolerance is not", RValue::Real(1), RValue::Real(1.5000001), -1, 0.5},
        {"int32 against a bool truncated toward zero", RValue::Int32(1), boolOnePointNine, 0},
        {"a bool truncated toward zero against int32", boolOnePointNine, RValue::Int32(2), -1},
        {"two arrays without a record are not the same", noArray, noArray, 1},
        {"int32 against int32 by value, not as floats", RValue::Int32(16777217),
         RValue::Int32(16777216), 1},
        {"int64 against int64 by value, not as doubles", RValue::Int64((1LL << 60) + 1),
         RValue::Int64(1LL << 60), 1},
    };
    // Each row is compared in one direction only, so a pair that is not symmetric needs a second
    // row with its sides swapped.
    for (const Row& r : rows)
        EXPECT_EQ(CompareValues(&r.a, &r.b, r.epsilon), r.expected) << r.what;
}

TEST(DsCompare, TheSameObjectIsNotEqualToItself) {
    ZKObjectBase* object = ZKObjectBase::Alloc(0, VALUE_UNSET, false);
    RValue a;
    a.kind = VALUE_OBJECT;
    a.pObj = object;
    RValue b = a;
    // Even two values holding the same object pointer give 1, whichever comes first, so a search
    // by equality cannot find an object.
    EXPECT_EQ(CompareValues(&a, &b, 1e-8), 1);
    EXPECT_EQ(CompareValues(&b, &a, 1e-8), 1);
    // Both values give up the pointer before the object is released, so neither still refers to it
    // when it goes out of scope.
    a.SetCleared();
    b.SetCleared();
    ZKObjectBase::Release(object);
}

TEST(DsCompare, PrecisionIsStoredAsItsMagnitude) {
    // Ds is shared state, so the old precision is put back at the end. The checks between are
    // EXPECT, not ASSERT, so a failure still reaches that line.
    const double before = Ds.precision;
    const RValue a = RValue::Real(0.1 + 0.2), b = RValue::Real(0.3);
    SetDsPrecision(0);
    // The two sums differ by about 5.6e-17: equal within 1e-8, but not with a tolerance of 0.
    EXPECT_NE(CompareValues(&a, &b, Ds.precision), 0);
    SetDsPrecision(-0.5);
    EXPECT_EQ(Ds.precision, 0.5);
    SetDsPrecision(before);
}

}  // namespace
