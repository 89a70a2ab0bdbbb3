/*
 * Reads a whole PNG file into memory, decodes it and copies the pixels into the caller's Shot.
 */
#include "tests/game/screenshot.h"

#include <fstream>
#include <iterator>

#include "engine/graphics/image_png.h"

bool ReadShot(const std::string& file, Shot* shot) {
    std::ifstream in(file, std::ios::binary);
    const std::vector<uint8_t> png((std::istreambuf_iterator<char>(in)),
                                   std::istreambuf_iterator<char>());
    const uint8_t* px = PNG_Decode(png.data(), png.size(), &shot->w, &shot->h, false);
    // A failed decode leaves rgba as it was.
    if (!px) return false;
    // Four bytes a pixel, so 2 by 3 takes 24; copied before PNG_Free_Decoded runs.
    shot->rgba.assign(px, px + static_cast<size_t>(shot->w) * static_cast<size_t>(shot->h) * 4);
    PNG_Free_Decoded();
    return true;
}
