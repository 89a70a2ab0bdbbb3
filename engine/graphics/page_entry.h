// ZKTPageEntry: where one frame of a sprite, background or font lies on a
// texture page. In the data file ("TPAG") an entry is 22 bytes of eleven
// little-endian int16; sprites point at those entries in place or at blocks of
// their own with the same layout. The record is packed so that entries at any
// offset of the data image can be read through it.
//
// x, y, width, height: the area on the page; xOffset, yOffset: where that area
// lies inside the frame; cropWidth, cropHeight; originalWidth, originalHeight:
// the frame's logical size; texturePage: the page's texture id (the "TXTR"
// loader replaces the page index by it).
#pragma once

#include <cstdint>

struct __attribute__((packed)) ZKTPageEntry {
    int16_t x;
    int16_t y;
    int16_t width;
    int16_t height;
    int16_t xOffset;
    int16_t yOffset;
    int16_t cropWidth;
    int16_t cropHeight;
    int16_t originalWidth;
    int16_t originalHeight;
    int16_t texturePage;
};
static_assert(sizeof(ZKTPageEntry) == 22, "a page entry is 22 bytes in the data file");
