// PNG files of the shell: the splash image read from a file or memory, and
// screenshots written out. Every PNG kind (grey, palette, 16-bit, with or
// without alpha) is read as 8-bit RGBA.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Images larger than this on a side are refused: their pixels would not fit
// a texture, and a forged header must not make us allocate gigabytes.
constexpr int32_t kPngMaxSide = 16384;

// Decodes PNG data into RGBA rows from the top. False with the reason for
// data that is not a readable PNG.
bool Png_Decode(const uint8_t* data, size_t size, std::vector<uint8_t>* rgba, int32_t* width,
                int32_t* height, std::string* error);
// Writes RGBA rows from the top as a PNG file. False with the reason.
bool Png_WriteFile(const std::string& path, const uint8_t* rgba, int32_t width, int32_t height,
                   std::string* error);
