/*
 * Feeds Ogg Vorbis data to the decoder from memory or from a file, and takes from it either the
 * facts of a stream or its samples as one library buffer. Both open functions finish in the same
 * channel check, so a stream that opened has one or two channels and a positive rate, and the code
 * after them relies on that. A decoder that opened must be ended with ov_clear on every path. The
 * state shared with the library is the read offset in OggMemSource, which must outlive the
 * decoder.
 */
#include "engine/audio/ogg_decode.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "engine/audio/audio_sound.h"
#include "engine/runtime/console.h"
#include "engine/runtime/memory_manager.h"
#include "engine/support/save_area.h"

namespace {

// Decoded sounds larger than this are refused: a damaged header could claim
// any length.
constexpr int64_t kMaxDecodedBytes = int64_t{1} << 30;

// Takes a decoder that is already open and, on refusal, clears it, so a caller that gets an error
// has nothing to release. For a decoder over a file, ov_clear closes the file as well.
int CheckChannels(OggVorbis_File* vf) {
    const vorbis_info* info = ov_info(vf, -1);
    if (!info || info->channels < 1 || info->channels > 2 || info->rate <= 0) {
        ov_clear(vf);
        return OV_EIMPL;
    }
    return 0;
}

}  // namespace

size_t OggMemRead(void* destination, size_t size, size_t count, void* source) {
    auto* s = static_cast<OggMemSource*>(source);
    // Holding the offset to the length keeps this unsigned subtraction from wrapping. With length
    // 100 and offset 90, a request for 4096 bytes copies 10, and the next one returns 0, which the
    // decoder takes as the end.
    const size_t left = s->length - std::min(s->offset, s->length);
    const size_t n = std::min(left, size * count);
    if (n > 0) std::memcpy(destination, s->data + s->offset, n);
    s->offset += static_cast<uint32_t>(n);
    // This is a count of bytes, not of items; the two agree because vorbisfile reads with an item
    // size of 1.
    return n;
}

int OggMemSeek(void* source, ogg_int64_t offset, int origin) {
    auto* s = static_cast<OggMemSource*>(source);
    int64_t position = 0;
    switch (origin) {
        case 0: position = offset; break;
        case 1: position = static_cast<int64_t>(s->offset) + offset; break;
        case 2: position = static_cast<int64_t>(s->length) + offset; break;
        default: return -1;
    }
    // A position equal to the length is valid: the decoder seeks to the end and asks for the
    // offset to learn the stream's size.
    if (position < 0 || position > s->length) {
        s->offset = s->length;
        return -1;
    }
    s->offset = static_cast<uint32_t>(position);
    return 0;
}

// The bytes are not owned by the source, so ov_clear on a memory stream releases just the
// decoder's own state.
int OggMemClose(void*) {
    return 0;
}

long OggMemTell(void* source) {
    return static_cast<long>(static_cast<OggMemSource*>(source)->offset);
}

const ov_callbacks kOggMemCallbacks = {OggMemRead, OggMemSeek, OggMemClose, OggMemTell};

int OggOpenMemory(OggVorbis_File* vf, OggMemSource* source) {
    // Rewinding here lets the same source be opened again after an earlier decode has moved its
    // offset.
    source->offset = 0;
    if (!source->data || source->length == 0) return OV_EREAD;
    const int e = ov_open_callbacks(source, vf, nullptr, 0, kOggMemCallbacks);
    return e != 0 ? e : CheckChannels(vf);
}

int OggOpenFile(OggVorbis_File* vf, const char* path) {
    std::FILE* f = std::fopen(path, "rb");
    if (!f) return OV_EREAD;
    const int e = ov_open(f, vf, nullptr, 0);
    if (e != 0) {
        // The decoder takes over the file only when ov_open succeeds; after a failure it must be
        // closed here.
        std::fclose(f);
        return e;
    }
    return CheckChannels(vf);
}

void ResolveStreamedPath(CAudioSound* sound) {
    // A path once found is kept, so later calls do not touch the file system.
    if (!sound->streamed || !sound->resolvedPath.empty()) return;
    char path[2048];
    if (MakeBundlePath(path, sizeof(path), sound->fileName.c_str()) && File_IsRegular(path))
        sound->resolvedPath = path;
    else if (File_IsRegular(sound->fileName))
        sound->resolvedPath = sound->fileName;
}

void GetOggSoundInfo(CAudioSound* sound) {
    ResolveStreamedPath(sound);
    ReadOggSoundInfo(sound);
}

void ReadOggSoundInfo(CAudioSound* sound) {
    OggVorbis_File vf;
    // A negative length becomes 0, which OggOpenMemory refuses, instead of turning into a huge
    // unsigned size. A streamed sound leaves this source unused.
    OggMemSource source{sound->oggData, static_cast<uint32_t>(std::max(sound->oggLength, 0)), 0};
    if (sound->streamed) {
        if (sound->resolvedPath.empty() || !File_IsRegular(sound->resolvedPath)) {
            char path[2048] = "";
            MakeBundlePath(path, sizeof(path), sound->fileName.c_str());
            ReleaseConsole.Output("can't find file for %s at %s\n", sound->name.c_str(), path);
            return;
        }
        if (OggOpenFile(&vf, sound->resolvedPath.c_str()) != 0) return;
    } else if (OggOpenMemory(&vf, &source) != 0) {
        return;
    }
    const vorbis_info* info = ov_info(&vf, -1);
    sound->sampleRate = static_cast<int32_t>(info->rate);
    sound->channels = info->channels;
    const ogg_int64_t total = ov_pcm_total(&vf, -1);
    sound->totalSamples = total > 0 ? total : 0;
    // The total counts frames, not single channel values, so it is divided by the rate alone:
    // 66,150 frames at 44,100 Hz give 1.5 seconds, mono or stereo.
    sound->length = total == OV_EINVAL || total < 0
                        ? 0.0f
                        : static_cast<float>(static_cast<double>(total) / info->rate);
    ov_clear(&vf);
}

ALuint DecompressOgg(CAudioSound* sound) {
    if (!sound->oggData || sound->oggLength <= 0) return 0;
    ReleaseConsole.Output("Decoding ogg %s ...\n", sound->name.c_str());
    OggVorbis_File vf;
    OggMemSource source{sound->oggData, static_cast<uint32_t>(sound->oggLength), 0};
    const int e = OggOpenMemory(&vf, &source);
    if (e != 0) {
        ReleaseConsole.Output("Error %d opening ogg stream for %s\n", e, sound->name.c_str());
        return 0;
    }
    const int channels = ov_info(&vf, -1)->channels;
    const long rate = ov_info(&vf, -1)->rate;
    const ogg_int64_t frames = ov_pcm_total(&vf, -1);
    // Two bytes per value and channel: 44,100 stereo frames need 176,400 bytes. An unknown or
    // empty length gives 0 and ends in the failure branch below.
    const int64_t size = frames > 0 ? (channels == 1 ? 2 : 4) * frames : 0;
    uint8_t* samples = nullptr;
    if (size > 0 && size <= kMaxDecodedBytes)
        samples = static_cast<uint8_t*>(MemoryManager::Alloc(static_cast<size_t>(size), __FILE__,
                                                             __LINE__, false));
    if (!samples) {
        ReleaseConsole.Output("ERROR: failed to allocate buffer of %d bytes for sound %s\n",
                              static_cast<int>(std::min<int64_t>(size, INT32_MAX)),
                              sound->name.c_str());
        ov_clear(&vf);
        return 0;
    }
    int64_t total = 0;
    int bitstream = 0;
    // One ov_read call returns far less than a whole sound, so the loop runs until the expected
    // size is reached, the stream ends (0) or an error comes (negative). A short result is
    // reported, and what was decoded is still used.
    while (total < size) {
        const long n = ov_read(&vf, reinterpret_cast<char*>(samples + total),
                               static_cast<int>(std::min<int64_t>(size - total, 1 << 20)), &bitstream);
        if (n < 0) ReleaseConsole.Output("ov_read error: %d\n", static_cast<int>(n));
        if (n <= 0) break;
        total += n;
    }
    if (total != size)
        ReleaseConsole.Output("Ogg unexpected decompressed size: %d (expected: %d)\n",
                              static_cast<int>(total), static_cast<int>(size));
    ov_clear(&vf);
    ALuint id = 0;
    alGenBuffers(1, &id);
    // A stereo total that is not whole frames is cut to whole frames.
    const int64_t frameBytes = channels == 1 ? 2 : 4;
    // For example, 1,003 stereo bytes are cut to 1,000.
    const int64_t usable = total - total % frameBytes;
    // Clears any earlier error, so that the one read below belongs to alBufferData.
    alGetError();
    if (id != 0 && usable > 0)
        alBufferData(id, channels == 1 ? AL_FORMAT_MONO16 : AL_FORMAT_STEREO16, samples,
                     static_cast<ALsizei>(usable), static_cast<ALsizei>(rate));
    const ALenum error = alGetError();
    if (id == 0 || usable <= 0 || error != AL_NO_ERROR) {
        if (error != AL_NO_ERROR)
            ReleaseConsole.Output("AL Error %x at DecompressOgg: alBufferData\n", error);
        if (id != 0) alDeleteBuffers(1, &id);
        VT_FREE(samples);
        return 0;
    }
    return id;
}
