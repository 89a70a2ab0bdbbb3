// The collision index and the collision phase of the game step.
//
// HandleCollision raises the collision event (type 4, sub-type the other
// instance's object index) on both instances of every colliding pair whose
// objects are linked by a collision event, and moves both back when either is
// solid. It works in one of two modes:
// - collision tree mode (option bit 26): instances live in an R-tree; only
//   instances that changed since the last pass (the moved list) are queried,
//   and the tree also answers the collision queries of the instance commands;
// - pairwise mode: every instance of one object is tested against every
//   instance of the other, for each linked pair of object definitions.
//
// The bookkeeping keeps two intrusive lists through each instance's links:
// the dirty list (boxes to recompute before the tree is used) and the moved
// list (instances to query next pass). New entries go to the front. Each of
// the bookkeeping calls does nothing outside tree mode, except that an
// instance that goes away always leaves the tree and both lists.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/room/rtree.h"
#include "engine/runtime/zk_rect.h"

class CInstance;

using InstanceTree = RTree<CInstance*, int32_t, float, 6, 2>;

enum : int32_t {
    COLLISION_LIST_DIRTY = 0,
    COLLISION_LIST_MOVED = 1,
};

// The collision index's record.
struct CCollisionIndex {
    std::unique_ptr<InstanceTree> tree;
    CInstance* first[2] = {nullptr, nullptr};  // the dirty and the moved list
    // Candidate pairs of a tree pass; keeps its memory between passes.
    std::vector<std::pair<CInstance*, CInstance*>> pairs;
    // Precise, animated instances queried again next pass.
    std::vector<CInstance*> requeue;
    int32_t pass = 0;
};
extern CCollisionIndex CollisionIndex;

// The instance's box must be recomputed and the instance queried next pass.
void Collision_MarkDirty(CInstance* instance);
// A room made the instance: its box is computed into the tree and it is
// queried next pass.
void Collision_AddInstance(CInstance* instance);
// The instance's box was recomputed; previous is the box it had. The tree
// moves an instance that is neither marked nor deactivated and whose object
// keeps its instances in the tree.
void Collision_UpdateInstanceBox(CInstance* instance, const tagZKRECT* previous);
// The instance goes away: out of the tree and both lists.
void Collision_RemoveInstance(CInstance* instance);
// Every dirty box recomputed and moved in the tree; the dirty list ends
// empty. Run before every tree query.
void Collision_UpdateDirtyBoxes();
// A new tree of the current room's active instances replaces the old one.
void Collision_BuildTree();
// The tree dropped (before a sweep that removes many instances at once).
void Collision_DeleteTree();
bool Collision_HasTree();
// An empty tree and both lists empty (room end, game end).
void Collision_ResetTree();
// Shutdown and test resets: no tree, empty lists, pass 0.
void Collision_Free();
// Calls back with every instance of the tree whose rectangle overlaps the
// box (edges included), until a callback returns false. Run
// Collision_UpdateDirtyBoxes first.
bool Collision_Query(const tagZKRECT& box, bool (*callback)(CInstance*, void*), void* context);
// The collision phase of the game step.
void HandleCollision();

// Every instance of the current room (active, then inactive) showing the
// sprite gets its box marked for recomputation.
void Room_MarkSpriteInstancesDirty(int32_t sprite);
