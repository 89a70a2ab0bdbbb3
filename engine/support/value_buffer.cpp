/*
 * Turns a value into a run of bytes in a buffer and back, with two recursive routines that must
 * agree on the layout. Writing emits a kind word, then what that kind needs, and descends into
 * arrays while carrying the chain of arrays it is inside. Reading takes the kind word first and
 * lets it choose the next read, checking the bytes left before it consumes or allocates. A failure
 * at any depth stops the whole walk, and only the outermost read call releases what had been built
 * by then.
 */
#include "engine/support/value_buffer.h"

#include "engine/runtime/memory_manager.h"
#include "engine/runtime/ref_array.h"
#include "engine/runtime/string_values.h"
#include "engine/runtime/value_conversions.h"
#include "engine/support/buffer.h"

namespace {

// Keep this list in step with the switch in ReadInner: a kind missing there makes the whole read
// fail, while a kind missing here costs only that one value, which becomes undefined.
bool Readable(uint32_t kind) {
    switch (kind) {
        case VALUE_REAL:
        case VALUE_STRING:
        case VALUE_ARRAY:
        case VALUE_PTR:
        case VALUE_UNDEFINED:
        case VALUE_INT32:
        case VALUE_INT64:
        case VALUE_NULL:
        case VALUE_BOOL:
            return true;
        default:
            return false;
    }
}

bool WriteS32(IBuffer* b, int32_t i) {
    const RValue v = RValue::Real(i);
    return b->Write(buffer_s32, &v) == 0;
}

// path[0] to path[depth - 1] are the arrays being written around this value, outermost first.
bool WriteInner(const RValue* value, IBuffer* b, const RefArray** path, int depth) {
    const uint32_t kind = Readable(value->kind) ? value->kind : VALUE_UNDEFINED;
    if (!WriteS32(b, static_cast<int32_t>(kind))) return false;
    switch (kind) {
        case VALUE_REAL:
        case VALUE_BOOL: {
            // A bool uses the same eight bytes as a number; only the kind word tells them apart.
            const RValue v = RValue::Real(value->val);
            return b->Write(buffer_f64, &v) == 0;
        }
        case VALUE_STRING:
            return b->WriteString(value->pString ? value->pString->m_Text : nullptr) == 0;
        case VALUE_PTR:
        case VALUE_INT64: {
            const RValue v = RValue::Int64(value->v64);
            return b->Write(buffer_u64, &v) == 0;
        }
        case VALUE_INT32:
            return WriteS32(b, value->v32);
        case VALUE_ARRAY: {
            const RefArray* a = value->pArray;
            // The depth test also keeps path[depth] below in range, as path has kMaxValueNesting
            // slots. Only enclosing arrays are compared, so an array held twice side by side is
            // written in full both times. The kind word is already out, so a row count of 0 must
            // follow it.
            bool cycle = depth >= kMaxValueNesting;
            for (int i = 0; i < depth && !cycle; ++i) cycle = path[i] == a;
            if (!a || cycle) return WriteS32(b, 0);
            path[depth] = a;
            if (!WriteS32(b, a->m_RowCount)) return false;
            for (int32_t r = 0; r < a->m_RowCount; ++r) {
                const ArrayRow& row = a->m_Rows[r];
                if (!WriteS32(b, row.m_Length)) return false;
                for (int32_t c = 0; c < row.m_Length; ++c) {
                    if (!WriteInner(&row.m_Elements[c], b, path, depth + 1)) return false;
                }
            }
            return true;
        }
        // Undefined and null are complete with their kind word.
        default:
            return true;
    }
}

// Items are read only from written data: a grow buffer's slack past its used
// size reads as zeros, which must not pass for values.
bool ReadS32(IBuffer* b, int32_t* out) {
    RValue v;
    if (b->BytesLeft() < 4 || b->Read(buffer_s32, &v) != 0) return false;
    *out = ValueToInt32(&v);
    return true;
}

// A count of items of at least minBytes each must fit in the bytes left.
bool ReadCount(IBuffer* b, int32_t minBytes, int32_t* out) {
    if (!ReadS32(b, out)) return false;
    // Dividing avoids the overflow that multiplying a hostile count could cause: with 10 bytes
    // left and minBytes 4, at most 2 items pass. This bounds the allocations made from the count.
    return *out >= 0 && *out <= b->BytesLeft() / minBytes;
}

bool ReadInner(RValue* value, IBuffer* b, int depth);

// Elements left half-read on failure are valid values: releasing the outer
// value frees them.
bool ReadArray(RValue* value, IBuffer* b, int depth) {
    int32_t rows;
    // Four bytes is the least a row can take, its element count; below, it is the least an element
    // can take, its kind word.
    if (depth >= kMaxValueNesting || !ReadCount(b, 4, &rows)) return false;
    value->kind = VALUE_ARRAY;
    RefArray* a = value->pArray = CreateArray(value);
    if (rows > 0) {
        a->m_Rows = static_cast<ArrayRow*>(MemoryManager::Alloc(
            sizeof(ArrayRow) * static_cast<size_t>(rows), __FILE__, __LINE__, true));
        // Set before any row is read, so that a release after a failure reaches the rows already
        // filled; m_Length below is set early for the same reason.
        a->m_RowCount = rows;
    }
    for (int32_t r = 0; r < rows; ++r) {
        int32_t n;
        if (!ReadCount(b, 4, &n)) return false;
        ArrayRow& row = a->m_Rows[r];
        if (n > 0) {
            row.m_Elements = static_cast<RValue*>(MemoryManager::Alloc(
                sizeof(RValue) * static_cast<size_t>(n), __FILE__, __LINE__, true));
            row.m_Length = n;
        }
        for (int32_t c = 0; c < n; ++c) {
            if (!ReadInner(&row.m_Elements[c], b, depth + 1)) return false;
        }
    }
    return true;
}

// Reads one value; on failure whatever was made stays in value for the
// caller to release.
bool ReadInner(RValue* value, IBuffer* b, int depth) {
    // Clears without releasing, so the value must own nothing on entry.
    value->SetCleared();
    int32_t kind;
    if (!ReadS32(b, &kind)) return false;
    RValue item;
    switch (static_cast<uint32_t>(kind)) {
        case VALUE_REAL:
        case VALUE_BOOL:
            if (b->BytesLeft() < 8 || b->Read(buffer_f64, &item) != 0) return false;
            value->val = item.val;
            value->kind = static_cast<uint32_t>(kind);
            return true;
        case VALUE_INT32:
            // The kind is set only after the payload has been read, so a failed read leaves the
            // value undefined.
            if (!ReadS32(b, &value->v32)) return false;
            value->kind = VALUE_INT32;
            return true;
        case VALUE_INT64:
            if (b->BytesLeft() < 8 || b->Read(buffer_u64, &item) != 0) return false;
            value->v64 = item.v64;
            value->kind = VALUE_INT64;
            return true;
        case VALUE_PTR:
            // Consumed; an address from outside is never restored.
            return b->BytesLeft() >= 8 && b->Read(buffer_u64, &item) == 0;
        case VALUE_STRING: {
            // The text belongs to this function and is freed once the string value has been made
            // from it.
            char* text = b->BytesLeft() > 0 ? b->ReadString() : nullptr;
            if (!text) return false;
            MakeStringValue(value, text);
            MemoryManager::Free(text);
            return true;
        }
        case VALUE_UNDEFINED:
            return true;
        case VALUE_NULL:
            value->kind = VALUE_NULL;
            return true;
        case VALUE_ARRAY:
            return ReadArray(value, b, depth);
        default:
            return false;
    }
}

}  // namespace

bool WriteValueToBuffer(const RValue* value, IBuffer* buffer) {
    const RefArray* path[kMaxValueNesting];
    return WriteInner(value, buffer, path, 0);
}

bool ReadValueFromBuffer(RValue* value, IBuffer* buffer) {
    if (ReadInner(value, buffer, 0)) return true;
    // Frees a partly built array along with the elements read before the failure.
    value->ReleaseAndClear();
    return false;
}
