// The SDL2 audio output: a callback device whose thread pulls blocks from the
// mix callback. The device may choose its own rate and channel count; Format()
// then reports what it chose.
#include <SDL.h>

#include <cstring>

#include "platform/audio/audio_out.h"

namespace {

class TSdlAudioOut final : public IAudioOut {
public:
    // SDL holds a pointer to this object as the callback's user data, so the device must be closed
    // before the object goes.
    ~TSdlAudioOut() override { Close(); }
    AudioOutKind Kind() const override { return AudioOutKind::Sdl; }
    bool SelfClocked() const override { return true; }

    bool Open(const AudioFormat& format, AudioMixCallback mix, void* user,
              std::string* error) override {
        if (!AudioFormat_Check(format, error)) return false;
        // Opening again first gives back the earlier device and subsystem reference. A format
        // refused above leaves them in place.
        Close();
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
            if (error) *error = SDL_GetError();
            return false;
        }
        // Set only after a successful init, so that Close matches it with exactly one quit.
        m_subsystem = true;
        SDL_AudioSpec want{}, have{};
        want.freq = format.sampleRate;
        want.format = format.sample == AudioSampleFormat::F32 ? AUDIO_F32SYS : AUDIO_S16SYS;
        want.channels = static_cast<Uint8>(format.channels);
        // SDL wants a power of two; the nearest at or below the block.
        Uint16 samples = 256;
        while (samples * 2 <= format.blockFrames && samples < 8192) samples *= 2;
        // The doubling stays between 256 and 8192: a block of 1000 gives 512, one of 100 gives
        // 256.
        want.samples = samples;
        want.callback = &TSdlAudioOut::Callback;
        want.userdata = this;
        m_mix = mix;
        m_user = user;
        // Rate and channel count may change but the sample type may not, so SDL converts if the
        // device differs and the mix keeps writing the type asked for.
        m_device = SDL_OpenAudioDevice(nullptr, 0, &want, &have,
                                       SDL_AUDIO_ALLOW_FREQUENCY_CHANGE |
                                           SDL_AUDIO_ALLOW_CHANNELS_CHANGE);
        if (m_device == 0) {
            if (error) *error = SDL_GetError();
            // The error text is copied first, because closing makes further SDL calls.
            Close();
            return false;
        }
        // SDL opens a device paused, so the format is settled before Start lets the first callback
        // through. Asked for 44100 Hz, a device may report 48000, and the mix must then produce
        // 48000.
        m_format = format;
        m_format.sampleRate = have.freq;
        m_format.channels = have.channels;
        m_format.blockFrames = have.samples;
        return true;
    }
    bool Start() override {
        if (m_device == 0) return false;
        SDL_PauseAudioDevice(m_device, 0);
        m_running = true;
        return true;
    }
    void Stop() override {
        if (m_device != 0) SDL_PauseAudioDevice(m_device, 1);
        m_running = false;
    }
    void Close() override {
        // Closing the device ends its callbacks, so it comes before the subsystem is released.
        if (m_device != 0) SDL_CloseAudioDevice(m_device);
        m_device = 0;
        m_running = false;
        if (m_subsystem) SDL_QuitSubSystem(SDL_INIT_AUDIO);
        m_subsystem = false;
    }
    bool IsOpen() const override { return m_device != 0; }
    bool IsRunning() const override { return m_running; }
    const AudioFormat& Format() const override { return m_format; }
    // The device's own thread pulls the sound, so there is nothing to render on request.
    int64_t Render(int64_t) override { return 0; }

private:
    // SDL gives the length in bytes and the mix wants frames: 4096 bytes at 4 a frame are 1024
    // frames. Without a mix the buffer is zeroed, which is silence in both sample types.
    static void Callback(void* self, Uint8* stream, int len) {
        auto* out = static_cast<TSdlAudioOut*>(self);
        const int frameBytes = out->m_format.BytesPerFrame();
        if (out->m_mix && frameBytes > 0) out->m_mix(out->m_user, stream, len / frameBytes);
        else std::memset(stream, 0, static_cast<size_t>(len));
    }

    AudioFormat m_format;
    AudioMixCallback m_mix = nullptr;
    void* m_user = nullptr;
    SDL_AudioDeviceID m_device = 0;
    bool m_running = false;
    bool m_subsystem = false;
};

}  // namespace

std::unique_ptr<IAudioOut> AudioOut_CreateSdl() {
    return std::make_unique<TSdlAudioOut>();
}
