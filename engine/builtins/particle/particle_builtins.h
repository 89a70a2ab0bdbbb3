// The part_* and effect_* built-ins: particle types, systems, particles,
// emitters and effects, each reading its arguments and calling one particle
// operation (engine/effects/particles.h).
#pragma once

// Registers the family in its fixed order, every entry with flag 1; the three
// layer built-ins only in games whose rooms are built from layers.
void InitParticleFunctions();
