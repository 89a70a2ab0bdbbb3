// Sound files for the data file: PCM WAV (8 or 16 bits, mono or stereo) and
// Ogg Vorbis, checked on their headers and stored as they are.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace gamepack {

enum class SoundFormat { Wav, Ogg };

struct SoundFile {
    SoundFormat format = SoundFormat::Wav;
    std::vector<uint8_t> bytes;
    int channels = 0;
    uint32_t rate = 0;
};

// False with *error set for a file that is neither, or whose header is damaged.
bool CheckSoundBytes(std::vector<uint8_t> bytes, SoundFile* out, std::string* error);
bool ReadSoundFile(const std::string& path, SoundFile* out, std::string* error);

}  // namespace gamepack
