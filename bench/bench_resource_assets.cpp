// The Resource family through its built-in table: sprite_add of a 1024 x
// 1024 PNG strip of 16 frames (file read, decode, frames cut, textures and
// masks made, on the null GL table) against reading and decoding the same
// file with libpng alone; and asset_get_index over 10,000 names with 1,000
// and 10,000 assets, in ns per look-up (it should not grow with the count).
#include <benchmark/benchmark.h>
#include <png.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/engine_modules.h"
#include "bench/ratio_reporter.h"
#include "engine/builtins/resource/resource_builtins.h"
#include "engine/data/background.h"
#include "engine/data/game_header.h"
#include "engine/data/path.h"
#include "engine/data/sprite_table.h"
#include "engine/graphics/device.h"
#include "engine/graphics/png_writer.h"
#include "engine/runtime/console.h"
#include "engine/runtime/memory_manager.h"
#include "engine/runtime/rvalue.h"
#include "engine/script/builtin_args.h"
#include "engine/script/builtin_functions.h"
#include "engine/support/save_area.h"

namespace {

constexpr int32_t kSide = 1024;
constexpr int32_t kFrames = 16;
constexpr int32_t kNames = 10000;
const char* const kStrip = "vt_bench_strip.png";

const BuiltinFunctionEntry* Entry(const char* name) {
    int32_t index = -1;
    FindBuiltinFunction(name, &index);
    return GetBuiltinFunctionEntry(index);
}

RValue Call(const BuiltinFunctionEntry* e, std::vector<RValue>& args) {
    RValue result;
    BuiltinTextScope texts;
    e->function(result, nullptr, nullptr, static_cast<int>(args.size()), args.data());
    return result;
}

// A strip whose frames differ, with some transparency, so masks and bounds
// have work to do.
void WriteStrip(const std::string& path) {
    std::vector<uint8_t> rgba(static_cast<size_t>(kSide) * kSide * 4);
    for (int32_t y = 0; y < kSide; ++y)
        for (int32_t x = 0; x < kSide; ++x) {
            uint8_t* p = &rgba[(static_cast<size_t>(y) * kSide + x) * 4];
            p[0] = static_cast<uint8_t>(x);
            p[1] = static_cast<uint8_t>(y);
            p[2] = static_cast<uint8_t>(x ^ y);
            p[3] = ((x / 7 + y / 5) % 3 == 0) ? 0 : 255;
        }
    const std::vector<uint8_t> png = Png_Encode(rgba.data(), kSide, kSide);
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f || std::fwrite(png.data(), 1, png.size(), f) != png.size()) std::exit(1);
    std::fclose(f);
}

void BM_SpriteAdd(benchmark::State& state) {
    const BuiltinFunctionEntry* add = Entry("sprite_add");
    // Current form, the background kept: file, frames, removeback, smooth,
    // origin.
    std::vector<RValue> args = {RValue::Text(kStrip), RValue::Real(kFrames), RValue::Real(0),
                                RValue::Real(0),      RValue::Real(0),       RValue::Real(0)};
    for (auto _ : state) {
        const RValue index = Call(add, args);
        state.PauseTiming();
        if (index.val < 0) state.SkipWithError("sprite_add failed");
        Sprite_Delete(static_cast<int32_t>(index.val));
        state.ResumeTiming();
    }
}

// The baseline: the file read and decoded to RGBA with libpng's own reader.
void BM_LibpngDecode(benchmark::State& state) {
    const std::string path = SaveArea_GetDirectory() + kStrip;
    std::vector<uint8_t> pixels;
    for (auto _ : state) {
        png_image image{};
        image.version = PNG_IMAGE_VERSION;
        if (!png_image_begin_read_from_file(&image, path.c_str())) {
            state.SkipWithError("libpng cannot read the strip");
            break;
        }
        image.format = PNG_FORMAT_RGBA;
        pixels.resize(PNG_IMAGE_SIZE(image));
        png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr);
        benchmark::DoNotOptimize(pixels.data());
    }
}

// count assets, half backgrounds and half paths; the names looked up are a
// third present backgrounds, a third present paths, a third missing.
void MakeAssets(int32_t count) {
    Background_DeleteAll();
    Path_Init();
    for (int32_t i = 0; i < count / 2; ++i) {
        Background_AddNew();
        Path_Add();
    }
}

void BM_AssetGetIndex(benchmark::State& state) {
    const int32_t count = static_cast<int32_t>(state.range(0));
    MakeAssets(count);
    std::vector<std::vector<RValue>> names;
    for (int32_t i = 0; i < kNames; ++i) {
        const int32_t k = (i * 7919) % (count / 2);
        std::string name = i % 3 == 0   ? "__newbackground" + std::to_string(k)
                           : i % 3 == 1 ? "__newpath" + std::to_string(k)
                                        : "no_such_asset_" + std::to_string(i);
        names.push_back({RValue::Text(name.c_str())});
    }
    const BuiltinFunctionEntry* lookUp = Entry("asset_get_index");
    Call(lookUp, names[0]);  // the name index is made before the timing
    for (auto _ : state)
        for (std::vector<RValue>& args : names) benchmark::DoNotOptimize(Call(lookUp, args).val);
    state.SetItemsProcessed(state.iterations() * kNames);
}

BENCHMARK(BM_SpriteAdd)->Unit(benchmark::kMillisecond)->Repetitions(3)->ReportAggregatesOnly(true);
BENCHMARK(BM_LibpngDecode)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_AssetGetIndex)
    ->Arg(1000)
    ->Arg(10000)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true);

}  // namespace

int main(int argc, char** argv) {
    Engine_InstallHooks();
    MemoryManager::Init();
    Console_SetSilent(true);
    const char* tmp = std::getenv("TMPDIR");
    const std::string dir = std::string(tmp && *tmp ? tmp : "/tmp") + "/vt_bench_resource/";
    SaveArea_SetDirectory(dir.c_str());
    if (!SaveArea_Create()) return 1;
    WriteStrip(dir + kStrip);
    // The device on the null GL table: textures are made, nothing is drawn.
    if (!GR_D3D_Init(640, 480, 0)) return 1;
    Sprite_Init();
    Header_SetDataGeneration(800);
    InitResourceFunctions();

    RatioReporter reporter;
    if (!RunBenchmarks(&argc, argv, &reporter)) return 1;
    const auto add = reporter.times.find("BM_SpriteAdd");
    const auto decode = reporter.times.find("BM_LibpngDecode");
    if (add != reporter.times.end() && decode != reporter.times.end())
        std::printf(
            "\nsprite_add of a %d x %d strip of %d frames: %.1f ms; libpng alone %.1f ms; "
            "ratio %.2f\n",
            kSide, kSide, kFrames, add->second, decode->second, add->second / decode->second);
    reporter.PrintPerItem("BM_AssetGetIndex", "asset_get_index", {1000, 10000});
    std::remove((dir + kStrip).c_str());
    return 0;
}
