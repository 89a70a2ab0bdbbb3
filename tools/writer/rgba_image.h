// RGBA images for the data file's art: decoded from PNG (libpng), cut into
// frames, and measured for their opaque area. Pixels are 4 bytes, red first,
// rows top to bottom with no padding.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vtwriter {

struct RgbaImage {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> pixels;  // width x height x 4

    RgbaImage() = default;
    RgbaImage(int w, int h) : width(w), height(h), pixels(static_cast<size_t>(w) * h * 4, 0) {}

    uint8_t* At(int x, int y) { return pixels.data() + (static_cast<size_t>(y) * width + x) * 4; }
    const uint8_t* At(int x, int y) const {
        return pixels.data() + (static_cast<size_t>(y) * width + x) * 4;
    }
    uint8_t Alpha(int x, int y) const { return At(x, y)[3]; }
    void Fill(uint8_t r, uint8_t g, uint8_t b, uint8_t a);
};

// An inclusive rectangle of pixels; empty when right < left.
struct PixelBox {
    int left = 0, top = 0, right = -1, bottom = -1;
    bool Empty() const { return right < left || bottom < top; }
    int Width() const { return Empty() ? 0 : right - left + 1; }
    int Height() const { return Empty() ? 0 : bottom - top + 1; }
};

// Images larger than this on either side are refused (a texture page's side).
constexpr int kMaxImageSide = 8192;

// Decodes PNG bytes of any colour type into RGBA. False with *error set for
// data that is not a PNG or is damaged.
bool DecodePng(const std::vector<uint8_t>& bytes, RgbaImage* image, std::string* error);
bool ReadPngFile(const std::string& path, RgbaImage* image, std::string* error);

// The region of an image at (x, y), width x height (inside the image).
RgbaImage Crop(const RgbaImage& image, int x, int y, int width, int height);
// Copies src into dst with its top-left corner at (x, y) (clipped to dst).
void Blit(const RgbaImage& src, RgbaImage* dst, int x, int y);
// The smallest box holding every pixel whose alpha is above threshold.
PixelBox OpaqueBox(const RgbaImage& image, uint8_t threshold = 0);

}  // namespace vtwriter
