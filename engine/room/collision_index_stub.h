// What instances ask of the collision index (stand-in until the collision
// index is built in this folder). Without the index there is nothing to
// keep current, so every call does nothing.
#pragma once

class CInstance;

// The instance's box must be recomputed before the next collision pass.
void Collision_MarkDirty(CInstance* instance);
// The instance leaves the index (its destructor's last step).
void Collision_RemoveInstance(CInstance* instance);
// The instance's box was recomputed; previous is the box it had before.
struct tagZKRECT;
void Collision_UpdateInstanceBox(CInstance* instance, const tagZKRECT* previous);
// A room made the instance: it joins the index.
void Collision_AddInstance(CInstance* instance);
// The spatial tree is dropped, and made again for the current room's
// instances (after a sweep that removed many instances at once).
void Collision_DeleteTree();
void Collision_BuildTree();
// Whether a tree exists (room start builds one when none does).
bool Collision_HasTree();
// The tree is emptied when a room is left.
void Collision_ResetTree();
// The collision phase of the game step (collision events).
void HandleCollision();
