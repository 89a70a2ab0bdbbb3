// The motion phase's per-step operations of an instance (stand-in until
// friction, gravity and path following are built in this folder: speeds stay
// as they are and no path is followed, so no path end is reached).
#include "engine/runtime/instance.h"

void CInstance::ApplyFrictionAndGravity() {}

bool CInstance::AdvancePath() {
    return false;
}
