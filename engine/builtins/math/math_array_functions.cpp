// Arrays without copy-on-write: these built-ins read and write the array a
// value refers to, so every value sharing it sees a change (ordinary script
// assignment would give the writer a copy of its own first).
//
// Elements are addressed by one flat index, row = index / 32000 and column =
// index % 32000. Flat indices are formed in 64 bits (row × 32000 + column
// of the 2-D forms, index + offset of array_copy): one that is negative or
// beyond the 32-bit range addresses nothing, so a read finds no element and
// a write stores nothing.
#include <algorithm>
#include <cstdint>

#include "engine/builtins/math/math_builtins.h"
#include "engine/runtime/ref_array.h"
#include "engine/runtime/runtime_error.h"
#include "engine/runtime/rvalue.h"
#include "engine/script/builtin_args.h"
#include "engine/support/ds_values.h"

namespace {

// array_create with a value stores one copy per element: beyond this many
// (256 MiB of values) the request is refused.
constexpr int32_t kMaxCreatedElements = 1 << 24;
constexpr int64_t kLargestFlatIndex = INT32_MAX;

// The kind word exactly that of an array (no bits above the kind).
bool ArrayKind(const RValue& v) {
    return v.kind == VALUE_ARRAY;
}

int64_t FlatIndex2D(int32_t row, int32_t column) {
    return int64_t{row} * ARRAY_INDEX_ROW_LENGTH + column;
}

// The element at a flat index, or null where there is none.
RValue* ElementAt(RefArray* a, int64_t flat) {
    if (flat < 0 || flat > kLargestFlatIndex) return nullptr;
    int32_t r, c;
    SplitArrayIndex(static_cast<int32_t>(flat), &r, &c);
    ArrayRow* row = ArrayRowAt(a, r);
    return (row && c < row->m_Length) ? &row->m_Elements[c] : nullptr;
}

// Stores a copy of v in place, growing the array; an index that addresses
// nothing stores nothing and is recorded as a failed access.
void StoreAt(RValue& arrayValue, const RValue& v, int64_t flat) {
    if (flat >= 0 && flat <= kLargestFlatIndex) {
        SetArrayElement(&arrayValue, &v, static_cast<int32_t>(flat));
        return;
    }
    RefArray* a = arrayValue.pArray;
    const auto row = static_cast<int32_t>(flat / ARRAY_INDEX_ROW_LENGTH);
    const ArrayRow* r = ArrayRowAt(a, row);
    ArrayErrorInfo = {true, row, static_cast<int32_t>(flat % ARRAY_INDEX_ROW_LENGTH),
                      a ? a->m_RowCount : 0, r ? r->m_Length : -1};
}

// The element's value or the real 0 where there is none.
void CopyElementOrZero(RValue& result, RefArray* a, int64_t flat) {
    const RValue* e = ElementAt(a, flat);
    result = e ? *e : RValue::Real(0.0);
}

enum class SetForm { Plain, Pre, Post };

// The checks of array_set and array_set_pre: the count first, then the kind.
bool SetArgumentsValid(const RValue* args, int argc, int expected, const char* name) {
    const bool array = ArrayKind(args[0]);
    if (argc != expected || (array && !args[0].pArray)) {
        if (array)
            RuntimeError("%s :: takes %d arguments", name, expected);
        else
            RuntimeError("%s :: argument 0 is not an array", name);
        return false;
    }
    if (!array) {
        RuntimeError("%s :: argument 0 is not an array", name);
        return false;
    }
    return true;
}

void ArraySet(RValue& result, int argc, RValue* args, SetForm form) {
    if (form == SetForm::Post) {
        // The post form reads before it writes, with the read's own check.
        if (!args[0].IsArray()) {
            RuntimeError("trying to index a variable which is not an array");
            return;
        }
        const int32_t index = GetArgInt32(args, 1);
        CopyElementOrZero(result, args[0].pArray, index);
        StoreAt(args[0], args[2], index);
        return;
    }
    if (!SetArgumentsValid(args, argc, 3, "array_set")) return;
    StoreAt(args[0], args[2], GetArgInt32(args, 1));
    if (form == SetForm::Pre) result = args[2];
}

void ArraySet2D(RValue& result, int argc, RValue* args, SetForm form) {
    if (!SetArgumentsValid(args, argc, 4, "array_set_2d")) return;
    const int32_t row = GetArgInt32(args, 1);
    const int32_t column = GetArgInt32(args, 2);
    const int64_t flat = FlatIndex2D(row, column);
    if (form == SetForm::Post) CopyElementOrZero(result, args[0].pArray, flat);
    StoreAt(args[0], args[3], flat);
    if (form == SetForm::Pre) result = args[3];
}

bool ArraysEqual(const RefArray* a, const RefArray* b) {
    const int32_t rows = a ? a->m_RowCount : 0;
    if (rows != (b ? b->m_RowCount : 0)) return false;
    for (int32_t r = 0; r < rows; ++r) {
        const ArrayRow& ra = a->m_Rows[r];
        const ArrayRow& rb = b->m_Rows[r];
        if (ra.m_Length != rb.m_Length) return false;
        for (int32_t c = 0; c < ra.m_Length; ++c)
            if (CompareValues(&ra.m_Elements[c], &rb.m_Elements[c], ValueSettings.epsilon) != 0)
                return false;
    }
    return true;
}

}  // namespace

MATH_BUILTIN(F_ArrayLength1D) {
    const ArrayRow* row = ArrayKind(args[0]) ? ArrayRowAt(args[0].pArray, 0) : nullptr;
    result = RValue::Real(row ? row->m_Length : 0);
}

MATH_BUILTIN(F_ArrayLength2D) {
    const ArrayRow* row =
        ArrayKind(args[0]) ? ArrayRowAt(args[0].pArray, GetArgInt32(args, 1)) : nullptr;
    result = RValue::Real(row ? row->m_Length : 0);
}

MATH_BUILTIN(F_ArrayHeight2D) {
    const bool counted = argc == 1 && ArrayKind(args[0]) && args[0].pArray;
    result = RValue::Real(counted ? args[0].pArray->m_RowCount : 0);
}

MATH_BUILTIN(F_ArrayGet) {
    if (!ArrayKind(args[0]) || !args[0].pArray) return;
    const int32_t index = GetArgInt32(args, 1);
    RefArray* a = args[0].pArray;
    if (const RValue* e = ElementAt(a, index)) {
        result = *e;
        return;
    }
    int32_t r, c;
    SplitArrayIndex(index, &r, &c);
    const ArrayRow* row = ArrayRowAt(a, r);
    RuntimeError("array_get :: Index [%d,%d] out of range [%d,%d]", r, c, a->m_RowCount,
                 row ? row->m_Length : -1);
}

MATH_BUILTIN(F_ArraySet) {
    ArraySet(result, argc, args, SetForm::Plain);
}

MATH_BUILTIN(F_ArraySetPre) {
    ArraySet(result, argc, args, SetForm::Pre);
}

MATH_BUILTIN(F_ArraySetPost) {
    ArraySet(result, argc, args, SetForm::Post);
}

MATH_BUILTIN(F_ArrayGet2D) {
    if (argc != 3 || !ArrayKind(args[0]) || !args[0].pArray) return;
    const int32_t row = GetArgInt32(args, 1);
    const int32_t column = GetArgInt32(args, 2);
    CopyElementOrZero(result, args[0].pArray, FlatIndex2D(row, column));
}

MATH_BUILTIN(F_ArraySet2D) {
    ArraySet2D(result, argc, args, SetForm::Plain);
}

MATH_BUILTIN(F_ArraySet2DPre) {
    ArraySet2D(result, argc, args, SetForm::Pre);
}

MATH_BUILTIN(F_ArraySet2DPost) {
    ArraySet2D(result, argc, args, SetForm::Post);
}

MATH_BUILTIN(F_ArrayEquals) {
    result = RValue::Bool(false);
    if (argc != 2) {
        RuntimeError("array_equals :: takes 2 arguments");
        return;
    }
    for (int n = 0; n < 2; ++n) {
        if (args[n].Kind() != VALUE_ARRAY) {
            RuntimeError("array_equals :: argument %d is not an array", n);
            return;
        }
    }
    result = RValue::Bool(ArraysEqual(args[0].pArray, args[1].pArray));
}

MATH_BUILTIN(F_ArrayCreate) {
    result.ReleaseAndClear();
    result.kind = VALUE_ARRAY;
    result.pArray = CreateArray(&result);
    const int32_t size = argc >= 1 ? GetArgInt32(args, 0) : 0;
    if (size <= 0) return;
    if (argc < 2) {
        // Storing at the last index grows the row up to it with zeros.
        StoreAt(result, RValue::Real(0.0), size - 1);
        return;
    }
    if (size > kMaxCreatedElements) {
        RuntimeError("array_create :: size %d is too large (at most %d with a value)", size,
                     kMaxCreatedElements);
        return;
    }
    // The last first: the first store sizes the row at once.
    for (int32_t i = size - 1; i >= 0; --i) StoreAt(result, args[1], i);
}

MATH_BUILTIN(F_ArrayCopy) {
    if (argc != 5) {
        RuntimeError("array_copy :: takes 5 arguments");
        return;
    }
    if (args[0].Kind() != VALUE_ARRAY) {
        RuntimeError("array_copy :: argument 0 is not an array");
        return;
    }
    if (args[2].Kind() != VALUE_ARRAY) {
        RuntimeError("array_copy :: argument 2 is not an array");
        return;
    }
    const int64_t to = GetArgInt32(args, 1);
    const int64_t from = GetArgInt32(args, 3);
    const int64_t length = GetArgInt32(args, 4);
    RefArray* source = args[2].pArray;
    if (!source || source->m_RowCount == 0 || !args[0].pArray) return;
    // Only offsets whose source index can hold an element are visited: the
    // others copy nothing, and there may be two billion of them.
    const int64_t lastSource = int64_t{source->m_RowCount} * ARRAY_INDEX_ROW_LENGTH - 1;
    const int64_t first = std::max<int64_t>(0, -from);
    const int64_t last = std::min(length - 1, lastSource - from);
    // From the last to the first: copying toward higher indices within one
    // array reads every source element before it is overwritten.
    for (int64_t i = last; i >= first; --i) {
        // The store takes its copy of the element before the destination
        // grows, so an element of the destination itself stays readable.
        if (const RValue* e = ElementAt(source, from + i)) StoreAt(args[0], *e, to + i);
    }
}
