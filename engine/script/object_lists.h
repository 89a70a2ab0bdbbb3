// Per-event object lists, collision pairs and the instance iterator.
//
// For each event type and sub-type (0-255) the list of object indices whose
// definition has or inherits that event, so an event phase visits only
// objects that can react; collision events get a list of object pairs. The
// iterator walks the instances a target designates for the built-ins that
// take one (self, other, all, an object or an instance id).
#pragma once

#include <cstdint>

class CInstance;
class CObject;
struct ObjectInstanceNode;

constexpr int32_t EVENT_LIST_SUBTYPES = 256;

// Rebuilds the lists of one type for sub-types 0 .. lastSubtype, each in
// ascending object order.
void Object_BuildEventList(int32_t type, int32_t lastSubtype);
// Rebuilds every list (at game start, and after a definition's parent or
// events change), then the collision pairs. treeFindsPairs: the game's
// collision tree finds colliding pairs itself (Options_TreeFindsPairs).
void Object_BuildEventLists(bool treeFindsPairs);
// Marks definitions with collision events and, unless the collision tree
// finds the pairs (and no definition uses physics), records each unordered
// pair of objects once.
void Object_BuildCollisionPairs(bool treeFindsPairs);
// Frees every list and the pairs (shutdown).
void Object_FreeEventLists();

// The object indices of (type, sub-type); zero for sub-types outside 0-255.
int32_t Object_EventListCount(int32_t type, int32_t subtype);
const int32_t* Object_EventListItems(int32_t type, int32_t subtype);

struct CollisionPair {
    int32_t first;
    int32_t second;
    CObject* pFirst;
    CObject* pSecond;
    bool valid;
};
int32_t Object_CollisionPairCount();
const CollisionPair* Object_CollisionPairs();

// Iteration phases.
enum : int32_t {
    ITERATE_SINGLE = -1,
    ITERATE_ROOM = -2,
    ITERATE_OBJECT = 0,
    ITERATE_CHANGE_QUEUE = 1,
    ITERATE_ACTIVATION_QUEUE = 2,
    ITERATE_DONE = 3,
};

// Kept on the caller's stack; valid while the lists and queues it walks do
// not change, except that the room cursor survives removal of the current
// instance. It does not skip marked or deactivated instances.
struct InstanceIterator {
    ObjectInstanceNode* node;
    CInstance* roomCursor;
    CInstance* scanCursor;
    CObject* object;
    CInstance* single;
    int32_t target;
    int32_t phase;
    int32_t position;
    bool extended;
};

// -1 self, -2 other, -3 the current room's active list, 100000 and up the
// instance with that id; any other value an object: its and its
// descendants' instances, then the queued instances whose object index is
// exactly the target (object change queue, then activation queue).
void InstanceIterator_Init(InstanceIterator* it, int32_t target, CInstance* self, CInstance* other,
                           bool extended);
inline void InstanceIterator_Begin(InstanceIterator* it, int32_t target, CInstance* self,
                                   CInstance* other, bool extended) {
    InstanceIterator_Init(it, target, self, other, extended);
}
CInstance* InstanceIterator_Current(InstanceIterator* it);
void InstanceIterator_Next(InstanceIterator* it);
