// CBitmap32 from a stream and as a gradient.
#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/graphics/bitmap32.h"
#include "engine/graphics/image_limits.h"
#include "engine/runtime/byte_stream.h"

namespace {

constexpr int32_t kRawVersion = 800;
constexpr int32_t kCompressedVersion = 540;

int64_t BytesLeft(const CByteStream* s) {
    return std::max<int64_t>(s->GetSize() - s->GetPosition(), 0);
}

// Inflates at most out.size() bytes of the zlib block; whatever does not
// inflate stays zero.
void InflateInto(const uint8_t* in, int64_t length, uint8_t* out, size_t outLength) {
    z_stream z{};
    if (inflateInit(&z) != Z_OK) return;
    z.next_in = const_cast<uint8_t*>(in);
    z.avail_in = static_cast<uInt>(length);
    z.next_out = out;
    z.avail_out = static_cast<uInt>(outLength);
    inflate(&z, Z_FINISH);
    inflateEnd(&z);
}

// Mixing factor t of colour2 against colour1, channel by channel, 0xBBGGRR
// in, pixel word out.
uint32_t Mix(uint32_t c1, uint32_t c2, double t) {
    auto channel = [&](int shift) {
        const double a = (c1 >> shift) & 0xFF, b = (c2 >> shift) & 0xFF;
        return static_cast<uint32_t>(std::lrint(t * b + (1 - t) * a)) & 0xFF;
    };
    return 0xFF000000u | channel(0) << 16 | channel(8) << 8 | channel(16);
}

}  // namespace

std::unique_ptr<CBitmap32> CBitmap32::CBitmap32FromStream(CByteStream* s) {
    auto b = std::make_unique<CBitmap32>();
    if (!s || BytesLeft(s) < 4) return b;
    const int32_t version = s->ReadInteger();
    if (version == kCompressedVersion) {
        if (BytesLeft(s) < 4 || s->ReadInteger() == 0) return b;
    } else if (version != kRawVersion) {
        return b;
    }
    if (BytesLeft(s) < 12) return b;
    const int32_t w = s->ReadInteger();
    const int32_t h = s->ReadInteger();
    const int32_t length = s->ReadInteger();
    // The block can be no longer than what follows.
    const int64_t block = std::clamp<int64_t>(length, 0, BytesLeft(s));
    const uint8_t* bytes = s->GetData() + s->GetPosition();
    s->SetPosition(s->GetPosition() + block);
    if (!b->Allocate(w, h)) return b;
    auto* out = reinterpret_cast<uint8_t*>(b->m_pixels.data());
    const size_t size = b->m_pixels.size() * 4;
    if (version == kRawVersion)
        std::memcpy(out, bytes, std::min<size_t>(size, static_cast<size_t>(block)));
    else
        InflateInto(bytes, block, out, size);
    return b;
}

std::unique_ptr<CBitmap32> CBitmap32::CBitmap32Gradient(int32_t w, int32_t h, uint32_t c1,
                                                        uint32_t c2, int32_t kind) {
    auto b = std::make_unique<CBitmap32>();
    w = std::max(w, 1);
    h = std::max(h, 1);
    if (!b->Allocate(w, h)) return b;
    uint32_t* p = b->m_pixels.data();
    const double half = std::min(w, h) / 2.0;
    auto at = [&](int32_t x, int32_t y) -> uint32_t& { return p[static_cast<size_t>(y) * w + x]; };
    if (kind < 0 || kind > 5) {
        std::fill(b->m_pixels.begin(), b->m_pixels.end(), 0xFF000000u);
        return b;
    }
    if (kind == 3) {
        // Rings from the edge inwards, each later ring over the earlier.
        std::fill(b->m_pixels.begin(), b->m_pixels.end(), Mix(c1, c2, 0));
        for (int32_t k = 0; k < half; ++k) {
            const uint32_t colour = Mix(c1, c2, k / half);
            const double rx = (w - 2.0 * k) / 2, ry = (h - 2.0 * k) / 2;
            for (int32_t y = k; y < h - k; ++y)
                for (int32_t x = k; x < w - k; ++x) {
                    const double dx = (x - w / 2.0) / rx, dy = (y - h / 2.0) / ry;
                    if (dx * dx + dy * dy <= 1) at(x, y) = colour;
                }
        }
        return b;
    }
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            double t = 0;
            switch (kind) {
                case 0:
                    t = static_cast<double>(x) / w;
                    break;
                case 1:
                    t = static_cast<double>(y) / h;
                    break;
                case 2:
                    t = std::min({x, w - 1 - x, y, h - 1 - y}) / half;
                    break;
                case 4:
                    t = std::min(x, w - 1 - x) / (w / 2.0);
                    break;
                default:
                    t = std::min(y, h - 1 - y) / (h / 2.0);
                    break;
            }
            at(x, y) = Mix(c1, c2, t);
        }
    return b;
}
