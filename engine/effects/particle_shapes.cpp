/*
 * Links each particle shape to an optional image from the loaded data file.
 * Particle_InitShapeNames fills the shared table by searching the embedded images for each name
 * and must run again after every load, before drawing asks for replacements. Lookups outside the
 * shape range give null.
 */
#include "engine/effects/particle_shapes.h"

#include "engine/data/embedded_images.h"

CParticleShapes ParticleShapes;

namespace {

// In shape-index order.
constexpr const char* kShapeNames[kParticleShapeCount] = {
    "pt_shape_pixel",     "pt_shape_disk",  "pt_shape_square", "pt_shape_line",  "pt_shape_star",
    "pt_shape_circle",    "pt_shape_ring",  "pt_shape_sphere", "pt_shape_flare", "pt_shape_spark",
    "pt_shape_explosion", "pt_shape_cloud", "pt_shape_smoke",  "pt_shape_snow",
};

bool InRange(int32_t shape) {
    return shape >= 0 && shape < kParticleShapeCount;
}

}  // namespace

void Particle_InitShapeNames() {
    for (int32_t n = 0; n < kParticleShapeCount; ++n) {
        const EmbeddedImage* image = GR_Texture_Find_Embedded_Image(kShapeNames[n], true);
        // A missing image stores null, which also overwrites a pointer left from an earlier load.
        ParticleShapes.replacements[n] = image ? image->entry : nullptr;
    }
}

const char* Particle_ShapeName(int32_t shape) {
    return InRange(shape) ? kShapeNames[shape] : nullptr;
}

const ZKTPageEntry* Particle_ShapeReplacement(int32_t shape) {
    return InRange(shape) ? ParticleShapes.replacements[shape] : nullptr;
}
