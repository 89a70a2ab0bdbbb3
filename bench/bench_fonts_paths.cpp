// Text layout through the glyph cache of a run-time font (DejaVu Sans from
// fonts-dejavu-core): glyphs per second for a paragraph with a cold cache
// (every glyph rendered) and a warm one (every glyph cached), and path
// position look-ups per second on a 100-point smooth closed path against a
// linear scan over the same route's cumulative lengths.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "app/engine_modules.h"
#include "bench/ratio_reporter.h"
#include "engine/data/font.h"
#include "engine/data/path.h"
#include "engine/graphics/device.h"
#include "engine/runtime/console.h"
#include "engine/runtime/memory_manager.h"
#include "engine/support/save_area.h"

namespace {

const std::u16string kParagraph =
    u"The facility went dark at dawn. Somewhere below the labs the generators still hum, "
    u"and the doors on level three open for anyone with a keycard and the nerve to use it. "
    u"Collect the supply crates, keep the turrets fed, and do not let the cocoons hatch: "
    u"every one of them is another forty zombies between you and the lift (2 x 20 = 40!).";

int32_t NewFont() {
    return Font_Add("DejaVuSans.ttf", 14, false, false, 32, 127);
}

void BM_TextColdCache(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        const int32_t index = NewFont();
        CFontVT* font = Font_Data(index);
        state.ResumeTiming();
        benchmark::DoNotOptimize(font->TextWidth(kParagraph));
        state.PauseTiming();
        Font_Delete(index);
        state.ResumeTiming();
    }
    state.counters["glyphs/s"] = benchmark::Counter(
        static_cast<double>(kParagraph.size()) * static_cast<double>(state.iterations()),
        benchmark::Counter::kIsRate);
}

void BM_TextWarmCache(benchmark::State& state) {
    CFontVT* font = Font_Data(NewFont());
    font->TextWidth(kParagraph);
    for (auto _ : state) {
        End_Frame(false);
        Start_Frame();
        benchmark::DoNotOptimize(font->TextWidth(kParagraph));
    }
    state.counters["glyphs/s"] = benchmark::Counter(
        static_cast<double>(kParagraph.size()) * static_cast<double>(state.iterations()),
        benchmark::Counter::kIsRate);
}

// 100 control points on a wavy ring.
CPath SmoothRing() {
    CPath p;
    p.SetKind(1);
    p.SetClosed(true);
    for (int i = 0; i < 100; ++i) {
        const float a = static_cast<float>(i) * 0.0628318f;
        const float r = 200.0f + 30.0f * std::sin(7.0f * a);
        p.AddPoint(400 + r * std::cos(a), 300 + r * std::sin(a), 100);
    }
    return p;
}

std::vector<float> Fractions() {
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> d(0.0f, 1.0f);
    std::vector<float> f(1024);
    for (float& x : f) x = d(rng);
    return f;
}

void BM_PathPosition(benchmark::State& state) {
    const CPath path = SmoothRing();
    const std::vector<float> fractions = Fractions();
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(path.GetPosition(fractions[i++ & 1023]));
    }
    state.counters["lookups/s"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["internal points"] = path.GetInternalCount();
}

// The baseline: the route sampled at the same number of points, found by a
// scan from the first point as the position look-up is specified.
void BM_PathPositionLinearScan(benchmark::State& state) {
    const CPath path = SmoothRing();
    const int32_t n = path.GetInternalCount();
    std::vector<float> lengths(static_cast<size_t>(n));
    for (int32_t k = 0; k < n; ++k)
        lengths[static_cast<size_t>(k)] =
            path.GetLength() * static_cast<float>(k) / static_cast<float>(n - 1);
    const std::vector<float> fractions = Fractions();
    size_t i = 0;
    for (auto _ : state) {
        const float target = path.GetLength() * fractions[i++ & 1023];
        size_t k = 0;
        while (k + 2 < lengths.size() && lengths[k + 1] <= target) ++k;
        benchmark::DoNotOptimize(k);
    }
}

BENCHMARK(BM_TextColdCache)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_TextWarmCache)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_PathPosition)->Repetitions(3)->ReportAggregatesOnly(true);
BENCHMARK(BM_PathPositionLinearScan)->Repetitions(3)->ReportAggregatesOnly(true);

}  // namespace

int main(int argc, char** argv) {
    // The pools on, as the runner sets the memory manager up.
    MemoryManager::Init();
    Engine_InstallHooks();
    Console_SetSilent(true);
    Bundle_SetDirectory(VT_DEJAVU_DIR);
    Font_Init();
    // The device on the null GL table: frames advance the glyph cache's clock.
    if (!GR_D3D_Init(640, 480, 0)) return 1;
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double glyphs = static_cast<double>(kParagraph.size());
    const auto cold = reporter.times.find("BM_TextColdCache");
    const auto warm = reporter.times.find("BM_TextWarmCache");
    if (cold != reporter.times.end() && warm != reporter.times.end())
        std::printf(
            "\nparagraph of %zu glyphs: cold cache %.0f glyphs/s, warm cache %.0f glyphs/s, "
            "cold / warm time %.1f\n",
            kParagraph.size(), glyphs / (cold->second * 1e-6), glyphs / (warm->second * 1e-6),
            cold->second / warm->second);
    const auto lookup = reporter.times.find("BM_PathPosition");
    const auto scan = reporter.times.find("BM_PathPositionLinearScan");
    if (lookup != reporter.times.end() && scan != reporter.times.end())
        std::printf(
            "path position look-ups per second (100-point smooth path): %.0f; "
            "look-up / linear scan time %.2f\n",
            1e9 / lookup->second, lookup->second / scan->second);
    Font_FreeAll();
    benchmark::Shutdown();
    return 0;
}
