// Element stores: dense records with a map for far writes.
#include "engine/objrt/js_element_store.h"

#include <algorithm>
#include <vector>

#include "engine/objrt/js_error.h"
#include "engine/runtime/gc_context.h"
#include "engine/runtime/memory_manager.h"
#include "engine/runtime/object_base.h"
#include "engine/runtime/value_pool.h"

namespace {

// How far past the dense part a write may land and still grow it: the
// dense part at most doubles (plus this slack) per write, and it never grows
// past twice the writes made so far (plus the slack), so a
// script never makes the store allocate much more than the elements it
// wrote. Writes spread thinly past the end go to the map instead.
constexpr uint32_t kDenseSlack = 4096;

void CountWrite(ZKObjectBase* s) {
    if (s->m_ElementWrites != 0xFFFFFFFFu) ++s->m_ElementWrites;
}

void SetKinds(RValue* cells, uint32_t n, uint32_t kind) {
    for (uint32_t i = 0; i < n; ++i) {
        cells[i].v64 = 0;
        cells[i].flags = 0;
        cells[i].kind = kind;
    }
}

// Grows the dense part to n records (new ones get the store's initial kind)
// and moves map entries below n into it. False when memory cannot be had.
bool GrowDense(ZKObjectBase* s, uint32_t n) {
    const uint32_t old = JS_StoreCapacity(s);
    if (n <= old) return true;
    if (n > 0x7FFFFFFFu) return false;
    auto* cells = static_cast<RValue*>(
        MemoryManager::Realloc(s->m_Slots, sizeof(RValue) * static_cast<size_t>(n), __FILE__, __LINE__));
    if (!cells) return false;
    s->m_Slots = cells;
    SetKinds(cells + old, n - old, s->m_InitialKind);
    s->m_SlotCapacity = static_cast<int32_t>(n);
    if (!s->m_VarMap) return true;
    std::vector<int32_t> moved;
    const CVariableMap::Entry* entries = s->m_VarMap->Entries();
    for (int32_t i = 0; i < s->m_VarMap->Capacity(); ++i) {
        if (entries[i].hash == 0) continue;
        const uint32_t index = JS_StoreKeyIndex(entries[i].key);
        if (index >= n) continue;
        RValue* cell = entries[i].value;
        RValue& target = cells[index];
        target.v64 = cell->v64;  // the record moves whole: its references move with it
        target.flags = cell->flags;
        target.kind = cell->kind;
        GetValuePool().FreeCell(cell);
        moved.push_back(entries[i].key);
    }
    for (int32_t key : moved) s->m_VarMap->Delete(key);
    return true;
}

RValue* SparseCell(ZKObjectBase* s, uint32_t index, bool create) {
    if (index > JS_MAX_ELEMENT_INDEX) return nullptr;
    const auto key = static_cast<int32_t>(index);
    if (s->m_VarMap) {
        if (RValue** found = s->m_VarMap->Find(key)) return *found;
    }
    if (!create) return nullptr;
    RValue* cell = s->FindOrAllocVar(key);
    cell->v64 = 0;
    cell->flags = 0;
    cell->kind = VALUE_UNSET;
    return cell;
}

// The record to write at index, made when needed.
RValue* WritableCell(ZKObjectBase* s, uint32_t index) {
    const uint32_t capacity = JS_StoreCapacity(s);
    if (index < capacity) return &s->m_Slots[index];
    const uint64_t reach = 2ull * capacity + kDenseSlack;
    const uint32_t grown = std::max<uint32_t>(capacity + capacity / 2, index + 1);
    const uint64_t budget = 2ull * s->m_ElementWrites + kDenseSlack;
    if (index < reach && grown <= budget) {
        if (!GrowDense(s, std::max<uint32_t>(grown, 8))) return nullptr;
        return &s->m_Slots[index];
    }
    return SparseCell(s, index, true);
}

}  // namespace

ZKObjectBase* JS_NewElementStore(uint32_t capacity, uint32_t initialKind) {
    ZKObjectBase* s = ZKObjectBase::Alloc(0, initialKind, false);
    s->m_ClassName = "Object";
    s->m_InitialKind = initialKind;
    if (!GrowDense(s, std::min(capacity, JS_STORE_EAGER_LIMIT))) {
        JS_ThrowRangeError("NoMessage");
    }
    s->m_SlotCount = 0;
    return s;
}

uint32_t JS_StoreLength(const ZKObjectBase* s) {
    return static_cast<uint32_t>(s->m_SlotCount);
}

void JS_StoreSetRawLength(ZKObjectBase* s, uint32_t length) {
    s->m_SlotCount = static_cast<int32_t>(length);
}

uint32_t JS_StoreCapacity(const ZKObjectBase* s) {
    return s->m_Slots ? static_cast<uint32_t>(s->m_SlotCapacity) : 0;
}

RValue* JS_StoreCell(ZKObjectBase* s, uint32_t index) {
    if (index < JS_StoreCapacity(s)) return &s->m_Slots[index];
    return SparseCell(s, index, false);
}

bool JS_StoreWrite(ZKObjectBase* s, uint32_t index, const RValue* value, uint32_t attributes) {
    GCContext_Push(s);
    RValue* cell = WritableCell(s, index);
    CountWrite(s);
    if (!cell) {
        GCContext_Pop();
        JS_ThrowRangeError("NoMessage");
        return false;
    }
    const RValueBits bits = RValue::TakeCopy(*value);
    cell->ReleaseAndClear();
    cell->PlaceCopy(bits);
    cell->flags = attributes;
    GCContext_Pop();
    return true;
}

void JS_StorePlace(ZKObjectBase* s, uint32_t index, RValue* value, uint32_t attributes) {
    RValue* cell = &s->m_Slots[index];
    CountWrite(s);
    cell->ReleaseAndClear();
    // The record moves whole: its references move with it.
    cell->v64 = value->v64;
    cell->kind = value->kind;
    cell->flags = attributes;
    value->SetCleared();
}

bool JS_ArraySetElement(ZKObjectBase* s, uint32_t index, const RValue* value) {
    const uint32_t length = JS_StoreLength(s);
    if (!JS_StoreWrite(s, index, value, JS_ELEMENT_ATTRIBUTES)) return false;
    if (index >= length) {
        // Holes between the old end and the new element read as undefined,
        // where they have records; beyond the dense part they stay absent.
        const uint32_t dense = std::min(index, JS_StoreCapacity(s));
        for (uint32_t i = length; i < dense; ++i) {
            if (s->m_Slots[i].Kind() == VALUE_UNSET) s->m_Slots[i].SetCleared();
        }
        JS_StoreSetRawLength(s, index + 1);
    }
    return true;
}

bool JS_StoreResize(ZKObjectBase* s, uint32_t n) {
    const uint32_t capacity = JS_StoreCapacity(s);
    for (uint32_t i = n; i < capacity; ++i) {
        s->m_Slots[i].ReleaseAndClear();
        s->m_Slots[i].kind = VALUE_UNSET;
    }
    // The cut records leave the dense part: growing the length again later
    // makes fresh undefined records there, not holes.
    if (n < capacity) s->m_SlotCapacity = static_cast<int32_t>(n);
    const uint32_t kept = std::min(n, capacity);
    if (s->m_VarMap) {
        std::vector<int32_t> cut;
        const CVariableMap::Entry* entries = s->m_VarMap->Entries();
        for (int32_t i = 0; i < s->m_VarMap->Capacity(); ++i) {
            if (entries[i].hash == 0 || JS_StoreKeyIndex(entries[i].key) < n) continue;
            entries[i].value->ReleaseAndClear();
            GetValuePool().FreeCell(entries[i].value);
            cut.push_back(entries[i].key);
        }
        for (int32_t key : cut) s->m_VarMap->Delete(key);
    }
    if (n > kept) {
        // New room up to the eager limit reads undefined; past it the
        // records are made when written.
        const uint32_t room = std::min(n, std::max(kept, JS_STORE_EAGER_LIMIT));
        if (room > kept) {
            const uint32_t kind = s->m_InitialKind;
            s->m_InitialKind = VALUE_UNDEFINED;
            const bool grown = GrowDense(s, room);
            s->m_InitialKind = kind;
            if (!grown) {
                JS_ThrowRangeError("NoMessage");
                return false;
            }
        }
    }
    JS_StoreSetRawLength(s, n);
    return true;
}
