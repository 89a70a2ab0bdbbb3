// For-in iteration over own and inherited keys.
#include "engine/objrt/js_for_in.h"

#include <algorithm>
#include <unordered_set>
#include <cstdio>
#include <vector>

#include "engine/objrt/js_convert.h"
#include "engine/objrt/js_element_store.h"
#include "engine/objrt/js_error.h"
#include "engine/objrt/js_lib_string.h"
#include "engine/objrt/js_object.h"
#include "engine/objrt/js_runtime.h"
#include "engine/runtime/runtime_error.h"
#include "engine/runtime/string_values.h"
#include "engine/script/variable_names.h"

namespace {

enum State { kWalkMap, kWalkElements, kWalkSparse, kDone };

}  // namespace

struct ForInIterator {
    ZKObjectBase* object = nullptr;
    State state = kDone;
    uint32_t position = 0;
    uint32_t requiredAttributes = 1;
    bool walkPrototypes = true;
    bool includeInternal = false;
    ZKObjectBase* start = nullptr;  // the loop's object, on prototype levels
    ForInIterator* prototype = nullptr;
    std::vector<uint32_t> sparse;  // element indices past the dense part, sorted
};

namespace {

void SetUnset(RValue* v) {
    v->v64 = 0;
    v->flags = 0;
    v->kind = VALUE_UNSET;
}

// The next own key and its value (bitwise); false when this level is done.
bool NextOwn(ForInIterator* r, std::string* key, RValue* value) {
    ZKObjectBase* o = r->object;
    SetUnset(value);
    if (r->state == kWalkMap) {
        // The position-th occupied entry, found by rescanning: entries may
        // come and go while the loop runs.
        const CVariableMap* map = o->m_VarMap;
        uint32_t seen = 0;
        const int32_t capacity = map ? map->Capacity() : 0;
        const CVariableMap::Entry* entries = map ? const_cast<CVariableMap*>(map)->Entries() : nullptr;
        for (int32_t i = 0; i < capacity; ++i) {
            if (entries[i].hash == 0) continue;
            if (seen++ < r->position) continue;
            ++r->position;
            // Internal cells sit at negative keys and have no name.
            const char* name = entries[i].key >= 0 ? Variable_InstanceSlotName(entries[i].key) : nullptr;
            *key = name ? name : "";
            if (name) {
                const RValue* cell = entries[i].value;
                value->v64 = cell->v64;
                value->flags = cell->flags;
                value->kind = cell->kind;
            }
            return true;
        }
        r->state = kWalkElements;
        r->position = 0;
    }
    ZKObjectBase* store = JS_ElementStore(o);
    if (r->state == kWalkElements && !store) {
        // A String wrapper's index properties hold undefined with all three
        // attributes; one the object keeps a cell of its own for (redefined
        // or deleted) came out, or was dropped, with the variable map.
        const int32_t units = JS_StringWrapperUnits(o);
        if (units > 0 && r->position < static_cast<uint32_t>(units)) {
            *key = std::to_string(r->position++);
            const int32_t slot = FindVariableSlot(o, key->c_str());
            if (slot < 0 || !o->m_VarMap || !o->m_VarMap->Find(slot)) {
                value->v64 = 0;
                value->flags = JS_ATTR_ALL;
                value->kind = VALUE_UNDEFINED;
            }
            return true;
        }
        r->state = kDone;
        return false;
    }
    if (r->state == kWalkElements) {
        const uint32_t dense = store ? std::min(JS_StoreLength(store), JS_StoreCapacity(store)) : 0;
        if (r->position < dense) {
            const uint32_t i = r->position++;
            *key = std::to_string(i);
            const RValue* cell = JS_StoreCell(store, i);
            value->v64 = cell->v64;
            value->flags = cell->flags;
            value->kind = cell->kind;
            return true;
        }
        r->state = kWalkSparse;
        r->position = 0;
        if (store && store->m_VarMap) {
            const CVariableMap::Entry* entries = store->m_VarMap->Entries();
            for (int32_t i = 0; i < store->m_VarMap->Capacity(); ++i) {
                if (entries[i].hash != 0) r->sparse.push_back(JS_StoreKeyIndex(entries[i].key));
            }
            std::sort(r->sparse.begin(), r->sparse.end());
        }
    }
    if (r->state == kWalkSparse && r->position < r->sparse.size()) {
        const uint32_t index = r->sparse[r->position++];
        if (store && index < JS_StoreLength(store)) {
            if (const RValue* cell = JS_StoreCell(store, index)) {
                value->v64 = cell->v64;
                value->flags = cell->flags;
                value->kind = cell->kind;
            }
        }
        *key = std::to_string(index);
        return true;
    }
    r->state = kDone;
    return false;
}

bool SameFound(ZKObjectBase* from, ZKObjectBase* level, const std::string& key) {
    RValue a;
    RValue b;
    JS_GetProperty(from, &a, key.c_str());
    JS_GetProperty(level, &b, key.c_str());
    const bool same = a.kind == b.kind && a.v64 == b.v64;
    a.SetCleared();
    b.SetCleared();
    return same;
}

// The loops' iterators not yet ended. An iterator value is a bare pointer
// that bytecode can copy, drop or hand back twice: only a pointer listed
// here is followed or freed, and a loop left without its end (a throw, an
// error, a return from inside it) is freed with the runtime's other state.
std::unordered_set<ForInIterator*>& LiveLoops() {
    static auto* live = new std::unordered_set<ForInIterator*>();
    return *live;
}

ForInIterator* LiveIterator(const RValue& value) {
    if (value.Kind() != VALUE_ITERATOR) return nullptr;
    auto* r = static_cast<ForInIterator*>(value.ptr);
    return LiveLoops().count(r) ? r : nullptr;
}

}  // namespace

void JS_ForInFreeAll() {
    for (ForInIterator* r : LiveLoops()) ForInIterator_Free(r);
    LiveLoops().clear();
}

ForInIterator* ForInIterator_New(ZKObjectBase* object, uint32_t requiredAttributes, bool walkPrototypes,
                                 bool includeInternal) {
    auto* r = new ForInIterator();
    r->object = object;
    r->requiredAttributes = requiredAttributes;
    r->walkPrototypes = walkPrototypes;
    r->includeInternal = includeInternal;
    const bool empty = !object || (!object->m_VarMap && !JS_ElementStore(object));
    r->state = empty ? kDone : kWalkMap;
    return r;
}

bool ForInIterator_Next(ForInIterator* r, std::string* key) {
    RValue value;
    while (r->state != kDone) {
        if (!NextOwn(r, key, &value)) break;
        const bool internal = key->size() >= 3 && key->compare(0, 2, "[[") == 0;
        const bool keep = !key->empty() && (r->includeInternal || !internal) && value.Kind() != VALUE_UNSET &&
                          (r->requiredAttributes == 0 || (value.flags & r->requiredAttributes) != 0) &&
                          (!r->start || SameFound(r->start, r->object, *key));
        value.SetCleared();
        if (keep) return true;
    }
    if (!r->walkPrototypes) return false;
    if (!r->prototype) {
        ZKObjectBase* next = r->object ? r->object->m_Prototype : nullptr;
        if (!next) return false;
        r->prototype = ForInIterator_New(next, r->requiredAttributes, true, false);
        r->prototype->start = r->start ? r->start : r->object;
    }
    return ForInIterator_Next(r->prototype, key);
}

void ForInIterator_Free(ForInIterator* r) {
    while (r) {
        ForInIterator* next = r->prototype;
        delete r;
        r = next;
    }
}

void JS_OpForInIterator(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    result.ReleaseAndClear();
    if (argc < 1) return;
    const uint32_t k = args[0].Kind();
    if (k == VALUE_UNDEFINED || k == VALUE_NULL || k == VALUE_UNSET) return;
    RValue object;
    if (F_JS_ToObject(&object, &args[0]) != JS_OK || object.Kind() != VALUE_OBJECT) {
        JS_ThrowTypeError("Cannot convert argument of for-in loop to an object");
        return;
    }
    auto* r = ForInIterator_New(object.pObj, JS_ATTR_ENUMERABLE, true, false);
    LiveLoops().insert(r);
    result.ptr = r;
    result.kind = VALUE_ITERATOR;
}

void JS_OpForInIteratorGetNext(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    ForInIterator* r = argc < 1 ? nullptr : LiveIterator(args[0]);
    if (!r) {
        RuntimeError("For-in loop stack inbalance - expecting the iterator to be on top of the stack at this point");
        return;
    }
    std::string key;
    result.ReleaseAndClear();
    if (ForInIterator_Next(r, &key)) SetStringValue(&result, key.c_str());
}

void JS_OpForInIteratorDelete(RValue&, CInstance*, CInstance*, int argc, RValue* args) {
    if (argc < 1 || args[0].Kind() == VALUE_UNDEFINED) return;
    if (args[0].Kind() != VALUE_ITERATOR) {
        RuntimeError("For-in loop stack inbalance - expecting the iterator to be on top of the stack at this point");
        return;
    }
    // An iterator already ended (a second copy of its value) is not freed again.
    if (ForInIterator* r = LiveIterator(args[0])) {
        LiveLoops().erase(r);
        ForInIterator_Free(r);
    }
    args[0].ptr = nullptr;
}
