// Mark and sweep.
#include "engine/script/gc_collector.h"

#include <vector>

#include "engine/graphics/camera.h"
#include "engine/runtime/instance.h"
#include "engine/runtime/gc_context.h"
#include "engine/runtime/memory_manager.h"
#include "engine/runtime/object_base.h"
#include "engine/runtime/script_objects.h"
#include "engine/script/global_object.h"
#include "engine/script/scope_chain.h"
#include "engine/support/ds_handles.h"

CGCRoots GCRoots;

namespace {

bool HoldsObject(const RValue& v) {
    const uint32_t kind = v.Kind();
    return (kind == VALUE_OBJECT || kind == VALUE_ACCESSOR) && v.pObj;
}

// Marking works through an explicit stack, so that a long chain of objects
// cannot exhaust the call stack. The stack is kept between calls: the ds
// markers call in once per value, and reusing its capacity keeps marking
// free of allocations after the first collection.
std::vector<ZKObjectBase*>& PendingStack() {
    static std::vector<ZKObjectBase*> pending;
    return pending;
}

void MarkFrom(ZKObjectBase* root, uint32_t* bitmap, int32_t bitCount) {
    const uint32_t epoch = GC_Epoch();
    std::vector<ZKObjectBase*>& pending = PendingStack();
    pending.assign(1, root);
    auto push = [&pending](const RValue& v) {
        if (HoldsObject(v)) pending.push_back(v.pObj);
    };
    while (!pending.empty()) {
        ZKObjectBase* o = pending.back();
        pending.pop_back();
        if (!o || o->m_GCStamp >= epoch) continue;
        o->m_GCStamp = epoch;
        o->m_Flags &= ~OBJECT_FLAG_DISPOSED;
        if (o->m_ObjectKind == OBJECT_KIND_SCRIPTREF) {
            const auto* ref = static_cast<const CScriptRef*>(o);
            push(ref->m_Callable);
            push(ref->m_BoundSelf);
        }
        const int32_t index = o->m_SlotTableIndex;
        if (index >= 0 && index < bitCount) bitmap[index / 32] |= 1u << (index % 32);
        if (o->m_Prototype) pending.push_back(o->m_Prototype);
        if (o->m_ScopeParent) pending.push_back(o->m_ScopeParent);
        if (o->m_VarMap) {
            const CVariableMap::Entry* entries = o->m_VarMap->Entries();
            for (int32_t i = 0; i < o->m_VarMap->Capacity(); ++i) {
                if (entries[i].hash != 0) push(*entries[i].value);
            }
        }
        for (int32_t i = 0; o->m_Slots && i < o->m_SlotCapacity; ++i) push(o->m_Slots[i]);
    }
}

bool BitSet(const uint32_t* bitmap, int32_t index) {
    return (bitmap[index / 32] >> (index % 32)) & 1u;
}

}  // namespace

void GC_MarkObject(ZKObjectBase* object, uint32_t* bitmap, int32_t bitCount) {
    if (object) MarkFrom(object, bitmap, bitCount);
}

void GC_MarkValue(const RValue* value, uint32_t* bitmap, int32_t bitCount) {
    if (value && HoldsObject(*value)) MarkFrom(value->pObj, bitmap, bitCount);
}

bool GC_Collect(ZKObjectBase* object) {
    if (!ScriptObjects.on) return false;
    GC_AdvanceEpoch();
    const uint32_t epoch = GC_Epoch();
    const int32_t bitCount = ObjectSlotTable().capacity;
    const size_t words = static_cast<size_t>(bitCount + 31) / 32;
    auto* bitmap = static_cast<uint32_t*>(
        MemoryManager::Alloc(sizeof(uint32_t) * (words > 0 ? words : 1), __FILE__, __LINE__, true));

    GC_MarkObject(g_pGlobal, bitmap, bitCount);
    if (GCRoots.markRooms) GCRoots.markRooms(bitmap, bitCount);
    if (GCRoots.markRuntimeObjects) GCRoots.markRuntimeObjects(bitmap, bitCount);
    GC_MarkObject(CameraManager_ScriptInstance(), bitmap, bitCount);
    DS_Lock();
    DS_MarkAll(GC_MarkValue, bitmap, bitCount);
    DS_Unlock();

    if (object) {
        const int32_t index = object->m_SlotTableIndex;
        const bool unreachable = index < 0 || index >= bitCount || !BitSet(bitmap, index);
        MemoryManager::Free(bitmap);
        return unreachable;
    }

    // Objects made while sweeping (by dispose methods) carry the current
    // epoch and are left alone. An instance on no list that any room keeps
    // gives up what it holds; its room code still deletes it.
    for (int32_t i = 0; i < bitCount; ++i) {
        if (BitSet(bitmap, i)) continue;
        ZKObjectBase* o = ObjectSlotTable_Get(i);
        if (!o || o->m_GCStamp >= epoch) continue;
        if (o->m_ObjectKind == OBJECT_KIND_INSTANCE) {
            ZKObjectBase::ReleaseInstanceContents(o);
        } else {
            ZKObjectBase::Release(o);
        }
    }
    MemoryManager::Free(bitmap);
    return false;
}

void GC_FreeAll() {
    if (!ScriptObjects.on) return;
    GC_SetReleaseDispose(false);
    for (bool released = true; released;) {
        released = false;
        const int32_t capacity = ObjectSlotTable().capacity;
        for (int32_t i = 0; i < capacity; ++i) {
            ZKObjectBase* o = ObjectSlotTable_Get(i);
            if (!o || o->m_ObjectKind == OBJECT_KIND_INSTANCE) continue;
            ZKObjectBase::Release(o);
            released = released || ObjectSlotTable_Get(i) != o;
        }
    }
    g_pGlobal = nullptr;
    // Nothing the runtime named survives: its prototypes and environment,
    // and the scope chain that starts with the global object.
    ScopeChain_Reset(nullptr);
    if (GCRoots.forgetRuntimeObjects) GCRoots.forgetRuntimeObjects();
    GC_SetReleaseDispose(true);
}
