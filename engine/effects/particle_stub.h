// What start-up, room changes, the game step and shutdown ask of particles
// and motion planning (stand-in until they are built in this folder). No
// particle system or motion grid exists yet, so each call does nothing.
#pragma once

// Start-up: every particle type and system freed, leaving empty tables.
void Particle_InitAll();
// Start-up phase 2: the particle shape textures from the embedded images.
void Particle_CreateShapeTextures();
// Room start: the particles of the two effect particle systems are cleared.
void Effects_ClearParticles();
// Room start and end (layer format): carried particle systems get a layer
// element in the new room; the old room's systems lose theirs.
void ParticleSystem_RoomStart();
void ParticleSystem_RoomEnd();
// Once per game step: every system with automatic update on is updated.
void ParticleSystem_UpdateAll();
// Shutdown: every system, emitter, particle and type freed; every motion grid.
void Particle_FreeAll();
void Motion_GridFreeAll();
// Registers the part_* and effect_* built-ins (the "Particle.." family).
void InitParticleFunctions();
