// Size limits of decoded and constructed images. A picture larger than these
// is refused before any pixel memory is taken, so a few bytes of a damaged or
// hostile file cannot ask for gigabytes: the largest texture side of the GL
// back ends is 16384, and no page, sprite strip or screen grab of a game
// comes near 64 M pixels (256 MiB at 4 bytes each).
#pragma once

#include <cstdint>

constexpr int32_t kMaxImageSide = 16384;
constexpr int64_t kMaxImagePixels = int64_t{8192} * 8192;

// True when a width x height picture may be made: both sides 1 or more, no
// side above the limit and the product within the pixel limit.
inline bool Image_SizeAllowed(int64_t width, int64_t height) {
    return width >= 1 && height >= 1 && width <= kMaxImageSide && height <= kMaxImageSide &&
           width * height <= kMaxImagePixels;
}
