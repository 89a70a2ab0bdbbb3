// JPEG (libjpeg) and GIF (giflib) decoding of data held in memory, to a new
// memory-manager block of width x height pixels of 4 bytes R, G, B, A, rows
// top first; the caller frees it with VT_FREE. A failure (unreadable,
// truncated, zero-size or oversized picture, corrupt data) answers null and
// writes one line naming the decoder to the console; neither library may end
// the process, read outside the data or loop without end.
//
// JPEG: greyscale gives R = G = B; three components are copied with alpha
// 255; four are copied unchanged. Data that ends before the image does is
// refused (a skip past the end too).
// GIF: the first frame only, composited at its position into a transparent
// picture of the logical screen's size, with its local colour map when it has
// one, else the global one (neither: refused). A graphic control extension
// before the frame flagging a transparent index makes that index alpha 0; an
// index outside the map is a transparent pixel. A screen or frame of more
// than 4096 pixels per byte of the file (a GIF cannot pack more) is refused
// unless it has at most 4 M pixels.
#pragma once

#include <cstddef>
#include <cstdint>

uint8_t* JPEG_Decode(const uint8_t* data, size_t length, int32_t* width, int32_t* height);
uint8_t* GIF_Decode(const uint8_t* data, size_t length, int32_t* width, int32_t* height);
