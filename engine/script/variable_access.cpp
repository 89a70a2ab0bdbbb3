// Sections: [by object] [instance resolution] [reads through a target]
// [writes through a target] [slots] [names] [globals]
#include "engine/script/variable_access.h"

#include "engine/runtime/instance.h"
#include "engine/runtime/ref_array.h"
#include "engine/runtime/runtime_error.h"
#include "engine/runtime/rvalue.h"
#include "engine/runtime/string_values.h"
#include "engine/script/builtin_functions.h"
#include "engine/script/builtin_variables.h"
#include "engine/script/global_object.h"
#include "engine/script/object.h"
#include "engine/script/running_room.h"
#include "engine/script/variable_names.h"

CVariableAccess VariableAccess;

namespace {

constexpr int32_t kTargetAll = -3;
constexpr uint32_t kGlobalSlotFlags = 7u;

// With the user base at 100000, id 100003 is slot 3.
int32_t Slot(int32_t id) {
    return id - VARIABLE_ID_USER_BASE;
}

// Built-in ids: the unsigned test of reads, the signed test of writes (the
// same ids in every case callers may pass).
bool IsBuiltinRead(int32_t id) {
    // The cast turns a negative id into a huge number, so reads treat it as a user id, whereas the
    // signed test in SetVariableOfTarget treats it as a built-in.
    return static_cast<uint32_t>(id) < static_cast<uint32_t>(VARIABLE_ID_BUILTIN_LIMIT);
}

// Returns false without touching out when the object has no slots or the cell can't be located.
// The slot count is tested first, so LocateSlot is not called on an object without user variables.
bool ReadUser(ZKObjectBase* object, int32_t id, uint32_t arrayIndex, RValue* out) {
    if (object->m_SlotCount == 0) return false;
    RValue* cell = object->LocateSlot(Slot(id));
    if (!cell) return false;
    return GetArrayElement(out, cell, static_cast<int32_t>(arrayIndex));
}

// A write that finds no cell is dropped silently, and the callers still report success.
void WriteUser(ZKObjectBase* object, int32_t id, uint32_t arrayIndex, const RValue* value) {
    if (object->m_SlotCount == 0) return;
    if (RValue* cell = object->LocateSlot(Slot(id))) {
        SetValueAtIndex(cell, value, static_cast<int32_t>(arrayIndex));
    }
}

}  // namespace

// [by object] ----------------------------------------------------------------

bool GetUserVariable(ZKObjectBase* object, int32_t id, uint32_t arrayIndex, RValue* out) {
    if (!object) return false;
    return ReadUser(object, id, arrayIndex, out);
}

// True means that an object was given, not that the value was stored.
bool SetUserVariable(ZKObjectBase* object, int32_t id, uint32_t arrayIndex, const RValue* value) {
    if (!object) return false;
    WriteUser(object, id, arrayIndex, value);
    return true;
}

// [instance resolution] ------------------------------------------------------

namespace {

// Stricter than FindById, which accepts a deactivated instance. Searches by room or by object use
// this test, lookups by instance id use the other.
bool IsLive(const CInstance* instance) {
    return instance && !instance->i_marked && !instance->i_deactivated;
}

// The instance-id map's instance when it is not destroyed (deactivated counts).
CInstance* FindById(int32_t id) {
    CInstance* instance = InstanceIdMap().Find(id);
    return (instance && !instance->i_marked) ? instance : nullptr;
}

// The instance's own index is compared first; the ancestry walk needs i_object, which may be null.
bool MatchesByAncestry(const CInstance* instance, int32_t objectIndex) {
    if (instance->i_objindex == objectIndex) return true;
    return instance->i_object && Object_InheritsFrom(instance->i_object, objectIndex);
}

// Has the same signature as MatchesByAncestry, so the slot functions can pass it to the shared
// searches. An instance of a descendant object does not match here.
bool MatchesExactly(const CInstance* instance, int32_t objectIndex) {
    return instance->i_objindex == objectIndex;
}

using MatchFn = bool (*)(const CInstance*, int32_t);

// The order of the room list decides which instance a read for target -3 sees.
CInstance* FirstLiveInRoom() {
    for (CInstance* i = RunningRoom_FirstActive(); i; i = i->i_roomnext) {
        if (IsLive(i)) return i;
    }
    return nullptr;
}

// A queue can hold instances of different objects, so each one must pass match as well as being
// live.
CInstance* FirstLiveInQueue(const InstanceQueue& queue, int32_t objectIndex, MatchFn match) {
    for (int32_t n = 0; n < queue.Count(); ++n) {
        CInstance* i = queue.At(n);
        if (IsLive(i) && match(i, objectIndex)) return i;
    }
    return nullptr;
}

// The object's list, then the object-change queue, then (when asked) the
// activation queue.
CInstance* FirstLiveOfObject(int32_t objectIndex, MatchFn match, bool activationQueue) {
    // An index without object data skips the list, but the queues are still searched.
    if (const CObject* object = Object_Data(objectIndex)) {
        for (const ObjectInstanceNode* node = object->m_InstancesAll.head; node && node->instance;
             node = node->next) {
            // The match function is not applied to the object's own list. It filters the queues
            // only, so exact matching does not narrow what the list offers.
            if (IsLive(node->instance)) return node->instance;
        }
    }
    if (CInstance* i =
            FirstLiveInQueue(Instance_PendingList(Instances.objectChangeQueue), objectIndex, match))
        return i;
    return activationQueue ? FirstLiveInQueue(Instance_PendingList(Instances.activationQueue),
                                              objectIndex, match)
                           : nullptr;
}

// Calls f for every live instance of the object's list and then of the
// queues; the next element is taken before each call, so f may take the
// instance out of its list. Returns the number of instances visited.
template <typename F>
int32_t ForEachLiveOfObject(int32_t objectIndex, MatchFn match, bool activationQueue, F f) {
    int32_t count = 0;
    if (const CObject* object = Object_Data(objectIndex)) {
        const ObjectInstanceNode* node = object->m_InstancesAll.head;
        while (node && node->instance) {
            const ObjectInstanceNode* next = node->next;
            if (IsLive(node->instance)) {
                f(node->instance);
                ++count;
            }
            node = next;
        }
    }
    // Visited instances are not remembered: one standing both in the list and in a queue is passed
    // to f twice and counted twice.
    const InstanceQueue* changes = &Instance_PendingList(Instances.objectChangeQueue);
    const InstanceQueue* activations = &Instance_PendingList(Instances.activationQueue);
    for (const InstanceQueue* queue : {changes, activations}) {
        // Breaking out is enough because the activation queue comes last in the list.
        if (queue == activations && !activationQueue) break;
        // Count is read again on each pass, so an entry that f appends to the queue is visited
        // too.
        for (int32_t n = 0; n < queue->Count(); ++n) {
            CInstance* i = queue->At(n);
            if (IsLive(i) && match(i, objectIndex)) {
                f(i);
                ++count;
            }
        }
    }
    return count;
}

template <typename F>
int32_t ForEachLiveInRoom(F f) {
    int32_t count = 0;
    CInstance* i = RunningRoom_FirstActive();
    while (i) {
        // Taken before the call so that f may unlink the current instance. The next instance
        // itself must survive the call.
        CInstance* next = i->i_roomnext;
        if (IsLive(i)) {
            f(i);
            ++count;
        }
        i = next;
    }
    return count;
}

bool IsObjectIndex(int32_t target) {
    // Separates object indices from the negative special targets below and the instance ids above.
    return target >= 0 && target < OBJECT_INDEX_LIMIT;
}

}  // namespace

// [reads through a target] ---------------------------------------------------

namespace {

// The caller must pass a non-null instance. Built-in ids go to the table's getter, and an id
// without a table entry reads as false.
bool ReadFromInstance(CInstance* instance, int32_t id, uint32_t arrayIndex, RValue* out) {
    if (IsBuiltinRead(id)) {
        const BuiltinVariableEntry* entry = GetBuiltinVariable(id);
        return entry ? entry->getter(instance, arrayIndex, out) : false;
    }
    return ReadUser(instance, id, arrayIndex, out);
}

// Sets the flag and gives the false result in one step. Callers can thus tell a missing instance
// from a variable that the instance found could not supply.
bool NotFound() {
    VariableAccess.notFound = true;
    return false;
}

}  // namespace

bool GetVariableOfTarget(int32_t target, int32_t id, uint32_t arrayIndex, RValue* out) {
    // Cleared here so that an earlier miss can't be taken for this one. GetVariableOfObject sets
    // the flag but does not clear it, which matters to code calling it directly.
    VariableAccess.notFound = false;
    if (target == kTargetAll) {
        CInstance* instance = FirstLiveInRoom();
        return instance ? ReadFromInstance(instance, id, arrayIndex, out) : NotFound();
    }
    if (IsObjectIndex(target)) return GetVariableOfObject(target, id, arrayIndex, out);
    if (target >= INSTANCE_ID_FIRST) {
        CInstance* instance = FindById(target);
        return instance ? ReadFromInstance(instance, id, arrayIndex, out) : NotFound();
    }
    // Reached by negative targets other than -3, which count as not found.
    return NotFound();
}

bool GetVariableOfObject(int32_t objectIndex, int32_t id, uint32_t arrayIndex, RValue* out) {
    // Matching by ancestry lets a queued instance of a descendant object answer for its parent,
    // and the activation queue is included.
    CInstance* instance = FirstLiveOfObject(objectIndex, MatchesByAncestry, true);
    return instance ? ReadFromInstance(instance, id, arrayIndex, out) : NotFound();
}

// [writes through a target] --------------------------------------------------

bool SetVariableOfTarget(int32_t target, int32_t id, uint32_t arrayIndex, const RValue* value) {
    const bool builtin = id < VARIABLE_ID_BUILTIN_LIMIT;
    const BuiltinVariableEntry* entry = builtin ? GetBuiltinVariable(id) : nullptr;
    // An unknown built-in id is refused before the search for instances, so it raises no runtime
    // error. Negative ids end here too, since the signed test above counts them as built-ins.
    if (builtin && !entry) return false;
    bool result = false;
    // Shared by the three target kinds. Each call overwrites result, so setters returning true,
    // true and false leave false. For a read-only built-in the setter isn't called, yet the
    // instance still counts as found and no error is raised.
    auto write = [&](CInstance* instance) {
        if (builtin) {
            result = entry->canSet && entry->setter(instance, arrayIndex, value);
        } else {
            WriteUser(instance, id, arrayIndex, value);
            result = true;
        }
    };

    if (target == kTargetAll) {
        // The error depends on the number of instances visited, not on whether a write succeeded.
        if (ForEachLiveInRoom(write) == 0) {
            RuntimeError("Unable to find any instance for object index '%d'", target);
            return false;
        }
        return result;
    }
    if (IsObjectIndex(target)) {
        if (ForEachLiveOfObject(target, MatchesByAncestry, true, write) == 0) {
            // The index may name no object, so existence is checked before asking for the name. A
            // null must not reach the %s format, hence the "(null)" text.
            const char* name = Object_Exists(target) ? Object_GetName(target) : nullptr;
            RuntimeError("Unable to find any instance for object index '%d' name '%s'", target,
                         name ? name : "(null)");
            return false;
        }
        return result;
    }
    if (target >= INSTANCE_ID_FIRST) {
        // A deactivated instance can be written this way, although a write through its object
        // index would pass it over.
        CInstance* instance = FindById(target);
        if (!instance) {
            RuntimeError("Unable to find any instance for object index '%d'", target);
            return false;
        }
        write(instance);
        return result;
    }
    // Other negative targets are refused without raising an error.
    return false;
}

// [slots] --------------------------------------------------------------------

namespace {

// True tells that an instance was there to read. The result of the element read is dropped, and
// out stays as it was when no cell is located.
bool ReadSlot(CInstance* instance, int32_t slot, uint32_t arrayIndex, RValue* out) {
    if (RValue* cell = instance->LocateSlot(slot)) {
        GetArrayElement(out, cell, static_cast<int32_t>(arrayIndex));
    }
    return true;
}

void WriteSlot(CInstance* instance, int32_t slot, uint32_t arrayIndex, const RValue* value) {
    if (RValue* cell = instance->LocateSlot(slot)) {
        SetValueAtIndex(cell, value, static_cast<int32_t>(arrayIndex));
    }
}

}  // namespace

// Works on raw slot numbers, so there is no id conversion and no built-in branch. A miss gives
// false and leaves VariableAccess.notFound alone.
bool GetSlotOfTarget(int32_t target, int32_t slot, uint32_t arrayIndex, RValue* out) {
    CInstance* instance = nullptr;
    if (target == kTargetAll) {
        instance = FirstLiveInRoom();
    } else if (IsObjectIndex(target)) {
        return GetSlotOfObject(target, slot, arrayIndex, out);
    } else if (target >= INSTANCE_ID_FIRST) {
        instance = FindById(target);
    }
    return instance ? ReadSlot(instance, slot, arrayIndex, out) : false;
}

bool GetSlotOfObject(int32_t objectIndex, int32_t slot, uint32_t arrayIndex, RValue* out) {
    // Exact matching keeps queued instances of descendant objects out, unlike GetVariableOfObject.
    CInstance* instance = FirstLiveOfObject(objectIndex, MatchesExactly, true);
    return instance ? ReadSlot(instance, slot, arrayIndex, out) : false;
}

bool SetSlotOfTarget(int32_t target, int32_t slot, uint32_t arrayIndex, const RValue* value) {
    // The same write serves all three target kinds. It reports nothing back, which is why the
    // counts of visited instances go unused below.
    auto write = [&](CInstance* instance) { WriteSlot(instance, slot, arrayIndex, value); };
    if (target == kTargetAll) {
        ForEachLiveInRoom(write);
        return true;
    }
    if (IsObjectIndex(target)) {
        // The false leaves out the activation queue, which GetSlotOfObject does search, so a slot
        // read can find an instance that this write does not reach.
        ForEachLiveOfObject(target, MatchesExactly, false, write);
        return true;
    }
    if (target >= INSTANCE_ID_FIRST) {
        if (CInstance* instance = FindById(target)) write(instance);
        return true;
    }
    return false;
}

// [names] --------------------------------------------------------------------

const char* GetTargetObjectName(int32_t target) {
    static const char kUnknown[] = "<unknown_object>";
    if (target == kTargetAll) {
        CInstance* instance = FirstLiveInRoom();
        if (!instance) {
            VariableAccess.notFound = true;
            return kUnknown;
        }
        return Object_GetName(instance->i_objindex);
    }
    // The name comes from the object itself, so no instance of it needs to exist.
    if (IsObjectIndex(target)) return Object_GetName(target);
    if (target >= INSTANCE_ID_FIRST) {
        // A deactivated instance still gives its object's name; a destroyed one gives the unknown
        // text.
        CInstance* instance = FindById(target);
        return instance ? Object_GetName(instance->i_objindex) : kUnknown;
    }
    return kUnknown;
}

// [globals] ------------------------------------------------------------------

bool GetGlobalVariable(int32_t id, uint32_t arrayIndex, RValue* out) {
    if (!g_pGlobal || g_pGlobal->m_SlotCount == 0) return false;
    RValue* cell = g_pGlobal->LocateSlot(Slot(id));
    if (!cell) return false;
    const bool result = GetArrayElement(out, cell, static_cast<int32_t>(arrayIndex));
    // Tests the value just read, so out must already hold the result here. Anything but unset is
    // returned as it is.
    if (out->Kind() != VALUE_UNSET) return result;

    // A global that was never written may name a built-in function.
    const char* name = GetVariableOrBuiltinName(nullptr, VARIABLE_SCOPE_GLOBAL, id);
    int32_t index = -1;
    BuiltinFunction function = nullptr;
    // The name must lead to an index and the index to a non-null function. If any step fails, the
    // result of the plain read stands and out keeps its unset value.
    if (!FindBuiltinFunction(name, &index) ||
        !GetBuiltinFunctionInfo(index, nullptr, &function, nullptr, nullptr) || !function) {
        return result;
    }
    // Must come first: it gives out the script reference object whose m_Builtin the next line
    // fills.
    MakeScriptRefValue(out);
    static_cast<CScriptRef*>(out->pObj)->m_Builtin = function;
    return true;
}

void SetGlobalVariable(int32_t id, uint32_t arrayIndex, const RValue* value) {
    if (!g_pGlobal) return;
    // The global object is made the current collector context for the write. Each path from here
    // must reach the pop below, so don't return early in between.
    GCContext_Push(g_pGlobal);
    if (g_pGlobal->m_SlotCount != 0) {
        if (RValue* cell = g_pGlobal->LocateSlot(Slot(id))) {
            // Flags and unset state are taken before the write, which may change both. Afterwards
            // a slot that was unset gets 7, while one that held flags 2 gets its 2 back.
            const uint32_t oldFlags = cell->flags;
            const bool wasUnset = cell->Kind() == VALUE_UNSET;
            SetValueAtIndex(cell, value, static_cast<int32_t>(arrayIndex));
            cell->flags = wasUnset ? kGlobalSlotFlags : oldFlags;
        }
    }
    GCContext_Pop();
}
