// The collision index: the instance R-tree with its dirty and moved lists,
// and the collision phase in tree and pairwise mode (interface in
// collision_index.h).
#include "engine/room/collision_index.h"

#include <algorithm>

#include "engine/data/options.h"
#include "engine/data/sprite_table.h"
#include "engine/effects/skeleton/skeleton_instance.h"
#include "engine/room/instance_collision.h"
#include "engine/room/room.h"
#include "engine/room/run_rooms.h"
#include "engine/runtime/instance.h"
#include "engine/runtime/profiler_markers.h"
#include "engine/script/event.h"
#include "engine/script/event_info.h"
#include "engine/script/object.h"
#include "engine/script/object_lists.h"

// The one record that the functions below share: the tree, the heads of the dirty and moved lists,
// the pass number, and the pair and requeue buffers, which are cleared and refilled by each tree
// pass.
CCollisionIndex CollisionIndex;

namespace {

// --- The lists ----------------------------------------------------------------
// An instance on a list has the list's head as owner; the first has no
// previous and the last no next. Off the list it links to itself.

void Unlink(CInstance* i, int32_t list) {
    InstanceLink& l = i->i_collisionlinks[list];
    // Makes unlinking an instance that is not on the list harmless, so callers need not check.
    if (!l.list) return;
    if (l.prev)
        l.prev->i_collisionlinks[list].next = l.next;
    else
        CollisionIndex.first[list] = l.next;
    if (l.next) l.next->i_collisionlinks[list].prev = l.prev;
    l.prev = l.next = i;
    l.list = nullptr;
}

void PushFront(CInstance* i, int32_t list) {
    // Taking it off first means an instance that is pushed again moves to the front and is never
    // listed twice.
    Unlink(i, list);
    InstanceLink& l = i->i_collisionlinks[list];
    CInstance*& first = CollisionIndex.first[list];
    l.prev = nullptr;
    l.next = first;
    if (first) first->i_collisionlinks[list].prev = i;
    first = i;
    l.list = &CollisionIndex.first[list];
}

void EmptyList(int32_t list) {
    while (CInstance* i = CollisionIndex.first[list]) Unlink(i, list);
}

// --- The tree -----------------------------------------------------------------

InstanceTree::Rect Normalised(const tagZKRECT& b) {
    // A box can have its edges swapped: left 40 and right 10 become 10 to 40. Insertion, removal
    // and search must go through this same step or their rectangles would not match.
    return {std::min(b.left, b.right), std::min(b.top, b.bottom), std::max(b.left, b.right),
            std::max(b.top, b.bottom)};
}

InstanceTree& EnsureTree() {
    if (!CollisionIndex.tree) CollisionIndex.tree = std::make_unique<InstanceTree>();
    return *CollisionIndex.tree;
}

// Drops the tree; its instances no longer count as held.
void DropTree() {
    if (!CollisionIndex.tree) return;
    // The flags are cleared while the tree still exists, as it is what leads to the instances. A
    // stale flag would make RemoveFromTree look in a later tree for an instance it does not hold.
    CollisionIndex.tree->ForEach([](CInstance* i) { i->i_intree = false; });
    CollisionIndex.tree.reset();
}

// Out of the tree under the rectangle, else anywhere in it.
void RemoveFromTree(CInstance* i, const tagZKRECT& box) {
    InstanceTree* tree = CollisionIndex.tree.get();
    if (!tree || !i->i_intree) return;
    // The box may have changed since the insertion. The second try covers the whole tree, which is
    // slower but does not depend on the box.
    if (!tree->Remove(Normalised(box), i)) tree->Remove(tree->Cover(), i);
    i->i_intree = false;
}

void InsertIntoTree(CInstance* i) {
    EnsureTree().Insert(Normalised(i->i_bbox), i);
    i->i_intree = true;
}

bool KeptInTree(const CInstance* i) {
    return i->i_object && (i->i_object->m_Flags & OBJECT_DEF_IN_COLLISION_TREE) != 0;
}

// --- The phase ----------------------------------------------------------------

void AddPair(CInstance* a, CInstance* b) {
    auto& pairs = CollisionIndex.pairs;
    // Grows ahead of need by doubling: from 0 to 64 pairs, then 128, then 256.
    if (pairs.size() == pairs.capacity()) pairs.reserve(2 * std::max<size_t>(32, pairs.capacity()));
    pairs.emplace_back(a, b);
}

// Tests one direction only: whether self's object has a collision event for other's object.
bool HasCollisionEvent(const CInstance* self, const CInstance* other) {
    return CObject::FindEvent(self->i_object, EVENT_COLLISION, other->i_objindex) != nullptr;
}

// The candidate rule of a tree search from the queried instance.
bool OfferCandidate(CInstance* found, void* context) {
    auto* query = static_cast<CInstance*>(context);
    // The queried instance can be in the tree itself and so turn up in its own search.
    if (found == query) return true;
    // An event on either side is enough to record the pair; ResolvePair later performs both
    // directions.
    if (!HasCollisionEvent(query, found) && !HasCollisionEvent(found, query)) return true;
    // Queried earlier in this pass: the pair is already recorded.
    if (found->i_collisionstamp == CollisionIndex.pass) return true;
    AddPair(query, found);
    return true;
}

void MoveBack(CInstance* i) {
    i->SetPosition(i->i_xprevious, i->i_yprevious);
    i->SetPathPosition(i->i_pathpositionprevious);
}

// The events of a colliding pair and the solid rule: solid pairs go back to
// their previous positions, take their events, then try their step again
// and go back once more when they still collide.
void ResolvePair(CInstance* a, CInstance* b) {
    // One solid partner is enough to send both back, so the events see the two where they stood
    // before the step.
    if (a->i_solid || b->i_solid) {
        MoveBack(a);
        MoveBack(b);
    }
    PerformInstanceEvent(a, b, EVENT_COLLISION, b->i_objindex);
    PerformInstanceEvent(b, a, EVENT_COLLISION, a->i_objindex);
    // Read again because the events may have changed i_solid on either instance.
    if (!a->i_solid && !b->i_solid) return;
    a->AdvancePath();
    b->AdvancePath();
    // Uses the speeds as the events left them. An instance put back from 104 to 100 whose event
    // turned its speed from 4 to -4 ends at 96.
    a->SetPosition(a->i_x + a->i_hspeed, a->i_y + a->i_vspeed);
    b->SetPosition(b->i_x + b->i_hspeed, b->i_y + b->i_vspeed);
    if (a->CollisionInstance(b, true)) {
        MoveBack(a);
        MoveBack(b);
    }
}

// Works in two stages: first the moved instances are searched and their pairs recorded, then the
// events run. Events can move or remove instances, so running them during the search would change
// the tree and the moved list under it.
void TreePass() {
    CCollisionIndex& c = CollisionIndex;
    c.pairs.clear();
    c.requeue.clear();
    if (c.tree) {
        // The searches compare boxes, so pending changes must reach the tree first.
        Collision_UpdateDirtyBoxes();
        while (CInstance* q = c.first[COLLISION_LIST_MOVED]) {
            if (q->i_marked || q->i_deactivated) {
                Unlink(q, COLLISION_LIST_MOVED);
                continue;
            }
            int32_t found = 0;
            c.tree->Search(Normalised(q->i_bbox), OfferCandidate, q, &found);
            Unlink(q, COLLISION_LIST_MOVED);
            // Precise, animated instances are queried again next step even
            // when they do not move: their mask changes with the frame.
            const CSprite* sprite = Instance_MaskSprite(q);
            // Kept in a separate buffer, because pushing q back onto the moved list here would
            // make the enclosing loop find it again without end.
            if (q->i_precise && sprite && sprite->m_numb >= 2) c.requeue.push_back(q);
            // Stamped only after its own search. If A and B both moved and A is queried first, A
            // records the pair; B's search then finds A with the current stamp and skips it. If B
            // did not move, A's record is the only one.
            q->i_collisionstamp = c.pass;
        }
    }
    // Makes the stamps just given out of date, so the next pass starts with no instance counted as
    // queried.
    ++c.pass;
    // With a tree the loop above has already drained the list; this discards what gathered when
    // there was none.
    EmptyList(COLLISION_LIST_MOVED);
    // Pushed last first, so the list holds them in the order they were queried.
    for (auto it = c.requeue.rbegin(); it != c.requeue.rend(); ++it)
        PushFront(*it, COLLISION_LIST_MOVED);
    for (size_t k = 0; k < c.pairs.size(); ++k) {
        CInstance* a = c.pairs[k].first;
        CInstance* b = c.pairs[k].second;
        // The search matched boxes only, and events of earlier pairs may have moved or deactivated
        // either instance, so the collision is tested again here.
        if (a->i_deactivated || b->i_deactivated || !a->CollisionInstance(b, true)) continue;
        // A lasting overlap is found again next step, with b as the query.
        PushFront(b, COLLISION_LIST_MOVED);
        ResolvePair(a, b);
    }
}

// The counter test bounds the instances by age: with a stamp of 7, one whose i_createcounter is 8
// is left out until a later stamp.
bool TakesPart(const CInstance* i, int64_t stamp) {
    return !i->i_marked && !i->i_deactivated && i->i_createcounter <= stamp;
}

// Mode without the tree: goes through the table of object pairs and tests each instance of the
// first object against each of the second.
void PairwisePass() {
    const int32_t n = Object_CollisionPairCount();
    const CollisionPair* table = Object_CollisionPairs();
    for (int32_t k = 0; k < n; ++k) {
        const CollisionPair& entry = table[k];
        if (!entry.valid || !entry.pFirst || !entry.pSecond) continue;
        if (!entry.pFirst->m_Instances.head) continue;
        // Taken once per table entry, so the same age limit holds for the whole double loop.
        const int64_t stamp = Instances.eventPassCounter++;
        for (ObjectInstanceNode* na = entry.pFirst->m_Instances.head; na;) {
            // Read before any event runs, since an event may take the current node off its list.
            // The inner loop does the same.
            ObjectInstanceNode* nextA = na->next;
            CInstance* a = na->instance;
            if (TakesPart(a, stamp)) {
                for (ObjectInstanceNode* nb = entry.pSecond->m_Instances.head; nb;) {
                    ObjectInstanceNode* nextB = nb->next;
                    CInstance* b = nb->instance;
                    // a is checked again for each b, because an event with an earlier b may have
                    // marked or deactivated it.
                    if (TakesPart(b, stamp) && TakesPart(a, stamp) && a->CollisionInstance(b, true))
                        ResolvePair(a, b);
                    nb = nextB;
                }
            }
            na = nextA;
        }
    }
}

}  // namespace

void Collision_MarkDirty(CInstance* instance) {
    if (!Options_CollisionTree()) return;
    // The dirty list gets the box recomputed, the moved list gets the instance queried in the next
    // tree pass; a change of position needs both.
    PushFront(instance, COLLISION_LIST_DIRTY);
    PushFront(instance, COLLISION_LIST_MOVED);
}

void Collision_AddInstance(CInstance* instance) {
    if (!Options_CollisionTree()) return;
    EnsureTree();
    instance->ComputeBoundingBox(true);
    PushFront(instance, COLLISION_LIST_MOVED);
}

void Collision_UpdateInstanceBox(CInstance* instance, const tagZKRECT* previous) {
    if (!Options_CollisionTree() || instance->i_marked || instance->i_deactivated ||
        !KeptInTree(instance))
        return;
    EnsureTree();
    // The tree knows the instance by its old box. A caller that has already overwritten i_bbox
    // passes the old one, which spares the search of the whole tree.
    RemoveFromTree(instance, previous ? *previous : instance->i_bbox);
    InsertIntoTree(instance);
}

// Does not ask for the tree mode: each step does nothing for an instance that is not held, so the
// call fits any instance.
void Collision_RemoveInstance(CInstance* instance) {
    RemoveFromTree(instance, instance->i_bbox);
    Unlink(instance, COLLISION_LIST_DIRTY);
    Unlink(instance, COLLISION_LIST_MOVED);
}

void Collision_UpdateDirtyBoxes() {
    while (CInstance* i = CollisionIndex.first[COLLISION_LIST_DIRTY]) {
        // Unlinked before the work, so the loop advances on each path and an instance marked dirty
        // again meanwhile is queued anew.
        Unlink(i, COLLISION_LIST_DIRTY);
        if (i->i_marked || i->i_deactivated) continue;
        if (CSkeletonInstance* skeleton = i->GetSkeletonInstance()) {
            // GetBoundingBox writes straight into i_bbox, so the old box is saved for finding the
            // instance in the tree. If the skeleton yields no box, the ordinary computation below
            // takes over.
            const tagZKRECT previous = i->i_bbox;
            if (skeleton->GetBoundingBox(&i->i_bbox, Instance_SkeletonPlacement(i), i)) {
                i->i_bboxdirty = false;
                Collision_UpdateInstanceBox(i, &previous);
                continue;
            }
        }
        i->ComputeBoundingBox(true);
    }
}

void Collision_BuildTree() {
    if (!Options_CollisionTree()) return;
    // Dropping the old tree also clears i_intree on its instances, so the new one starts with none
    // counted as held.
    DropTree();
    EnsureTree();
    // Without a current room the result is an empty tree, not a missing one.
    if (!RunRooms.current) return;
    for (CInstance* i = RunRooms.current->m_ActiveFirst; i; i = i->i_roomnext) {
        if (i->i_marked || i->i_deactivated || !KeptInTree(i)) continue;
        if (i->i_bboxdirty)
            i->ComputeBoundingBox(true);
        else
            InsertIntoTree(i);
    }
}

void Collision_DeleteTree() {
    DropTree();
}

bool Collision_HasTree() {
    return CollisionIndex.tree != nullptr;
}

void Collision_ResetTree() {
    DropTree();
    // Unlike Collision_DeleteTree this leaves an empty tree behind, ready for insertions.
    EnsureTree();
    EmptyList(COLLISION_LIST_DIRTY);
    EmptyList(COLLISION_LIST_MOVED);
}

void Collision_Free() {
    DropTree();
    // The lists run through the instances themselves, so emptying them also resets each instance's
    // links and leaves none pointing at another.
    EmptyList(COLLISION_LIST_DIRTY);
    EmptyList(COLLISION_LIST_MOVED);
    CollisionIndex.pairs = {};
    CollisionIndex.requeue = {};
    CollisionIndex.pass = 0;
}

bool Collision_Query(const tagZKRECT& box, bool (*callback)(CInstance*, void*), void* context) {
    // Without a tree the callback is not called and the result is true.
    if (!CollisionIndex.tree) return true;
    int32_t found = 0;
    return CollisionIndex.tree->Search(Normalised(box), callback, context, &found);
}

void HandleCollision() {
    ProfilerScope marker(PROFILE_CATEGORY_RUNNER, PROFILE_HANDLE_COLLISION);
    if (Options_CollisionTree())
        TreePass();
    else
        PairwisePass();
}

void Room_MarkSpriteInstancesDirty(int32_t sprite) {
    CRoom* room = RunRooms.current;
    if (!room) return;
    // Inactive instances are included: the dirty pass drops deactivated ones without computing a
    // box, but i_bboxdirty stays set on them.
    for (CInstance* first : {room->m_ActiveFirst, room->m_InactiveFirst}) {
        for (CInstance* i = first; i; i = i->i_roomnext) {
            if (i->i_spriteindex != sprite) continue;
            // Set in both modes, while Collision_MarkDirty does nothing unless the tree is in use.
            i->i_bboxdirty = true;
            Collision_MarkDirty(i);
        }
    }
}
