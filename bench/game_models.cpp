// The prop models' rebuild on the packed game, started as the runner starts
// it (memory manager on): the controller's focus-loss rebuild (its alarm 1:
// destroy the 38 prop models, then the model loader builds them again)
// through the game's scripts, against deleting and building the same 38
// vertex arrays with the engine's direct vertex writers. The arrays are
// captured from one rebuild through the scripts, at each build's
// vertex_end. Live vertex buffers and formats are counted before and after
// 100 rebuilds: a rebuild must leave neither more buffers nor more formats.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "app/engine_modules.h"
#include "bench/bench_game.h"
#include "bench/ratio_reporter.h"
#include "engine/builtins/graphics_builtins.h"
#include "engine/builtins/vertex_direct.h"
#include "engine/graphics/vertex_buffer.h"
#include "engine/graphics/vertex_format.h"
#include "engine/room/room.h"
#include "engine/room/run_rooms.h"
#include "engine/runtime/console.h"
#include "engine/runtime/instance.h"
#include "engine/runtime/runtime_error.h"
#include "engine/runtime/value_conversions.h"
#include "engine/script/builtin_functions.h"
#include "engine/script/compiled_calls.h"
#include "engine/script/compiled_variables.h"
#include "engine/script/global_object.h"
#include "game/game_link.h"
#include "game/game_names.h"

namespace {

RunnerConfig g_config;
constexpr int kRebuildsCounted = 100;
CInstance* g_controller = nullptr;

// One vertex element as written: its usage and its values.
struct Element {
    int32_t usage;
    float v[3];
    uint32_t word;
};
struct CapturedModel {
    uint32_t format;
    std::vector<Element> elements;
    int32_t vertices;
};
std::vector<CapturedModel> g_models;
bool g_capturing = false;
BuiltinFunction g_vertexEnd = nullptr;

// The buffer's bytes, read element by element by its format, before the
// build ends.
void CaptureEnd(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
    if (g_capturing && argc > 0) {
        const CVertexBuffer* b = GetVertexBuffer(static_cast<int32_t>(ValueToReal(&args[0])));
        const ZKVertexFormat* f =
            b && b->buildingFormat >= 0 ? VertexFormat_Find(static_cast<uint32_t>(b->buildingFormat))
                                        : nullptr;
        if (b && b->data && f && f->stride > 0) {
            CapturedModel m{f->id, {}, 0};
            for (uint32_t at = 0; at + f->stride <= b->writeOffset; at += f->stride, ++m.vertices)
                for (const VertexElement& e : f->elements) {
                    Element x{e.usage, {0, 0, 0}, 0};
                    if (e.usage == kUsageColour)
                        std::memcpy(&x.word, b->data + at + e.offset, 4);
                    else
                        std::memcpy(x.v, b->data + at + e.offset,
                                    sizeof(float) * (e.usage == kUsageTexcoord ? 2 : 3));
                    m.elements.push_back(x);
                }
            g_models.push_back(std::move(m));
        }
    }
    g_vertexEnd(result, self, other, argc, args);
}

int32_t LiveBuffers() {
    int32_t n = 0;
    for (const auto& slot : VertexBuffers.slots) n += slot != nullptr;
    return n;
}

size_t LiveFormats() {
    return VertexFormats.formats.size();
}

void Rebuild() {
    vtl_Object_obj_score_control_Alarm_1(g_controller, g_controller);
}

void BM_GameScripts(benchmark::State& state) {
    for (auto _ : state) Rebuild();
}

// The direct side keeps its models from one iteration to the next, as the
// scripts keep theirs in the globals: each iteration deletes and builds.
std::vector<int32_t> g_direct;

void DirectBuild() {
    for (int32_t b : g_direct) VertexBuffer_Delete(b);
    g_direct.clear();
    for (const CapturedModel& m : g_models) {
        const int32_t b = VertexBuffer_Create(kVertexBufferDefaultSize);
        vertex_begin_direct(b, m.format);
        for (const Element& e : m.elements) switch (e.usage) {
                case kUsagePosition:
                    vertex_position_3d_direct(b, e.v[0], e.v[1], e.v[2]);
                    break;
                case kUsageColour:
                    // The alpha byte back as a fraction that truncates to it.
                    vertex_colour_direct(b, e.word & 0xFFFFFFu, ((e.word >> 24) + 0.5) / 255.0);
                    break;
                case kUsageTexcoord:
                    vertex_texcoord_direct(b, e.v[0], e.v[1]);
                    break;
                default:
                    vertex_normal_direct(b, e.v[0], e.v[1], e.v[2]);
                    break;
            }
        vertex_end_direct(b);
        VertexBuffer_Freeze(b);
        g_direct.push_back(b);
    }
}

void BM_DirectWriters(benchmark::State& state) {
    for (auto _ : state) DirectBuild();
}

}  // namespace

BENCHMARK(BM_GameScripts)->Unit(benchmark::kMillisecond)->Repetitions(3);
BENCHMARK(BM_DirectWriters)->Unit(benchmark::kMillisecond)->Repetitions(3);

int main(int argc, char** argv) {
    Console_SetSilent(true);
    Engine_InstallHooks();
    RuntimeError_SetPolicy(RuntimeErrorPolicy::Record);
    if (!BenchGame_Start(g_config, "bench_game_models", VT_GAME_DATA, CompiledGame_GetLink)) {
        std::fprintf(stderr, "the packed game did not start\n");
        return 1;
    }
    for (CInstance* i = RunRooms.current->m_ActiveFirst; i; i = i->i_roomnext)
        if (i->i_objindex == res::obj_score_control) g_controller = i;
    if (!g_controller) {
        std::fprintf(stderr, "the controller is not in the first room\n");
        return 1;
    }
    // One rebuild through the scripts with the builds captured.
    int32_t index = -1;
    if (!FindBuiltinFunction("vertex_end", &index) ||
        !GetBuiltinFunctionInfo(index, nullptr, &g_vertexEnd, nullptr, nullptr) || !g_vertexEnd) {
        std::fprintf(stderr, "vertex_end is not registered\n");
        return 1;
    }
    // Swapped in place (the game's calls are bound to the entry), and back.
    const BuiltinFunctionEntry saved = BuiltinFunctions.entries[index];
    ReplaceBuiltinFunction("vertex_end", CaptureEnd);
    g_capturing = true;
    Rebuild();
    g_capturing = false;
    BuiltinFunctions.entries[index].function = saved.function;
    BuiltinFunctions.entries[index].typedForm = saved.typedForm;
    int64_t vertices = 0;
    for (const CapturedModel& m : g_models) vertices += m.vertices;

    // No growth over 100 rebuilds.
    const int32_t buffersBefore = LiveBuffers();
    const size_t formatsBefore = LiveFormats();
    for (int k = 0; k < kRebuildsCounted; ++k) Rebuild();
    const int32_t buffersAfter = LiveBuffers();
    const size_t formatsAfter = LiveFormats();

    RatioReporter reporter;
    if (!RunBenchmarks(&argc, argv, &reporter)) return 1;
    Console_SetSilent(false);
    // CPU time: steadier than wall time on a shared machine.
    const auto& t = reporter.cpuTimes;
    std::printf("\n%zu models, %lld vertices captured from one rebuild\n", g_models.size(),
                static_cast<long long>(vertices));
    std::printf("live vertex buffers %d before and %d after %d rebuilds, formats %zu and %zu\n",
                buffersBefore, buffersAfter, kRebuildsCounted, formatsBefore, formatsAfter);
    if (t.count("BM_GameScripts") && t.count("BM_DirectWriters"))
        std::printf(
            "prop model rebuild (CPU): game scripts %.3f ms, direct writers %.3f ms, ratio %.2f (aim: at "
            "most 3)\n",
            t.at("BM_GameScripts"), t.at("BM_DirectWriters"),
            t.at("BM_GameScripts") / t.at("BM_DirectWriters"));
    for (int32_t b : g_direct) VertexBuffer_Delete(b);
    FrameLoop.running = false;
    ShutdownGame(g_config);
    Runner_Reset();
    Engine_SetClock(nullptr);
    const bool grew = buffersAfter != buffersBefore || formatsAfter != formatsBefore;
    return grew ? 1 : 0;
}
