// Audio output: a device that plays interleaved samples it pulls from a mix
// callback. Back ends:
// - "sdl": an SDL2 callback device; its thread pulls;
// - "wav": mixes on demand into a WAV file (PCM for S16, IEEE float for F32);
// - "null": discards; also what a failed open falls back to.
// Back ends without a device clock of their own pull only when Render asks.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

enum class AudioOutKind { Sdl, Wav, Null };

// "sdl", "wav", "null".
const char* AudioOut_Name(AudioOutKind kind);

enum class AudioSampleFormat { S16, F32 };

struct AudioFormat {
    int32_t sampleRate = 48000;
    int32_t channels = 2;
    AudioSampleFormat sample = AudioSampleFormat::S16;
    int32_t blockFrames = 1600;  // frames per callback

    int32_t BytesPerFrame() const { return channels * (sample == AudioSampleFormat::S16 ? 2 : 4); }
};

// Rates, channel counts and block sizes the outputs accept; anything else is
// refused by Open.
constexpr int32_t kAudioMinRate = 8000, kAudioMaxRate = 192000;
constexpr int32_t kAudioMaxChannels = 8;
constexpr int32_t kAudioMaxBlockFrames = 65536;

// Fills frames frames of interleaved samples in the open format at out. Called
// on the output's own thread (sdl) or inside Render (wav, null).
using AudioMixCallback = void (*)(void* user, void* out, int32_t frames);

class IAudioOut {
public:
    virtual ~IAudioOut() = default;
    virtual AudioOutKind Kind() const = 0;
    // False with a reason for a format outside the limits above or a device
    // that cannot be opened.
    virtual bool Open(const AudioFormat& format, AudioMixCallback mix, void* user,
                      std::string* error) = 0;
    virtual bool Start() = 0;
    virtual void Stop() = 0;
    virtual void Close() = 0;
    virtual bool IsOpen() const = 0;
    virtual bool IsRunning() const = 0;
    // The format in use: after Open, what the device gave (sdl may change the
    // rate and the channel count it was asked for).
    virtual const AudioFormat& Format() const = 0;
    // True when the device's own thread pulls (sdl); the others pull in Render.
    virtual bool SelfClocked() const { return false; }
    // Pulls frames frames now, in blocks of at most blockFrames, when the output
    // is running and has no device clock of its own. Returns the frames pulled.
    virtual int64_t Render(int64_t frames) = 0;
};

// An output, not yet open; null with a reason when the kind is not available
// in this build. wavPath names the file of the "wav" output.
std::unique_ptr<IAudioOut> AudioOut_Create(AudioOutKind kind, const std::string& wavPath,
                                           std::string* error);

// Creates and opens the wanted output; when it is unavailable or does not
// open, logs why (platform_log.h) and opens the null output instead (which accepts any format
// within the limits). Null only when the format itself is refused.
std::unique_ptr<IAudioOut> AudioOut_OpenWithFallback(AudioOutKind kind, const std::string& wavPath,
                                                     const AudioFormat& format,
                                                     AudioMixCallback mix, void* user);

// Checks a format against the limits; false with a reason.
bool AudioFormat_Check(const AudioFormat& format, std::string* error);

class TNullAudioOut final : public IAudioOut {
public:
    AudioOutKind Kind() const override { return AudioOutKind::Null; }
    bool Open(const AudioFormat& format, AudioMixCallback mix, void* user,
              std::string* error) override;
    bool Start() override;
    void Stop() override { m_running = false; }
    void Close() override;
    bool IsOpen() const override { return m_open; }
    bool IsRunning() const override { return m_running; }
    const AudioFormat& Format() const override { return m_format; }
    int64_t Render(int64_t frames) override;

private:
    AudioFormat m_format;
    AudioMixCallback m_mix = nullptr;
    void* m_user = nullptr;
    bool m_open = false;
    bool m_running = false;
    std::vector<uint8_t> m_block;  // one block; its samples are discarded
};

// The SDL2 callback device and the WAV-file output (not yet open).
std::unique_ptr<IAudioOut> AudioOut_CreateSdl();
std::unique_ptr<IAudioOut> AudioOut_CreateWav(const std::string& path);
