/*
 * Connects particle shapes to data loading through one callback pointer.
 */
#include "engine/effects/effects_install.h"

#include "engine/data/runner_load.h"
#include "engine/effects/particle_shapes.h"

// Only stores the pointer, so loads already finished get no call.
void Effects_Install() {
    DataLoadHooks.embeddedImagesChanged = Particle_InitShapeNames;
}
