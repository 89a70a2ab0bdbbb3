// The WAV-file output: every Render pulls exactly the frames asked for and
// appends them to the file, so a run on the virtual clock writes the same
// bytes every time. Layout: "RIFF" size "WAVE", "fmt " 16 bytes (tag 1 PCM
// for S16, 3 IEEE float for F32; channels, rate, byte rate, block align,
// bits), "data" size, samples. The two sizes are written when it closes.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "platform/audio/audio_out.h"

namespace {

// Stores the lowest byte first whatever the machine's order: 0x01020304 becomes 04 03 02 01.
void PutU32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}
void PutU16(uint8_t* p, uint16_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}

class TWavAudioOut final : public IAudioOut {
public:
    explicit TWavAudioOut(std::string path) : m_path(std::move(path)) {}
    ~TWavAudioOut() override { Close(); }
    AudioOutKind Kind() const override { return AudioOutKind::Wav; }

    bool Open(const AudioFormat& format, AudioMixCallback mix, void* user,
              std::string* error) override {
        if (!AudioFormat_Check(format, error)) return false;
        // Must come before m_format and m_dataBytes change, since closing writes the old file's
        // header from them. The path is fixed, so opening again then replaces that file.
        Close();
        m_file = std::fopen(m_path.c_str(), "wb");
        if (!m_file) {
            if (error) *error = "cannot write " + m_path;
            return false;
        }
        m_format = format;
        m_mix = mix;
        m_user = user;
        m_dataBytes = 0;
        m_block.assign(static_cast<size_t>(format.blockFrames) * format.BytesPerFrame(), 0);
        // Holds the first 44 bytes with a data size of 0, so that samples start right behind the
        // header.
        WriteHeader();
        return true;
    }
    bool Start() override {
        m_running = m_file != nullptr;
        return m_running;
    }
    void Stop() override { m_running = false; }
    void Close() override {
        m_running = false;
        // A second Close, such as the destructor's after an explicit one, ends here.
        if (!m_file) return;
        // The byte count is final now, so this pass fills in the real sizes; it needs the file
        // still open.
        WriteHeader();
        std::fclose(m_file);
        m_file = nullptr;
    }
    bool IsOpen() const override { return m_file != nullptr; }
    bool IsRunning() const override { return m_running; }
    const AudioFormat& Format() const override { return m_format; }

    int64_t Render(int64_t frames) override {
        if (!m_running || !m_mix || frames <= 0) return 0;
        int64_t done = 0;
        while (done < frames) {
            // The last pass may be shorter than a block: 1000 frames with a block of 512 are
            // written as 512 and 488.
            const int32_t n =
                static_cast<int32_t>(std::min<int64_t>(frames - done, m_format.blockFrames));
            m_mix(m_user, m_block.data(), n);
            const size_t bytes = static_cast<size_t>(n) * m_format.BytesPerFrame();
            std::fwrite(m_block.data(), 1, bytes, m_file);
            m_dataBytes += bytes;
            done += n;
        }
        return done;
    }

private:
    // Called twice for each file, at opening and at closing, and builds all 44 bytes anew from
    // m_format and m_dataBytes.
    void WriteHeader() {
        const bool f32 = m_format.sample == AudioSampleFormat::F32;
        const uint16_t bits = f32 ? 32 : 16;
        const uint16_t align = static_cast<uint16_t>(m_format.BytesPerFrame());
        // The cap keeps the sum below within 32 bits: 0xFFFFFFD0 + 36 is 0xFFFFFFF4. Past it the
        // header's sizes stop growing, while samples are still appended.
        const uint32_t data = static_cast<uint32_t>(std::min<uint64_t>(m_dataBytes, 0xFFFFFFD0u));
        uint8_t h[44];
        std::memcpy(h, "RIFF", 4);
        // The RIFF size leaves out its own first 8 bytes: 44 - 8 = 36, so 1000 bytes of samples
        // give 1036.
        PutU32(h + 4, 36 + data);
        std::memcpy(h + 8, "WAVEfmt ", 8);
        PutU32(h + 16, 16);
        PutU16(h + 20, f32 ? 3 : 1);
        PutU16(h + 22, static_cast<uint16_t>(m_format.channels));
        PutU32(h + 24, static_cast<uint32_t>(m_format.sampleRate));
        // Bytes per second: 48000 Hz at 4 bytes a frame is 192000.
        PutU32(h + 28, static_cast<uint32_t>(m_format.sampleRate) * align);
        PutU16(h + 32, align);
        PutU16(h + 34, bits);
        std::memcpy(h + 36, "data", 4);
        PutU32(h + 40, data);
        std::fseek(m_file, 0, SEEK_SET);
        std::fwrite(h, 1, sizeof(h), m_file);
        // Back to the end, so that the next Render appends instead of overwriting samples.
        std::fseek(m_file, 0, SEEK_END);
    }

    std::string m_path;
    AudioFormat m_format;
    AudioMixCallback m_mix = nullptr;
    void* m_user = nullptr;
    std::FILE* m_file = nullptr;
    bool m_running = false;
    // Kept in 64 bits so that the count does not wrap at 4 GiB before WriteHeader caps it.
    uint64_t m_dataBytes = 0;
    std::vector<uint8_t> m_block;
};

}  // namespace

std::unique_ptr<IAudioOut> AudioOut_CreateWav(const std::string& path) {
    return std::make_unique<TWavAudioOut>(path);
}
