// Stand-in for friction, gravity and path following (the motion phase's
// per-step operations of an instance), replaced when they are built in this
// folder: speeds stay as they are and no path is followed.
#include "engine/runtime/instance.h"

void CInstance::ApplyFrictionAndGravity() {}

bool CInstance::AdvancePath() {
    return false;
}
