#include "engine/runtime/random.h"

namespace {

constexpr uint32_t kMask = 0xDA442D24u;
constexpr uint32_t kOldMask = 0xDA442D20u;

struct RandomState {
    // The start state: a game that never seeds sees the same sequence every run.
    uint32_t state[16] = {0x26,   0xA2,   0x237,  0x762,  0x1842, 0x4F5D, 0x351, 0xAFB,
                          0x2402, 0x75BC, 0x809F, 0xA42C, 0x1844, 0x4F64, 0x368, 0xB46};
    int32_t index = 0;
    int32_t seed = 0;
    bool oldMode = false;
    bool repeatable = false;
};

RandomState g_random;

// One step of the seeding sequence; all arithmetic wraps at 32 bits.
uint32_t Lcg(uint32_t s) {
    return s * 214013u + 2531011u;
}

}  // namespace

int32_t SeedRandom(int32_t seed) {
    g_random.seed = seed;
    // The first step shifts arithmetically (as a signed value), the rest logically.
    uint32_t s =
        static_cast<uint32_t>(static_cast<int32_t>(Lcg(static_cast<uint32_t>(seed))) >> 16) &
        0x7FFFFFFFu;
    for (uint32_t& word : g_random.state) {
        word = s;
        s = Lcg(s) >> 16;
    }
    g_random.index = 0;
    return seed;
}

int32_t GetRandomSeed() {
    return g_random.seed;
}

uint32_t NextRandom() {
    uint32_t* st = g_random.state;
    const int32_t i = g_random.index;
    const uint32_t a = st[i];
    const uint32_t b = st[(i + 13) & 15];
    const uint32_t c = st[(i + 9) & 15];
    const uint32_t z1 = a ^ b ^ (a << 16) ^ (b << 15);
    const uint32_t z2 = c ^ (c >> 11);
    const uint32_t v = z1 ^ z2;
    st[i] = v;
    const int32_t j = (i + 15) & 15;
    g_random.index = j;
    const uint32_t z0 = st[j];
    const uint32_t mask = g_random.oldMode ? kOldMask : kMask;
    // The published z0 ^ z1 ^ d ^ (z0 << 2) ^ (z1 << 18) ^ (z2 << 28) with
    // d = v ^ ((v << 5) & mask), after z1 cancels and (z1 << 18) reduces.
    st[j] = z0 ^ (z0 << 2) ^ z2 ^ ((a ^ b) << 18) ^ (z2 << 28) ^ ((v << 5) & mask);
    return st[j];
}

double RandomReal(double x) {
    return static_cast<double>(NextRandom()) * (1.0 / 4294967296.0) * x;
}

uint32_t RandomInt(int32_t n) {
    const uint32_t u = NextRandom();
    // |n| in unsigned arithmetic, so INT32_MIN gives 2^31.
    const uint32_t bound = n < 0 ? 0u - static_cast<uint32_t>(n) : static_cast<uint32_t>(n);
    return bound == 0 ? 0 : u % bound;
}

int64_t RandomInt63() {
    const uint64_t low = NextRandom();
    const uint64_t high = NextRandom() & 0x7FFFFFFFu;
    return static_cast<int64_t>(high << 32 | low);
}

void SetOldRandomMode(bool old) {
    g_random.oldMode = old;
}

bool GetOldRandomMode() {
    return g_random.oldMode;
}

void SetRandomRepeatable(bool repeatable) {
    g_random.repeatable = repeatable;
}

bool GetRandomRepeatable() {
    return g_random.repeatable;
}
