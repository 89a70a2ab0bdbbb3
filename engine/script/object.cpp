// Object definitions: the record, the registry, event lookups along parent
// chains and the instance lists.
//
// The registry is a CHash of 512 buckets (bucket = index & 511, chains in
// insertion order), which fixes the order of preparation and name lookups;
// a dense array by index beside it makes Object_Data one bounds test, since
// event dispatch asks for definitions on every event.
#include "engine/script/object.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "engine/runtime/chash.h"
#include "engine/runtime/console.h"
#include "engine/runtime/instance.h"
#include "engine/runtime/memory_manager.h"
#include "engine/runtime/string_values.h"
#include "engine/script/error_report.h"

namespace {

constexpr int32_t kRegistryBuckets = 512;

// The object registry: the hash (made at its init or on first registration),
// the dense array by index beside it, and the number of object slots.
struct ObjectRegistryState {
    // The definitions belong to the hash; byIndex only borrows the same pointers, so both must
    // change together.
    CHash<CObject>* registry = nullptr;
    CObject** byIndex = nullptr;
    int32_t byIndexCapacity = 0;
    // One past the highest slot in use, not the number of definitions: a deleted object leaves a
    // null slot behind. It also bounds the parent walks, and must not exceed byIndexCapacity when
    // Object_Data is called.
    int32_t count = 0;
};
ObjectRegistryState g_objects;

}  // namespace

CObjectHandlerState ObjectHandlers;

namespace {

// Doubles from 64 until count fits: 200 slots take 64, 128, 256.
void EnsureIndexCapacity(int32_t count) {
    if (count <= g_objects.byIndexCapacity) return;
    int32_t capacity = g_objects.byIndexCapacity == 0 ? 64 : g_objects.byIndexCapacity;
    while (capacity < count) capacity *= 2;
    g_objects.byIndex = static_cast<CObject**>(MemoryManager::Realloc(
        g_objects.byIndex, sizeof(CObject*) * static_cast<size_t>(capacity), __FILE__, __LINE__));
    // The new tail must be null, because Object_Data returns what it finds there for slots without
    // a definition.
    std::memset(static_cast<void*>(g_objects.byIndex + g_objects.byIndexCapacity), 0,
                sizeof(CObject*) * static_cast<size_t>(capacity - g_objects.byIndexCapacity));
    g_objects.byIndexCapacity = capacity;
}

// Does not raise the slot count, so Object_Data finds the definition only if the caller has made
// the count cover its index.
void Register(CObject* definition) {
    Object_HandlersChanged();
    if (!g_objects.registry) g_objects.registry = new CHash<CObject>(kRegistryBuckets);
    const int32_t index = definition->m_ObjectIndex;
    EnsureIndexCapacity(index + 1);
    g_objects.registry->Insert(index, definition);
    g_objects.byIndex[index] = definition;
}

// Appends a node for the instance to the list and to the end of the
// instance's chain, so the chain keeps the order the lists were joined in.
void AppendNode(ObjectInstanceList& list, CInstance* instance, ObjectInstanceNode**& chainEnd) {
    auto* node = static_cast<ObjectInstanceNode*>(
        MemoryManager::Alloc(sizeof(ObjectInstanceNode), __FILE__, __LINE__, true));
    node->instance = instance;
    node->list = &list;
    node->prev = list.tail;
    node->next = nullptr;
    (list.tail ? list.tail->next : list.head) = node;
    list.tail = node;
    ++list.count;
    node->nextOfInstance = nullptr;
    *chainEnd = node;
    // The caller's own pointer moves on to the new node's link, so its next append lands behind
    // this one.
    chainEnd = &node->nextOfInstance;
}

// Takes the node out of its list (not out of its instance's chain) and frees it.
void UnlinkAndFree(ObjectInstanceNode* node) {
    // The instance's chain still points at the node after this, so callers must repair the chain
    // or drop it whole.
    ObjectInstanceList& list = *node->list;
    (node->prev ? node->prev->next : list.head) = node->next;
    (node->next ? node->next->prev : list.tail) = node->prev;
    --list.count;
    MemoryManager::Free(node);
}

// Takes the node out of its instance's chain; the chain is as short as the
// object's parent chain.
void LeaveChain(ObjectInstanceNode* node) {
    for (ObjectInstanceNode** link = &node->instance->i_objectnodes; *link;
         link = &(*link)->nextOfInstance) {
        if (*link == node) {
            *link = node->nextOfInstance;
            return;
        }
    }
}

// Each node leaves its instance's chain first, or the instance would keep a pointer to freed
// memory. The instances must therefore still be alive. The links inside the list need no repair,
// since the list is reset as a whole.
void FreeNodes(ObjectInstanceList& list) {
    for (ObjectInstanceNode* node = list.head; node;) {
        ObjectInstanceNode* next = node->next;
        LeaveChain(node);
        MemoryManager::Free(node);
        node = next;
    }
    list = ObjectInstanceList{};
}

// The object's own chain by index, at most one step per object slot.
template <typename F>
const CObject* WalkChain(const CObject* object, F stop) {
    // The step limit ends the walk even when parent indices form a cycle: with 3 slots at most 4
    // definitions are visited, then the result is null.
    for (int32_t steps = g_objects.count; object && steps >= 0; --steps) {
        if (stop(object)) return object;
        object = Object_Data(object->m_ParentIndex);
    }
    return nullptr;
}

// The object's own event wins, then that of the nearest ancestor. The owner is written only when
// an event is found.
CEvent* FindOwnOrInherited(const CObject* object, int32_t type, int32_t subtype,
                           int32_t* owner = nullptr) {
    CEvent* found = nullptr;
    const CObject* holder =
        WalkChain(object, [&](const CObject* o) { return (found = o->GetEvent(type, subtype)); });
    if (holder && owner) *owner = holder->m_ObjectIndex;
    return found;
}

// True when the definition's parent chain (by index) comes back to it.
bool OnParentCycle(const CObject* definition) {
    // True only for members of a cycle. With A's parent B, B's parent C and C's parent B, it holds
    // for B and C; the walk from A never meets A again and runs out of steps.
    const CObject* p = Object_Data(definition->m_ParentIndex);
    for (int32_t steps = g_objects.count; p && steps >= 0; --steps) {
        if (p == definition) return true;
        p = Object_Data(p->m_ParentIndex);
    }
    return false;
}

}  // namespace

// --- CObject ----------------------------------------------------------------

CObject::CObject(int32_t index) : m_ObjectIndex(index) {
    Clear();
}

// Clear keeps the resolved tables and the physics points, so they are freed here. The points go
// through std::free and must come from the matching C allocator, not from MemoryManager.
CObject::~CObject() {
    Clear();
    FreeResolved();
    std::free(m_Physics.points);
    m_Physics.points = nullptr;
}

void CObject::Clear() {
    // Resolved tables here and in descendants may point at the events deleted below; the new
    // generation makes FindEvent rebuild them before it reads them.
    Object_HandlersChanged();
    m_Flags = OBJECT_DEF_CLEARED;
    m_SpriteIndex = -1;
    m_Depth = 0;
    m_ParentIndex = -1;
    m_pParent = nullptr;
    m_MaskIndex = -1;
    SetName(nullptr);
    for (ObjectEventTable& table : m_Events) {
        for (int32_t i = 0; i < table.count; ++i) delete table.events[i];
        MemoryManager::Free(table.events);
        table = ObjectEventTable{};
    }
    FreeNodes(m_Instances);
    FreeNodes(m_InstancesAll);
}

// Stores a copy. An empty name is kept as null, which is why readers of m_pName test for null.
void CObject::SetName(const char* name) {
    MemoryManager::Free(m_pName);
    m_pName = (name && *name) ? DuplicateString(name) : nullptr;
}

// Takes over the block without copying, so it must come from MemoryManager, which frees it later.
void CObject::SetNameOwned(char* name) {
    MemoryManager::Free(m_pName);
    m_pName = name;
}

CEvent* CObject::InvalidEventArgument() {
    // The game aborts (the runner stops at the end of the tick); the lookup finds nothing.
    RaiseError("Invalid event argument", true);
    return nullptr;
}

CEvent* CObject::GetOrCreateEvent(int32_t type, int32_t subtype) {
    // The unsigned cast turns a negative type into a huge value, so one comparison rejects both
    // ends of the range.
    if (static_cast<uint32_t>(type) >= static_cast<uint32_t>(EVENT_TYPE_COUNT) || subtype < 0) {
        return InvalidEventArgument();
    }
    Object_HandlersChanged();
    ObjectEventTable& table = m_Events[type];
    if (subtype >= table.count) {
        // Grows to just the size needed: with 2 slots and sub-type 5 the table gets 6, slots 2 to
        // 5 are set to null and only slot 5 receives an event. Event pointers handed out earlier
        // stay valid, since only the array of pointers may move.
        const int32_t count = subtype + 1;
        table.events = static_cast<CEvent**>(MemoryManager::Realloc(
            table.events, sizeof(CEvent*) * static_cast<size_t>(count), __FILE__, __LINE__));
        std::memset(static_cast<void*>(table.events + table.count), 0,
                    sizeof(CEvent*) * static_cast<size_t>(count - table.count));
        table.count = count;
    }
    if (!table.events[subtype]) table.events[subtype] = new CEvent();
    return table.events[subtype];
}

void CObject::FreeResolved() const {
    for (ObjectResolvedTable& table : m_Resolved) {
        MemoryManager::Free(table.entries);
        table = ObjectResolvedTable{};
    }
}

// Flattens the parent chain into one table per event type, so that a later lookup is a single
// index. Rebuilds everything, whichever definition changed.
void CObject::ResolveHandlers() const {
    FreeResolved();
    for (int32_t type = 0; type < EVENT_TYPE_COUNT; ++type) {
        // Collision sub-types are object indices, and their lookup also climbs the other object's
        // parents, so FindEvent searches for them directly.
        if (type == EVENT_COLLISION) continue;
        // No sub-type at or past the largest table along the chain has a handler.
        int32_t count = 0;
        WalkChain(this, [&](const CObject* o) {
            count = std::max(count, o->m_Events[type].count);
            // Never stops the walk, so the whole chain is measured.
            return false;
        });
        if (count == 0) continue;
        ObjectResolvedTable& table = m_Resolved[type];
        table.entries = static_cast<ObjectResolvedEvent*>(MemoryManager::Alloc(
            sizeof(ObjectResolvedEvent) * static_cast<size_t>(count), __FILE__, __LINE__, true));
        table.count = count;
        for (int32_t subtype = 0; subtype < count; ++subtype) {
            ObjectResolvedEvent& entry = table.entries[subtype];
            // Stands only when no event is found, and FindEvent does not report the owner of an
            // empty entry.
            entry.owner = m_ObjectIndex;
            entry.event = FindOwnOrInherited(this, type, subtype, &entry.owner);
        }
    }
    // Stamped last, once the tables match this generation.
    m_ResolvedGeneration = ObjectHandlers.generation;
}

// Finds the handler an object runs for an event, its own or inherited, and through owner the
// definition that holds it. When nothing is found the result is null and owner is left as it was.
CEvent* CObject::FindEvent(const CObject* object, int32_t type, int32_t subtype, int32_t* owner) {
    if (static_cast<uint32_t>(type) >= static_cast<uint32_t>(EVENT_TYPE_COUNT) || subtype < 0) {
        return InvalidEventArgument();
    }
    if (!object) return nullptr;
    if (type != EVENT_COLLISION) {
        // Tables are rebuilt on the first lookup after a change, so a run of changes while loading
        // costs one rebuild per object looked up.
        if (object->m_ResolvedGeneration != ObjectHandlers.generation) object->ResolveHandlers();
        const ObjectResolvedTable& table = object->m_Resolved[type];
        if (subtype >= table.count) return nullptr;
        const ObjectResolvedEvent& entry = table.entries[subtype];
        if (entry.event && owner) *owner = entry.owner;
        return entry.event;
    }
    // The exact other object is tried over the whole parent chain before any of its ancestors. For
    // object 5 (parent 2) meeting 9 (parent 7), the order is 5 with 9, 2 with 9, 5 with 7, 2 with
    // 7.
    if (CEvent* event = FindOwnOrInherited(object, type, subtype, owner)) return event;
    const CObject* other = Object_Data(subtype);
    if (!other) return nullptr;
    CEvent* found = nullptr;
    WalkChain(Object_Data(other->m_ParentIndex), [&](const CObject* ancestor) {
        return (found = FindOwnOrInherited(object, type, ancestor->m_ObjectIndex, owner));
    });
    return found;
}

// --- The registry -------------------------------------------------------------

void Object_HandlersChanged() {
    // 0 is the value of a definition that never resolved.
    if (++ObjectHandlers.generation == 0) ObjectHandlers.generation = 1;
}

void Object_InitRegistry() {
    Object_FreeAll();
    g_objects.registry = new CHash<CObject>(kRegistryBuckets);
}

// Destroying a definition takes its nodes out of the chains of instances, so instances still
// listed must be alive at this point.
void Object_FreeAll() {
    if (g_objects.registry) {
        g_objects.registry->DeleteAllValues();
        delete g_objects.registry;
        g_objects.registry = nullptr;
    }
    MemoryManager::Free(g_objects.byIndex);
    g_objects.byIndex = nullptr;
    g_objects.byIndexCapacity = 0;
    g_objects.count = 0;
    Object_HandlersChanged();
}

// The slot count only grows here. A null definition just reserves slots: with count 10, indices 0
// to 9 read as null and the next Object_Add takes 10.
void Object_Register(CObject* definition, int32_t count) {
    if (count > g_objects.count) {
        EnsureIndexCapacity(count);
        g_objects.count = count;
        Object_HandlersChanged();
    }
    if (definition) Register(definition);
}

bool Object_ResolveParents() {
    // Called after parent indices changed: handlers are resolved again too.
    Object_HandlersChanged();
    if (!g_objects.registry) return true;
    // Every pointer is set before any cycle is looked for; otherwise this pass could restore one
    // that the check had cleared.
    g_objects.registry->ForEach([](int32_t, CObject* definition) {
        const int32_t parent = definition->m_ParentIndex;
        if (parent >= 0 && parent < OBJECT_INDEX_LIMIT && Object_Data(parent)) {
            definition->m_pParent = Object_Data(parent);
        }
    });
    // A chain that returns to its start would make every walk endless: the
    // objects on it lose their parent pointers and the chains are refused.
    bool ok = true;
    g_objects.registry->ForEach([&ok](int32_t index, CObject* definition) {
        if (!OnParentCycle(definition)) return;
        ErrorConsole.Output("Object %s (%d) is its own ancestor: its parent chain is refused\n",
                            definition->m_pName ? definition->m_pName : "", index);
        // Only the pointer is cleared. m_ParentIndex still closes the cycle, so walks by index go
        // on relying on their step limit.
        definition->m_pParent = nullptr;
        ok = false;
    });
    return ok;
}

// Gives the first member of a cycle in registry order, not the lowest index, or -1 when there is
// none. It changes nothing.
int32_t Object_FindParentCycle() {
    int32_t found = -1;
    if (!g_objects.registry) return found;
    g_objects.registry->ForEach([&found](int32_t index, CObject* definition) {
        if (found < 0 && OnParentCycle(definition)) found = index;
    });
    return found;
}

bool Object_Prepare() {
    DebugConsole.Output("Preparing %d objects:\n", g_objects.count);
    bool ok = true;
    if (g_objects.registry) {
        g_objects.registry->ForEach([&ok](int32_t index, CObject* definition) {
            // ForEach goes on to the end, so after a failure the remaining objects are skipped
            // here.
            if (!ok) return;
            const char* name = definition->m_pName ? definition->m_pName : "";
            DebugConsole.Output("\tObjects %d: %s\n", index, name);
            EventState.current.objectIndex = index;
            for (int32_t type = 0; type < EVENT_TYPE_COUNT && ok; ++type) {
                const ObjectEventTable& table = definition->m_Events[type];
                for (int32_t sub = 0; sub < table.count && ok; ++sub) {
                    if (!table.events[sub]) continue;
                    char what[512];
                    // Copied into a local buffer because the next GetEventName call may overwrite
                    // its text. An example is "Object player, Alarm Event for alarm 2".
                    std::snprintf(what, sizeof what, "Object %s, %s", name,
                                  GetEventName(type, sub));
                    ok = table.events[sub]->Prepare(what);
                }
            }
        });
    }
    // Parents are resolved only when every event prepared.
    return ok && Object_ResolveParents();
}

int32_t Object_Count() {
    return g_objects.count;
}

CObject* Object_Data(int32_t index) {
    return (index >= 0 && index < g_objects.count) ? g_objects.byIndex[index] : nullptr;
}

bool Object_Exists(int32_t index) {
    return Object_Data(index) != nullptr;
}

// Two different misses: "<undefined>" when there is no such object, null when the object has no
// name.
const char* Object_GetName(int32_t index) {
    const CObject* definition = Object_Data(index);
    return definition ? definition->m_pName : "<undefined>";
}

// Compares case and all; among equal names the first in registry order wins. Returns -1 for a null
// name or no match.
int32_t Object_FindByName(const char* name) {
    int32_t found = -1;
    if (!g_objects.registry || !name) return found;
    g_objects.registry->ForEach([&](int32_t index, CObject* definition) {
        if (found < 0 && definition->m_pName && std::strcmp(definition->m_pName, name) == 0) {
            found = index;
        }
    });
    return found;
}

void Object_ForEach(void (*f)(CObject* definition, void* context), void* context) {
    if (!g_objects.registry) return;
    g_objects.registry->ForEach([&](int32_t, CObject* definition) { f(definition, context); });
}

// Takes the index after the last slot and does not reuse deleted ones: with a count of 12 the
// object is 12, named "__newobject12".
int32_t Object_Add() {
    const int32_t index = g_objects.count;
    auto* definition = new CObject(index);
    char name[64];
    std::snprintf(name, sizeof name, "__newobject%d", index);
    definition->SetName(name);
    g_objects.count = index + 1;
    Register(definition);
    return index;
}

// Every reference to the definition is cut before it is destroyed. An index without a definition
// counts as already deleted and gives true.
bool Object_Delete(int32_t index) {
    CObject* definition = Object_Data(index);
    if (!definition || !g_objects.registry) return true;

    // Instances of the definition and of its descendants leave the
    // all-instances lists of its ancestors: the chains through it end here.
    // Those lists follow the definition's own node in each instance's chain.
    for (ObjectInstanceNode* node = definition->m_InstancesAll.head; node; node = node->next) {
        // With C a child of B and B a child of A, an instance of C has nodes in C's own list, then
        // in the all-instances lists of C, B and A. Deleting B removes A's node here, and B's own
        // goes with its destructor.
        while (ObjectInstanceNode* beyond = node->nextOfInstance) {
            // The chain skips the node before it is freed, since UnlinkAndFree repairs only the
            // list.
            node->nextOfInstance = beyond->nextOfInstance;
            UnlinkAndFree(beyond);
        }
    }
    const ObjectSlotTableState& slots = ObjectSlotTable();
    // Scans all objects instead of the lists, because i_oldobject can name a definition whose
    // lists do not hold the instance.
    for (int32_t i = 0; i < slots.capacity; ++i) {
        ZKObjectBase* o = slots.entries[i];
        if (!o || o->m_ObjectKind != OBJECT_KIND_INSTANCE) continue;
        auto* instance = static_cast<CInstance*>(o);
        if (instance->i_object == definition) instance->i_object = nullptr;
        if (instance->i_oldobject == definition) instance->i_oldobject = nullptr;
    }
    g_objects.registry->ForEach([definition](int32_t, CObject* d) {
        if (d->m_pParent == definition) d->m_pParent = nullptr;
    });

    g_objects.registry->Delete(index);
    g_objects.byIndex[index] = nullptr;
    // The destructor frees the nodes left in the definition's lists and takes them out of their
    // instances' chains.
    delete definition;
    Object_HandlersChanged();
    return true;
}

void Object_ClearInstanceLists() {
    Object_ForEach(
        [](CObject* definition, void*) {
            FreeNodes(definition->m_Instances);
            FreeNodes(definition->m_InstancesAll);
        },
        nullptr);
}

// Searches the chain directly, without the resolved tables. A collision counts only for that exact
// other index, whereas FindEvent also accepts its ancestors.
bool Object_HasEvent(const CObject* object, int32_t type, int32_t subtype) {
    return FindOwnOrInherited(object, type, subtype) != nullptr;
}

bool Object_InheritsFrom(const CObject* object, int32_t index) {
    if (!object) return false;
    // Starts at the parent, so an object does not normally count as inheriting from itself.
    return WalkChain(Object_Data(object->m_ParentIndex),
                     [index](const CObject* o) { return o->m_ObjectIndex == index; }) != nullptr;
}

void Object_AddInstance(CObject* object, CInstance* instance) {
    // A chain that is not empty means the instance is already listed; it must be removed before it
    // can join another object.
    if (!object || !instance || instance->i_objectnodes) return;
    ObjectInstanceNode** chainEnd = &instance->i_objectnodes;
    AppendNode(object->m_Instances, instance, chainEnd);
    CObject* o = object;
    // Follows m_pParent, so parents must be resolved before instances are added. With two
    // ancestors an instance gets four nodes: one in the object's own list and three in
    // all-instances lists.
    for (int32_t steps = g_objects.count; o && steps >= 0; --steps, o = o->m_pParent) {
        AppendNode(o->m_InstancesAll, instance, chainEnd);
    }
}

// The object argument is not used: the instance's chain knows every list it is in, even if its
// object has changed since.
void Object_RemoveInstance(CObject*, CInstance* instance) {
    if (!instance) return;
    for (ObjectInstanceNode* node = instance->i_objectnodes; node;) {
        ObjectInstanceNode* next = node->nextOfInstance;
        UnlinkAndFree(node);
        node = next;
    }
    instance->i_objectnodes = nullptr;
}
