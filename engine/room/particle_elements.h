// The particle systems' layer elements in the current room, and the room's
// size for the effects: the hooks particles use from below rooms.
#pragma once

// Fills the layer and room hooks of the particle module.
void ParticleElements_Install();
