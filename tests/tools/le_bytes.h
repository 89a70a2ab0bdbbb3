// Hand-built little-endian byte strings for byte-exact checks of the writer.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

// Collects bytes in b, low byte first whatever the machine's order; the appending methods return
// the object itself, so calls chain in file order.
struct LeBytes {
    std::vector<uint8_t> b;

    LeBytes& U8(uint8_t v) {
        b.push_back(v);
        return *this;
    }
    LeBytes& U16(uint16_t v) { return U8(v & 0xFF).U8(v >> 8); }
    LeBytes& U32(uint32_t v) {
        for (int i = 0; i < 4; ++i) U8(static_cast<uint8_t>(v >> (8 * i)));
        return *this;
    }
    LeBytes& I32(int32_t v) { return U32(static_cast<uint32_t>(v)); }
    LeBytes& U64(uint64_t v) {
        return U32(static_cast<uint32_t>(v)).U32(static_cast<uint32_t>(v >> 32));
    }
    LeBytes& F32(float v) {
        uint32_t u;
        // Copies the float's bits unchanged; a cast would convert the value, turning 0.5 into 0.
        std::memcpy(&u, &v, 4);
        return U32(u);
    }
    LeBytes& Tag(const char* t) {
        // Takes exactly four characters and no NUL, so t must have at least four.
        b.insert(b.end(), t, t + 4);
        return *this;
    }
    LeBytes& Zeros(size_t n) {
        b.insert(b.end(), n, 0);
        return *this;
    }
    // A string as the "STRG" chunk stores it: length, bytes, NUL, padding to 4.
    LeBytes& String(const std::string& s) {
        // The length leaves out the NUL and padding: "abc" gives 4 + 3 + 1 = 8 bytes. Padding
        // aligns the whole of b, not just this string.
        U32(static_cast<uint32_t>(s.size()));
        b.insert(b.end(), s.begin(), s.end());
        U8(0);
        while (b.size() % 4) U8(0);
        return *this;
    }
    size_t Size() const { return b.size(); }
};
