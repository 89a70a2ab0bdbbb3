// The capture inputs: SDL2's default capture device, and a WAV file for tests.
#include <SDL.h>

#include <algorithm>
#include <fstream>
#include <iterator>

#include "platform/audio/audio_in.h"
#include "platform/audio/wave_image.h"

namespace {

// Capture through SDL, which calls Callback on its own audio thread between Start and Stop. Pump
// is not overridden and so delivers nothing.
class TSdlAudioIn final : public IAudioIn {
public:
    ~TSdlAudioIn() override { Close(); }
    bool Open(int32_t wantRate, AudioInCallback deliver, void* user, std::string* error) override {
        // Reopening releases the earlier device and subsystem first, so each successful init stays
        // paired with one quit.
        Close();
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
            if (error) *error = SDL_GetError();
            return false;
        }
        m_subsystem = true;
        SDL_AudioSpec want{}, have{};
        want.freq = wantRate;
        want.format = AUDIO_S16SYS;
        want.channels = 1;
        want.samples = 1024;
        want.callback = &TSdlAudioIn::Callback;
        want.userdata = this;
        // Set before the device exists, because the audio thread reads both fields without a lock.
        m_deliver = deliver;
        m_user = user;
        // Only the frequency may differ from the request; SDL converts the format and channel
        // count, so Callback can count on 16-bit mono. The device opens paused and stays silent
        // until Start.
        m_device = SDL_OpenAudioDevice(nullptr, 1, &want, &have, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
        if (m_device == 0) {
            // Copied before Close, whose SDL calls could replace the error text.
            if (error) *error = SDL_GetError();
            Close();
            return false;
        }
        m_rate = have.freq;
        return true;
    }
    int32_t Rate() const override { return m_rate; }
    bool Start() override {
        if (m_device == 0) return false;
        SDL_PauseAudioDevice(m_device, 0);
        return true;
    }
    void Stop() override {
        if (m_device != 0) SDL_PauseAudioDevice(m_device, 1);
    }
    void Close() override {
        // The device goes before the subsystem it runs on. Clearing both fields makes a second
        // Close, or the destructor after it, harmless.
        if (m_device != 0) SDL_CloseAudioDevice(m_device);
        m_device = 0;
        if (m_subsystem) SDL_QuitSubSystem(SDL_INIT_AUDIO);
        m_subsystem = false;
    }

private:
    // len counts bytes: 2048 bytes are 1024 samples.
    static void Callback(void* self, Uint8* stream, int len) {
        auto* in = static_cast<TSdlAudioIn*>(self);
        if (in->m_deliver)
            in->m_deliver(in->m_user, reinterpret_cast<const int16_t*>(stream), len / 2);
    }

    AudioInCallback m_deliver = nullptr;
    void* m_user = nullptr;
    SDL_AudioDeviceID m_device = 0;
    int32_t m_rate = 0;
    bool m_subsystem = false;
};

// Holds the whole file in memory and delivers on the caller's thread, inside Pump. The wanted rate
// is ignored; Rate reports the file's own.
class TWavAudioIn final : public IAudioIn {
public:
    explicit TWavAudioIn(std::string path) : m_path(std::move(path)) {}
    bool Open(int32_t, AudioInCallback deliver, void* user, std::string* error) override {
        std::ifstream in(m_path, std::ios::binary);
        std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                   std::istreambuf_iterator<char>());
        WaveInfo info;
        const WaveError e = Wave_Parse(bytes.data(), bytes.size(), &info);
        if (e != WaveError::None || info.channels != 1 || info.bits != 16) {
            if (error)
                *error = m_path + ": " +
                         (e != WaveError::None ? Wave_ErrorText(e) : "not 16-bit mono");
            return false;
        }
        // Samples are copied out, since the file bytes last only as long as this call. An odd last
        // byte is dropped.
        m_samples.resize(info.dataSize / 2);
        // Low byte first: 0x34, 0x12 gives 0x1234, and 0xFF, 0xFF gives -1.
        for (size_t i = 0; i < m_samples.size(); ++i)
            m_samples[i] = static_cast<int16_t>(info.data[2 * i] | (info.data[2 * i + 1] << 8));
        m_rate = static_cast<int32_t>(info.rate);
        m_deliver = deliver;
        m_user = user;
        m_next = 0;
        return true;
    }
    int32_t Rate() const override { return m_rate; }
    bool Start() override {
        m_running = m_deliver != nullptr;
        return m_running;
    }
    // m_next is kept, so a later Start goes on where Pump stopped; Open rewinds it.
    void Stop() override { m_running = false; }
    void Close() override {
        m_running = false;
        m_deliver = nullptr;
    }
    int32_t Pump(int32_t count) override {
        if (!m_running || count <= 0) return 0;
        // With 1000 samples, calls for 400 deliver 400, 400, 200 and then 0. n never exceeds what
        // is left, so m_next cannot pass the end and the unsigned subtraction cannot wrap.
        const int32_t n = static_cast<int32_t>(
            std::min<size_t>(static_cast<size_t>(count), m_samples.size() - m_next));
        if (n > 0) m_deliver(m_user, m_samples.data() + m_next, n);
        m_next += static_cast<size_t>(n);
        return n;
    }

private:
    std::string m_path;
    std::vector<int16_t> m_samples;
    size_t m_next = 0;
    int32_t m_rate = 0;
    AudioInCallback m_deliver = nullptr;
    void* m_user = nullptr;
    bool m_running = false;
};

}  // namespace

std::unique_ptr<IAudioIn> AudioIn_CreateSdl() {
    return std::make_unique<TSdlAudioIn>();
}

std::unique_ptr<IAudioIn> AudioIn_CreateWav(const std::string& path) {
    return std::make_unique<TWavAudioIn>(path);
}
