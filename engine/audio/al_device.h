// Devices of the audio library: the output device, which owns the speaker
// layout and decides when the mixer runs, and the capture device, which
// records 16-bit mono samples from the default input into a ring buffer.
//
// The output device plays through the engine's audio output
// (engine/runtime/platform_services.h): "sdl" mixes on SDL's audio thread, "wav" mixes
// on demand, the frames of each game frame on the engine clock (AL_Pump). The
// null device (for "null", and the fallback when the output cannot be opened)
// mixes on a thread of its own in real time and discards the result.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/audio/al.h"
#include "engine/runtime/mutex.h"

class IAudioOut;
class IAudioIn;

struct ALCdevice_struct {
    virtual ~ALCdevice_struct() = default;
    // Each step answers false when it failed (alcOpenDevice then falls back).
    virtual bool openPlayback(const char* name) { return true; }
    virtual void closePlayback() {}
    virtual bool resetPlayback() { return true; }
    virtual bool startPlayback() { return true; }
    virtual void stopPlayback() {}
    virtual void suspend() {}
    virtual void resume() {}
    virtual void openRecording(int32_t frequency, int32_t bufferFrames) {}
    virtual void closeRecording() {}
    virtual void startRecording() {}
    virtual void stopRecording() {}
    virtual void captureSamples(int16_t* out, int32_t frames) {}
    virtual int32_t availableSamples() { return 0; }
    // Mixes the frames that fell due by nowUs, for outputs without a device
    // clock; the others ignore it.
    virtual void pump(int64_t nowUs) {}

    uint32_t errorCode = 0;
    ALenum format = AL_FORMAT_STEREO16;
    uint32_t frequency = 48000;
    uint32_t updateSize = 1600;
    uint32_t listenerMask = 1;
    uint32_t speakerCount = 2;
    int32_t speakerMap[9] = {};
    float panning[512][9] = {};
};

// Output-device construction: the engine's output, else the null device with
// the fallback message.
ALCdevice* alcOpenDevice(const char* name);
bool alcCloseDevice(ALCdevice* device);
uint32_t alcGetError(ALCdevice* device);

constexpr ALenum ALC_DEVICE_SPECIFIER = 0x1005;
constexpr ALenum ALC_CAPTURE_DEVICE_SPECIFIER = 0x310;
constexpr ALenum ALC_CAPTURE_SAMPLES = 0x312;
const char* alcGetString(ALCdevice* device, ALenum parameter);
void alcGetIntegerv(ALCdevice* device, ALenum parameter, int32_t size, int32_t* out);

// The capture device: a process-wide record, made on first use, opened by
// each start. Its input comes from the engine's capture input when one is
// set (tests feed a WAV through it), else from SDL's default capture device.
ALCdevice* alcCaptureOpenDevice(const char* name, uint32_t frequency, ALenum format,
                                int32_t bufferFrames);
bool alcCaptureCloseDevice(ALCdevice* device);
void alcCaptureStart(ALCdevice* device);
void alcCaptureStop(ALCdevice* device);
void alcCaptureSamples(ALCdevice* device, int16_t* out, int32_t frames);
// Frees the capture record (audio shutdown).
void AL_FreeCaptureDevice();

// Builds the speaker layout and panning table of the device's format.
void SetupSpeakerPanning(ALCdevice* device);

// The mixer: one block of frames into output in the device's format, then the
// advance of the playing sources.
void MixSources(ALCdevice* device, void* output, int32_t frames);
void UpdateSourcePositions(ALCdevice* device, int32_t frames);
// The frame time stamp (microseconds) that alSourcePlay gives a source; set by
// the sound update every frame. The last mix time is set to now when still 0.
void AL_SetFrameTimeStamp(int64_t us);

// A byte queue of fixed capacity for one writer and one reader, guarded by its
// own mutex. One byte of the block always stays free, so equal read and write
// offsets mean empty and at most capacity - 1 bytes are held; a write that
// does not fit drops the bytes past the free space.
class RingBuffer {
public:
    explicit RingBuffer(size_t capacity) : m_data(capacity) {}
    size_t Write(const uint8_t* bytes, size_t n);
    size_t Read(uint8_t* bytes, size_t n);
    size_t Used();
    size_t Free();

private:
    Mutex m_mutex{"ZKRingBufferMutex"};
    std::vector<uint8_t> m_data;
    size_t m_read = 0, m_write = 0;
};
