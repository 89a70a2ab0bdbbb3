// The scenario tests' analysis of the runner's WAV mix (scenario_sounds.h).
// Compiled optimised in every build (tests/CMakeLists.txt): the correlation
// runs over minutes of samples, which at -O0 took a fifth of a scenario's
// time.
#include "tests/game/scenario_sounds.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>

#include "tests/common/build_paths.h"

namespace scenario {

std::vector<float> ReadMix(const std::string& path, int* rate) {
    std::ifstream in(path, std::ios::binary);
    const std::vector<uint8_t> b((std::istreambuf_iterator<char>(in)), {});
    std::vector<float> mono;
    // The fields are read at fixed offsets, which fits a header of 44 bytes with the samples right
    // behind it. On every early return the result is empty and *rate keeps the caller's value.
    if (b.size() < 44 || std::memcmp(b.data(), "RIFF", 4) != 0) return mono;
    uint16_t tag = 0, channels = 0;
    uint32_t r = 0, size = 0;
    std::memcpy(&tag, b.data() + 20, 2);
    std::memcpy(&channels, b.data() + 22, 2);
    std::memcpy(&r, b.data() + 24, 4);
    std::memcpy(&size, b.data() + 40, 4);
    // Format tag 3 is IEEE float. The subtraction cannot wrap, as at least 44 bytes were required
    // above.
    if (tag != 3 || channels == 0 || size > b.size() - 44) return mono;
    *rate = static_cast<int>(r);
    // Four bytes a sample: 800 bytes in two channels are 100 frames, each averaged to one mono
    // value below.
    const size_t frames = size / 4 / channels;
    mono.resize(frames);
    for (size_t i = 0; i < frames; ++i) {
        float sum = 0;
        for (uint16_t c = 0; c < channels; ++c) {
            float v = 0;
            std::memcpy(&v, b.data() + 44 + (i * channels + c) * 4, 4);
            sum += v;
        }
        mono[i] = sum / channels;
    }
    return mono;
}

std::vector<float> PlaceholderSound(const std::string& name, int rate) {
    std::ifstream in(std::string(vttest::ArtDir()) + "/wav/" + name + ".wav", std::ios::binary);
    const std::vector<uint8_t> b((std::istreambuf_iterator<char>(in)), {});
    std::vector<float> out;
    if (b.size() < 44) return out;
    uint16_t channels = 0, bits = 0;
    uint32_t own = 0;
    std::memcpy(&channels, b.data() + 22, 2);
    std::memcpy(&own, b.data() + 24, 4);
    std::memcpy(&bits, b.data() + 34, 2);
    size_t at = 12;  // the data chunk, after whatever chunks precede it
    uint32_t size = 0;
    while (at + 8 <= b.size()) {
        std::memcpy(&size, b.data() + at + 4, 4);
        if (std::memcmp(b.data() + at, "data", 4) == 0) break;
        // RIFF chunks are padded to an even length, so a chunk of 5 bytes moves the position on by
        // 8 + 5 + 1 = 14.
        at += 8 + size + (size & 1);
    }
    // If the walk found no data chunk, at + 8 is already past the end, so this check returns empty
    // for that case too.
    if (bits != 16 || channels == 0 || at + 8 + size > b.size()) return out;
    const size_t frames = size / 2 / channels;
    // Both conversions are whole-number divisions: 1000 frames at 22050 Hz become 2000 at 44100
    // Hz, and output sample 3 reads source frame 3 * 22050 / 44100 = 1.
    const size_t n = frames * static_cast<size_t>(rate) / own;
    for (size_t i = 0; i < n; ++i) {
        int16_t v = 0;
        std::memcpy(&v, b.data() + at + 8 + (i * own / rate) * channels * 2, 2);
        out.push_back(v / 32768.0f);
    }
    return out;
}

std::vector<double> MatchPerStep(const std::vector<float>& mix, const std::vector<float>& sound,
                                 int rate) {
    constexpr int kDecimate = 8;
    // Averages of 8 samples: the sound's sweep lies far below their limit.
    const auto decimate = [](const std::vector<float>& in) {
        std::vector<float> out;
        // A tail of fewer than 8 samples is dropped.
        for (size_t i = 0; i + kDecimate <= in.size(); i += kDecimate) {
            float sum = 0;
            for (int k = 0; k < kDecimate; ++k) sum += in[i + k];
            out.push_back(sum / kDecimate);
        }
        return out;
    };
    const std::vector<float> m = decimate(mix), s = decimate(sound);
    double sn = 0;
    for (float v : s) sn += v * v;
    sn = std::sqrt(sn);
    // Kept as a fraction so that step boundaries don't drift: 48000 Hz gives 200 averaged samples
    // a step, but 44100 Hz gives 183.75.
    const double perStep = rate / 30.0 / kDecimate;
    // The energy of every window of the mix from running sums; the
    // correlation in four independent sums, which the processor overlaps.
    std::vector<double> energy(m.size() + 1, 0);
    // energy[b] - energy[a] is the sum of squares over [a, b), so each window's energy costs one
    // subtraction.
    for (size_t k = 0; k < m.size(); ++k) energy[k + 1] = energy[k] + m[k] * m[k];
    const size_t len = s.size();
    std::vector<double> best;
    // A hop of 4 averaged samples is 32 of the mix. Only windows holding the whole sound are
    // tried, so an empty sound, or one longer than the mix, gives an empty result.
    for (size_t off = 0; len && off + len <= m.size(); off += 4) {
        const float* w = m.data() + off;
        double c0 = 0, c1 = 0, c2 = 0, c3 = 0;
        size_t k = 0;
        for (; k + 4 <= len; k += 4) {
            c0 += w[k] * s[k];
            c1 += w[k + 1] * s[k + 1];
            c2 += w[k + 2] * s[k + 2];
            c3 += w[k + 3] * s[k + 3];
        }
        // The last one to three samples, when the length is not a multiple of 4.
        for (; k < len; ++k) c0 += w[k] * s[k];
        const double c = (c0 + c1) + (c2 + c3);
        const double n = std::max(0.0, energy[off + len] - energy[off]);
        const size_t step = static_cast<size_t>(off / perStep);
        if (best.size() <= step) best.resize(step + 1, 0);
        // Dividing by both norms makes the score independent of volume: a scaled copy of the sound
        // scores about 1. The small term turns silence into 0 instead of 0 / 0. Scores start at 0,
        // so negative correlations are not reported.
        best[step] = std::max(best[step], c / (std::sqrt(n) * sn + 1e-12));
    }
    return best;
}

double BestMatch(const std::vector<float>& mix, int rate, const std::vector<std::string>& names,
                 size_t from, size_t to) {
    const size_t perStep = static_cast<size_t>(rate) / 30;
    double best = 0;
    for (const std::string& name : names) {
        const std::vector<float> sound = PlaceholderSound(name, rate);
        // The cut reaches one sound length past the last step, so a sound starting late in the
        // range still fits whole. At 48000 Hz, steps 10 to 12 and a sound of 4800 samples take
        // samples 16000 to 24000.
        const size_t end = std::min(mix.size(), to * perStep + sound.size());
        // A range starting at or past the end of the mix is skipped, as the iterators below would
        // otherwise be out of order or out of bounds.
        if (from * perStep >= end) continue;
        const std::vector<float> part(mix.begin() + static_cast<std::ptrdiff_t>(from * perStep),
                                      mix.begin() + static_cast<std::ptrdiff_t>(end));
        for (double m : MatchPerStep(part, sound, rate)) best = std::max(best, m);
    }
    return best;
}

}  // namespace scenario
