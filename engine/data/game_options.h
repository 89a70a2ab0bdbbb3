// Game-wide switches from the options chunk and the header's feature mask
// that object definitions and the collision index consult (stand-in until
// the options and the header tail are read in this folder).
#pragma once

#include <cstdint>

// Options flags bit 26: instances are kept in the collision spatial tree.
bool Options_CollisionTree();
void Options_SetCollisionTree(bool on);

// The header's 64-bit feature mask; every bit is set for older formats.
uint64_t Header_FeatureMask();
void Header_SetFeatureMask(uint64_t mask);
