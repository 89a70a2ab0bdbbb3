// An independent WELL512a for tests of the engine's shared generator.
#pragma once

#include <cstdint>

// An independent WELL512a in its published form (with the full z1 and d
// terms), seeded by the same linear congruential sequence.
class ReferenceWell512 {
public:
    ReferenceWell512() {
        const uint32_t start[16] = {0x26,   0xA2,   0x237,  0x762,  0x1842, 0x4F5D, 0x351, 0xAFB,
                                    0x2402, 0x75BC, 0x809F, 0xA42C, 0x1844, 0x4F64, 0x368, 0xB46};
        for (int i = 0; i < 16; ++i) s_[i] = start[i];
    }
    explicit ReferenceWell512(int32_t seed) {
        int64_t x = (int64_t(seed) * 214013 + 2531011) & 0xFFFFFFFF;
        if (x >= 0x80000000LL) x -= 0x100000000LL;    // as a signed 32-bit value
        uint64_t s = uint64_t(x >> 16) & 0x7FFFFFFF;  // arithmetic shift
        for (int i = 0; i < 16; ++i) {
            s_[i] = uint32_t(s);
            s = ((s * 214013 + 2531011) & 0xFFFFFFFF) >> 16;
        }
    }
    uint32_t Next() {
        uint32_t a = s_[i_];
        uint32_t c = s_[(i_ + 13) & 15];
        const uint32_t b = a ^ c ^ (a << 16) ^ (c << 15);
        c = s_[(i_ + 9) & 15];
        c ^= c >> 11;
        a = s_[i_] = b ^ c;
        const uint32_t d = a ^ ((a << 5) & 0xDA442D24u);
        i_ = (i_ + 15) & 15;
        a = s_[i_];
        s_[i_] = a ^ b ^ d ^ (a << 2) ^ (b << 18) ^ (c << 28);
        return s_[i_];
    }

private:
    uint32_t s_[16];
    unsigned i_ = 0;
};
