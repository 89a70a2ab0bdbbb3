// Internal header of the instance collision code: the rounding rule of box
// edges, the mask sprite of an instance, and the separating-axis tests of
// rotated mask boxes.
#pragma once

#include <cstdint>

#include "engine/effects/skeleton/skeleton_instance.h"

class CInstance;
class CSprite;

// The four corners of an instance's mask box after scale and rotation, each
// a whole number held as a double: c0 top-left before rotation, c1 top-right,
// c2 bottom-right, c3 bottom-left.
struct RotatedBox {
    double x[4];
    double y[4];
};

// The runner-wide rounding rule of box edges and precise positions:
// truncation toward zero while the collision tree is on and box rounding off,
// otherwise nearest with halves to even.
int32_t Collision_Round(float v);
// Nearest integer, halves to even (the tests' own coordinates).
int32_t Collision_Nearest(float v);
// The sprite of i_maskindex when it is 0 or more (no fall-back when it names
// no sprite), else that of i_spriteindex; null when there is none.
CSprite* Instance_MaskSprite(const CInstance* instance);
// i_imageindex truncated toward zero.
int32_t Instance_Frame(const CInstance* instance);
// The frame, position, scales and angle its skeleton is posed at.
SkeletonPlacement Instance_SkeletonPlacement(const CInstance* instance);

// Separating-axis tests in single precision: intervals that only touch, or
// any comparison with an undefined value, count as apart.
bool RotatedBoxesOverlap(const RotatedBox& a, const RotatedBox& b);
bool RotatedBoxMeetsSegment(const RotatedBox& box, double x1, double y1, double x2, double y2);
