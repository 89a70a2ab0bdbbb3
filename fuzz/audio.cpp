// The WAV parser with the mixer reading the buffer it made, and Ogg Vorbis
// opening and decoding from memory.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/audio/al.h"
#include "engine/audio/al_device.h"
#include "engine/audio/al_util.h"
#include "engine/audio/audio_sound.h"
#include "engine/audio/ogg_decode.h"
#include "platform/audio/wave_image.h"

namespace {

// Built on the first call and kept for the whole process, so each input has to delete the sources
// and buffers it makes.
ALCdevice* Device() {
    static ALCdevice* device = [] {
        auto* d = new ALCdevice;
        d->format = AL_FORMAT_STEREO_FLOAT32;
        SetupSpeakerPanning(d);
        alcMakeContextCurrent(alcCreateContext(d));
        return d;
    }();
    return device;
}

void MixWave(const uint8_t* data, size_t size) {
    const ALuint buffer = CreateBufferFromWaveImage(data, size);
    if (buffer == 0) return;
    ALuint source = 0;
    alGenSources(1, &source);
    alSourcei(source, AL_BUFFER, static_cast<ALint>(buffer));
    // The input's length picks the settings, so the same bytes replay the same way: 45 bytes loop
    // (odd) at pitch 4 (1 + 45 % 7).
    alSourcei(source, AL_LOOPING, static_cast<ALint>(size & 1));
    alSourcef(source, AL_PITCH, 1.0f + static_cast<float>(size % 7));
    alSourcePlay(source);
    std::vector<float> out(2 * 1024);
    for (int i = 0; i < 3; ++i) {
        MixSources(Device(), out.data(), 1024);
        UpdateSourcePositions(Device(), 1024);
    }
    // The source goes before its buffer, as OpenAL refuses to delete a buffer still attached to a
    // source.
    alSourceStop(source);
    alDeleteSources(1, &source);
    alDeleteBuffers(1, &buffer);
}

void DecodeOgg(const uint8_t* data, size_t size) {
    CAudioSound sound;
    sound.oggData = data;
    sound.oggLength = static_cast<int32_t>(size);
    ReadOggSoundInfo(&sound);
    OggVorbis_File vf;
    OggMemSource source{data, static_cast<uint32_t>(size), 0};
    if (OggOpenMemory(&vf, &source) != 0) return;
    std::vector<char> pcm(4096);
    int bitstream = 0;
    // Stops at the end (0), at an error (negative) or once 256 KiB are decoded, so a small file
    // that expands hugely stays cheap.
    for (int total = 0; total < (1 << 18);) {
        const long n = ov_read(&vf, pcm.data(), static_cast<int>(pcm.size()), &bitstream);
        if (n <= 0) break;
        total += static_cast<int>(n);
    }
    // The target, 0 to 4999, may lie past the last sample; the result is ignored.
    ov_pcm_seek(&vf, static_cast<ogg_int64_t>(size % 5000));
    ov_clear(&vf);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Makes the context current before MixWave's first AL calls, which precede its own use of
    // Device().
    Device();
    if (size > (1u << 20)) return 0;
    WaveInfo info;
    Wave_Parse(data, size, &info);
    MixWave(data, size);
    DecodeOgg(data, size);
    return 0;
}
