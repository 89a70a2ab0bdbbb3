// PNG reading through libpng: data in memory to 32-bit R, G, B, A rows (top
// row first, 4 bytes per pixel whatever the file's depth and colour type),
// the size from the header alone, and the 2 x 2 box filter that halves
// decoded images while the game asks for smaller textures.
//
// One process-wide decode slot holds the last decoded image until
// PNG_Free_Decoded: while it is held, PNG_Decode answers that image again and
// decodes nothing, so every caller pairs a decode with a free.
//
// A failure writes "ReadPNG :: a PNG error occured" (after "Not a PNG" for
// data without the signature) to the console and answers null with the size
// -1 x -1. Truncated or corrupt data, a zero or oversized picture
// (image_limits.h) all fail this way; libpng's errors never leave the decoder.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "engine/runtime/pixel_storage.h"

class CBitmap32;

// The PNG module's record.
struct CPngState {
    bool held = false;
    PixelVector<uint8_t> pixels;
    int32_t width = 0;
    int32_t height = 0;
    // texture_global_scale: a power of two; above 1 decoded textures are
    // halved that many times over (log2 passes).
    int32_t globalTextureScale = 1;
};
extern CPngState PngState;

// The decoded pixels (valid until PNG_Free_Decoded) or null. halve: the
// global texture scale applies to this image.
uint8_t* PNG_Decode(const uint8_t* data, size_t length, int32_t* width, int32_t* height,
                    bool halve);
void PNG_Free_Decoded();

// A picture received row by row (PNG_DecodeRows).
class IPngRowSink {
public:
    virtual ~IPngRowSink() = default;
    // The checked size, before any row; false refuses the picture.
    virtual bool Start(int32_t width, int32_t height) = 0;
    // Where row y may be decoded (4 x width bytes), or null to let the
    // decoder use a row of its own.
    virtual uint8_t* RowPlace(int32_t) { return nullptr; }
    // Row y is complete: width pixels of R, G, B, A bytes, at RowPlace(y)
    // when that gave a place. Rows come top to bottom, each once.
    virtual void Row(int32_t y, const uint8_t* rgba) = 0;
};

// The picture handed to the sink row by row (no halving), without passing
// through the slot, so no block of the whole picture is made for a sink that
// does not ask for one. The same failures and console lines as PNG_Decode
// give false; a failure may come after some rows were handed over. While the
// slot is held, the held image is handed over, as PNG_Decode would answer it.
bool PNG_DecodeRows(const uint8_t* data, size_t length, IPngRowSink* sink);
// PNG_DecodeRows into a new bitmap (alpha kept); null on failure.
std::unique_ptr<CBitmap32> PNG_DecodeBitmap32(const uint8_t* data, size_t length);
// Only the header: the size, or false (with "getTextureInfo :: a PNG error
// occured") when the data is not a readable PNG.
bool PNG_ReadSize(const uint8_t* data, size_t length, int32_t* width, int32_t* height);
// The size PNG_Decode would answer, from the header alone (halve as there);
// false, with PNG_ReadSize's console line, when the header is not readable.
bool PNG_DecodedSize(const uint8_t* data, size_t length, int32_t* width, int32_t* height,
                     bool halve);
// 2 x 2 box filter of 32-bit pixels from a source of sw x sh to nw x nh;
// destination may be the source. Nothing for a new side below 1.
void HalfTextureRGBA(int32_t nw, int32_t nh, uint8_t* destination, int32_t sw, int32_t sh,
                     const uint8_t* source);
