// What start-up, room changes, the game step and shutdown ask of particles
// (stand-in until they are built in this folder). No particle system exists
// yet, so each call does nothing.
#pragma once

#include <cstdint>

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
// Shutdown: every system, emitter, particle and type freed.
void Particle_FreeAll();
// Registers the part_* and effect_* built-ins (the "Particle.." family).
void InitParticleFunctions();

// Drawing of systems by depth: the depths are walked from the greatest down,
// -1e9 meaning no further system. Until systems exist, these answer through
// the record below, which is empty (no system) unless a test fills it.
constexpr float kNoParticleDepth = -1e9f;
struct CParticleDrawStub {
    float (*maxDepth)() = nullptr;
    float (*nextDepth)(float below) = nullptr;
    void (*drawAtDepth)(float depth) = nullptr;
    void (*drawSystem)(int32_t system) = nullptr;
};
extern CParticleDrawStub ParticleDrawStub;
float ParticleSystem_GetMaxDepth();
float ParticleSystem_GetNextDepth(float below);
void ParticleSystem_DrawAtDepth(float depth);
void ParticleSystem_DrawElement(int32_t system);
