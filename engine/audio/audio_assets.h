// The sound engine's asset table: one CAudioSound per "SOND" record, bound to
// its sample data in "AUDO" (or in its audio group's file), and turned into
// playable form at preparation (group 0) or by the group's loader.
//
// "SOND": a count n, n record offsets (0: no sound). A record is nine words:
// 0 name, 1 kind, 2 extension, 3 file name, 4 effects, 5 volume (float),
// 6 pan (float), 7 audio group, 8 index of the "AUDO" entry. Kinds: below 100,
// 0 uncompressed and any other value streamed Ogg; 100 streamed Ogg, 101
// uncompressed, 102 compressed in memory, 103 decoded when loaded.
// "AUDO" (and an audio group file's body): a count m, m offsets from the
// start of the block that holds them; an entry is a u32 byte length and the
// bytes of a RIFF/WAVE image or an Ogg Vorbis file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/audio/audio_sound.h"

class CDataView;

struct CAudioAssets {
    std::vector<std::unique_ptr<CAudioSound>> sounds;  // index = asset index; null: none
    std::vector<std::string> names;
};
extern CAudioAssets AudioAssets;

// The "SOND" chunk (audio engine on); false when its list is malformed.
bool Audio_Load(CDataView& view);
// The "AUDO" chunk: binds the entries of the data image to group 0's assets.
bool AudioChunk_Load(CDataView& view);
// Binds the assets of the group (every asset when there are no groups) to
// the entries listed at listOffset of block. Entries that do not lie inside
// the block, or indices beyond the list, are logged and left unbound.
void Audio_WAVs(const uint8_t* block, size_t blockSize, size_t listOffset, int32_t group);
// Assigns assets to their groups and loads group 0's sample data.
void Audio_Prepare();
// Turns a bound asset of the group into a library buffer (WAV, or Ogg decoded
// when loaded) or points it at its Ogg bytes (compressed).
void Audio_LoadSoundData(CAudioSound* sound, int32_t group);
// Deletes the asset's library buffer (group unloading).
void Audio_UnloadSoundData(CAudioSound* sound);
// The last asset of that name, -1 when none.
int32_t Audio_Find(const char* name);
int32_t Audio_AssetCount();
CAudioSound* Audio_Asset(int32_t index);
// Frees every asset and group (shutdown).
void Audio_Free();
