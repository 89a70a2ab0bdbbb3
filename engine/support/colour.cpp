// Colour packing, HSV conversion and mixing.
#include "engine/support/colour.h"

#include <cmath>

namespace {

constexpr float kByteScale = 0.003921569f;  // 1 / 255

uint32_t ChannelByte(float channel) {
    const float v = channel + 0.5f;
    // Written as a negated comparison so that NaN also gives 0; converting NaN to an integer would
    // be undefined.
    if (!(v >= 0.0f)) return 0;
    if (v > 255.0f) return 255;
    return static_cast<uint32_t>(v);
}

float Channel(uint32_t colour, int shift) {
    return static_cast<float>((colour >> shift) & 255u);
}

}  // namespace

// The casts come before the multiplication so that negative or large arguments wrap instead of
// overflowing a signed int. For 1, 2, 3 the result is 0x030201.
uint32_t PackColour(int32_t a, int32_t b, int32_t c) {
    return (static_cast<uint32_t>(a) & 255u) | ((static_cast<uint32_t>(b) * 256u) & 65535u) |
           (static_cast<uint32_t>(c) * 65536u);
}

uint32_t PackColourReversed(int32_t a, int32_t b, int32_t c) {
    return (static_cast<uint32_t>(a) * 65536u) | ((static_cast<uint32_t>(b) * 256u) & 65535u) |
           (static_cast<uint32_t>(c) & 255u);
}

uint32_t PackColourFromBytes(const uint8_t bytes[3]) {
    return static_cast<uint32_t>(bytes[0]) * 65536u | static_cast<uint32_t>(bytes[1]) * 256u |
           bytes[2];
}

uint32_t ColourToHSV(uint32_t colour) {
    const float R = Channel(colour, 0), G = Channel(colour, 8), B = Channel(colour, 16);
    const float r = R * kByteScale, g = G * kByteScale, b = B * kByteScale;
    const float max = std::fmax(r, std::fmax(g, b));
    const float min = std::fmin(r, std::fmin(g, b));
    const float delta = max - min;
    const float s = max != 0.0f ? delta / max : 0.0f;
    float h = 0.0f;
    // A saturation of 0 covers black and the greys, where delta may be 0 and the divisions below
    // would fail; their hue stays 0.
    if (s != 0.0f) {
        // Exact comparison works because max is a copy of one of the three; on a tie red wins,
        // then green. The factor 0.23529413 is 60 / 255, since the differences use 0-255 channels
        // while delta is on the 0-1 scale.
        if (r == max)
            h = (G - B) * 0.23529413f / delta;
        else if (g == max)
            h = (B - R) * 0.23529413f / delta + 120.0f;
        else
            h = (R - G) * 0.23529413f / delta + 240.0f;
        // Red with more blue than green comes out negative: R 255, G 0, B 128 gives about -30.1,
        // so 329.9 degrees and the hue byte 234.
        if (h < 0.0f) h += 360.0f;
    }
    return ChannelByte(h * 0.7083333f) | ChannelByte(s * 255.0f) << 8 |
           ChannelByte(max * 255.0f) << 16;
}

uint32_t HSVToColour(uint8_t hue, uint8_t saturation, uint8_t value) {
    const float s = saturation * kByteScale;
    const float v = value * kByteScale;
    float red = v, green = v, blue = v;
    if (s != 0.0f) {
        // The hue byte times 6 / 255 gives the sector in its whole part and the place within it in
        // its fraction. Hue 255 is 360 degrees and folds back to sector 0.
        const float f = hue * 1.4117647f == 360.0f ? 0.0f : hue * 0.023529414f;
        const int i = static_cast<int>(f);
        const float x = f - static_cast<float>(i);
        // Within a sector one channel stays at v, one at the floor p, and the third falls (q) or
        // rises (t). Hue 85 at full saturation and value gives f of about 2, so sector 2 and pure
        // green.
        const float p = (1.0f - s) * v;
        const float q = (1.0f - x * s) * v;
        const float t = (1.0f - (1.0f - x) * s) * v;
        switch (i) {
            case 0:
                red = v, green = t, blue = p;
                break;
            case 1:
                red = q, green = v, blue = p;
                break;
            case 2:
                red = p, green = v, blue = t;
                break;
            case 3:
                red = p, green = q, blue = v;
                break;
            case 4:
                red = t, green = p, blue = v;
                break;
            default:
                red = v, green = p, blue = q;
                break;
        }
    }
    return ChannelByte(red * 255.0f) | ChannelByte(green * 255.0f) << 8 |
           ChannelByte(blue * 255.0f) << 16;
}

uint32_t MergeColour(uint32_t a, uint32_t b, float t) {
    uint32_t result = 0;
    // Only the three colour channels are mixed, so the top byte of the result is 0. Channels 0 and
    // 255 at t = 0.5 give 127.5, which rounds to 128.
    for (int shift = 0; shift <= 16; shift += 8) {
        const float mixed = Channel(b, shift) * t + Channel(a, shift) * (1.0f - t);
        const auto n = static_cast<uint32_t>(std::lrint(mixed));
        result |= (n & 255u) << shift;
    }
    return result;
}
