// Internal header of the audio library: the per-source gain computation and
// the gain-ramped accumulation the mixer uses (exposed for the mixer tests).
#pragma once

#include <cstdint>

#include "engine/audio/al_device.h"
#include "engine/audio/al_records.h"

// Fills out[9] with the source's gain per speaker (speaker order) for one
// block, from distance, cone, listener gain and panning; returns the
// doppler-shifted pitch.
float ComputeSourceGains(const ALSourceRecord* s, const ALContextRecord* c, const ALCdevice* d,
                         float* out, float gain);

// Adds frames frames of a source of a channels (scratch, interleaved) into a
// mix of n channels, ramping each output channel's gain linearly from
// previous[j] to gains[j] over rampFrames frames (0: no ramp). previous is
// updated as the ramp goes.
void MixWithGainRamp(int a, const float* scratch, int n, float* mix, float* previous,
                     const float* gains, int32_t rampFrames, int32_t first, int32_t frames);
