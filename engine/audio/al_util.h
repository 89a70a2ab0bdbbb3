// The audio library's utility layer: open the output device with a current
// context, tear them down, and make library buffers from WAV images.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/audio/al.h"

// False when already initialised or when exactly one of a and b is null (the
// arguments carry nothing else); otherwise opens the output device and makes
// a context current.
bool AL_UtilInit(const void* a, const void* b);
// Destroys the context and closes the device; false when not initialised.
bool AL_UtilExit();
bool AL_UtilInitialised();
// Mixes what fell due on outputs without a device clock (once a frame).
void AL_UtilPump(int64_t nowUs);

// A library buffer over the "data" chunk of a 8 or 16-bit mono or stereo PCM
// WAV image (in place: the image must outlive the buffer), or 0. The buffer
// generated before an unsupported layout is found is deleted again.
ALuint CreateBufferFromWaveImage(const uint8_t* image, size_t size);
