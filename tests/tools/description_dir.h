// A game description as a folder of files, with its art, sounds and compiled
// game sources, for the gamepack tests. Full() holds every kind the
// description knows; Small() the least a game needs. Tests change single
// files before packing.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tests/common/temp_dir.h"

class DescriptionDir {
public:
    // Writes the description of the kind asked for below the temporary folder:
    // description/ (the kind files), art/ (PNG, WAV and Ogg files) and game/
    // (the compiled game's sources).
    static void Full(const TempDir& dir);
    static void Small(const TempDir& dir);

    // Bytes of a 16-bit mono PCM WAV of n silent samples, and of the first
    // page of an Ogg Vorbis file (its identification header only).
    static std::string Wav(int samples);
    static std::string OggHeader();
    // A PNG of w x h pixels: opaque where paint(x, y) is true.
    static std::string Png(int w, int h, bool (*paint)(int x, int y), uint32_t rgb);
};
