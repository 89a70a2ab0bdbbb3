// Per-event object lists, collision pairs and the instance iterator.
#include "engine/script/object_lists.h"

#include "engine/runtime/instance.h"
#include "engine/runtime/memory_manager.h"
#include "engine/script/object.h"
#include "engine/script/running_room.h"

namespace {

// Keeps three things for event dispatch and collision: per event type and sub-type, the object
// indices that react; the object pairs that have collision handlers; and a cursor over the
// instances a target designates. The lists and pairs live in one shared state that is rebuilt by
// walking the registry and looking up each handler, parents included, so the registry must be
// filled and its parents resolved first. Rebuilding resets counts but keeps the arrays, which are
// released only by the free function. The iterator keeps its state in the caller's struct, and a
// loop alternates Current and Next until Current gives null.
constexpr int32_t kListGrowth = 5;
// Header feature bit that keeps collision pairs in collision-tree games.

struct EventList {
    int32_t capacity;
    int32_t* items;
};

// The object lists: per event type and subtype, the indices of the objects
// that have that event; and the collision pairs.
struct ObjectListsState {
    // Kept apart from the capacities, so a rebuild can empty a list by zeroing its count while its
    // array stays allocated for refilling.
    int32_t counts[EVENT_TYPE_COUNT][EVENT_LIST_SUBTYPES] = {};
    EventList lists[EVENT_TYPE_COUNT][EVENT_LIST_SUBTYPES] = {};
    CollisionPair* pairs = nullptr;
    int32_t pairCount = 0;
    int32_t pairCapacity = 0;
};
ObjectListsState g_objectLists;

void AppendIndex(int32_t type, int32_t subtype, int32_t index) {
    EventList& list = g_objectLists.lists[type][subtype];
    int32_t& count = g_objectLists.counts[type][subtype];
    // Grows five slots at a time: the first append allocates 5, the sixth grows the array to 10.
    // Growing may move the array, so item pointers handed out earlier do not outlast an append.
    if (count >= list.capacity) {
        list.capacity += kListGrowth;
        list.items = static_cast<int32_t*>(MemoryManager::Realloc(
            list.items, sizeof(int32_t) * static_cast<size_t>(list.capacity), __FILE__, __LINE__));
    }
    list.items[count++] = index;
}

// Compares each pair as (lower, higher), so (7, 3) matches a stored (3, 7). The search is linear
// over all the pairs recorded so far.
bool HasPair(int32_t a, int32_t b) {
    const int32_t low = a < b ? a : b;
    const int32_t high = a < b ? b : a;
    for (int32_t k = 0; k < g_objectLists.pairCount; ++k) {
        const CollisionPair& p = g_objectLists.pairs[k];
        const int32_t pLow = p.first < p.second ? p.first : p.second;
        const int32_t pHigh = p.first < p.second ? p.second : p.first;
        if (pLow == low && pHigh == high) return true;
    }
    return false;
}

void AddPair(int32_t i, int32_t j, CObject* a, CObject* b) {
    if (g_objectLists.pairCount >= g_objectLists.pairCapacity) {
        g_objectLists.pairCapacity += kListGrowth;
        g_objectLists.pairs = static_cast<CollisionPair*>(MemoryManager::Realloc(
            g_objectLists.pairs,
            sizeof(CollisionPair) * static_cast<size_t>(g_objectLists.pairCapacity), __FILE__,
            __LINE__));
    }
    // The definition pointers are borrowed from the registry; freeing the pair array leaves the
    // definitions alone.
    g_objectLists.pairs[g_objectLists.pairCount++] = CollisionPair{i, j, a, b, true};
}

bool AnyDefinitionUsesPhysics() {
    bool uses = false;
    // The lambda captures nothing because Object_ForEach takes a plain function pointer; the
    // result travels through the context pointer instead. One definition with physics is enough to
    // leave it true.
    Object_ForEach([](CObject* d, void* any) { *static_cast<bool*>(any) |= d->m_Physics.uses; },
                   &uses);
    return uses;
}

// The first instance of a queue at or after position whose object index is
// exactly target; position is left at it.
CInstance* ScanQueue(const InstanceQueue& queue, int32_t target, int32_t* position) {
    // The position is both input and output: it stays on a match, so asking again gives the same
    // instance, and ends at the queue's count when nothing matches.
    for (; *position < queue.Count(); ++*position) {
        CInstance* instance = queue.At(*position);
        if (instance->i_objindex == target) return instance;
    }
    return nullptr;
}

}  // namespace

void Object_BuildEventList(int32_t type, int32_t lastSubtype) {
    if (type < 0 || type >= EVENT_TYPE_COUNT) return;
    // Empties all 256 sub-types, not just those rebuilt below, so the ones above lastSubtype read
    // as empty.
    for (int32_t& count : g_objectLists.counts[type]) count = 0;
    if (lastSubtype >= EVENT_LIST_SUBTYPES) lastSubtype = EVENT_LIST_SUBTYPES - 1;
    const int32_t objects = Object_Count();
    for (int32_t subtype = 0; subtype <= lastSubtype; ++subtype) {
        for (int32_t index = 0; index < objects; ++index) {
            CObject* definition = Object_Data(index);
            // FindEvent also looks at ancestors: if object 4 inherits its alarm 0 from object 2,
            // both 2 and 4 are listed.
            if (definition && CObject::FindEvent(definition, type, subtype)) {
                AppendIndex(type, subtype, index);
            }
        }
    }
}

void Object_BuildEventLists(bool treeFindsPairs) {
    // Called after parents or events changed: handlers are resolved again too.
    Object_HandlersChanged();
    // Keyboard, key press and key release cover every key code the keyboard
    // phase can dispatch.
    constexpr int32_t kLastKey = EVENT_LIST_SUBTYPES - 1;
    Object_BuildEventList(EVENT_CREATE, 0);
    Object_BuildEventList(EVENT_DESTROY, 0);
    // lastSubtype is inclusive: 12 builds the thirteen lists 0 to 12.
    Object_BuildEventList(EVENT_ALARM, 12);
    Object_BuildEventList(EVENT_STEP, 16);
    // A collision sub-type is the other object's index, which can exceed 255, so these lists stay
    // empty and the pairs built last take their place.
    for (int32_t& count : g_objectLists.counts[EVENT_COLLISION]) count = 0;
    Object_BuildEventList(EVENT_KEYBOARD, kLastKey);
    Object_BuildEventList(EVENT_MOUSE, 128);
    Object_BuildEventList(EVENT_OTHER, 128);
    Object_BuildEventList(EVENT_DRAW, 77);
    Object_BuildEventList(EVENT_KEYPRESS, kLastKey);
    Object_BuildEventList(EVENT_KEYRELEASE, kLastKey);
    Object_BuildEventList(EVENT_GESTURE, 128);
    Object_BuildEventList(EVENT_PRECREATE, 0);
    Object_BuildCollisionPairs(treeFindsPairs);
}

void Object_BuildCollisionPairs(bool treeFindsPairs) {
    g_objectLists.pairCount = 0;
    // The physics scan runs only when the tree finds pairs; a single definition using physics
    // brings pair recording back.
    const bool markOnly = treeFindsPairs && !AnyDefinitionUsesPhysics();
    const int32_t objects = Object_Count();
    for (int32_t i = 0; i < objects; ++i) {
        CObject* a = Object_Data(i);
        if (!a) continue;
        for (int32_t j = 0; j < objects; ++j) {
            CObject* b = Object_Data(j);
            // The lookup also climbs b's parents: if 2 handles collisions with 5 and 6 is a child
            // of 5, both (2, 5) and (2, 6) are found. j may equal i, which gives a pair of an
            // object with itself.
            if (!b || !CObject::FindEvent(a, EVENT_COLLISION, j)) continue;
            // Both sides are marked although only one needs a handler, and before the mark-only
            // test, so the flags are set even when no pair is stored.
            a->m_Flags |= OBJECT_DEF_HAS_COLLISIONS;
            b->m_Flags |= OBJECT_DEF_HAS_COLLISIONS;
            // When 3 and 7 handle each other, i = 3 comes first and stores (3, 7), and the later
            // (7, 3) is dropped. If only 7 has the handler, the pair is stored as (7, 3).
            if (!markOnly && !HasPair(i, j)) AddPair(i, j, a, b);
        }
    }
}

void Object_FreeEventLists() {
    for (int32_t type = 0; type < EVENT_TYPE_COUNT; ++type) {
        for (int32_t subtype = 0; subtype < EVENT_LIST_SUBTYPES; ++subtype) {
            MemoryManager::Free(g_objectLists.lists[type][subtype].items);
            // Capacity and pointer are reset together, so a later build allocates afresh.
            g_objectLists.lists[type][subtype] = EventList{0, nullptr};
            g_objectLists.counts[type][subtype] = 0;
        }
    }
    MemoryManager::Free(g_objectLists.pairs);
    g_objectLists.pairs = nullptr;
    g_objectLists.pairCount = 0;
    g_objectLists.pairCapacity = 0;
}

int32_t Object_EventListCount(int32_t type, int32_t subtype) {
    if (type < 0 || type >= EVENT_TYPE_COUNT || subtype < 0 || subtype >= EVENT_LIST_SUBTYPES) {
        return 0;
    }
    return g_objectLists.counts[type][subtype];
}

const int32_t* Object_EventListItems(int32_t type, int32_t subtype) {
    // Null for an empty list even if its array is still allocated; the count function also does
    // the range check.
    if (Object_EventListCount(type, subtype) == 0) return nullptr;
    return g_objectLists.lists[type][subtype].items;
}

int32_t Object_CollisionPairCount() {
    return g_objectLists.pairCount;
}

// Read only as many entries as the pair count: a rebuild keeps the array, so the pointer can be
// non-null with no pairs.
const CollisionPair* Object_CollisionPairs() {
    return g_objectLists.pairs;
}

void InstanceIterator_Init(InstanceIterator* it, int32_t target, CInstance* self, CInstance* other,
                           bool extended) {
    *it = InstanceIterator{nullptr, nullptr,        nullptr, nullptr, nullptr,
                           target,  ITERATE_SINGLE, 0,       extended};
    if (target == -1) {
        it->single = self;
    } else if (target == -2) {
        it->single = other;
    } else if (target == -3) {
        it->roomCursor = RunningRoom_FirstActive();
        it->phase = ITERATE_ROOM;
    } else if (target >= INSTANCE_ID_FIRST) {
        it->single = Instance_FindById(target);
    } else {
        it->phase = ITERATE_OBJECT;
        it->object = Object_Data(target);
        // With no such definition the node stays null, so the first Current gives null and a loop
        // ends at once.
        if (!it->object) return;
        it->node = it->object->m_InstancesAll.head;
        // An empty list moves straight on to the queues; otherwise Current would give null and end
        // the loop before any queued instance was seen.
        if (!it->node || !it->node->instance) it->phase = ITERATE_CHANGE_QUEUE;
    }
}

// Not a pure read: in the queue phases it moves position and phase forward to the next match.
// Repeated calls still give the same instance until Next is called.
CInstance* InstanceIterator_Current(InstanceIterator* it) {
    switch (it->phase) {
        case ITERATE_SINGLE:
            return it->single;
        case ITERATE_ROOM:
            return it->roomCursor;
        case ITERATE_OBJECT:
            return it->node ? it->node->instance : nullptr;
        case ITERATE_CHANGE_QUEUE:
            if (CInstance* found = ScanQueue(Instance_PendingList(Instances.objectChangeQueue),
                                             it->target, &it->position)) {
                return found;
            }
            it->phase = ITERATE_ACTIVATION_QUEUE;
            // The position counts within one queue, so it restarts before the other is scanned.
            it->position = 0;
            [[fallthrough]];
        case ITERATE_ACTIVATION_QUEUE:
            if (CInstance* found = ScanQueue(Instance_PendingList(Instances.activationQueue),
                                             it->target, &it->position)) {
                return found;
            }
            it->phase = ITERATE_DONE;
            it->position = 0;
            return nullptr;
        default:
            return nullptr;
    }
}

void InstanceIterator_Next(InstanceIterator* it) {
    switch (it->phase) {
        case ITERATE_SINGLE:
            // Clearing the pointer makes a single target come up exactly once.
            it->single = nullptr;
            break;
        case ITERATE_ROOM:
            // The successor is read only now, after the caller has handled the current instance.
            if (it->roomCursor) it->roomCursor = it->roomCursor->i_roomnext;
            break;
        case ITERATE_OBJECT:
            if (it->node) it->node = it->node->next;
            if (!it->node || !it->node->instance) {
                it->phase = ITERATE_CHANGE_QUEUE;
                it->position = 0;
            }
            break;
        case ITERATE_CHANGE_QUEUE:
            // Steps one entry, not one match; Current does the searching. With target 5 and queued
            // objects 5, 7, 5, Current stops at 0, Next moves to 1, and Current then skips on to
            // 2.
            if (it->position < Instance_PendingList(Instances.objectChangeQueue).Count()) {
                ++it->position;
            } else {
                it->phase = ITERATE_ACTIVATION_QUEUE;
                it->position = 0;
            }
            break;
        case ITERATE_ACTIVATION_QUEUE:
            if (it->position < Instance_PendingList(Instances.activationQueue).Count()) {
                ++it->position;
            } else {
                it->phase = ITERATE_DONE;
            }
            break;
        default:
            break;
    }
}
