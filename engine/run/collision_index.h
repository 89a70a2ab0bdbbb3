// What instances ask of the collision index (stand-in until the collision
// index is built in this folder). Without the index there is nothing to
// keep current, so both calls do nothing.
#pragma once

class CInstance;

// The instance's box must be recomputed before the next collision pass.
void Collision_MarkDirty(CInstance* instance);
// The instance leaves the index (its destructor's last step).
void Collision_RemoveInstance(CInstance* instance);
// The instance's box was recomputed; previous is the box it had before.
struct tagZKRECT;
void Collision_UpdateInstanceBox(CInstance* instance, const tagZKRECT* previous);
