// PVRTC decoding (PowerVR texture compression, 2 or 4 bits per pixel) to
// 32-bit R, G, B, A pixels, rows top first, for texture pages stored in the
// PVR container.
//
// The data is a sequence of 64-bit blocks, each a little-endian modulation
// word then a colour word, in Morton order: the index of block (bx, by)
// interleaves their bits, by's bit k at bit 2k and bx's at 2k + 1, for the
// bits the smaller block count needs; the rest of the larger dimension's
// coordinate follows above. Blocks are 8 x 4 pixels at 2 bpp and 4 x 4 at
// 4 bpp; both block counts are at least 2.
#pragma once

#include <cstddef>
#include <cstdint>

// Decodes a width x height image into output (width x height x 4 bytes).
// False, with nothing written, unless both sides are powers of two within the
// picture limits and the data holds every block.
bool PVRTC_Decompress(const uint8_t* data, size_t length, bool twoBitsPerPixel, int32_t width,
                      int32_t height, uint8_t* output);
// The bytes of PVRTC data a width x height image needs (0 for a refused size).
size_t PVRTC_DataSize(bool twoBitsPerPixel, int32_t width, int32_t height);
