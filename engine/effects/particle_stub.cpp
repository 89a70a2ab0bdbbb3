// Particle calls of the frame loop (stand-in).
#include "engine/effects/particle_stub.h"

void Particle_InitAll() {}
void Particle_CreateShapeTextures() {}
void Effects_ClearParticles() {}
void ParticleSystem_RoomStart() {}
void ParticleSystem_RoomEnd() {}
void ParticleSystem_UpdateAll() {}
void Particle_FreeAll() {}
void InitParticleFunctions() {}

CParticleDrawStub ParticleDrawStub;

// With no callback set this reports that no system exists, so a walk over the depths ends before
// it starts.
float ParticleSystem_GetMaxDepth() {
    return ParticleDrawStub.maxDepth ? ParticleDrawStub.maxDepth() : kNoParticleDepth;
}

// Must answer kNoParticleDepth at some point, or a caller walking down the depths would not stop.
float ParticleSystem_GetNextDepth(float below) {
    return ParticleDrawStub.nextDepth ? ParticleDrawStub.nextDepth(below) : kNoParticleDepth;
}

void ParticleSystem_DrawAtDepth(float depth) {
    if (ParticleDrawStub.drawAtDepth) ParticleDrawStub.drawAtDepth(depth);
}

void ParticleSystem_DrawElement(int32_t system) {
    if (ParticleDrawStub.drawSystem) ParticleDrawStub.drawSystem(system);
}
