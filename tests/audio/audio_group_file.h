// Sound files made in memory: a 16-bit mono WAV image and an audio group
// file holding such entries.
#pragma once

#include <cstdint>
#include <vector>

// A 16-bit mono WAV image at 44100 Hz of n frames, every sample 0x1111.
inline std::vector<uint8_t> Wave(uint32_t frames) {
    std::vector<uint8_t> w;
    auto raw = [&w](const char* s) { w.insert(w.end(), s, s + 4); };
    auto u32 = [&w](uint32_t v) {
        for (int i = 0; i < 4; ++i) w.push_back(static_cast<uint8_t>(v >> (8 * i)));
    };
    raw("RIFF"), u32(36 + 2 * frames), raw("WAVE"), raw("fmt "), u32(16);
    const uint8_t fmt[16] = {1, 0, 1, 0, 0x44, 0xAC, 0, 0, 0x88, 0x58, 1, 0, 2, 0, 16, 0};
    w.insert(w.end(), fmt, fmt + 16);
    raw("data"), u32(2 * frames);
    w.insert(w.end(), 2 * frames, 0x11);
    return w;
}

// An audio group file: 8 unread bytes, tag, chunk length, the entry list.
inline std::vector<uint8_t> GroupFile(const char* tag,
                                      const std::vector<std::vector<uint8_t>>& entries) {
    std::vector<uint8_t> f(8, 0);
    f.insert(f.end(), tag, tag + 4);
    auto put = [&f](uint32_t v) {
        for (int i = 0; i < 4; ++i) f.push_back(static_cast<uint8_t>(v >> (8 * i)));
    };
    put(1000);
    put(static_cast<uint32_t>(entries.size()));
    size_t at = f.size() + 4 * entries.size();
    for (const auto& e : entries) {
        put(static_cast<uint32_t>(at));
        at += 4 + e.size();
    }
    for (const auto& e : entries) {
        put(static_cast<uint32_t>(e.size()));
        f.insert(f.end(), e.begin(), e.end());
    }
    return f;
}
