// Keys that share one CRC-32 (the runtime's: reflected 0xEDB88320, started
// from 0xFFFFFFFF, not inverted), for the tests, benchmarks and fuzz seeds
// of hostile map keys. Header only, so that a seed tool that links nothing
// of the engine can use it.
//
// Over messages of one length the CRC is affine in the message bits: the
// CRC of a message with a chosen set of bits flipped is the base message's
// CRC xor the xor of each flipped bit's own change. A set whose changes xor
// to zero keeps the CRC; those sets are the null space of a 32 x m matrix
// over GF(2), of dimension at least m - 32, found by one elimination. Any
// xor of null-space vectors is one more twin, so m free bits give at least
// 2^(m - 32) keys of one CRC.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace crc_twins {

inline uint32_t Crc(const void* bytes, size_t n) {
    uint32_t crc = 0xFFFFFFFFu;
    const auto* p = static_cast<const uint8_t*>(bytes);
    for (size_t i = 0; i < n; ++i) {
        crc ^= p[i];
        for (int b = 0; b < 8; ++b) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return crc;
}

// A basis of the sets (bit k = change k) of the changes that xor to zero;
// at most 64 changes.
inline std::vector<uint64_t> NullSpace(const std::vector<uint32_t>& changes) {
    uint32_t pivotRow[32] = {};
    uint64_t pivotSet[32] = {};
    bool used[32] = {};
    std::vector<uint64_t> basis;
    for (size_t k = 0; k < changes.size() && k < 64; ++k) {
        uint32_t row = changes[k];
        uint64_t set = uint64_t{1} << k;
        for (int b = 31; b >= 0 && row; --b) {
            if (!(row >> b & 1u)) continue;
            if (!used[b]) {
                used[b] = true;
                pivotRow[b] = row;
                pivotSet[b] = set;
                row = 0;
                set = 0;
                break;
            }
            row ^= pivotRow[b];
            set ^= pivotSet[b];
        }
        if (set) basis.push_back(set);
    }
    return basis;
}

// count distinct sets of the null space (count <= 2^basis size), spread
// over it by a shuffle of their indices.
inline std::vector<uint64_t> TwinSets(const std::vector<uint64_t>& basis, size_t count) {
    std::vector<uint64_t> sets;
    sets.reserve(count);
    for (uint64_t i = 0; sets.size() < count; ++i) {
        uint64_t set = 0;
        for (size_t b = 0; b < basis.size(); ++b)
            if (i >> b & 1u) set ^= basis[b];
        sets.push_back(set);
    }
    std::shuffle(sets.begin(), sets.end(), std::mt19937_64(5));
    return sets;
}

// Texts of `width` letters 'a' or 'b' after a "k", count of them sharing
// one CRC ("k" and every 'a' is the base; an 'a' made 'b' is one change).
inline std::vector<std::string> Texts(size_t count, size_t width = 52) {
    const std::string base = "k" + std::string(width, 'a');
    const uint32_t baseCrc = Crc(base.data(), base.size());
    std::vector<uint32_t> changes;
    for (size_t k = 0; k < width; ++k) {
        std::string t = base;
        t[1 + k] = 'b';
        changes.push_back(Crc(t.data(), t.size()) ^ baseCrc);
    }
    std::vector<std::string> texts;
    for (uint64_t set : TwinSets(NullSpace(changes), count)) {
        std::string t = base;
        for (size_t k = 0; k < width; ++k)
            if (set >> k & 1u) t[1 + k] = 'b';
        texts.push_back(t);
    }
    return texts;
}

// Texts of the same shape with letters at random: CRCs at random.
inline std::vector<std::string> RandomTexts(size_t count, size_t width = 52) {
    std::mt19937_64 rng(9);
    std::vector<std::string> texts;
    for (size_t i = 0; i < count; ++i) {
        std::string t = "k" + std::string(width, 'a');
        const uint64_t bits = rng();
        for (size_t k = 0; k < width; ++k)
            if (bits >> (k % 64) & 1u) t[1 + k] = 'b';
        texts.push_back(t);
    }
    return texts;
}

// Reals in [1, 2) whose eight bytes share one CRC: the 52 mantissa bits
// are the changes.
inline std::vector<double> Reals(size_t count) {
    const double one = 1.0;
    uint64_t base;
    std::memcpy(&base, &one, sizeof base);
    const uint32_t baseCrc = Crc(&base, 8);
    std::vector<uint32_t> changes;
    for (int k = 0; k < 52; ++k) {
        const uint64_t bits = base ^ (uint64_t{1} << k);
        changes.push_back(Crc(&bits, 8) ^ baseCrc);
    }
    std::vector<double> reals;
    for (uint64_t set : TwinSets(NullSpace(changes), count)) {
        const uint64_t bits = base ^ set;
        double d;
        std::memcpy(&d, &bits, sizeof d);
        reals.push_back(d);
    }
    return reals;
}

// Reals in [1, 2) with random mantissas.
inline std::vector<double> RandomReals(size_t count) {
    std::mt19937_64 rng(9);
    std::vector<double> reals;
    for (size_t i = 0; i < count; ++i) {
        const uint64_t bits = 0x3FF0000000000000ull | (rng() & ((uint64_t{1} << 52) - 1));
        double d;
        std::memcpy(&d, &bits, sizeof d);
        reals.push_back(d);
    }
    return reals;
}

// A JSON object of the texts as keys, each with value 1.
inline std::string JsonObject(const std::vector<std::string>& keys) {
    std::string json = "{";
    for (size_t i = 0; i < keys.size(); ++i) {
        if (i) json += ',';
        json += '"';
        json += keys[i];
        json += "\":1";
    }
    return json + "}";
}

}  // namespace crc_twins
