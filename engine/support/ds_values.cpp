// CompareValues: the ordering every ds search, sort and selection uses.
#include "engine/support/ds_values.h"

#include <cmath>
#include <cstring>

#include "engine/runtime/value_conversions.h"

namespace {

// A difference of exactly epsilon counts as equal, because only a strictly larger one passes the
// test. Two infinities of the same sign subtract to NaN and so compare equal as well.
int32_t Sign(double d, double epsilon) {
    if (!(std::fabs(d) > epsilon)) return 0;  // NaN falls here: equal to anything
    return d < 0 ? -1 : 1;
}

// Compares instead of subtracting, since a difference such as INT32_MIN - 1 would overflow.
template <typename T>
int32_t ByValue(T a, T b) {
    return a < b ? -1 : (a > b ? 1 : 0);
}

bool IsRealOrBool(uint32_t k) {
    return k == VALUE_REAL || k == VALUE_BOOL;
}

int64_t AsInt64(const RValue* v) {
    return v->Kind() == VALUE_INT32 ? static_cast<int64_t>(v->v32) : v->v64;
}

// Single precision on purpose: a real and an int32 of nearly the same value
// compare equal once both are rounded to floats (16777217 == 16777216).
int32_t RealAgainstInt32(double real, int32_t i, double epsilon, bool realFirst) {
    const float r = static_cast<float>(real);
    const float n = static_cast<float>(i);
    // The order of the operands decides the sign, so the caller gets the result for a against b
    // whichever side held the real.
    const float d = realFirst ? r - n : n - r;
    return Sign(static_cast<double>(d), epsilon);
}

}  // namespace

int32_t CompareValues(const RValue* a, const RValue* b, double epsilon) {
    const uint32_t A = a->Kind();
    const uint32_t B = b->Kind();
    if (IsRealOrBool(A) && IsRealOrBool(B)) return Sign(a->val - b->val, epsilon);
    if (A == VALUE_REAL && B == VALUE_INT32) return RealAgainstInt32(a->val, b->v32, epsilon, true);
    if (A == VALUE_INT32 && B == VALUE_REAL)
        return RealAgainstInt32(b->val, a->v32, epsilon, false);
    // Against a 64-bit integer the real is converted first and the comparison is exact; epsilon
    // plays no part.
    if (IsRealOrBool(A) && B == VALUE_INT64) return ByValue(DoubleToInt64(a->val), b->v64);
    if (A == VALUE_INT64 && IsRealOrBool(B)) return ByValue(a->v64, DoubleToInt64(b->val));
    if (A == VALUE_INT32 && B == VALUE_INT32) return ByValue(a->v32, b->v32);
    if (A == VALUE_INT32 && B == VALUE_BOOL) return ByValue(a->v32, DoubleToInt32(b->val));
    if (A == VALUE_BOOL && B == VALUE_INT32) return ByValue(DoubleToInt32(a->val), b->v32);
    // Two int32 values have already returned above, so at least one side is 64-bit here and the
    // other is widened without loss.
    if ((A == VALUE_INT32 || A == VALUE_INT64) && (B == VALUE_INT32 || B == VALUE_INT64))
        return ByValue(AsInt64(a), AsInt64(b));
    if (A == VALUE_STRING && B == VALUE_STRING) {
        // A missing text on either side gives 1, whichever side it is, before strcmp could read
        // through the null pointer.
        if (!a->pString || !b->pString) return 1;
        const int c = std::strcmp(a->pString->Text(), b->pString->Text());
        return c < 0 ? -1 : (c > 0 ? 1 : 0);
    }
    // Contents are not looked at: two separate arrays with the same elements give 1 in both
    // directions, and so do two null ones.
    if (A == VALUE_ARRAY && B == VALUE_ARRAY)
        return (a->pArray && a->pArray == b->pArray) ? 0 : 1;
    if (A == VALUE_PTR && B == VALUE_PTR) {
        // Compared as integers because C++ leaves < between unrelated pointers unspecified. The
        // lower address orders after: 0x1000 against 0x2000 gives 1.
        const auto pa = reinterpret_cast<uintptr_t>(a->ptr);
        const auto pb = reinterpret_cast<uintptr_t>(b->ptr);
        return pa == pb ? 0 : (pa < pb ? 1 : -1);
    }
    if (A == VALUE_UNDEFINED && B == VALUE_UNDEFINED) return 0;
    // Mismatched kinds end here: real against string gives -1, while string against real, and
    // int32 against string either way round, give 1.
    return A == VALUE_REAL ? -1 : 1;
}

// A marked value takes the real case, because Kind() leaves the mark bits out and the kind under a
// mark is 0.
int32_t DsMarkedHandle(const RValue* value) {
    switch (value->Kind()) {
        case VALUE_REAL:
        case VALUE_BOOL:
        case VALUE_INT32:
        case VALUE_INT64:
        case VALUE_STRING:
            return ValueToInt32(value);
        default:
            return -1;  // no handle: the mark names nothing
    }
}
