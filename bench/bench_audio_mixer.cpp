// Mixer cost in nanoseconds per playing voice per output frame, for 64 and 256
// looping voices (half mono, half stereo, 16-bit at 44.1 kHz, pitches 0.9 to
// 1.2, spread around the listener) mixed into a 48 kHz stereo float block of
// 1024 frames, against OpenAL Soft mixing the same voices into a loopback
// device. The ratio (ours / OpenAL Soft) is printed after the runs.
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "bench/audio_openal/openal_mixer.h"
#include "bench/ratio_reporter.h"
#include "engine/audio/al.h"
#include "engine/audio/al_device.h"
#include "engine/runtime/memory_manager.h"

namespace {

constexpr int kFrames = 1024;

struct Voices {
    std::vector<std::vector<int16_t>> data;
    std::vector<BenchVoice> voices;
};

Voices MakeVoices(int n) {
    Voices v;
    v.data.resize(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        const int channels = i % 2 ? 2 : 1;
        std::vector<int16_t>& d = v.data[static_cast<size_t>(i)];
        d.resize(static_cast<size_t>(44100 * channels));
        for (size_t k = 0; k < d.size(); ++k)
            d[k] =
                static_cast<int16_t>(12000 * std::sin(0.01 * static_cast<double>(k) * (1 + i % 5)));
        const float angle = 6.2831853f * static_cast<float>(i) / static_cast<float>(n);
        v.voices.push_back({&d, channels, 44100, 0.9f + 0.3f * static_cast<float>(i % 4) / 3.0f,
                            3.0f * std::sin(angle), 3.0f * std::cos(angle)});
    }
    return v;
}

void BM_Ours(benchmark::State& state) {
    const Voices v = MakeVoices(static_cast<int>(state.range(0)));
    ALCdevice device;
    device.format = AL_FORMAT_STEREO_FLOAT32;
    device.frequency = 48000;
    SetupSpeakerPanning(&device);
    ALCcontext* context = alcCreateContext(&device);
    alcMakeContextCurrent(context);
    for (const BenchVoice& voice : v.voices) {
        ALuint source = 0, buffer = 0;
        alGenSources(1, &source);
        alGenBuffers(1, &buffer);
        alBufferData(buffer, voice.channels == 1 ? AL_FORMAT_MONO16 : AL_FORMAT_STEREO16,
                     voice.samples->data(), static_cast<ALsizei>(voice.samples->size() * 2),
                     voice.rate);
        alSourcei(source, AL_BUFFER, static_cast<ALint>(buffer));
        alSourcei(source, AL_LOOPING, 1);
        alSourcef(source, AL_PITCH, voice.pitch);
        alSource3f(source, AL_POSITION, voice.x, 0, voice.z);
        alSourcePlay(source);
    }
    std::vector<float> out(2 * kFrames);
    for (auto _ : state) {
        MixSources(&device, out.data(), kFrames);
        UpdateSourcePositions(&device, kFrames);
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["ns_per_voice_frame"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * state.range(0) * kFrames,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    alcMakeContextCurrent(nullptr);
    alcDestroyContext(context);
}

void BM_OpenALSoft(benchmark::State& state) {
    const Voices v = MakeVoices(static_cast<int>(state.range(0)));
    OpenALMix* mix = OpenALMix_Create(v.voices);
    if (!mix) {
        state.SkipWithError("OpenAL Soft has no loopback device");
        return;
    }
    std::vector<float> out(2 * kFrames);
    for (auto _ : state) {
        OpenALMix_Render(mix, out.data(), kFrames);
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["ns_per_voice_frame"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * state.range(0) * kFrames,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    OpenALMix_Destroy(mix);
}

}  // namespace

// Each figure is the median of five repetitions.
BENCHMARK(BM_Ours)
    ->Arg(64)
    ->Arg(256)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_OpenALSoft)
    ->Arg(64)
    ->Arg(256)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

namespace {

// Keeps the median CPU-time cost per voice and frame of each benchmark: both
// mixers run on the calling thread, and CPU time is what a loaded machine
// disturbs least.
class MixerReporter : public RatioReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        RatioReporter::ReportRuns(runs);
        for (const Run& r : runs) {
            if (r.run_type != Run::RT_Aggregate || r.aggregate_name != "median") continue;
            const auto c = r.counters.find("ns_per_voice_frame");
            if (c != r.counters.end())
                perVoiceFrame[r.run_name.function_name + "/" + r.run_name.args] = c->second.value;
        }
    }
    std::map<std::string, double> perVoiceFrame;
};

}  // namespace

int main(int argc, char** argv) {
    // The pools on, as the runner sets the memory manager up.
    MemoryManager::Init();
    benchmark::Initialize(&argc, argv);
    MixerReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\n");
    for (const char* n : {"64", "256"}) {
        const auto ours = reporter.perVoiceFrame.find(std::string("BM_Ours/") + n);
        const auto openal = reporter.perVoiceFrame.find(std::string("BM_OpenALSoft/") + n);
        if (ours == reporter.perVoiceFrame.end() || openal == reporter.perVoiceFrame.end())
            continue;
        std::printf(
            "mixer, %s voices: %.2f ns per voice per frame (OpenAL Soft %.2f); ratio %.2f\n", n,
            ours->second * 1e9, openal->second * 1e9, ours->second / openal->second);
    }
    benchmark::Shutdown();
    return 0;
}
