// RIFF/WAVE images held in memory, little-endian: "RIFF", a length (not
// consulted), "WAVE", then chunks from byte 12: a 4-byte id, a 32-bit length,
// that many bytes and one pad byte when the length is odd. The first 16 bytes
// of "fmt " are: format tag, channels (u16), rate (u32), byte rate (u32),
// block align (u16), bits per sample (u16); longer "fmt " chunks are skipped
// to their end. The walk stops at the first "data" chunk.
#pragma once

#include <cstddef>
#include <cstdint>

enum class WaveError { None, NotWave, Truncated, ShortFormat, NotPcm, DataBeforeFormat, NoData };

struct WaveInfo {
    uint16_t formatTag = 0;
    uint16_t channels = 0;
    uint32_t rate = 0;
    uint16_t bits = 0;
    const uint8_t* data = nullptr;  // inside the image
    uint32_t dataSize = 0;
};

// Checks every chunk against the image's end; only PCM (tag 1) is accepted.
WaveError Wave_Parse(const uint8_t* image, size_t size, WaveInfo* out);
// A short English reason for an error ("" for None).
const char* Wave_ErrorText(WaveError error);
