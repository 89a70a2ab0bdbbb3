// Array values: element reads and writes with copy on write.
//
// Rows and elements grow exactly to the index written (no spare capacity);
// new elements are the number 0. When an element block moves, nested arrays
// whose owner was an element of it follow it to the new address.
#include "engine/runtime/ref_array.h"

#include <cstring>

#include "engine/runtime/memory_manager.h"
#include "engine/runtime/runtime_error.h"

ArrayErrorInfoRecord ArrayErrorInfo = {false, 0, 0, 0, 0};

namespace {

// Kept apart from ArrayErrorInfo: that record is a report other modules read
// and overwrite whole, this one is working storage nobody else sees.
struct ArrayScratch {
    // Receives writes at a negative index and stands for elements that a
    // failed read cannot return; its content is discarded before each use.
    RValue cell;
};
ArrayScratch g_scratch;

// All callers share this one cell, so what a returned pointer holds lasts only until the next
// call.
RValue* ScratchCell() {
    g_scratch.cell.ReleaseAndClear();
    return &g_scratch.cell;
}

// rowCount must exceed the present count, since their difference sizes the memset. Row pointers
// taken earlier are stale afterwards.
void GrowRows(RefArray* a, int32_t rowCount) {
    const int32_t old = a->m_RowCount;
    a->m_Rows = static_cast<ArrayRow*>(MemoryManager::Realloc(
        a->m_Rows, sizeof(ArrayRow) * static_cast<size_t>(rowCount), __FILE__, __LINE__));
    std::memset(static_cast<void*>(a->m_Rows + old), 0,
                sizeof(ArrayRow) * static_cast<size_t>(rowCount - old));
    a->m_RowCount = rowCount;
}

void GrowRow(ArrayRow* row, int32_t length) {
    RValue* old = row->m_Elements;
    const int32_t oldLength = row->m_Length;
    auto* moved = static_cast<RValue*>(MemoryManager::Realloc(
        old, sizeof(RValue) * static_cast<size_t>(length), __FILE__, __LINE__));
    std::memset(static_cast<void*>(moved + oldLength), 0,
                sizeof(RValue) * static_cast<size_t>(length - oldLength));
    // The old block may be gone, so owners are compared as plain addresses: an array in element 2
    // follows only if its owner was oldBase + 2 * sizeof(RValue). Nested arrays owned by some
    // other value keep that owner.
    if (old && moved != old) {
        const auto oldBase = reinterpret_cast<uintptr_t>(old);
        for (int32_t c = 0; c < oldLength; ++c) {
            RValue& e = moved[c];
            if (e.IsArray() && reinterpret_cast<uintptr_t>(e.pArray->m_Owner) ==
                                   oldBase + sizeof(RValue) * static_cast<size_t>(c)) {
                e.pArray->m_Owner = &e;
            }
        }
    }
    row->m_Elements = moved;
    row->m_Length = length;
}

void RecordFailure(RefArray* a, int32_t r, int32_t c) {
    const ArrayRow* row = ArrayRowAt(a, r);
    ArrayErrorInfo = {true, r, c, a ? a->m_RowCount : 0, row ? row->m_Length : -1};
}

// Places a held copy at index of a; drops it when the index is negative.
void StoreElement(RefArray* a, const RValueBits& held, int32_t index) {
    int32_t r, c;
    SplitArrayIndex(index, &r, &c);
    // With L for ARRAY_INDEX_ROW_LENGTH, index L + 1 is row 1, column 1: an empty array grows to
    // two rows, the second to two elements, while the first keeps length 0.
    if (r >= a->m_RowCount) GrowRows(a, r + 1);
    // Division truncates towards zero, so index -1 gives row 0, column -1, and testing the row
    // alone would let it through. This function owns held, so it must be dropped on this path.
    if (r < 0 || c < 0) {
        RecordFailure(a, r, c);
        RValue::DropCopy(held);
        return;
    }
    ArrayRow* row = &a->m_Rows[r];
    if (c >= row->m_Length) GrowRow(row, c + 1);
    RValue& e = row->m_Elements[c];
    // held no longer depends on the source, which may be this very element or lie in the block
    // GrowRow just moved.
    e.ReleaseAndClear();
    e.PlaceCopy(held);
}

void MakeOwnArray(RValue* v) {
    v->ReleaseAndClear();
    v->kind = VALUE_ARRAY;
    v->pArray = CreateArray(v);
}

}  // namespace

// The row fields are not set here, so the block has to arrive zeroed for the array to start
// without rows. The returned pointer carries the single reference.
RefArray* CreateArray(RValue* owner) {
    auto* a =
        static_cast<RefArray*>(MemoryManager::Alloc(sizeof(RefArray), __FILE__, __LINE__, true));
    a->m_RefCount = 1;
    a->m_Owner = owner;
    return a;
}

RefArray* CopyArray(RefArray* source, RValue* newOwner) {
    if (!source) return nullptr;
    RefArray* a = CreateArray(newOwner);
    a->m_RowCount = source->m_RowCount;
    if (a->m_RowCount > 0) {
        a->m_Rows = static_cast<ArrayRow*>(MemoryManager::Alloc(
            sizeof(ArrayRow) * static_cast<size_t>(a->m_RowCount), __FILE__, __LINE__, true));
    }
    for (int32_t r = 0; r < a->m_RowCount; ++r) {
        const ArrayRow& from = source->m_Rows[r];
        // An empty row stays as allocated, with null elements and length 0.
        if (from.m_Length <= 0) continue;
        ArrayRow& to = a->m_Rows[r];
        to.m_Length = from.m_Length;
        to.m_Elements = static_cast<RValue*>(MemoryManager::Alloc(
            sizeof(RValue) * static_cast<size_t>(from.m_Length), __FILE__, __LINE__, true));
        for (int32_t c = 0; c < from.m_Length; ++c) {
            to.m_Elements[c].PlaceCopy(RValue::TakeCopy(from.m_Elements[c]));
        }
    }
    // The caller replaces its pointer with the copy, so its reference to source ends here. The
    // callers below copy only when the count is not 1: a count of 3 drops to 2 and the copy starts
    // at 1.
    RefCount_Lock();
    --source->m_RefCount;
    RefCount_Unlock();
    return a;
}

bool GetArrayElement(RValue* target, RValue* source, int32_t index) {
    if (source->IsArray()) {
        RefArray* a = source->pArray;
        // An array without an owner is adopted by the value it is read through. That value's later
        // writes change it in place, while other holders copy first when the count is not 1.
        if (!a->m_Owner) a->m_Owner = source;
        if (index == ARRAY_INDEX_NONE) {
            *target = *source;
            return true;
        }
        int32_t r, c;
        SplitArrayIndex(index, &r, &c);
        ArrayRow* row = ArrayRowAt(a, r);
        if (row && c >= 0 && c < row->m_Length) {
            *target = row->m_Elements[c];
            return true;
        }
        RecordFailure(a, r, c);
        target->ReleaseAndClear();
        target->kind = VALUE_REAL;
        return false;
    }
    if (index != ARRAY_INDEX_NONE) RuntimeError("trying to index a variable which is not an array");
    *target = *source;
    return true;
}

// Neither owner nor count is looked at, so the write reaches every value that shares this array. A
// value that is not an array is left alone.
void SetArrayElement(RValue* arrayValue, const RValue* source, int32_t index) {
    if (!arrayValue->IsArray()) return;
    MemoryManager::PushContext("Array Set Value");
    StoreElement(arrayValue->pArray, RValue::TakeCopy(*source), index);
    MemoryManager::PopContext();
}

void SetValueAtIndex(RValue* target, const RValue* source, int32_t index) {
    if (index < 0 && index != ARRAY_INDEX_NONE) {
        // Refused before the target is made an array: a failed element
        // write leaves the variable as it was.
        int32_t r, c;
        SplitArrayIndex(index, &r, &c);
        RecordFailure(target->IsArray() ? target->pArray : nullptr, r, c);
        return;
    }
    if (index == ARRAY_INDEX_NONE) {
        if (target->Kind() == VALUE_ARRAY && source->IsArray() && !source->pArray->m_Owner) {
            source->pArray->m_Owner = const_cast<RValue*>(source);
        }
        *target = *source;
        return;
    }
    if (target->IsArray()) {
        RefArray* a = target->pArray;
        // Say two values share an array owned by the first, count 2. A write through the second
        // copies it, leaving both counts at 1; a write through the first goes in place and shows
        // in both.
        if (a->m_Owner != target && a->m_RefCount != 1) target->pArray = CopyArray(a, target);
    }
    // Held before target is released: the source may be target itself.
    const RValueBits held = RValue::TakeCopy(*source);
    if (!target->IsArray()) MakeOwnArray(target);
    if (!target->pArray->m_Owner) target->pArray->m_Owner = target;
    MemoryManager::PushContext("Array Set Value");
    StoreElement(target->pArray, held, index);
    MemoryManager::PopContext();
}

// Rows and elements grow before the caller writes, so merely asking for an element can change
// value. The pointer lasts until that row moves or the array is freed.
RValue* GetArrayElementRef(RValue* value, int32_t index) {
    int32_t r, c;
    SplitArrayIndex(index, &r, &c);
    if (!value->IsArray()) {
        MakeOwnArray(value);
    } else if (value->pArray->m_Owner != value && value->pArray->m_RefCount != 1) {
        value->pArray = CopyArray(value->pArray, value);
    }
    RefArray* a = value->pArray;
    if (r >= a->m_RowCount) GrowRows(a, r + 1);
    if (r < 0 || c < 0) {
        RuntimeError("Array index must be positive");
        return ScratchCell();
    }
    ArrayRow* row = &a->m_Rows[r];
    if (c >= row->m_Length) GrowRow(row, c + 1);
    return &row->m_Elements[c];
}

// Neither grows nor copies the array, so a write through the returned element pointer shows in
// every value that shares it.
RValue* RValue::operator[](int index) {
    if (!IsArray()) {
        RuntimeError("trying to index variable that is not an array");
        return this;
    }
    int32_t r, c;
    SplitArrayIndex(index, &r, &c);
    if (!pArray->m_Owner) pArray->m_Owner = this;
    ArrayRow* row = ArrayRowAt(pArray, r);
    if (!row) {
        RuntimeError("first index out of bounds request %d maximum size is %d", r,
                     pArray->m_RowCount);
        return ScratchCell();
    }
    if (c < 0 || c >= row->m_Length) {
        RuntimeError("second index out of bounds request %d,%d maximum size is %d", r, c,
                     row->m_Length);
        return ScratchCell();
    }
    return &row->m_Elements[c];
}

// Null stands for a missing element as well as for a value that is not an array; neither case
// touches ArrayErrorInfo, unlike GetArrayElement.
RValue* GetArrayElementForCopy(RValue* value, int32_t index) {
    if (value->kind == VALUE_UNSET) {
        RuntimeError("ARRAY argument is unset");
        return nullptr;
    }
    if (!value->IsArray()) return nullptr;
    int32_t r, c;
    SplitArrayIndex(index, &r, &c);
    ArrayRow* row = ArrayRowAt(value->pArray, r);
    return (row && c >= 0 && c < row->m_Length) ? &row->m_Elements[c] : nullptr;
}
