// Writes the audio fuzzer's WAV seeds into a folder: PCM images of every
// layout the library plays, with extra chunks, and damaged ones. The Ogg
// seeds are encoded from the first by oggenc at build time.
#include <cstring>
#include <string>
#include <vector>

#include "fuzz/seed_writer.h"

namespace {

std::vector<uint8_t> Wave(uint16_t tag, uint16_t channels, uint16_t bits, uint32_t frames,
                          bool list, uint32_t rate = 22050) {
    std::vector<uint8_t> w;
    auto raw = [&w](const char* t) { w.insert(w.end(), t, t + 4); };
    auto u32 = [&w](uint32_t v) {
        for (int i = 0; i < 4; ++i) w.push_back(static_cast<uint8_t>(v >> (8 * i)));
    };
    auto u16 = [&w](uint16_t v) {
        w.push_back(static_cast<uint8_t>(v));
        w.push_back(static_cast<uint8_t>(v >> 8));
    };
    const uint32_t block = channels * bits / 8, bytes = frames * block;
    raw("RIFF"), u32(0), raw("WAVE");
    raw("fmt "), u32(16), u16(tag), u16(channels), u32(rate), u32(rate * block), u16(static_cast<uint16_t>(block)), u16(bits);
    if (list) raw("LIST"), u32(5), raw("INFO"), w.push_back('x'), w.push_back(0);
    raw("data"), u32(bytes);
    for (uint32_t i = 0; i < bytes; ++i) w.push_back(static_cast<uint8_t>((i * 37) ^ (i >> 3)));
    return w;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return 64;
    const std::vector<std::pair<std::string, std::vector<uint8_t>>> seeds = {
        {"mono16.wav", Wave(1, 1, 16, 2000, false)}, {"stereo16.wav", Wave(1, 2, 16, 700, true)},
        {"mono8.wav", Wave(1, 1, 8, 333, true)},     {"stereo8.wav", Wave(1, 2, 8, 100, false)},
        {"float.wav", Wave(3, 1, 32, 50, false)},    {"24bit.wav", Wave(1, 2, 24, 20, false)},
        // The encoder reads only plain files: the stereo Ogg seed is made from this one.
        {"stereo16_plain.wav", Wave(1, 2, 16, 700, false)},
        // Rates that read as negative or as more frames than a step can hold.
        {"negative_rate.wav", Wave(1, 2, 8, 100, false, 0xFFFFAA22u)},
        {"huge_rate.wav", Wave(1, 1, 16, 100, false, 0x7FFFFFF0u)},
    };
    for (const auto& [name, bytes] : seeds) {
        if (!Seed_Write(argv[1], name, bytes)) return 1;
    }
    return 0;
}
