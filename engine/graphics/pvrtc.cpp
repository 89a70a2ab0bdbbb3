// PVRTC decoding (interface in pvrtc.h). Each block carries two colours, A
// and B, that are upscaled bilinearly between block centres, and per pixel a
// modulation weight in eighths of B over A.
#include "engine/graphics/pvrtc.h"

#include <algorithm>
#include <vector>

#include "engine/graphics/image_limits.h"

namespace {

// Colour channels in 5 bits, alpha in 4, as both colour layouts are widened.
struct Colour {
    int32_t r, g, b, a;
};

struct UnpackedBlock {
    Colour a, b;
    // 4 bpp: 0 normal, 1 punch-through. 2 bpp: 0 one bit per pixel, 1
    // interpolated from both neighbours, 2 horizontal only, 3 vertical only.
    int32_t mode;
    // The stored 2-bit modulation value of each pixel, row-major.
    uint8_t values[32];
};

constexpr int32_t kWeights[4] = {0, 3, 5, 8};
constexpr int32_t kPunchWeights[4] = {0, 4, 4, 8};

bool PowerOfTwo(int32_t v) {
    return v > 0 && (v & (v - 1)) == 0;
}

// Colour A: the low half-word above the mode bit.
Colour ColourA(uint32_t word) {
    const uint32_t c = word & 0xFFFF;
    if (c & 0x8000) {
        return {static_cast<int32_t>((c >> 10) & 0x1F), static_cast<int32_t>((c >> 5) & 0x1F),
                static_cast<int32_t>((c & 0x1E) | ((c & 0x1E) >> 4)), 0xF};
    }
    return {static_cast<int32_t>(((c & 0xF00) >> 7) | ((c & 0xF00) >> 11)),
            static_cast<int32_t>(((c & 0xF0) >> 3) | ((c & 0xF0) >> 7)),
            static_cast<int32_t>(((c & 0xE) << 1) | ((c & 0xE) >> 2)),
            static_cast<int32_t>((c & 0x7000) >> 11)};
}

// Colour B: the high half-word.
Colour ColourB(uint32_t word) {
    const uint32_t c = word >> 16;
    if (c & 0x8000) {
        return {static_cast<int32_t>((c >> 10) & 0x1F), static_cast<int32_t>((c >> 5) & 0x1F),
                static_cast<int32_t>(c & 0x1F), 0xF};
    }
    return {static_cast<int32_t>(((c & 0xF00) >> 7) | ((c & 0xF00) >> 11)),
            static_cast<int32_t>(((c & 0xF0) >> 3) | ((c & 0xF0) >> 7)),
            static_cast<int32_t>(((c & 0xF) << 1) | ((c & 0xF) >> 3)),
            static_cast<int32_t>((c & 0x7000) >> 11)};
}

uint32_t MortonIndex(uint32_t bx, uint32_t by, uint32_t across, uint32_t down) {
    const uint32_t smaller = std::min(across, down);
    uint32_t index = 0, shift = 0;
    for (uint32_t bit = 1; bit < smaller; bit <<= 1, ++shift) {
        if (by & bit) index |= 1u << (2 * shift);
        if (bx & bit) index |= 1u << (2 * shift + 1);
    }
    const uint32_t rest = (across > down ? bx : by) >> shift;
    return index | rest << (2 * shift);
}

uint32_t ReadU32(const uint8_t* p) {
    return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}

void UnpackModulation(uint32_t bits, bool modeBit, bool twoBpp, UnpackedBlock* u) {
    std::fill(std::begin(u->values), std::end(u->values), uint8_t{0});
    if (!twoBpp) {
        u->mode = modeBit ? 1 : 0;
        for (int i = 0; i < 16; ++i) u->values[i] = static_cast<uint8_t>(bits >> (2 * i) & 3);
        return;
    }
    if (!modeBit) {
        u->mode = 0;
        for (int i = 0; i < 32; ++i) u->values[i] = (bits >> i & 1) ? 3 : 0;
        return;
    }
    // Interpolated: 16 stored 2-bit values on a checkerboard. Bit 0 of the
    // first value picks the sub-mode; with it set, bit 0 of the centre value
    // (bit 20) picks vertical or horizontal, and both borrowed bits are
    // replaced by their neighbours so every stored value has two bits.
    u->mode = 1;
    if (bits & 1) {
        u->mode = (bits & (1u << 20)) ? 3 : 2;
        bits = (bits & (1u << 21)) ? (bits | 1u << 20) : (bits & ~(1u << 20));
    }
    bits = (bits & 2) ? (bits | 1u) : (bits & ~1u);
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 8; ++x) {
            if (((x ^ y) & 1) != 0) continue;
            u->values[y * 8 + x] = static_cast<uint8_t>(bits & 3);
            bits >>= 2;
        }
    }
}

class Decoder {
public:
    Decoder(const uint8_t* data, bool twoBpp, int32_t width, int32_t height)
        : m_twoBpp(twoBpp),
          m_bw(twoBpp ? 8 : 4),
          m_width(width),
          m_height(height),
          m_across(std::max(width / m_bw, 2)),
          m_down(std::max(height / 4, 2)),
          m_blocks(static_cast<size_t>(m_across) * m_down) {
        for (int32_t by = 0; by < m_down; ++by) {
            for (int32_t bx = 0; bx < m_across; ++bx) {
                const uint8_t* p =
                    data + 8 * size_t{MortonIndex(
                                   static_cast<uint32_t>(bx), static_cast<uint32_t>(by),
                                   static_cast<uint32_t>(m_across), static_cast<uint32_t>(m_down))};
                const uint32_t modulation = ReadU32(p);
                const uint32_t colour = ReadU32(p + 4);
                UnpackedBlock& u = Block(bx, by);
                u.a = ColourA(colour);
                u.b = ColourB(colour);
                UnpackModulation(modulation, (colour & 1) != 0, twoBpp, &u);
            }
        }
    }

    void Decode(uint8_t* output) const {
        for (int32_t y = 0; y < m_height; ++y)
            for (int32_t x = 0; x < m_width; ++x)
                DecodePixel(x, y, output + (static_cast<size_t>(y) * m_width + x) * 4);
    }

private:
    UnpackedBlock& Block(int32_t bx, int32_t by) {
        return m_blocks[static_cast<size_t>(by) * m_across + bx];
    }
    const UnpackedBlock& Block(int32_t bx, int32_t by) const {
        return m_blocks[static_cast<size_t>(by) * m_across + bx];
    }
    // The block holding a pixel, and the pixel's value index in it.
    const UnpackedBlock& OwnBlock(int32_t x, int32_t y, int* index) const {
        *index = (y & 3) * m_bw + (x % m_bw);
        return Block((x / m_bw) % m_across, (y / 4) % m_down);
    }
    int32_t StoredWeight(int32_t x, int32_t y) const {
        x &= m_width - 1;
        y &= m_height - 1;
        int index = 0;
        return kWeights[OwnBlock(x, y, &index).values[index]];
    }

    // The weight of B in eighths; *punch for a punch-through pixel.
    int32_t Weight(int32_t x, int32_t y, bool* punch) const {
        int index = 0;
        const UnpackedBlock& u = OwnBlock(x, y, &index);
        *punch = false;
        const int32_t v = u.values[index];
        if (!m_twoBpp) {
            if (u.mode == 0) return kWeights[v];
            *punch = v == 2;
            return kPunchWeights[v];
        }
        if (u.mode == 0 || (((x ^ y) & 1) == 0)) return kWeights[v];
        const int32_t left = StoredWeight(x - 1, y), right = StoredWeight(x + 1, y);
        const int32_t up = StoredWeight(x, y - 1), down = StoredWeight(x, y + 1);
        if (u.mode == 1) return (left + right + up + down + 2) / 4;
        if (u.mode == 2) return (left + right + 1) / 2;
        return (up + down + 1) / 2;
    }

    void DecodePixel(int32_t x, int32_t y, uint8_t* out) const {
        const uint32_t ix = (static_cast<uint32_t>(x) - static_cast<uint32_t>(m_bw / 2)) &
                            static_cast<uint32_t>(m_width - 1);
        const uint32_t iy = (static_cast<uint32_t>(y) - 2u) & static_cast<uint32_t>(m_height - 1);
        const int32_t bx = static_cast<int32_t>(ix) / m_bw % m_across;
        const int32_t by = static_cast<int32_t>(iy) / 4 % m_down;
        const int32_t fx = static_cast<int32_t>(ix) % m_bw;
        const int32_t fy = static_cast<int32_t>(iy) % 4;
        const int32_t bx1 = (bx + 1) % m_across, by1 = (by + 1) % m_down;
        const UnpackedBlock* quad[4] = {&Block(bx, by), &Block(bx1, by), &Block(bx, by1),
                                        &Block(bx1, by1)};
        bool punch = false;
        const int32_t w = Weight(x, y, &punch);
        // result = bw x 4 x the interpolated value; colour channels are then
        // scaled to 8 x the 5-bit value and alpha to 16 x the 4-bit value, and
        // widened to 8 bits by repeating their top bits.
        auto channel = [&](int32_t Colour::*field, bool alpha) {
            int32_t v[2];
            for (int k = 0; k < 2; ++k) {
                const Colour UnpackedBlock::*c = k == 0 ? &UnpackedBlock::a : &UnpackedBlock::b;
                const int32_t p = (quad[0]->*c).*field, q = (quad[1]->*c).*field;
                const int32_t r = (quad[2]->*c).*field, s = (quad[3]->*c).*field;
                const int32_t hp = m_bw * p + fx * (q - p);
                const int32_t hr = m_bw * r + fx * (s - r);
                const int32_t result = 4 * hp + fy * (hr - hp);
                const int32_t scaled = alpha ? result * 4 / m_bw : result * 2 / m_bw;
                v[k] = scaled + (scaled >> (alpha ? 4 : 5));
            }
            return static_cast<uint8_t>(((v[1] - v[0]) * w + v[0] * 8) >> 3);
        };
        out[0] = channel(&Colour::r, false);
        out[1] = channel(&Colour::g, false);
        out[2] = channel(&Colour::b, false);
        out[3] = punch ? 0 : channel(&Colour::a, true);
    }

    bool m_twoBpp;
    int32_t m_bw;
    int32_t m_width, m_height;
    int32_t m_across, m_down;
    std::vector<UnpackedBlock> m_blocks;
};

}  // namespace

size_t PVRTC_DataSize(bool twoBitsPerPixel, int32_t width, int32_t height) {
    if (!PowerOfTwo(width) || !PowerOfTwo(height) || !Image_SizeAllowed(width, height)) return 0;
    const size_t across = static_cast<size_t>(std::max(width / (twoBitsPerPixel ? 8 : 4), 2));
    const size_t down = static_cast<size_t>(std::max(height / 4, 2));
    return across * down * 8;
}

bool PVRTC_Decompress(const uint8_t* data, size_t length, bool twoBitsPerPixel, int32_t width,
                      int32_t height, uint8_t* output) {
    const size_t need = PVRTC_DataSize(twoBitsPerPixel, width, height);
    if (!data || !output || need == 0 || length < need) return false;
    Decoder(data, twoBitsPerPixel, width, height).Decode(output);
    return true;
}
