// Object definitions: the template every instance belongs to (default
// sprite, depth, flags, parent, physics properties and, per event type and
// sub-type, the event that runs its code), the registry keyed by object
// index, event lookups along parent chains, and each definition's two
// instance lists: its own instances, and those of itself and every
// descendant.
//
// Parent chains are followed by index through the registry for event
// lookups and by the resolved parent pointers for instance lists. Every walk
// stops after as many steps as there are object slots, and resolving the
// parents refuses a chain that comes back to where it started.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/script/event.h"
#include "engine/script/event_info.h"

class CDataView;
class CInstance;

// Definition flags.
enum : int32_t {
    OBJECT_DEF_SOLID = 1,
    OBJECT_DEF_VISIBLE = 2,
    OBJECT_DEF_PERSISTENT = 4,
    OBJECT_DEF_HAS_COLLISIONS = 8,  // set by the collision-pair pass
    OBJECT_DEF_IN_COLLISION_TREE = 16,
    OBJECT_DEF_CLEARED = OBJECT_DEF_VISIBLE | OBJECT_DEF_IN_COLLISION_TREE,
};

// Physics collision shapes.
enum : int32_t {
    OBJECT_SHAPE_CIRCLE = 0,
    OBJECT_SHAPE_BOX = 1,
    OBJECT_SHAPE_POLYGON = 2,
};

// Object indices lie below this; larger targets are instance ids.
constexpr int32_t OBJECT_INDEX_LIMIT = 100000;
// Event sub-types read from a data file lie below this.
constexpr int32_t OBJECT_SUBTYPE_LIMIT = 65536;

struct CObjectPhysics {
    bool uses = false;
    bool sensor = false;
    int32_t shape = OBJECT_SHAPE_BOX;
    int32_t group = 0;
    float density = 0.5f;
    float restitution = 0.1f;
    float linearDamping = 0.1f;
    float angularDamping = 0.1f;
    float friction = 0.2f;
    bool awake = true;
    bool kinematic = false;
    int32_t pointCount = 0;
    float* points = nullptr;  // pointCount (x, y) pairs, C allocator
};

// A node of one instance list. Besides its list links, each node is linked
// into its instance's own chain of nodes (CInstance::i_objectnodes), so an
// instance leaves every list it is on without searching any of them.
struct ObjectInstanceList;
struct ObjectInstanceNode {
    ObjectInstanceNode* next;
    ObjectInstanceNode* prev;
    CInstance* instance;
    ObjectInstanceList* list;            // the list that holds the node
    ObjectInstanceNode* nextOfInstance;  // the instance's next node
};

struct ObjectInstanceList {
    ObjectInstanceNode* head = nullptr;
    ObjectInstanceNode* tail = nullptr;
    int32_t count = 0;
};

// One event type's events, indexed by sub-type; slots may be null.
struct ObjectEventTable {
    int32_t count = 0;
    CEvent** events = nullptr;
};

// The handler each sub-type of one event type resolves to for an object
// (its own event or the nearest ancestor's), with the object that holds it;
// sub-types at or past count resolve to nothing.
struct ObjectResolvedEvent {
    CEvent* event;
    int32_t owner;
};
struct ObjectResolvedTable {
    int32_t count = 0;
    ObjectResolvedEvent* entries = nullptr;
};

class CObject {
public:
    explicit CObject(int32_t index);
    // Clears the definition and frees its physics points.
    ~CObject();
    CObject(const CObject&) = delete;
    CObject& operator=(const CObject&) = delete;

    // Flags 18, sprite, parent and mask -1, depth 0, no name, no events, no
    // instance nodes. The physics fields are kept.
    void Clear();
    // A copy of the text; an empty or null text leaves no name.
    void SetName(const char* name);
    // Takes a memory-manager text as the name.
    void SetNameOwned(char* name);
    // Fills the definition from its OBJT entry at entry (an image offset).
    // False, with the view's error set, when a field fails its check.
    bool LoadFromChunk(CDataView& view, size_t entry, int32_t formatVersion);

    // The own event of (type, sub-type) when it exists and has code. A type
    // outside 0-14 or a negative sub-type is a fatal runtime error ("Invalid
    // event argument") and gives null.
    CEvent* GetEvent(int32_t type, int32_t subtype) const {
        if (static_cast<uint32_t>(type) >= static_cast<uint32_t>(EVENT_TYPE_COUNT) || subtype < 0) {
            return InvalidEventArgument();
        }
        const ObjectEventTable& table = m_Events[type];
        if (subtype >= table.count) return nullptr;
        return WithCode(table.events[subtype]);
    }
    // The own event slot of (type, sub-type), made when absent.
    CEvent* GetOrCreateEvent(int32_t type, int32_t subtype);
    // The event of this object or its nearest ancestor that has it; for a
    // collision with an existing object, then the same for each ancestor of
    // that object, nearest first. A null object finds nothing. *owner (when
    // given) receives the index of the object that holds the event.
    static CEvent* FindEvent(const CObject* object, int32_t type, int32_t subtype,
                             int32_t* owner = nullptr);

    bool IsSolid() const { return (m_Flags & OBJECT_DEF_SOLID) != 0; }
    bool IsVisible() const { return (m_Flags & OBJECT_DEF_VISIBLE) != 0; }
    bool IsPersistent() const { return (m_Flags & OBJECT_DEF_PERSISTENT) != 0; }

    int32_t m_Flags = OBJECT_DEF_CLEARED;
    int32_t m_SpriteIndex = -1;
    int32_t m_Depth = 0;
    int32_t m_ParentIndex = -1;
    int32_t m_MaskIndex = -1;
    char* m_pName = nullptr;
    int32_t m_ObjectIndex;
    CObjectPhysics m_Physics;
    CObject* m_pParent = nullptr;
    ObjectEventTable m_Events[EVENT_TYPE_COUNT];
    ObjectInstanceList m_Instances;     // own instances
    ObjectInstanceList m_InstancesAll;  // own and descendants' instances

private:
    // Dispatch reads handlers from these tables, made again on the first
    // lookup after anything changed (Object_HandlersChanged). Collision
    // handlers also depend on the other object and are found by walking.
    void ResolveHandlers() const;
    void FreeResolved() const;
    mutable ObjectResolvedTable m_Resolved[EVENT_TYPE_COUNT];
    mutable uint32_t m_ResolvedGeneration = 0;

    static CEvent* InvalidEventArgument();
    static CEvent* WithCode(CEvent* event) { return event && event->HasCode() ? event : nullptr; }
};

// --- The registry ---------------------------------------------------------

// An empty registry with object count 0 (the previous definitions deleted).
void Object_InitRegistry();
// Deletes every definition and empties the registry (shutdown).
void Object_FreeAll();
// Reads the OBJT chunk the view is set to: an int32 count n and n entry
// offsets (0 leaves the index empty). False, with the view's error naming
// the field, when any check fails; the registry is then left empty.
bool Object_Load(CDataView& view, int32_t formatVersion);
// Sets every parent pointer from its index (0-99999 naming a definition;
// others leave the pointer as it is). False, with a message, when a parent
// chain comes back to an object it has passed: such a chain is not resolved.
bool Object_ResolveParents();
// The index of a definition whose parent chain comes back to it, or -1.
int32_t Object_FindParentCycle();
// Enters a loaded definition (null: none) under its index; the object count
// becomes at least count (the chunk loader's step).
void Object_Register(CObject* definition, int32_t count);
// Prepares every definition's events in registry order, logging each; false,
// with a message, when an event's code has no compiled function.
bool Object_Prepare();

// Number of index slots (0 .. count-1, some possibly empty); also the index
// object_add gives next.
int32_t Object_Count();
CObject* Object_Data(int32_t index);
bool Object_Exists(int32_t index);
// The name (null for a nameless definition); "<undefined>" without one.
const char* Object_GetName(int32_t index);
// The first definition in registry order with exactly that name, or -1.
int32_t Object_FindByName(const char* name);
// Calls f(definition) in registry order (bucket by bucket).
void Object_ForEach(void (*f)(CObject* definition, void* context), void* context);

// object_add: a new definition "__newobject<index>" at the next index.
int32_t Object_Add();
// object_delete: removes and deletes the definition of the index (true in
// every case). Instances and child definitions that still point at it are
// detached from it first, so nothing is left pointing at freed memory.
bool Object_Delete(int32_t index);
// Empties every definition's instance lists (before a saved game is loaded).
void Object_ClearInstanceLists();

// Every change that can move a handler (an event added or given or losing
// its code, a parent index changed, a definition added or removed) calls
// this: each definition resolves its handlers again on its next lookup.
void Object_HandlersChanged();
// Raised by every Object_HandlersChanged: a definition whose resolved tables
// carry another value makes them again, and a handler found while it had one
// value is still the handler while it has it. Read inline by dispatch.
struct CObjectHandlerState {
    uint32_t generation = 1;
};
extern CObjectHandlerState ObjectHandlers;
inline uint32_t Object_HandlersGeneration() {
    return ObjectHandlers.generation;
}

// True when the object or an ancestor has the event with code.
bool Object_HasEvent(const CObject* object, int32_t type, int32_t subtype);
// True when index is among the object's ancestors (not the object itself).
bool Object_InheritsFrom(const CObject* object, int32_t index);

// Puts the instance at the end of the object's own list and of the
// all-instances lists of the object and each ancestor. An instance that is
// already on lists stays where it is: it is never listed twice.
void Object_AddInstance(CObject* object, CInstance* instance);
// Takes the instance off every list that holds it (those of the object it
// was added under), each in constant time; nothing for an instance on none.
void Object_RemoveInstance(CObject* object, CInstance* instance);

// Bit 31 of entry sprite indices whose bits 28-30 are clear, collected for
// the debug overlay's header marker.
uint32_t Object_SpriteMarkerWord();
