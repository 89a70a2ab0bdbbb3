// The bounding box of an instance (stand-in until the instance collision
// tests are built in this folder): the box is left as it is and only the
// dirty mark is cleared.
#include "engine/runtime/instance.h"

void CInstance::ComputeBoundingBox(bool) {
    i_bboxdirty = false;
}
