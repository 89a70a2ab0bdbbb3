// The physics_* built-ins: the current room's world, fixture templates and
// the calling instance's body (engine/effects/physics/).
#pragma once

// Registers the family in its fixed order: the world, fixture and body
// built-ins, then the joint and the soft-body particle built-ins.
void InitPhysicsFunctions();
void RegisterPhysicsJointFunctions();
void RegisterPhysicsParticleFunctions();
