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
// unless it has at most 4 M pixels. A JPEG is bound the same way, its size
// checked as soon as its header is read.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>

// Whether a picture of so many pixels may come from a file of length bytes.
// A GIF's pixels cost its file little: the screen around a small frame costs
// nothing, and one 12-bit LZW code stands for at most 4096 pixels; a JPEG's
// 8 x 8 block costs its entropy-coded scans at least a bit or two (less
// under arithmetic coding, still far above 4096 pixels a byte only for
// pictures of one flat colour). A picture may therefore have 4096 pixels per
// byte of its file, or 4 M pixels (16 MiB of RGBA) whatever its file, and is
// refused beyond that before any pixel memory is taken: a 35-byte GIF or a
// 633-byte JPEG cannot ask for 8192 x 8192.
inline bool Image_WithinFileBound(int64_t pixels, size_t length) {
    constexpr int64_t kPixelsPerFileByte = 4096;
    constexpr int64_t kPixelsAlwaysAllowed = int64_t{1} << 22;
    return pixels <= std::max(kPixelsAlwaysAllowed,
                              static_cast<int64_t>(std::min<size_t>(length, INT32_MAX)) *
                                  kPixelsPerFileByte);
}

uint8_t* JPEG_Decode(const uint8_t* data, size_t length, int32_t* width, int32_t* height);
uint8_t* GIF_Decode(const uint8_t* data, size_t length, int32_t* width, int32_t* height);
