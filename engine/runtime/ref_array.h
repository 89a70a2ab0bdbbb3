// Array values: making, copying, reading and writing elements with copy on
// write, and the record of the last failed element access.
#pragma once

#include <cstdint>

#include "engine/runtime/rvalue.h"

// The last failed element access. Reads and writes set it and never clear
// it; the array built-ins and the bytecode machine read it to report.
struct ArrayErrorInfoRecord {
    bool failed;
    int32_t row;
    int32_t column;
    int32_t rowCount;      // 0 when there is no array
    int32_t elementCount;  // -1 when the row does not exist
};
extern ArrayErrorInfoRecord ArrayErrorInfo;

inline void SplitArrayIndex(int32_t index, int32_t* row, int32_t* column) {
    *row = index / ARRAY_INDEX_ROW_LENGTH;
    *column = index % ARRAY_INDEX_ROW_LENGTH;
}

// A new array: reference count 1, no rows, the given owner.
RefArray* CreateArray(RValue* owner);
// A shallow copy owned by newOwner (nested arrays are shared). The source
// loses one reference (the value that asked for the copy) and is never freed
// here. Null gives null.
RefArray* CopyArray(RefArray* source, RValue* newOwner);

// Reads element index of source (or, for ARRAY_INDEX_NONE, the whole value)
// into target. An index outside the array sets ArrayErrorInfo, makes target
// the number 0 and returns false.
bool GetArrayElement(RValue* target, RValue* source, int32_t index);
// Stores a copy of source at index of the array held by arrayValue, growing
// rows and elements as needed. A negative row or column stores nothing.
void SetArrayElement(RValue* arrayValue, const RValue* source, int32_t index);
// The general store of variable setters: plain assignment for
// ARRAY_INDEX_NONE, else an element store with copy on write. A negative
// index sets ArrayErrorInfo and changes nothing.
void SetValueAtIndex(RValue* target, const RValue* source, int32_t index);
// The element to write into, making value an array of its own first. A
// negative index raises "Array index must be positive" and returns a scratch
// cell whose content is discarded, so a caller that writes without testing
// stays safe.
RValue* GetArrayElementRef(RValue* value, int32_t index);
// The element at index without any change (for array_copy), or null. An unset
// value raises "ARRAY argument is unset".
RValue* GetArrayElementForCopy(RValue* value, int32_t index);

// Row r of a (null when r is out of range).
inline ArrayRow* ArrayRowAt(RefArray* a, int32_t r) {
    return (a && r >= 0 && r < a->m_RowCount) ? &a->m_Rows[r] : nullptr;
}
