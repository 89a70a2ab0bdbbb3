// Gradient bitmaps: each pixel mixes the two colours by a factor t that the
// kind computes from its position; t stays below 1 at the far edges.
#include <algorithm>
#include <cmath>

#include "engine/graphics/bitmap32.h"

namespace {

// Each of red, green and blue rounded to the nearest (ties to even); the
// word is 0xAARRGGBB with alpha 255.
uint32_t Mix(uint32_t c1, uint32_t c2, double t) {
    uint32_t word = 0xFF000000u;
    for (int shift = 0; shift < 24; shift += 8) {
        const double a = (c1 >> shift) & 0xFF, b = (c2 >> shift) & 0xFF;
        const auto v =
            static_cast<uint32_t>(std::clamp(std::lrint(t * b + (1.0 - t) * a), 0L, 255L));
        // 0xBBGGRR in, 0xRRGGBB out.
        word |= v << (16 - shift);
    }
    return word;
}

// Whether (x, y) lies in ring k of the ellipse kind: inside the rectangle
// shrunk by k on every side and inside the ellipse it bounds. Rings shrink
// as k grows and each lies inside the one before.
bool InRing(int32_t x, int32_t y, int32_t w, int32_t h, int32_t k) {
    if (x < k || x >= w - k || y < k || y >= h - k) return false;
    const double rx = (w - 2.0 * k) / 2.0, ry = (h - 2.0 * k) / 2.0;
    const double dx = x - w / 2.0, dy = y - h / 2.0;
    return dx * dx / (rx * rx) + dy * dy / (ry * ry) <= 1.0;
}

}  // namespace

std::unique_ptr<CBitmap32> CBitmap32::CBitmap32Gradient(int32_t w, int32_t h, uint32_t c1,
                                                        uint32_t c2, int32_t kind) {
    auto b = std::make_unique<CBitmap32>();
    w = std::max(w, 1);
    h = std::max(h, 1);
    if (!b->Allocate(w, h)) return b;
    const double half = std::min(w, h) / 2.0;
    // Rings 0 .. rings - 1 (k < min(w, h) / 2).
    const auto rings = static_cast<int32_t>(std::ceil(half));
    for (int32_t y = 0; y < h; ++y) {
        uint32_t* row = b->m_pixels.data() + static_cast<size_t>(y) * static_cast<size_t>(w);
        for (int32_t x = 0; x < w; ++x) {
            double t = 0.0;
            switch (kind) {
                case 0:
                    t = double(x) / w;
                    break;
                case 1:
                    t = double(y) / h;
                    break;
                case 2:
                    t = std::min({x, w - 1 - x, y, h - 1 - y}) / half;
                    break;
                case 3: {
                    // The last ring drawn over the pixel wins: the largest k
                    // whose ring holds it (rings nest, so a binary search).
                    int32_t lo = 0, hi = rings - 1;
                    if (!InRing(x, y, w, h, 0)) break;
                    while (lo < hi) {
                        const int32_t mid = lo + (hi - lo + 1) / 2;
                        if (InRing(x, y, w, h, mid))
                            lo = mid;
                        else
                            hi = mid - 1;
                    }
                    t = lo / half;
                    break;
                }
                case 4:
                    t = std::min(x, w - 1 - x) / (w / 2.0);
                    break;
                case 5:
                    t = std::min(y, h - 1 - y) / (h / 2.0);
                    break;
                default:
                    row[x] = 0xFF000000u;
                    continue;
            }
            row[x] = Mix(c1, c2, t);
        }
    }
    return b;
}
