// Sections: [output through the engine's audio output] [null device]
//           [opening and queries] [ring buffer]
#include <algorithm>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>

#include "engine/audio/al_device.h"
#include "engine/runtime/console.h"
#include "engine/runtime/platform_services.h"
#include "engine/runtime/timing.h"

// [output through the engine's audio output] ---------------------------------

namespace {

// Gives 0 for a count without a float layout here, such as 3 or 5; resetPlayback takes that as the
// signal to mix stereo instead.
ALenum FloatFormatFor(int channels) {
    switch (channels) {
        case 1: return AL_FORMAT_MONO_FLOAT32;
        case 2: return AL_FORMAT_STEREO_FLOAT32;
        case 4: return AL_FORMAT_QUAD32;
        case 6: return AL_FORMAT_51CHN32;
        case 7: return AL_FORMAT_61CHN32;
        case 8: return AL_FORMAT_71CHN32;
        default: return 0;
    }
}

// Plays through Engine.audioOut, which it borrows and does not delete. resetPlayback hands the
// output Render with this object as its argument, so the object has to outlive any running
// playback.
class ALCdevice_output final : public ALCdevice_struct {
public:
    bool openPlayback(const char*) override {
        m_out = Engine.audioOut.get();
        return m_out != nullptr;
    }
    void closePlayback() override {
        if (m_out) m_out->Close();
    }
    // Asks for float samples at the current rate and channel count, then adopts whatever the
    // output really opened with. After a resume the request therefore starts from the values
    // adopted the time before.
    bool resetPlayback() override {
        if (!m_out) return false;
        AudioFormat want;
        want.sampleRate = static_cast<int32_t>(frequency);
        want.channels = FormatChannelCount(format);
        want.sample = AudioSampleFormat::F32;
        want.blockFrames = 1024;
        std::string error;
        if (!m_out->Open(want, &ALCdevice_output::Render, this, &error)) {
            ReleaseConsole.Output("Error: resetPlayback : %s\n", error.c_str());
            return false;
        }
        const AudioFormat& have = m_out->Format();
        frequency = static_cast<uint32_t>(have.sampleRate);
        // Kept apart from format, because the stereo fallback below makes the mixer's channel
        // count differ from the device's.
        m_deviceChannels = have.channels;
        format = FloatFormatFor(have.channels);
        if (format == 0) {
            ReleaseConsole.Output("Warning: unhandled channel count %d, using Stereo\n",
                                  have.channels);
            format = AL_FORMAT_STEREO_FLOAT32;
        }
        // The layout follows format, which may just have changed, so the table built before this
        // call no longer has to fit.
        SetupSpeakerPanning(this);
        return true;
    }
    bool startPlayback() override {
        if (!m_out || !m_out->Start()) return false;
        // Both clock values restart together: pump compares frames due since m_startUs with
        // m_rendered, and an old, larger count would hold back mixing until the new time caught
        // up.
        m_startUs = Timing_Time();
        m_rendered = 0;
        return true;
    }
    void stopPlayback() override {
        if (m_out) m_out->Stop();
    }
    void suspend() override { closePlayback(); }
    // suspend closed the output, so the whole opening sequence runs again; playback stays off if a
    // step fails.
    void resume() override {
        if (openPlayback("null") && resetPlayback()) startPlayback();
    }
    void pump(int64_t nowUs) override {
        if (!m_out || m_out->SelfClocked() || !m_out->IsRunning()) return;
        // Counts from the start of playback rather than from the last call, so rounding does not
        // add up. At 48000 Hz, 16,667 us gives 800 frames due; at 33,333 us the total is 1599, so
        // 799 more are requested. Frames that Render does not report are asked for again next
        // time.
        const int64_t due = (nowUs - m_startUs) * static_cast<int64_t>(frequency) / 1000000;
        if (due > m_rendered) m_rendered += m_out->Render(due - m_rendered);
    }

private:
    // The output's pull: mix one block, then advance the sources. A device
    // with a channel count the mixer has no layout for gets the stereo mix in
    // its first two channels.
    static void Render(void* self, void* out, int32_t frames) {
        auto* d = static_cast<ALCdevice_output*>(self);
        const int mixChannels = FormatChannelCount(d->format);
        if (mixChannels == d->m_deviceChannels) {
            MixSources(d, out, frames);
        } else {
            // For a 3-channel device the mix is stereo: frame 1 sits at m_spread[2] and [3], goes
            // to o[3] and o[4], and o[5] is set to silence.
            d->m_spread.resize(static_cast<size_t>(frames) * mixChannels);
            MixSources(d, d->m_spread.data(), frames);
            float* o = static_cast<float*>(out);
            for (int32_t i = 0; i < frames; ++i)
                for (int ch = 0; ch < d->m_deviceChannels; ++ch)
                    o[i * d->m_deviceChannels + ch] =
                        ch < mixChannels ? d->m_spread[static_cast<size_t>(i) * mixChannels + ch] : 0.0f;
        }
        // Runs after either branch, so the block is mixed from the positions the sources had at
        // its start.
        UpdateSourcePositions(d, frames);
    }

    IAudioOut* m_out = nullptr;
    int m_deviceChannels = 2;
    int64_t m_startUs = 0;
    int64_t m_rendered = 0;
    std::vector<float> m_spread;
};

// [null device] ---------------------------------------------------------------

class ALCdevice_null final : public ALCdevice_struct {
public:
    // The thread uses this object's fields, so it must have ended before they are destroyed.
    // alcCloseDevice has by then called stopPlayback already, which makes this a second call.
    ~ALCdevice_null() override { stopPlayback(); }
    // The block clock starts with playback, not whenever the thread first
    // runs, so the blocks keep to the engine's time from the start.
    bool startPlayback() override {
        // Set before the thread starts, since Body reads it once at its beginning.
        m_start = Timing_Time();
        return m_thread.Start(&ALCdevice_null::Body, this);
    }
    // Returns once the last block is mixed: the context may go next.
    void stopPlayback() override {
        // The request must come before Join, because Body loops until it sees it.
        m_thread.RequestStop();
        m_thread.Join();
    }

private:
    // Mixes one update-size block for every block's worth of elapsed time
    // (33,333 us at 48 kHz), catching up after a stall; the blocks are dropped.
    static void Body(Thread* thread) {
        auto* d = static_cast<ALCdevice_null*>(thread->Data());
        // Sized once for the thread's whole run, so format and updateSize must not change during
        // playback. The defaults, 1600 frames of 16-bit stereo, take 6400 bytes.
        std::vector<uint8_t> block(static_cast<size_t>(FormatSampleBytes(d->format)) *
                                   FormatChannelCount(d->format) * d->updateSize);
        int64_t start = d->m_start;
        while (!thread->StopRequested()) {
            int64_t elapsed = (Timing_Time() - start) * d->frequency / 1000000;
            if (elapsed < d->updateSize) {
                // A real sleep: the virtual clock moves only with the game.
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
                continue;
            }
            // After a 100,000 us stall elapsed is 4800 frames, so three blocks of 1600 are mixed
            // in a row. A remainder below one block stays counted, as start moves only by the
            // blocks mixed. A stop request is noticed only after this loop.
            while (elapsed >= d->updateSize) {
                MixSources(d, block.data(), static_cast<int32_t>(d->updateSize));
                UpdateSourcePositions(d, static_cast<int32_t>(d->updateSize));
                elapsed -= d->updateSize;
                start += static_cast<int64_t>(d->updateSize) * 1000000 / d->frequency;
            }
        }
    }

    Thread m_thread;
    int64_t m_start = 0;
};

ALCdevice* OpenNull() {
    ALCdevice* d = new ALCdevice_null;
    d->openPlayback("null");
    // The panning table has to be ready before startPlayback, as the thread may mix at once.
    SetupSpeakerPanning(d);
    d->resetPlayback();
    d->startPlayback();
    return d;
}

}  // namespace

// [opening and queries] -------------------------------------------------------

ALCdevice* alcOpenDevice(const char*) {
    // "--audio=null" asks for the discard device itself.
    if (!Engine.audioOut || Engine.audioOut->Kind() == AudioOutKind::Null) return OpenNull();
    ALCdevice* d = new ALCdevice_output;
    // The steps stop at the first failure. The comma expression runs SetupSpeakerPanning for its
    // effect only; the result comes from resetPlayback.
    const bool ok = d->openPlayback("null") && (SetupSpeakerPanning(d), d->resetPlayback()) &&
                    d->startPlayback();
    if (ok) return d;
    delete d;
    ReleaseConsole.Output(
        "Could not initialize audio output device.  Falling back to use dummy output.\n");
    return OpenNull();
}

bool alcCloseDevice(ALCdevice* device) {
    if (!device) return false;
    // Mixing uses the device, so it is stopped before the output is closed and the object freed.
    device->stopPlayback();
    device->closePlayback();
    delete device;
    return true;
}

uint32_t alcGetError(ALCdevice* device) {
    // Reading the code does not clear it.
    return device ? device->errorCode : 0;
}

const char* alcGetString(ALCdevice* device, ALenum parameter) {
    if (parameter == ALC_DEVICE_SPECIFIER) return device ? "ZKOpenAL Device" : nullptr;
    if (parameter == ALC_CAPTURE_DEVICE_SPECIFIER) {
        // A list of names, each ending in NUL, ended by an empty name.
        if (!device) return "default\0";
        ReleaseConsole.Output(
            "ZKOpenAl alcGetString currently does not support getting the name of a device\n");
        return nullptr;
    }
    ReleaseConsole.Output("ZKOpenAl alcGetIntegerv currently does not support parameter %d\n",
                          parameter);
    return nullptr;
}

void alcGetIntegerv(ALCdevice* device, ALenum parameter, int32_t size, int32_t* out) {
    if (parameter != ALC_CAPTURE_SAMPLES) {
        ReleaseConsole.Output("ZKOpenAl alcGetIntegerv currently does not support parameter %d\n",
                              parameter);
        return;
    }
    // Leaves out untouched when a check fails. A device that does not override availableSamples
    // reports 0.
    if (size > 0 && out && device) *out = device->availableSamples();
}

// [ring buffer] ---------------------------------------------------------------

size_t RingBuffer::Write(const uint8_t* bytes, size_t n) {
    MutexLock lock(m_mutex);
    const size_t cap = m_data.size();
    // Adding cap first keeps the unsigned subtraction from wrapping. With cap 8, read 2 and write
    // 6, 3 bytes are free, so a write of 5 is cut to 3: two go to offsets 6 and 7, one to offset
    // 0, and m_write becomes 1.
    n = std::min(n, cap > 0 ? (cap + m_read - m_write - 1) % cap : 0);
    // Up to the end of the block, then the rest from its start.
    const size_t first = std::min(n, cap - m_write);
    std::copy_n(bytes, first, m_data.begin() + static_cast<std::ptrdiff_t>(m_write));
    std::copy_n(bytes + first, n - first, m_data.begin());
    if (cap > 0) m_write = (m_write + n) % cap;
    return n;
}

size_t RingBuffer::Read(uint8_t* bytes, size_t n) {
    MutexLock lock(m_mutex);
    const size_t cap = m_data.size();
    // Going on from read 2 and write 1 with cap 8, 7 bytes are held. Reading them all takes 6 up
    // to the end and 1 from the start, leaving both offsets at 1, which means empty.
    n = std::min(n, cap > 0 ? (cap + m_write - m_read) % cap : 0);
    const size_t first = std::min(n, cap - m_read);
    std::copy_n(m_data.begin() + static_cast<std::ptrdiff_t>(m_read), first, bytes);
    std::copy_n(m_data.begin(), n - first, bytes + first);
    if (cap > 0) m_read = (m_read + n) % cap;
    return n;
}

size_t RingBuffer::Used() {
    // The count may be outdated once the lock is released, but only the reader lowers it, so the
    // reader can rely on at least this many bytes.
    MutexLock lock(m_mutex);
    const size_t cap = m_data.size();
    return cap > 0 ? (cap + m_write - m_read) % cap : 0;
}

size_t RingBuffer::Free() {
    // Likewise a lower bound for the writer, as only its own writes shrink the space. An empty
    // buffer of 8 reports 7.
    MutexLock lock(m_mutex);
    const size_t cap = m_data.size();
    return cap > 0 ? (cap + m_read - m_write - 1) % cap : 0;
}
