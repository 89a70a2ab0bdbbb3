// The capture device: 16-bit mono samples from the engine's capture input (or
// SDL's default input) into a ring buffer of 32 seconds at the input's rate,
// read back resampled to the requested rate.
#include <algorithm>
#include <string>
#include <vector>

#include "engine/audio/al_device.h"
#include "engine/audio/al_records.h"
#include "engine/runtime/console.h"
#include "engine/runtime/platform_services.h"

namespace {

class ALCdevice_capture final : public ALCdevice_struct {
public:
    ~ALCdevice_capture() override { closeRecording(); }

    void openRecording(int32_t wantFrequency, int32_t bufferFrames) override {
        if (Engine.audioIn) {
            m_in = Engine.audioIn.get();
        } else {
            m_own = AudioIn_CreateSdl();
            m_in = m_own.get();
        }
        std::string error;
        if (!m_in->Open(wantFrequency, &ALCdevice_capture::Deliver, this, &error)) {
            ReleaseConsole.Output("Error : openRecording : %s\n", error.c_str());
            closeRecording();
            return;
        }
        m_hardwareRate = m_in->Rate();
        frequency = static_cast<uint32_t>(wantFrequency);
        m_bufferFrames = bufferFrames;
        m_ratio = wantFrequency > 0 ? static_cast<float>(m_hardwareRate) / wantFrequency : 1.0f;
        // One second of input in the scratch block, 32 in the ring. The ring
        // keeps one byte free, so one more makes it hold whole 16-bit
        // samples only: a write that overflows it never splits one.
        const size_t second = static_cast<size_t>(m_hardwareRate) * 2;
        m_scratch.assign(second / 2 + 1, 0);
        m_ring = std::make_unique<RingBuffer>(second * 32 + 1);
    }
    void closeRecording() override {
        if (m_recording) stopRecording();
        m_ring.reset();
        m_scratch.clear();
        if (m_in) m_in->Close();
        m_in = nullptr;
        m_own.reset();
    }
    void startRecording() override {
        closeRecording();
        openRecording(16000, 32000);
        if (!m_in) return;
        m_recording = true;
        if (!m_in->Start())
            ReleaseConsole.Output("Error : startRecording : the input could not be started\n");
    }
    void stopRecording() override {
        m_recording = false;
        if (m_in) m_in->Stop();
    }
    // Reads frames x ratio input samples and folds every ratio of them into
    // one output sample. The scratch block grows to the request, so a caller
    // that waited long cannot overrun it.
    void captureSamples(int16_t* out, int32_t frames) override {
        if (!out || frames <= 0) return;
        size_t bytes = static_cast<size_t>(static_cast<double>(frames) * m_ratio * 2) & ~size_t(1);
        if (m_scratch.size() < bytes / 2 + 1) m_scratch.resize(bytes / 2 + 1, 0);
        if (m_ring) m_ring->Read(reinterpret_cast<uint8_t*>(m_scratch.data()), bytes);
        const size_t last = bytes / 2;
        const uint32_t step = static_cast<uint32_t>(m_ratio * 16384.0f);
        uint64_t position = 0;
        size_t cursor = 0;
        for (int32_t i = 0; i < frames; ++i) {
            const size_t spanEnd = std::min<size_t>(position >> 14, last);
            int16_t value = m_scratch[std::min(cursor, last)];
            for (; cursor < spanEnd; ++cursor)
                value = static_cast<int16_t>(static_cast<int16_t>(value + m_scratch[cursor]) >> 1);
            out[i] = value;
            position += step;
        }
    }
    int32_t availableSamples() override {
        if (!m_ring || m_ratio <= 0) return 0;
        return static_cast<int32_t>(static_cast<double>(m_ring->Used()) / (2.0 * m_ratio));
    }

private:
    static void Deliver(void* self, const int16_t* samples, int32_t count) {
        auto* d = static_cast<ALCdevice_capture*>(self);
        if (d->m_recording && d->m_ring && count > 0)
            d->m_ring->Write(reinterpret_cast<const uint8_t*>(samples), static_cast<size_t>(count) * 2);
    }

    IAudioIn* m_in = nullptr;
    std::unique_ptr<IAudioIn> m_own;
    std::atomic<bool> m_recording{false};
    std::unique_ptr<RingBuffer> m_ring;
    float m_ratio = 1.0f;
    int32_t m_bufferFrames = 0;
    int32_t m_hardwareRate = 0;
    std::vector<int16_t> m_scratch;
};

}  // namespace

ALCdevice* alcCaptureOpenDevice(const char*, uint32_t, ALenum, int32_t) {
    if (!ALLibrary.capture) ALLibrary.capture = std::make_unique<ALCdevice_capture>();
    return ALLibrary.capture.get();
}

bool alcCaptureCloseDevice(ALCdevice* device) {
    if (!device) return false;
    device->stopRecording();
    device->closeRecording();
    return true;
}

void alcCaptureStart(ALCdevice* device) {
    if (device) device->startRecording();
}

void alcCaptureStop(ALCdevice* device) {
    if (device) device->stopRecording();
}

void alcCaptureSamples(ALCdevice* device, int16_t* out, int32_t frames) {
    if (device) device->captureSamples(out, frames);
}

void AL_FreeCaptureDevice() {
    ALLibrary.capture.reset();
}
