// The sound engine's per-frame cost: SND_Tick with 128 looping voices (96
// plain, 32 on emitters that move every frame) and 32 emitters, against the
// mixer's own cost for one 60 fps frame of the same voices (800 frames at
// 48 kHz). The ratio (tick / mix) is printed after the runs.
#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

#include "bench/ratio_reporter.h"
#include "engine/audio/al.h"
#include "engine/audio/al_device.h"
#include "engine/audio/audio_assets.h"
#include "engine/audio/audio_emitters.h"
#include "engine/audio/audio_voices.h"
#include "engine/audio/sound_system.h"
#include "engine/runtime/memory_manager.h"

namespace {

constexpr int kVoices = 128;
constexpr int kEmitters = 32;
constexpr int kFrameSamples = 800;

// A memory-mixed context with the engine playing the voices.
struct Scene {
    ALCdevice device;
    ALCcontext* context = nullptr;
    std::vector<int16_t> samples = std::vector<int16_t>(44100);

    Scene() {
        device.format = AL_FORMAT_STEREO_FLOAT32;
        device.frequency = 48000;
        SetupSpeakerPanning(&device);
        context = alcCreateContext(&device);
        alcMakeContextCurrent(context);
        for (size_t k = 0; k < samples.size(); ++k)
            samples[k] = static_cast<int16_t>(12000 * std::sin(0.03 * static_cast<double>(k)));
        Audio_Init(true, false);
        for (int i = 0; i < 4; ++i) {
            auto s = std::make_unique<CAudioSound>();
            ALuint buffer = 0;
            alGenBuffers(1, &buffer);
            alBufferData(buffer, AL_FORMAT_MONO16, samples.data(),
                         static_cast<ALsizei>(samples.size() * 2), 44100);
            s->libraryBuffer = static_cast<int32_t>(buffer);
            AudioAssets.sounds.push_back(std::move(s));
        }
        for (int e = 0; e < kEmitters; ++e) Audio_CreateEmitter();
        for (int i = 0; i < kVoices; ++i) {
            if (i < kEmitters)
                Audio_PlaySound(i, i % 4, true, 1);
            else
                Audio_PlaySimpleSound(i % 4, 1, true);
        }
    }
    ~Scene() {
        Audio_Quit();
        AudioAssets.sounds.clear();
        alcMakeContextCurrent(nullptr);
        alcDestroyContext(context);
    }
};

void BM_SndTick(benchmark::State& state) {
    Scene scene;
    float t = 0;
    for (auto _ : state) {
        t += 0.01f;
        for (int e = 0; e < kEmitters; ++e)
            Audio_SetEmitterPosition(e, std::sin(t + static_cast<float>(e)), 0, std::cos(t));
        SND_Tick();
    }
}

void BM_MixOneFrame(benchmark::State& state) {
    Scene scene;
    std::vector<float> out(2 * kFrameSamples);
    for (auto _ : state) {
        MixSources(&scene.device, out.data(), kFrameSamples);
        UpdateSourcePositions(&scene.device, kFrameSamples);
        benchmark::DoNotOptimize(out.data());
    }
}

}  // namespace

// Each figure is the median of five repetitions.
BENCHMARK(BM_SndTick)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_MixOneFrame)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

int main(int argc, char** argv) {
    // The pools on, as the runner sets the memory manager up.
    MemoryManager::Init();
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const auto tick = reporter.times.find("BM_SndTick");
    const auto mix = reporter.times.find("BM_MixOneFrame");
    if (tick != reporter.times.end() && mix != reporter.times.end())
        std::printf(
            "\nSND_Tick, %d voices and %d emitters: %.2f us a frame; mixing them: %.2f us; "
            "ratio %.3f\n",
            kVoices, kEmitters, tick->second, mix->second, tick->second / mix->second);
    benchmark::Shutdown();
    return 0;
}
