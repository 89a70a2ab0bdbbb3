/*
 * Walks the chunks of a wave image in memory, keeps the format fields it meets and ends at the
 * samples. The result points into the image and copies no samples, so the image must outlive it.
 */
#include "platform/audio/wave_image.h"

#include <cstring>

namespace {

uint32_t U32(const uint8_t* p) {
    // The top byte is widened to unsigned first, because 0x80 or more shifted by 24 does not fit a
    // signed int.
    return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24);
}
uint16_t U16(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

}  // namespace

WaveError Wave_Parse(const uint8_t* image, size_t size, WaveInfo* out) {
    *out = WaveInfo{};
    if (!image || size < 12 || std::memcmp(image, "RIFF", 4) != 0 ||
        std::memcmp(image + 8, "WAVE", 4) != 0)
        return WaveError::NotWave;
    bool haveFormat = false;
    size_t at = 12;
    while (at < size) {
        if (size - at < 8) return WaveError::Truncated;
        const uint8_t* id = image + at;
        const uint32_t length = U32(image + at + 4);
        const size_t body = at + 8;
        // The test above ensures body <= size, so the subtraction cannot wrap, as adding a huge
        // length to body could.
        if (length > size - body) return WaveError::Truncated;
        if (std::memcmp(id, "fmt ", 4) == 0) {
            if (length < 16) return WaveError::ShortFormat;
            out->formatTag = U16(image + body);
            out->channels = U16(image + body + 2);
            out->rate = U32(image + body + 4);
            out->bits = U16(image + body + 14);
            // The fields are already stored, so a caller can still read the refused tag.
            if (out->formatTag != 1) return WaveError::NotPcm;
            haveFormat = true;
        } else if (std::memcmp(id, "data", 4) == 0) {
            if (!haveFormat) return WaveError::DataBeforeFormat;
            out->data = image + body;
            out->dataSize = length;
            return WaveError::None;
        }
        // A 5-byte chunk with its body at 20 puts the next one at 26. If the final pad byte is
        // absent, at passes size and the loop simply ends.
        at = body + length + (length & 1);
    }
    return WaveError::NoData;
}

const char* Wave_ErrorText(WaveError error) {
    switch (error) {
        case WaveError::None: return "";
        case WaveError::NotWave: return "not a RIFF/WAVE image";
        case WaveError::Truncated: return "a chunk runs past the end of the image";
        case WaveError::ShortFormat: return "a format chunk shorter than 16 bytes";
        case WaveError::NotPcm: return "not PCM data";
        case WaveError::DataBeforeFormat: return "the data chunk comes before the format chunk";
        case WaveError::NoData: return "no data chunk";
    }
    return "";
}
