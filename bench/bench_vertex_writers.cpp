// Vertices per second written into a vertex buffer: through the direct entry
// points compiled scripts call (an element a call, or a whole vertex a call
// through the writers' cursor, or a whole vertex a call with the cursor held
// in locals by a run of the primitive) and through the fast and the
// validating built-in writers called as compiled code calls a built-in by
// index (CallBuiltin), and the fast writers called as compiled code calls a
// built-in naming its typed form (CallBuiltinTypedStatement, which runs the
// form inline), against the baseline of a hand-written loop that stores the
// same fields of each vertex at a running offset and counts the vertices (a
// memcpy of the finished stream is shown for scale, and so are the same
// calls to a built-in that does nothing). Each vertex is position 3D, colour
// and texture coordinate (24 bytes). The memory manager is set up as the
// runner sets it up; ratios are of CPU time, from rows run alone and from
// paired rows that alternate a row with the hand loop.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "bench/paired_runs.h"
#include "bench/ratio_reporter.h"
#include "engine/builtins/buffers/vertex_builtins.h"
#include "engine/graphics/vertex_buffer.h"
#include "engine/graphics/vertex_format.h"
#include "engine/graphics/vertex_run.h"
#include "engine/runtime/memory_manager.h"
#include "engine/runtime/rvalue.h"
#include "engine/script/builtin_functions.h"
#include "engine/script/compiled_calls.h"
#include "engine/script/compiled_link.h"
#include "engine/script/compiled_typed_calls.h"

namespace {

constexpr int32_t kVertices = 10000;

uint32_t g_format = 0;
int32_t g_buffer = -1;

// The built-ins the call rows name, bound by name as the runner binds the
// compiled game's references.
CompiledFunctionRef g_position = {"vertex_position_3d", -1};
CompiledFunctionRef g_colour = {"vertex_argb", -1};
CompiledFunctionRef g_texcoord = {"vertex_texcoord", -1};
// A built-in that only sets its result, taking any number of arguments: what
// the calls and their arguments cost before any writer's work.
CompiledFunctionRef g_nothing = {"bench_nothing", -1};

void Nothing(RValue& result, CInstance*, CInstance*, int, RValue*) {
    result = RValue::Real(0);
}

struct Source {
    float x, y, z;
    uint32_t colour;
    float u, v;
};
const std::vector<Source>& Stream() {
    static const std::vector<Source> s = [] {
        std::vector<Source> v(kVertices);
        for (int32_t i = 0; i < kVertices; ++i)
            v[i] = {static_cast<float>(i), 2, 3, 0xFF00FF00u, 0.5f, 0.25f};
        return v;
    }();
    return s;
}

void Setup() {
    RegisterVertexFunctions();
    VertexFormats.building = std::make_unique<ZKVertexFormat>();
    VertexFormat_Add_Element(VertexFormats.building.get(), 3, kUsagePosition, 1);
    VertexFormat_Add_Element(VertexFormats.building.get(), 5, kUsageColour, 2);
    VertexFormat_Add_Element(VertexFormats.building.get(), 2, kUsageTexcoord, 4);
    g_format = VertexFormat_Finish();
    g_buffer = VertexBuffer_Create(kVertices * 24);
    AddBuiltinFunction(g_nothing.name, Nothing, -1, false);
    for (CompiledFunctionRef* ref : {&g_position, &g_colour, &g_texcoord, &g_nothing})
        FindBuiltinFunction(ref->name, &ref->index);
}

void BM_Memcpy(benchmark::State& state) {
    std::vector<uint8_t> out(kVertices * sizeof(Source));
    const auto& s = Stream();
    for (auto _ : state) {
        std::memcpy(out.data(), s.data(), out.size());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kVertices);
}

// The stream written into out by hand: the baseline of every row.
[[gnu::always_inline]] inline void HandStream(std::vector<uint8_t>& out) {
    uint8_t* p = out.data();
    int32_t count = 0;
    for (const Source& v : Stream()) {
        const float position[3] = {v.x, v.y, v.z};
        const uint32_t word = Vertex_ArgbWord(v.colour);
        const float uv[2] = {v.u, v.v};
        std::memcpy(p, position, sizeof position);
        std::memcpy(p + 12, &word, sizeof word);
        std::memcpy(p + 16, uv, sizeof uv);
        p += 24;
        ++count;
    }
    benchmark::DoNotOptimize(count);
    benchmark::ClobberMemory();
}

void BM_HandLoop(benchmark::State& state) {
    std::vector<uint8_t> out(kVertices * 24);
    for (auto _ : state) HandStream(out);
    state.SetItemsProcessed(state.iterations() * kVertices);
}

void BM_Direct(benchmark::State& state) {
    const auto& s = Stream();
    for (auto _ : state) {
        vertex_begin_direct(g_buffer, g_format);
        for (const Source& v : s) {
            vertex_position_3d_direct(g_buffer, v.x, v.y, v.z);
            vertex_argb_direct(g_buffer, v.colour);
            vertex_texcoord_direct(g_buffer, v.u, v.v);
        }
        vertex_end_direct(g_buffer);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kVertices);
}

// The same three fields a call: the colour converted as the hand loop
// converts it, so both do the same work.
void BM_WholeVertex(benchmark::State& state) {
    const auto& s = Stream();
    for (auto _ : state) {
        vertex_begin_direct(g_buffer, g_format);
        for (const Source& v : s)
            VertexCursor_PutVertex<3, 1, 2>(
                g_buffer, {VertexWord(v.x), VertexWord(v.y), VertexWord(v.z),
                           Vertex_ArgbWord(v.colour), VertexWord(v.u), VertexWord(v.v)});
        vertex_end_direct(g_buffer);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kVertices);
}

// A run over the whole stream: one primitive.
[[gnu::always_inline]] inline void RunStream() {
    vertex_begin_direct(g_buffer, g_format);
    {
        VertexRun<3, 1, 2> run(g_buffer);
        for (const Source& v : Stream())
            run.Put({VertexWord(v.x), VertexWord(v.y), VertexWord(v.z), Vertex_ArgbWord(v.colour),
                     VertexWord(v.u), VertexWord(v.v)});
    }
    vertex_end_direct(g_buffer);
    benchmark::ClobberMemory();
}

void BM_WholeVertexRun(benchmark::State& state) {
    for (auto _ : state) RunStream();
    state.SetItemsProcessed(state.iterations() * kVertices);
}

// The writers as compiled code calls them by index (CallBuiltin, the engine's
// caller: the reference's index read at every call, the values held in value
// records). Inlined into each row's own function: a shared out-of-line loop
// slows the validating row by a few percent.
[[gnu::always_inline]] inline void CallStream(const CompiledFunctionRef& position,
                                              const CompiledFunctionRef& colour,
                                              const CompiledFunctionRef& texcoord) {
    RValue result;
    const RValue buffer = RValue::Real(g_buffer);
    vertex_begin_direct(g_buffer, g_format);
    for (const Source& v : Stream()) {
        const RValue x = RValue::Real(v.x), y = RValue::Real(v.y), z = RValue::Real(v.z);
        CallBuiltin(position, nullptr, nullptr, result, buffer, x, y, z);
        const RValue argb = RValue::Real(v.colour);
        CallBuiltin(colour, nullptr, nullptr, result, buffer, argb);
        const RValue u = RValue::Real(v.u), w = RValue::Real(v.v);
        CallBuiltin(texcoord, nullptr, nullptr, result, buffer, u, w);
    }
    vertex_end_direct(g_buffer);
    benchmark::ClobberMemory();
}

[[gnu::always_inline]] inline void Calls(benchmark::State& state,
                                         const CompiledFunctionRef& position,
                                         const CompiledFunctionRef& colour,
                                         const CompiledFunctionRef& texcoord) {
    for (auto _ : state) CallStream(position, colour, texcoord);
    state.SetItemsProcessed(state.iterations() * kVertices);
}

void Builtins(benchmark::State& state, bool validate) {
    SelectVertexWriters(validate);
    Calls(state, g_position, g_colour, g_texcoord);
    SelectVertexWriters(true);
}

void BM_FastBuiltins(benchmark::State& state) {
    Builtins(state, false);
}
void BM_ValidatingBuiltins(benchmark::State& state) {
    Builtins(state, true);
}

void BM_EmptyBuiltins(benchmark::State& state) {
    Calls(state, g_nothing, g_nothing, g_nothing);
}

// The same calls as compiled code makes them as statements when it names the
// writers' typed forms and holds its arguments as numbers
// (CallBuiltinTypedStatement): with the fast writers bound, each runs inline.
[[gnu::always_inline]] inline void TypedStream() {
    const double buffer = g_buffer;
    vertex_begin_direct(g_buffer, g_format);
    for (const Source& v : Stream()) {
        CallBuiltinTypedStatement<vertex_position_3d_typed>(g_position, nullptr, nullptr, buffer,
                                                            double{v.x}, double{v.y}, double{v.z});
        CallBuiltinTypedStatement<vertex_argb_typed>(g_colour, nullptr, nullptr, buffer,
                                                     static_cast<double>(v.colour));
        CallBuiltinTypedStatement<vertex_texcoord_typed>(g_texcoord, nullptr, nullptr, buffer,
                                                         double{v.u}, double{v.v});
    }
    vertex_end_direct(g_buffer);
    benchmark::ClobberMemory();
}

void BM_TypedBuiltins(benchmark::State& state) {
    SelectVertexWriters(false);
    for (auto _ : state) TypedStream();
    state.SetItemsProcessed(state.iterations() * kVertices);
    SelectVertexWriters(true);
}

// [paired rows] ---------------------------------------------------------------
//
// Each row against the hand loop, alternating in one process
// (bench/paired_runs.h): the fastest passes' ratio holds from one process to
// the next where the single rows' ratio moves with the host. A pass writes
// the stream kStreamsPerPass times, timed in thread CPU time.

constexpr int kStreamsPerPass = 20;

template <typename Work>
double Pass(const Work& work) {
    const double start = ThreadSeconds();
    for (int i = 0; i < kStreamsPerPass; ++i) work();
    return ThreadSeconds() - start;
}

template <typename Side>
void Paired(benchmark::State& state, const Side& side) {
    std::vector<uint8_t> out(kVertices * 24);
    RunPaired(
        state, [&] { return Pass(side); }, [&] { return Pass([&] { HandStream(out); }); },
        int64_t{kVertices} * kStreamsPerPass);
}

void BM_PairedRun(benchmark::State& state) {
    Paired(state, [] { RunStream(); });
}
void BM_PairedEmpty(benchmark::State& state) {
    Paired(state, [] { CallStream(g_nothing, g_nothing, g_nothing); });
}
void BM_PairedFast(benchmark::State& state) {
    SelectVertexWriters(false);
    Paired(state, [] { CallStream(g_position, g_colour, g_texcoord); });
    SelectVertexWriters(true);
}
void BM_PairedTyped(benchmark::State& state) {
    SelectVertexWriters(false);
    Paired(state, [] { TypedStream(); });
    SelectVertexWriters(true);
}

}  // namespace

BENCHMARK(BM_Memcpy)->Unit(benchmark::kMicrosecond)->Repetitions(5);
BENCHMARK(BM_HandLoop)->Unit(benchmark::kMicrosecond)->Repetitions(5);
BENCHMARK(BM_Direct)->Unit(benchmark::kMicrosecond)->Repetitions(5);
BENCHMARK(BM_WholeVertex)->Unit(benchmark::kMicrosecond)->Repetitions(5);
BENCHMARK(BM_WholeVertexRun)->Unit(benchmark::kMicrosecond)->Repetitions(5);
BENCHMARK(BM_EmptyBuiltins)->Unit(benchmark::kMicrosecond)->Repetitions(5);
BENCHMARK(BM_FastBuiltins)->Unit(benchmark::kMicrosecond)->Repetitions(5);
BENCHMARK(BM_TypedBuiltins)->Unit(benchmark::kMicrosecond)->Repetitions(5);
BENCHMARK(BM_ValidatingBuiltins)->Unit(benchmark::kMicrosecond)->Repetitions(5);
BENCHMARK(BM_PairedRun)->Name("paired/run")->UseManualTime()->MinTime(1.0);
BENCHMARK(BM_PairedEmpty)->Name("paired/empty")->UseManualTime()->MinTime(1.0);
BENCHMARK(BM_PairedFast)->Name("paired/fast")->UseManualTime()->MinTime(1.0);
BENCHMARK(BM_PairedTyped)->Name("paired/typed")->UseManualTime()->MinTime(1.0);

int main(int argc, char** argv) {
    MemoryManager::Init();
    Setup();
    RatioReporter reporter;
    if (!RunBenchmarks(&argc, argv, &reporter)) return 1;
    const auto base = reporter.cpuTimes.find("BM_HandLoop");
    if (base == reporter.cpuTimes.end()) return 0;
    std::printf("\n%d vertices of 24 bytes (CPU time, median of 5):\n", kVertices);
    for (const char* name :
         {"BM_Memcpy", "BM_HandLoop", "BM_Direct", "BM_WholeVertex", "BM_WholeVertexRun",
          "BM_EmptyBuiltins", "BM_FastBuiltins", "BM_TypedBuiltins", "BM_ValidatingBuiltins"}) {
        const auto t = reporter.cpuTimes.find(name);
        if (t == reporter.cpuTimes.end()) continue;
        std::printf("%-24s %8.1f M vertices/s  %6.2f x the hand-written loop\n", name,
                    kVertices / t->second, t->second / base->second);
    }
    std::printf(
        "\nagainst the hand-written loop, alternating in one process (fastest passes, all "
        "pairs, median pair):\n");
    const char* rows[][2] = {{"paired/run", "a run of whole vertices (compiled game)"},
                             {"paired/empty", "three calls to a built-in doing nothing"},
                             {"paired/fast", "the fast built-in writers"},
                             {"paired/typed", "the same naming their typed forms"}};
    for (const auto& [row, label] : rows) {
        const double fastest = reporter.Counter(row, "ratio_min", 0);
        if (fastest <= 0) continue;
        std::printf("  %-42s %6.2f %6.2f %6.2f\n", label, fastest,
                    reporter.Counter(row, "ratio", 0), reporter.Counter(row, "ratio_med", 0));
    }
    return 0;
}
