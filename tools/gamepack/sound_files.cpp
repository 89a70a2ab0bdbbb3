// WAV and Ogg Vorbis headers (see sound_files.h).
//
// WAV: "RIFF", u32 size, "WAVE", then chunks {4-byte id, u32 size, data padded
//   to an even size}; "fmt " holds u16 format (1 = PCM), u16 channels, u32
//   rate, u32 byte rate, u16 block align, u16 bits; "data" the samples.
// Ogg: pages "OggS", version 0, header type (bit 1: first page), ..., byte 26
//   the segment count n, n segment sizes, then the first packet: the Vorbis
//   identification header "\x01vorbis", u32 version, u8 channels, u32 rate.
#include "tools/gamepack/sound_files.h"

#include <cstring>

#include "engine/support/file_reader.h"

namespace gamepack {

namespace {

// 256 MiB, or 268435456 bytes; shifting back by 20 gives the number for the message.
constexpr size_t kMaxSoundBytes = 256u << 20;

// Little-endian, without a bounds check: the caller makes sure that four bytes exist at the
// offset. The top byte is widened first, since a value of 128 or more shifted by 24 does not fit
// an int. Bytes 44 AC 00 00 (hex) give 44100.
uint32_t U32(const std::vector<uint8_t>& b, size_t at) {
    return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (static_cast<uint32_t>(b[at + 3]) << 24);
}
uint16_t U16(const std::vector<uint8_t>& b, size_t at) {
    return static_cast<uint16_t>(b[at] | (b[at + 1] << 8));
}
// Checks the bounds itself, so it may be asked about an offset near or past the end.
bool Tag(const std::vector<uint8_t>& b, size_t at, const char* tag) {
    const size_t n = std::strlen(tag);
    return b.size() >= at + n && std::memcmp(b.data() + at, tag, n) == 0;
}

// Walks the chunks from behind the 12-byte RIFF header. The caller has checked that those 12 bytes
// exist, so the first subtraction in the loop cannot wrap.
bool CheckWav(const std::vector<uint8_t>& b, SoundFile* out, std::string* error) {
    bool haveFormat = false, haveData = false;
    size_t at = 12;
    while (b.size() - at >= 8) {
        const uint32_t size = U32(b, at + 4);
        // Compared with the bytes that remain instead of adding to the offset, which keeps the sum
        // from overflowing.
        if (size > b.size() - at - 8) {
            *error = "a WAV chunk runs past the end of the file";
            return false;
        }
        if (Tag(b, at, "fmt ")) {
            // With the test above, 16 bytes of content guarantee that the reads up to the bit
            // depth at offset 22 stay inside the file.
            if (size < 16) {
                *error = "a WAV format chunk of " + std::to_string(size) + " bytes";
                return false;
            }
            const uint16_t format = U16(b, at + 8), bits = U16(b, at + 22);
            out->channels = U16(b, at + 10);
            out->rate = U32(b, at + 12);
            if (format != 1 || (bits != 8 && bits != 16) || out->channels < 1 ||
                out->channels > 2 || out->rate == 0 || out->rate > 192000) {
                *error = "a WAV that is not 8 or 16-bit PCM in one or two channels (format " +
                         std::to_string(format) + ", " + std::to_string(bits) + " bits, " +
                         std::to_string(out->channels) + " channels, " + std::to_string(out->rate) +
                         " Hz)";
                return false;
            }
            haveFormat = true;
        } else if (Tag(b, at, "data")) {
            // Only the presence of the chunk counts; its samples are not looked at.
            haveData = true;
        }
        at += 8 + size + (size & 1);
        // An odd last chunk may lack its pad byte, which puts the offset one past the end: a chunk
        // at 36 with 5 bytes ends at 49, but the next offset is 50. Going on would wrap the
        // subtraction in the loop condition.
        if (at > b.size()) break;
    }
    if (!haveFormat || !haveData) {
        *error = "a WAV without a format or a data chunk";
        return false;
    }
    return true;
}

// Relies on the caller's minimum of 28 bytes for the fixed page header fields.
bool CheckOgg(const std::vector<uint8_t>& b, SoundFile* out, std::string* error) {
    const size_t segments = b.size() > 26 ? b[26] : 0;
    // The segment sizes start at byte 27, so the packet begins behind them: with one segment at
    // 28, its channel count at 39 and its rate at 40 to 43, hence the 16 bytes demanded below.
    const size_t packet = 27 + segments;
    if (b[4] != 0 || !(b[5] & 0x02) || b.size() < packet + 16 || !Tag(b, packet, "\x01vorbis")) {
        *error = "an Ogg file whose first packet is not a Vorbis identification header";
        return false;
    }
    out->channels = b[packet + 11];
    out->rate = U32(b, packet + 12);
    if (out->channels < 1 || out->rate == 0) {
        *error = "an Ogg Vorbis file of " + std::to_string(out->channels) + " channels at " +
                 std::to_string(out->rate) + " Hz";
        return false;
    }
    return true;
}

}  // namespace

// On failure the bytes are not handed over, but the format, channels and rate in *out may already
// have been changed, so they mean something only after true.
bool CheckSoundBytes(std::vector<uint8_t> bytes, SoundFile* out, std::string* error) {
    if (bytes.size() > kMaxSoundBytes) {
        *error = "larger than " + std::to_string(kMaxSoundBytes >> 20) + " MiB";
        return false;
    }
    bool ok = false;
    // The minimum sizes here are what the two header checks build on, so they have to change
    // together.
    if (bytes.size() >= 12 && Tag(bytes, 0, "RIFF") && Tag(bytes, 8, "WAVE")) {
        out->format = SoundFormat::Wav;
        ok = CheckWav(bytes, out, error);
    } else if (bytes.size() >= 28 && Tag(bytes, 0, "OggS")) {
        out->format = SoundFormat::Ogg;
        ok = CheckOgg(bytes, out, error);
    } else {
        *error = "neither a WAV nor an Ogg Vorbis file";
    }
    // Moved only now, as the checks still read the buffer.
    if (ok) out->bytes = std::move(bytes);
    return ok;
}

// The message does not name the path.
bool ReadSoundFile(const std::string& path, SoundFile* out, std::string* error) {
    std::vector<uint8_t> bytes;
    std::string why;
    if (!File_ReadBytes(path.c_str(), FileKind::ToolInput, &bytes, &why)) {
        *error = "cannot be read (" + why + ")";
        return false;
    }
    return CheckSoundBytes(std::move(bytes), out, error);
}

}  // namespace gamepack
