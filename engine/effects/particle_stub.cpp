// Particle and motion-planning calls of the frame loop (stand-in).
#include "engine/effects/particle_stub.h"

void Particle_InitAll() {}
void Particle_CreateShapeTextures() {}
void Effects_ClearParticles() {}
void ParticleSystem_RoomStart() {}
void ParticleSystem_RoomEnd() {}
void ParticleSystem_UpdateAll() {}
void Particle_FreeAll() {}
void Motion_GridFreeAll() {}
void InitParticleFunctions() {}
