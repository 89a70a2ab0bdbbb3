// The audio outputs' names, factory and fallback, and the null output.
#include <algorithm>

#include "platform/audio/audio_out.h"
#include "platform/platform_log.h"

const char* AudioOut_Name(AudioOutKind kind) {
    switch (kind) {
        case AudioOutKind::Sdl:
            return "sdl";
        case AudioOutKind::Wav:
            return "wav";
        case AudioOutKind::Null:
            return "null";
    }
    // Reached only by a value outside the three enumerators, such as one cast from an integer.
    return "?";
}

// The tests run in order and the first one that fails supplies the text, so a format with several
// bad fields reports one. On success error is left untouched, and it may be null.
bool AudioFormat_Check(const AudioFormat& format, std::string* error) {
    std::string why;
    if (format.sampleRate < kAudioMinRate || format.sampleRate > kAudioMaxRate)
        why = "sample rate " + std::to_string(format.sampleRate) + " Hz is out of range";
    else if (format.channels < 1 || format.channels > kAudioMaxChannels)
        why = std::to_string(format.channels) + " channels is out of range";
    else if (format.blockFrames < 1 || format.blockFrames > kAudioMaxBlockFrames)
        why = "block of " + std::to_string(format.blockFrames) + " frames is out of range";
    if (why.empty()) return true;
    if (error) *error = why;
    return false;
}

// Makes the object without opening it. The wav case is refused here when it has no path; a path
// that cannot be written shows up later, in Open.
std::unique_ptr<IAudioOut> AudioOut_Create(AudioOutKind kind, const std::string& wavPath,
                                           std::string* error) {
    switch (kind) {
        case AudioOutKind::Null:
            return std::make_unique<TNullAudioOut>();
        case AudioOutKind::Sdl:
            return AudioOut_CreateSdl();
        case AudioOutKind::Wav:
            if (wavPath.empty()) {
                if (error) *error = "the wav audio output needs a file name";
                return nullptr;
            }
            return AudioOut_CreateWav(wavPath);
    }
    if (error) *error = "unknown audio output";
    return nullptr;
}

// Returns null only for a format out of range, since no output would accept it. Otherwise the
// result is open but not started.
std::unique_ptr<IAudioOut> AudioOut_OpenWithFallback(AudioOutKind kind, const std::string& wavPath,
                                                     const AudioFormat& format,
                                                     AudioMixCallback mix, void* user) {
    std::string why;
    if (!AudioFormat_Check(format, &why)) {
        PlatformLog_Line("Audio output: %s\n", why.c_str());
        return nullptr;
    }
    std::unique_ptr<IAudioOut> out = AudioOut_Create(kind, wavPath, &why);
    // Either step may have failed: Create leaves out null, Open returns false, and both put their
    // reason in why for the log.
    if (out && out->Open(format, mix, user, &why)) return out;
    PlatformLog_Line("Audio output \"%s\" could not be opened (%s); using the null output\n",
                     AudioOut_Name(kind), why.c_str());
    out = std::make_unique<TNullAudioOut>();
    // The format passed the same check above, so this Open succeeds and needs no error text.
    out->Open(format, mix, user, nullptr);
    return out;
}

bool TNullAudioOut::Open(const AudioFormat& format, AudioMixCallback mix, void* user,
                         std::string* error) {
    // Checked before any member changes, so a refused format leaves an output that was already
    // open as it was.
    if (!AudioFormat_Check(format, error)) return false;
    m_format = format;
    m_mix = mix;
    m_user = user;
    m_open = true;
    m_running = false;
    // Room for one full block: 512 frames at 4 bytes each take 2048 bytes.
    m_block.assign(static_cast<size_t>(format.blockFrames) * format.BytesPerFrame(), 0);
    return true;
}

bool TNullAudioOut::Start() {
    m_running = m_open;
    return m_running;
}

void TNullAudioOut::Close() {
    m_running = false;
    m_open = false;
    m_mix = nullptr;
    m_user = nullptr;
    m_block.clear();
    m_block.shrink_to_fit();
}

// Asks the mix for exactly the frames requested, at most one block at a time: 1000 frames with a
// block of 512 become calls for 512 and 488. Each call overwrites the same buffer.
int64_t TNullAudioOut::Render(int64_t frames) {
    if (!m_running || m_mix == nullptr || frames <= 0) return 0;
    int64_t done = 0;
    while (done < frames) {
        const int32_t n =
            static_cast<int32_t>(std::min<int64_t>(frames - done, m_format.blockFrames));
        m_mix(m_user, m_block.data(), n);
        done += n;
    }
    return done;
}
