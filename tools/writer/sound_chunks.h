// Sounds ("SOND"), their sample data ("AUDO") and audio groups ("AGRP").
//
// Sound record (nine words): 0 name; 1 kind; 2 extension (string); 3 file name
//   (string); 4 effect flags; 5 volume f32; 6 pan f32; 7 audio group (sound
//   engine) or preload flag (legacy sounds); 8 index of the "AUDO" entry.
// "AUDO": list of entries {u32 byte length, bytes (a WAV or Ogg file)}.
// "AGRP": list of group records {name (string)}.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tools/writer/chunk_list.h"

namespace vtwriter {

struct SoundDesc {
    std::string name;
    int32_t kind = 0;
    std::string extension = ".wav";
    std::string fileName;
    int32_t effects = 0;
    float volume = 1.0f;
    float pan = 0.0f;
    int32_t groupOrPreload = 0;
    int32_t audioIndex = -1;
};

void WriteSounds(Context& c, const std::vector<std::optional<SoundDesc>>& sounds);
void WriteAudio(Context& c, const std::vector<std::vector<uint8_t>>& entries);
void WriteAudioGroups(Context& c, const std::vector<std::string>& groups);

Chunk SoundsChunk(std::vector<std::optional<SoundDesc>> sounds);
Chunk AudioChunk(std::vector<std::vector<uint8_t>> entries);
Chunk AudioGroupsChunk(std::vector<std::string> groups);

}  // namespace vtwriter
