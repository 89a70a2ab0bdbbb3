/*
 * Reads a dynamically typed value as a plain number, truth value, pointer or hash key by switching
 * on its kind. Strings are parsed from their leading characters, and a missing string record or
 * text counts as 0. Except when hashing, an array is followed down its element 0 to a value that
 * is not an array, after a check that the chain ends, and the same function then converts that
 * value. Hashing takes strings and arrays as keys in their own right. The error branches still
 * return a result, so callers go on with it if the error call returns.
 */
#include "engine/runtime/value_conversions.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "engine/runtime/crc32.h"
#include "engine/runtime/ref_array.h"
#include "engine/runtime/runtime_error.h"

namespace {

// The array held at element 0 of a, or null when that element is absent or
// not an array. Reads only.
const RefArray* NestedAtZero(const RefArray* a) {
    const ArrayRow* row = ArrayRowAt(const_cast<RefArray*>(a), 0);
    if (!row || row->m_Length < 1 || !row->m_Elements[0].IsArray()) return nullptr;
    return row->m_Elements[0].pArray;
}

// True when following element 0 from a comes back to an array already
// passed (an array holding itself at element 0, directly or through others).
bool ZeroChainCycles(const RefArray* a) {
    // Two walkers follow the chain, fast taking two steps for each one of slow. In a loop they
    // must meet; otherwise fast reaches the end first. An array holding itself at element 0 is
    // found in the first round, as both are back at a. The slow walker needs no null check because
    // fast has already passed every array it visits.
    const RefArray* slow = a;
    const RefArray* fast = a;
    for (;;) {
        fast = NestedAtZero(fast);
        if (!fast) return false;
        fast = NestedAtZero(fast);
        if (!fast) return false;
        slow = NestedAtZero(slow);
        if (slow == fast) return true;
    }
}

// The first value that is not an array when following element 0 of an array
// value (each element 0 made when absent). A chain that never ends gives
// undefined: it is detected before anything is made, since each step may
// copy a shared array and so would grow the chain without end.
const RValue* ArrayElementZero(const RValue* value) {
    // Static because the caller reads it through the returned pointer after this function has
    // ended; it then converts to 0 or false.
    static const RValue kUndefined;
    if (value->IsArray() && ZeroChainCycles(value->pArray)) return &kUndefined;
    const RValue* e = value;
    while (e->Kind() == VALUE_ARRAY) e = GetArrayElementRef(const_cast<RValue*>(e), 0);
    return e;
}

const char* StringText(const RValue* value) {
    return value->pString ? value->pString->m_Text : nullptr;
}

}  // namespace

double ValueToReal(const RValue* value) {
    switch (value->Kind()) {
        case VALUE_REAL:
        case VALUE_BOOL:
            return value->val;
        case VALUE_STRING: {
            const char* t = StringText(value);
            // atof reads the longest leading number: "12abc" gives 12 and "abc" gives 0.
            return t ? std::atof(t) : 0.0;
        }
        case VALUE_ARRAY:
            // This recurses one level at most, since ArrayElementZero never returns an array.
            return ValueToReal(ArrayElementZero(value));
        case VALUE_UNDEFINED:
            return 0.0;
        case VALUE_INT32:
            return value->v32;
        case VALUE_INT64:
            // Beyond 2^53 in size a double cannot hold every integer, so the result may be
            // rounded.
            return static_cast<double>(value->v64);
        case VALUE_UNSET:
            RuntimeError("REAL argument is unset");
            return 0.0;
        default:
            RuntimeError("REAL argument incorrect type %d", static_cast<int>(value->Kind()));
            return 0.0;
    }
}

int32_t ValueToInt32(const RValue* value) {
    switch (value->Kind()) {
        case VALUE_REAL:
        case VALUE_BOOL:
            return DoubleToInt32(value->val);
        case VALUE_STRING: {
            const char* t = StringText(value);
            // Parsing stops at the first character that is not a digit, so "3.7" gives 3 and "1e3"
            // gives 1, where ValueToReal gives 3.7 and 1000.
            return t ? static_cast<int32_t>(std::strtol(t, nullptr, 10)) : 0;
        }
        case VALUE_ARRAY:
            return ValueToInt32(ArrayElementZero(value));
        case VALUE_PTR:
        case VALUE_INT64:
            // Keeps the low 32 bits: 4294967297 gives 1, whereas the same number held as a real is
            // out of range and gives INT32_MIN.
            return static_cast<int32_t>(value->v64);
        case VALUE_UNDEFINED:
            return 0;
        case VALUE_INT32:
            return value->v32;
        case VALUE_UNSET:
            RuntimeError("I32 argument is unset");
            return 0;
        default:
            RuntimeError("I32 argument incorrect type %d", static_cast<int>(value->Kind()));
            return 0;
    }
}

int64_t ValueToInt64(const RValue* value) {
    switch (value->Kind()) {
        case VALUE_REAL:
        case VALUE_BOOL:
            return DoubleToInt64(value->val);
        case VALUE_STRING: {
            const char* t = StringText(value);
            // Digits beyond the int64 range give the nearest limit, as strtoll clamps.
            return t ? static_cast<int64_t>(std::strtoll(t, nullptr, 10)) : 0;
        }
        case VALUE_ARRAY:
            return ValueToInt64(ArrayElementZero(value));
        case VALUE_PTR:
        case VALUE_INT64:
            return value->v64;
        case VALUE_UNDEFINED:
            return 0;
        case VALUE_INT32:
            return value->v32;
        case VALUE_UNSET:
            RuntimeError("I64 argument is unset");
            return 0;
        default:
            RuntimeError("I64 argument incorrect type %d", static_cast<int>(value->Kind()));
            return 0;
    }
}

bool ValueToBool(const RValue* value) {
    switch (value->Kind()) {
        case VALUE_REAL:
        case VALUE_BOOL:
            // The threshold is 0.5 rather than zero, so 0.5 itself and negative numbers are false.
            return value->val > 0.5;
        case VALUE_STRING: {
            const char* t = StringText(value);
            // Text is judged by its number: "1" is true, while "true" is false because atof finds
            // no number in it.
            return t ? std::atof(t) > 0.5 : false;
        }
        case VALUE_ARRAY:
            return ValueToBool(ArrayElementZero(value));
        case VALUE_PTR:
            return static_cast<int32_t>(value->v64) > 0;
        case VALUE_UNDEFINED:
            return false;
        case VALUE_INT32:
            return value->v32 > 0;
        case VALUE_INT64:
            return value->v64 > 0;
        case VALUE_UNSET:
            RuntimeError("bool argument is unset");
            return false;
        default:
            RuntimeError("bool argument incorrect type %d", static_cast<int>(value->Kind()));
            return false;
    }
}

int64_t ValueToPtr(const RValue* value) {
    switch (value->Kind()) {
        case VALUE_REAL:
        case VALUE_BOOL:
            return DoubleToInt64(value->val);
        case VALUE_STRING: {
            const char* t = StringText(value);
            // Text is read as hexadecimal, with or without a leading 0x, so "10" gives 16 here and
            // 10 in ValueToInt64.
            return t ? static_cast<int64_t>(std::strtoll(t, nullptr, 16)) : 0;
        }
        case VALUE_ARRAY:
            return ValueToPtr(ArrayElementZero(value));
        case VALUE_PTR:
        case VALUE_OBJECT:
        case VALUE_INT64:
            return value->v64;
        case VALUE_UNDEFINED:
            return 0;
        case VALUE_INT32:
            return value->v32;
        case VALUE_UNSET:
            RuntimeError("PTR argument is unset");
            return 0;
        default:
            RuntimeError("PTR argument incorrect type %d", static_cast<int>(value->Kind()));
            return 0;
    }
}

uint32_t ValueToHash(const RValue* value) {
    switch (value->Kind()) {
        case VALUE_REAL:
            // The fraction is dropped, so 1.2 and 1.9 share the hash 1. Equal hashes therefore do
            // not prove equal values.
            return static_cast<uint32_t>(DoubleToInt32(value->val));
        case VALUE_STRING: {
            return value->pString ? Crc32String(value->pString->m_Text) : 0;
        }
        case VALUE_ARRAY:
            // The key is the low 32 bits of the address of the row storage, not the contents. It
            // stays the same only while the array keeps that storage, and a separate array with
            // equal elements has its own.
            return value->pArray
                       ? static_cast<uint32_t>(reinterpret_cast<uintptr_t>(value->pArray->m_Rows))
                       : 0;
        case VALUE_UNDEFINED:
            return 0;
        case VALUE_UNSET:
            RuntimeError("HASH argument is unset");
            return static_cast<uint32_t>(value->v64);
        default:
            return static_cast<uint32_t>(value->v64);
    }
}
