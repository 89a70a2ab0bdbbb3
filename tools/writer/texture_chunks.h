// Texture-page entries ("TPAG"), texture pages ("TXTR"), named embedded
// images ("EMBI"), the runner's own embedded image table, and the image
// encoders they use (PNG through libpng, and "RAW " blocks).
//
// "TPAG": list of 22-byte entries, eleven i16: x, y, width, height, x offset,
//   y offset, crop width, crop height, original width, original height,
//   texture page index (at byte 20).
// "TXTR": list of entries {u32 flags, [second generation: u32 extra],
//   u32 offset of the page's encoded image}; the images follow the entries.
// "EMBI": u32 version (1), u32 count, count x {name (string), page entry
//   offset}.
// Embedded image table (not a chunk): i32 count, count x {i32 size, i32 offset
//   from the table start}, then the entries, each 4-byte aligned.
// "RAW " block: the characters "RAW ", u32 width, u32 height, u32 0, then
//   width x height 32-bit pixels.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/writer/chunk_list.h"

namespace vtwriter {

struct PageEntryDesc {
    int16_t x = 0, y = 0, width = 0, height = 0;
    int16_t xOffset = 0, yOffset = 0;
    int16_t cropWidth = 0, cropHeight = 0;
    int16_t originalWidth = 0, originalHeight = 0;
    int16_t texturePage = 0;
};

// An entry covering a whole width x height frame at (x, y) of a page.
PageEntryDesc WholeFrameEntry(int16_t x, int16_t y, int16_t width, int16_t height, int16_t page);

struct TextureDesc {
    uint32_t flags = 0;          // bit 0: kept through a device reset
    uint32_t extra = 0;          // second generation only
    std::vector<uint8_t> image;  // PNG or "RAW " data
};

struct EmbeddedImageDesc {
    std::string name;
    int pageEntry = -1;
};

// RGBA8 pixels (4 bytes per pixel, row-major) to a PNG file. Aborts on a size
// mismatch.
std::vector<uint8_t> EncodePng(int width, int height, const std::vector<uint8_t>& rgba);
// A width x height PNG filled with one colour.
std::vector<uint8_t> SolidPng(int width, int height, uint8_t r, uint8_t g, uint8_t b,
                              uint8_t a = 255);
std::vector<uint8_t> EncodeRaw(int width, int height, const std::vector<uint32_t>& pixels);
std::vector<uint8_t> BuildEmbeddedImageTable(const std::vector<std::vector<uint8_t>>& entries);

void WritePageEntries(Context& c, const std::vector<PageEntryDesc>& entries);
void WriteTextures(Context& c, const std::vector<TextureDesc>& textures);
void WriteEmbeddedImages(Context& c, const std::vector<EmbeddedImageDesc>& images,
                         uint32_t version = 1);

Chunk PageEntriesChunk(std::vector<PageEntryDesc> entries);
Chunk TexturesChunk(std::vector<TextureDesc> textures);
Chunk EmbeddedImagesChunk(std::vector<EmbeddedImageDesc> images, uint32_t version = 1);

}  // namespace vtwriter
