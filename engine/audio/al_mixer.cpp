// Sections: [resampling] [gain ramp] [one block] [position advance]
//
// Positions are 14-bit fixed point: a source's play position counts whole
// frames of its current buffer and its fraction the low 14 bits. The mixing
// functions read without moving the source; UpdateSourcePositions advances
// it after the block by the same step, so both agree on where a block ended.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/audio/al_device.h"
#include "engine/audio/al_gains.h"
#include "engine/audio/al_records.h"
#include "engine/runtime/console.h"
#include "engine/runtime/timing.h"

// [resampling] ----------------------------------------------------------------

namespace {

// The step through the buffer per output frame, 18.14 fixed point. A buffer
// can carry any rate a file names: the step is held to 1024 input frames per
// output frame, which also keeps it inside the type.
uint32_t Step(const ALBufferRecord* b, float pitch, const ALCdevice* d) {
    constexpr double kMaxStep = 1024.0 * 16384.0;
    if (d->frequency == 0 || b->frequency <= 0 || !(pitch > 0.0f)) return 0;
    const double step = static_cast<double>(b->frequency) * pitch / d->frequency * 16384.0;
    return static_cast<uint32_t>(std::min(step, kMaxStep));
}

// Moves (b, pos) past buffer ends: a looping source wraps in its buffer, any
// other goes on in the queue. False when no data is left. A buffer without
// frames counts as used up, so a looping empty buffer cannot hang the mixer.
bool Settle(ALBufferRecord*& b, uint32_t& pos, bool looping) {
    while (b && pos >= b->frameCount) {
        if (b->frameCount == 0) {
            if (looping) return false;
        } else if (looping) {
            pos %= b->frameCount;
            return true;
        }
        pos -= b->frameCount;
        b = b->queueNext;
    }
    return b != nullptr;
}

template <int kBytes>
inline float Sample(const uint8_t* p) {
    if constexpr (kBytes == 1) {
        return static_cast<float>(static_cast<int>(*p) - 128) * (1.0f / 128.0f);
    } else if constexpr (kBytes == 2) {
        int16_t v;
        std::memcpy(&v, p, 2);
        return static_cast<float>(v) * (1.0f / 32768.0f);
    } else {
        float v;
        std::memcpy(&v, p, 4);
        return v;
    }
}

// Linear interpolation between a frame and its neighbour (the buffer's first
// frame past the end when looping, else the frame itself); 8-bit data takes
// the frame alone.
// Where a mixing function puts a frame: into the scratch block, or (kDirect)
// straight into a stereo mix with one gain per source and output channel.
// The direct sink keeps its own copy of the gains: the mix it writes could
// alias the caller's table, which would reload every gain for every frame.
template <int kChannels, bool kDirect>
struct FrameSink {
    FrameSink(float* to, const float (*g)[8]) : out(to) {
        if constexpr (kDirect) {
            for (int c = 0; c < kChannels; ++c) gain[c][0] = g[c][0], gain[c][1] = g[c][1];
        }
    }
    float* out;
    float gain[kChannels][2] = {};
    void Put(const float* v) {
        if constexpr (kDirect) {
            for (int c = 0; c < kChannels; ++c) {
                out[0] += v[c] * gain[c][0];
                out[1] += v[c] * gain[c][1];
            }
            out += 2;
        } else {
            for (int c = 0; c < kChannels; ++c) out[c] = v[c];
            out += kChannels;
        }
    }
};

template <int kChannels, int kBytes, bool kDirect>
int32_t MixBufferInto(FrameSink<kChannels, kDirect> sink, int32_t frames, ALBufferRecord* buffer,
                      const ALSourceRecord* s, const ALCdevice* d) {
    constexpr int kFrameBytes = kChannels * kBytes;
    const bool looping = s->looping != 0;
    const uint32_t step = Step(buffer, s->effectivePitch, d);
    ALBufferRecord* b = buffer;
    uint32_t pos = s->playPosition;
    uint32_t frac = s->positionFraction;
    if (!Settle(b, pos, looping)) return 0;
    float v[kChannels];
    int32_t i = 0;
    while (i < frames) {
        if constexpr (kBytes != 1) {
            // The run of frames whose neighbour and next position lie in the
            // same buffer, read without end checks (x: the fixed-point position).
            const uint64_t end = static_cast<uint64_t>(b->frameCount) << 14;
            const uint64_t limit =
                std::min<uint64_t>(end - 16384, end - std::min<uint64_t>(end, step));
            uint64_t x = (static_cast<uint64_t>(pos) << 14) | frac;
            if (x < limit) {
                int64_t n = frames - i;
                if (step > 0)
                    n = std::min<int64_t>(n, static_cast<int64_t>((limit - x + step - 1) / step));
                const uint8_t* data = b->data;
                for (int64_t t = 0; t < n; ++t, x += step) {
                    const uint8_t* cur = data + (x >> 14) * kFrameBytes;
                    const float f = static_cast<float>(x & 0x3FFF) * (1.0f / 16384.0f);
                    for (int ch = 0; ch < kChannels; ++ch) {
                        const float a = Sample<kBytes>(cur + ch * kBytes);
                        const float nb = Sample<kBytes>(cur + kFrameBytes + ch * kBytes);
                        v[ch] = a + (nb - a) * f;
                    }
                    sink.Put(v);
                }
                i += static_cast<int32_t>(n);
                pos = static_cast<uint32_t>(x >> 14);
                frac = static_cast<uint32_t>(x & 0x3FFF);
                if (n > 0) continue;
            }
        }
        const uint8_t* cur = b->data + static_cast<size_t>(pos) * kFrameBytes;
        if constexpr (kBytes == 1) {
            for (int ch = 0; ch < kChannels; ++ch) v[ch] = Sample<1>(cur + ch);
        } else {
            const uint8_t* next = pos + 1 < b->frameCount ? cur + kFrameBytes
                                  : looping               ? b->data
                                                          : cur;
            const float f = static_cast<float>(frac) * (1.0f / 16384.0f);
            for (int ch = 0; ch < kChannels; ++ch) {
                const float a = Sample<kBytes>(cur + ch * kBytes);
                const float n = Sample<kBytes>(next + ch * kBytes);
                v[ch] = n * f + a * (1.0f - f);
            }
        }
        frac += step;
        pos += frac >> 14;
        frac &= 0x3FFF;
        // The frame after which the data ends is not counted.
        if (pos >= b->frameCount && !Settle(b, pos, looping)) return i;
        sink.Put(v);
        ++i;
    }
    return frames;
}

template <int kChannels, int kBytes>
int32_t MixBuffer(float* out, int32_t frames, ALBufferRecord* buffer, const ALSourceRecord* s,
                  const ALCdevice* d) {
    return MixBufferInto<kChannels, kBytes, false>(FrameSink<kChannels, false>(out, nullptr),
                                                   frames, buffer, s, d);
}

template <int kChannels, int kBytes>
int32_t MixBufferDirect(float* mix, const float (*g)[8], int32_t frames, ALBufferRecord* buffer,
                        const ALSourceRecord* s, const ALCdevice* d) {
    return MixBufferInto<kChannels, kBytes, true>(FrameSink<kChannels, true>(mix, g), frames,
                                                  buffer, s, d);
}

using MixFn = int32_t (*)(float*, int32_t, ALBufferRecord*, const ALSourceRecord*,
                          const ALCdevice*);
using DirectFn = int32_t (*)(float*, const float (*)[8], int32_t, ALBufferRecord*,
                             const ALSourceRecord*, const ALCdevice*);

// Rows: source channels 0-2; columns: bytes per sample 0-4.
const MixFn kMixFunctions[3][5] = {
    {nullptr, nullptr, nullptr, nullptr, nullptr},
    {nullptr, MixBuffer<1, 1>, MixBuffer<1, 2>, nullptr, MixBuffer<1, 4>},
    {nullptr, MixBuffer<2, 1>, MixBuffer<2, 2>, nullptr, MixBuffer<2, 4>},
};
const DirectFn kDirectFunctions[3][5] = {
    {nullptr, nullptr, nullptr, nullptr, nullptr},
    {nullptr, MixBufferDirect<1, 1>, MixBufferDirect<1, 2>, nullptr, MixBufferDirect<1, 4>},
    {nullptr, MixBufferDirect<2, 1>, MixBufferDirect<2, 2>, nullptr, MixBufferDirect<2, 4>},
};

}  // namespace

// [gain ramp] -----------------------------------------------------------------

namespace {

// How much of source channel i (of a) reaches output channel j (of n).
float ChannelWeight(int a, int i, int n, int j) {
    if (a == 1) return 1.0f;
    if (a != 2) return 0.0f;
    switch (n) {
        case 1:
            return 0.5f;
        case 2:
            return j == i ? 1.0f : 0.0f;
        case 4:
            return (j == i || j == i + 2) ? 1.0f : 0.0f;
        case 6:
            if (j == 2 || j == 3) return 0.5f;
            return (j == i || j == i + 4) ? 1.0f : 0.0f;
        case 8:
            if (j == 2 || j == 3) return 0.5f;
            return (j == i || j == i + 4 || j == i + 6) ? 1.0f : 0.0f;
        default:
            return 0.0f;
    }
}

}  // namespace

namespace {

// Every pair keeps one gain for the whole block: one pass over the frames.
template <int kOut>
void MixSteady(int a, const float* scratch, int n, float* mix, const float (*g)[8], int32_t first,
               int32_t frames) {
    const int outs = kOut > 0 ? kOut : n;
    for (int32_t k = first; k < frames; ++k) {
        float* m = mix + static_cast<size_t>(k) * outs;
        const float* sc = scratch + static_cast<size_t>(k) * a;
        for (int i = 0; i < a; ++i)
            for (int j = 0; j < outs; ++j) m[j] += sc[i] * g[i][j];
    }
}

// True when no output channel ramps in this block (every change per frame is
// negligible); g[i][j] is then the gain of source channel i on output j, 0
// where it is too small to be heard.
bool SteadyGains(int a, int n, const float* previous, const float* gains, int32_t rampFrames,
                 float (*g)[8]) {
    if (a < 1 || a > 2 || n > 8) return false;
    const float inc = rampFrames > 0 ? 1.0f / static_cast<float>(rampFrames) : 0.0f;
    for (int i = 0; i < a; ++i)
        for (int j = 0; j < n; ++j) {
            const float w = ChannelWeight(a, i, n, j);
            const float p = previous[j] * w;
            if (std::fabs((gains[j] * w - p) * inc) > 1.1920929e-7f) return false;
            g[i][j] = std::fabs(p) > 0.001f ? p : 0.0f;
        }
    return true;
}

}  // namespace

void MixWithGainRamp(int a, const float* scratch, int n, float* mix, float* previous,
                     const float* gains, int32_t rampFrames, int32_t first, int32_t frames) {
    const float inc = rampFrames > 0 ? 1.0f / static_cast<float>(rampFrames) : 0.0f;
    const int32_t ramped = std::min(frames, rampFrames);
    float g[2][8];
    if (SteadyGains(a, n, previous, gains, rampFrames, g)) {
        if (n == 2)
            MixSteady<2>(a, scratch, n, mix, g, first, frames);
        else
            MixSteady<0>(a, scratch, n, mix, g, first, frames);
        return;
    }
    for (int i = 0; i < a; ++i) {
        for (int j = 0; j < n; ++j) {
            const float w = ChannelWeight(a, i, n, j);
            float g = previous[j] * w;
            const float step = (gains[j] * w - g) * inc;
            int32_t k = first;
            if (std::fabs(step) > 1.1920929e-7f) {
                for (; k < ramped; ++k) {
                    mix[static_cast<size_t>(k) * n + j] +=
                        scratch[static_cast<size_t>(k) * a + i] * g;
                    g += step;
                }
                if (ramped == rampFrames) g = gains[j];
                previous[j] = g;
            }
            if (std::fabs(g) > 0.001f) {
                float* m = mix + static_cast<size_t>(k) * n + j;
                const float* sc = scratch + static_cast<size_t>(k) * a + i;
                for (; k < frames; ++k, m += n, sc += a) *m += *sc * g;
            }
        }
    }
}

// [one block] -----------------------------------------------------------------

void AL_SetFrameTimeStamp(int64_t us) {
    ALLibrary.frameTimeStamp.store(us, std::memory_order_relaxed);
    int64_t zero = 0;
    ALLibrary.lastMixTime.compare_exchange_strong(zero, us);
}

namespace {

void ConvertMix(const ALCdevice* d, const float* mix, void* output, size_t samples) {
    switch (FormatSampleBytes(d->format)) {
        case 4:
            std::memcpy(output, mix, samples * sizeof(float));
            break;
        case 2: {
            int16_t* out = static_cast<int16_t*>(output);
            for (size_t i = 0; i < samples; ++i) {
                const float v = std::clamp(mix[i] * 32768.0f, -32768.0f, 32767.0f);
                out[i] = static_cast<int16_t>(v);
            }
            break;
        }
        default:
            break;
    }
}

// The frame of the block a source just started in begins at: the time between
// the last block and its play, in frames of its buffer.
int32_t StartSkip(const ALSourceRecord* s, int64_t lastMix, int32_t frames) {
    if (s->playPosition != 0 || lastMix <= 0) return 0;
    const int64_t elapsed = s->playTimeStamp - lastMix;
    if (elapsed <= 0) return 0;
    // In double: a buffer's rate times a long stall can pass 64 bits.
    const double skip =
        std::floor(static_cast<double>(elapsed) * s->currentBuffer->frequency / 1000000.0);
    return skip >= 1.0 && skip < frames ? static_cast<int32_t>(skip) : 0;
}

}  // namespace

void MixSources(ALCdevice* device, void* output, int32_t frames) {
    ALContextRecord* c = ALLibrary.current.load(std::memory_order_acquire);
    if (!c || !device || frames <= 0) return;
    MutexLock lock(c->mutex);
    const int n = FormatChannelCount(device->format);
    if (n <= 0) return;
    int maxChannels = 1;
    for (ALSourceRecord* s = c->firstSource; s; s = s->next)
        if (s->state == AL_PLAYING && s->currentBuffer && (s->listenerMask & device->listenerMask))
            maxChannels = std::max(maxChannels, FormatChannelCount(s->currentBuffer->format));
    const size_t mixSize = static_cast<size_t>(n) * frames;
    if (ALLibrary.mix.size() < mixSize) ALLibrary.mix.resize(mixSize);
    const size_t scratchSize = static_cast<size_t>(maxChannels) * frames;
    if (ALLibrary.scratch.size() < scratchSize) ALLibrary.scratch.resize(scratchSize);
    float* mix = ALLibrary.mix.data();
    std::fill(mix, mix + mixSize, 0.0f);
    const int64_t lastMix = ALLibrary.lastMixTime.load(std::memory_order_relaxed);

    for (ALSourceRecord* s = c->firstSource; s; s = s->next) {
        if (s->state != AL_PLAYING || !s->currentBuffer ||
            !(s->listenerMask & device->listenerMask))
            continue;
        const int32_t skip = StartSkip(s, lastMix, frames);
        const int32_t count = frames - skip;
        s->framesMixedLastBlock = skip > 0 ? count : 0;
        int32_t ramp = count;
        if (s->justStarted) {
            s->appliedGain = s->gain;
            ComputeSourceGains(s, c, device, s->appliedGains, s->gain);
            s->justStarted = 0;
            ramp = 0;
        }
        float gains[9];
        const float pitch = ComputeSourceGains(s, c, device, gains, s->gain);
        const int a = FormatChannelCount(s->currentBuffer->format);
        const int bytes = FormatSampleBytes(s->currentBuffer->format);
        const MixFn fn = (a <= 2 && bytes <= 4) ? kMixFunctions[a][bytes] : nullptr;
        if (!fn) {
            DebugConsole.Output("no mixing function for %d source channels %d source bytes\n", a,
                                bytes);
            continue;
        }
        s->effectivePitch = pitch;
        float steady[2][8];
        float* at = mix + static_cast<size_t>(skip) * n;
        // A stereo device and gains that hold for the block: resampled
        // frames go straight into the mix.
        if (n == 2 && SteadyGains(a, n, s->appliedGains, gains, ramp, steady)) {
            kDirectFunctions[a][bytes](at, steady, count, s->currentBuffer, s, device);
        } else {
            const int32_t produced =
                fn(ALLibrary.scratch.data(), count, s->currentBuffer, s, device);
            MixWithGainRamp(a, ALLibrary.scratch.data(), n, at, s->appliedGains, gains, ramp, 0,
                            std::min(count, produced));
        }
        std::memcpy(s->appliedGains, gains, sizeof(gains));
        s->appliedGain = s->gain;
    }
    if (output) ConvertMix(device, mix, output, mixSize);
    ALLibrary.lastMixTime.store(Timing_Time(), std::memory_order_relaxed);
}

// [position advance] ----------------------------------------------------------

void UpdateSourcePositions(ALCdevice* device, int32_t frames) {
    ALContextRecord* c = ALLibrary.current.load(std::memory_order_acquire);
    if (!c || !device) return;
    MutexLock lock(c->mutex);
    for (ALSourceRecord* s = c->firstSource; s; s = s->next) {
        if (s->state != AL_PLAYING || !s->currentBuffer) continue;
        const uint32_t n = s->framesMixedLastBlock >= 1
                               ? static_cast<uint32_t>(s->framesMixedLastBlock)
                               : static_cast<uint32_t>(frames);
        // Mixed sources move as they were read; the others by their own pitch.
        const float pitch = (s->listenerMask & device->listenerMask) ? s->effectivePitch : s->pitch;
        const uint64_t advance =
            static_cast<uint64_t>(n) * Step(s->currentBuffer, pitch, device) + s->positionFraction;
        uint64_t position = s->playPosition + (advance >> 14);
        s->positionFraction = static_cast<uint32_t>(advance & 0x3FFF);
        while (s->currentBuffer && position >= s->currentBuffer->frameCount) {
            const uint32_t count = s->currentBuffer->frameCount;
            if (s->looping && count > 0) {
                position %= count;
            } else if (s->buffersQueued > 0) {
                position -= count;
                s->currentBuffer = s->currentBuffer->queueNext;
                ++s->buffersProcessed;
            } else {
                s->state = AL_STOPPED;
                position = 0;
                break;
            }
        }
        if (!s->currentBuffer) {
            s->state = AL_STOPPED;
            position = 0;
        }
        s->playPosition = static_cast<uint32_t>(position);
    }
}
