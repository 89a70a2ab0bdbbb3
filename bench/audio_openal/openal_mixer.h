// The benchmark's baseline: OpenAL Soft mixing sources into a loopback
// device. Kept in its own file: its headers declare the same names as ours.
#pragma once

#include <cstdint>
#include <vector>

struct OpenALMix;

// One voice: 16-bit samples (mono or interleaved stereo) at rate, its pitch
// and position.
struct BenchVoice {
    const std::vector<int16_t>* samples;
    int channels;
    int rate;
    float pitch;
    float x, z;
};

// A stereo float loopback device at 48 kHz playing every voice, looping;
// null when OpenAL Soft cannot make one.
OpenALMix* OpenALMix_Create(const std::vector<BenchVoice>& voices);
void OpenALMix_Render(OpenALMix* mix, float* out, int frames);
void OpenALMix_Destroy(OpenALMix* mix);
