// Audio capture: a source of 16-bit signed mono samples handed to a callback.
// Back ends: SDL2's default capture device (its thread delivers), and a WAV
// file (16-bit mono PCM) that delivers when Pump asks, for tests.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

using AudioInCallback = void (*)(void* user, const int16_t* samples, int32_t count);

class IAudioIn {
public:
    virtual ~IAudioIn() = default;
    // Opens at the wanted rate; the device may choose another (Rate()).
    virtual bool Open(int32_t wantRate, AudioInCallback deliver, void* user, std::string* error) = 0;
    virtual int32_t Rate() const = 0;
    virtual bool Start() = 0;
    virtual void Stop() = 0;
    virtual void Close() = 0;
    // Delivers up to count samples now (file input; the device ignores it).
    // Returns the samples delivered.
    virtual int32_t Pump(int32_t count) { return 0; }
};

std::unique_ptr<IAudioIn> AudioIn_CreateSdl();
// A WAV file of 16-bit mono PCM; Open fails for any other layout.
std::unique_ptr<IAudioIn> AudioIn_CreateWav(const std::string& path);
