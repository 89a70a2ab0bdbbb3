/*
 * Resets by assigning a new object, so the default lives only in the struct.
 */
#include "engine/runtime/bounds_checking.h"

CBoundsChecking BoundsChecking;

void BoundsChecking_Reset() {
    BoundsChecking = CBoundsChecking{};
}
