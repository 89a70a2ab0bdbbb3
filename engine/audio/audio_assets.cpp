// Sections: [loading the chunks] [binding and preparing sample data] [lookups]
#include "engine/audio/audio_assets.h"

#include <algorithm>
#include <climits>
#include <cstring>

#include "engine/audio/al_util.h"
#include "engine/audio/audio_groups.h"
#include "engine/audio/ogg_decode.h"
#include "engine/runtime/command_line.h"
#include "engine/runtime/console.h"
#include "engine/runtime/data_view.h"

// Fills the asset table from the game's data and gets each sound ready to play. Audio_Load makes
// one CAudioSound per record, AudioChunk_Load then points those sounds at their bytes through
// Audio_WAVs, and Audio_Prepare turns the bound bytes of group 0 into playable form with
// Audio_LoadSoundData. The sounds and names vectors run in parallel, so one asset index fits both.
// audioData points into the loaded block and is no copy, so the block must outlive the sounds
// bound to it.
CAudioAssets AudioAssets;

// [loading the chunks] --------------------------------------------------------

namespace {

constexpr size_t kSoundRecordBytes = 9 * 4;

// All three flags are cleared first, so 0, 101 and values above 103 leave a plain uncompressed
// sound, while 1 to 99 give the same flags as 100.
void SetKind(CAudioSound* s, uint32_t kind) {
    s->streamed = s->compressed = s->decompressOnLoad = false;
    switch (kind) {
        case 100: s->streamed = s->compressed = true; break;
        case 101: break;
        case 102: s->compressed = true; break;
        case 103: s->decompressOnLoad = true; break;
        default:
            if (kind < 100) s->streamed = s->compressed = kind > 0;
            break;
    }
}

}  // namespace

bool Audio_Load(CDataView& view) {
    DebugConsole.Output("Audio_Load()\n");
    const size_t list = view.ChunkBegin();
    const uint32_t n = view.ListCount(list, 4, "sound count");
    if (view.Failed()) return false;
    // The list has been checked by now, so a chunk with a malformed list leaves the assets of the
    // previous load in place.
    Audio_Free();
    AudioAssets.sounds.resize(n);
    AudioAssets.names.resize(n);
    for (uint32_t i = 0; i < n; ++i) {
        // The first 4 skips the count word: the offset of sound 2 is read at list + 12.
        const uint32_t at = view.RecordAt(view.U32(list + 4 + 4 * i, "sound offset"),
                                          kSoundRecordBytes, "sound record");
        if (view.Failed()) return false;
        // The slot stays null with an empty name, so the sounds after it keep their asset index.
        if (at == 0) continue;
        // Byte offsets into the record are four times the word index: the file name at 12 is word
        // 3 and the entry index at 32 is word 8.
        const char* name = view.String(view.U32(at, "sound name"), "sound name");
        const char* file = view.String(view.U32(at + 12, "sound file"), "sound file");
        if (view.Failed()) return false;
        auto s = std::make_unique<CAudioSound>();
        s->fileName = file ? file : "";
        s->name = name ? name : "";
        s->gain = view.F32(at + 20, "sound volume");
        s->audioEntryIndex = view.I32(at + 32, "sound entry");
        s->audioGroup = view.I32(at + 28, "sound group");
        SetKind(s.get(), view.U32(at + 4, "sound kind"));
        AudioAssets.sounds[i] = std::move(s);
        AudioAssets.names[i] = name ? name : "";
    }
    return !view.Failed();
}

bool AudioChunk_Load(CDataView& view) {
    if (!view.CheckList(view.ChunkBegin(), view.U32(view.ChunkBegin(), "audio count"), 4,
                        "audio entries"))
        return false;
    // The whole image is the block and the chunk start is only the list's place in it, so entry
    // offsets count from the start of the image.
    Audio_WAVs(view.Image(), view.ImageSize(), view.ChunkBegin(), 0);
    return true;
}

// [binding and preparing sample data] -----------------------------------------

namespace {

// Reads little-endian byte by byte, so p needs no alignment, but the caller must know that four
// bytes are there. The top byte is cast before its shift because 128 or more would overflow a
// signed int.
uint32_t U32At(const uint8_t* p) {
    return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

// Binds one asset to entry index of the list; out-of-range items stay unbound.
void BindEntry(CAudioSound* s, const uint8_t* block, size_t size, size_t listOffset) {
    // Audio_WAVs has already checked that the count and its offsets fit the block, so both can be
    // read here.
    const uint32_t m = U32At(block + listOffset);
    const int32_t index = s->audioEntryIndex;
    if (index < 0 || static_cast<uint32_t>(index) >= m) {
        ReleaseConsole.Output("Sound %s: audio entry %d is not in the list of %u\n",
                              s->name.c_str(), index, m);
        return;
    }
    const uint32_t offset = U32At(block + listOffset + 4 + 4 * static_cast<size_t>(index));
    if (offset == 0) return;
    // The order matters: once offset is within size the subtraction cannot wrap, and the length
    // word is read only when four bytes remain. With size 100 and offset 90, ten bytes remain and
    // the length may be at most 6.
    if (offset > size || size - offset < 4 || U32At(block + offset) > size - offset - 4) {
        ReleaseConsole.Output("Sound %s: audio entry %d lies outside its file\n", s->name.c_str(),
                              index);
        return;
    }
    s->audioLength = U32At(block + offset);
    s->audioData = block + offset + 4;
}

}  // namespace

void Audio_WAVs(const uint8_t* block, size_t blockSize, size_t listOffset, int32_t group) {
    DebugConsole.Output("Audio_WAVs()\n");
    if (!block || listOffset > blockSize || blockSize - listOffset < 4) return;
    const uint32_t m = U32At(block + listOffset);
    // Dividing the space avoids 4 * m, which could wrap. With 20 bytes from listOffset on, 16
    // follow the count, so at most 4 entries fit.
    if (m > (blockSize - listOffset - 4) / 4) {
        ReleaseConsole.Output("The list of %u audio entries does not fit its file\n", m);
        return;
    }
    const bool noGroups = AudioGroups.groups.empty();
    for (auto& s : AudioAssets.sounds) {
        if (!s) continue;
        // Without groups the group number from the record is overwritten, so each sound counts as
        // group 0.
        if (noGroups) s->audioGroup = 0;
        if ((noGroups && group == 0) || (!noGroups && s->audioGroup == group))
            BindEntry(s.get(), block, blockSize, listOffset);
    }
}

void Audio_LoadSoundData(CAudioSound* sound, int32_t group) {
    if (CommandLine_Settings().noAudio || !sound || !sound->audioData) return;
    if (AudioGroups.groups.empty()) sound->audioGroup = 0;
    else if (sound->audioGroup != group) return;
    if (sound->streamed) {
        sound->resolvedPath.clear();
        return;
    }
    if (sound->decompressOnLoad || sound->compressed) {
        sound->oggData = sound->audioData;
        // oggLength is signed, so a larger length is cut to INT32_MAX instead of turning negative.
        sound->oggLength = static_cast<int32_t>(std::min<uint32_t>(sound->audioLength, INT32_MAX));
    }
    if (sound->decompressOnLoad) {
        const ALuint id = DecompressOgg(sound);
        // The decoded samples belong to this buffer alone, so the library takes over their memory.
        // A buffer made from a WAV image reads audioData in place and must not own it.
        if (id != 0) alBufferOwnData(id);
        sound->libraryBuffer = static_cast<int32_t>(id);
        return;
    }
    if (sound->compressed) return;
    alGetError();
    const ALuint id = CreateBufferFromWaveImage(sound->audioData, sound->audioLength);
    if (id == 0) {
        ReleaseConsole.Output("Sound %s: its WAV data could not be read\n", sound->name.c_str());
        return;
    }
    if (alGetError() == AL_NO_ERROR) sound->libraryBuffer = static_cast<int32_t>(id);
}

void Audio_UnloadSoundData(CAudioSound* sound) {
    // Both 0 and -1 mean that there is no buffer, and the reset to -1 below makes a second call do
    // nothing.
    if (!sound || sound->libraryBuffer <= 0) return;
    const ALuint id = static_cast<ALuint>(sound->libraryBuffer);
    if (alIsBuffer(id)) alDeleteBuffers(1, &id);
    sound->libraryBuffer = -1;
}

void Audio_Prepare() {
    if (CommandLine_Settings().noAudio) return;
    // Comes before the loop because Audio_LoadSoundData skips a sound whose audioGroup differs
    // from the group asked for.
    AudioGroup_AssignSounds();
    for (auto& s : AudioAssets.sounds)
        if (s) Audio_LoadSoundData(s.get(), 0);
}

// [lookups] -------------------------------------------------------------------

int32_t Audio_Find(const char* name) {
    int32_t found = -1;
    if (!name) return found;
    // The null test matters for an empty name, which would otherwise match the slots that hold no
    // sound.
    for (size_t i = 0; i < AudioAssets.names.size(); ++i)
        if (AudioAssets.sounds[i] && AudioAssets.names[i] == name) found = static_cast<int32_t>(i);
    return found;
}

int32_t Audio_AssetCount() {
    return static_cast<int32_t>(AudioAssets.sounds.size());
}

CAudioSound* Audio_Asset(int32_t index) {
    if (index < 0 || index >= Audio_AssetCount()) return nullptr;
    return AudioAssets.sounds[static_cast<size_t>(index)].get();
}

void Audio_Free() {
    // Buffers go before the group files they point into.
    AudioGroup_JoinLoaders();
    for (auto& s : AudioAssets.sounds) Audio_UnloadSoundData(s.get());
    AudioGroup_FreeAll();
    AudioAssets.sounds.clear();
    AudioAssets.names.clear();
}
