// The particle shapes' replacement images: a data file may carry, among its
// embedded images, one whose name contains a shape's name ("pt_shape_disk"
// ...); particles of that shape then draw that page entry instead of the
// runner's built-in texture.
#pragma once

#include <cstdint>

struct ZKTPageEntry;

constexpr int32_t kParticleShapeCount = 14;

struct CParticleShapes {
    // Null where the data file has no image for the shape. They point into
    // the data image, so every load looks them up again.
    const ZKTPageEntry* replacements[kParticleShapeCount] = {};
};
extern CParticleShapes ParticleShapes;

// Looks every shape's name up among the embedded images read last.
void Particle_InitShapeNames();
// "pt_shape_pixel" (0) ... "pt_shape_snow" (13); null outside 0..13.
const char* Particle_ShapeName(int32_t shape);
// The replacement of a shape, null when it has none or is outside 0..13.
const ZKTPageEntry* Particle_ShapeReplacement(int32_t shape);
