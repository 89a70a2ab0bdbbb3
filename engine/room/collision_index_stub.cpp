// Collision index calls (stand-in until the collision index is built here).
#include "engine/room/collision_index_stub.h"

void Collision_MarkDirty(CInstance*) {}
void Collision_RemoveInstance(CInstance*) {}
void Collision_UpdateInstanceBox(CInstance*, const tagZKRECT*) {}
void Collision_AddInstance(CInstance*) {}
void Collision_DeleteTree() {}
void Collision_BuildTree() {}
bool Collision_HasTree() {
    return false;
}
void Collision_ResetTree() {}
void HandleCollision() {}
