// The script object runtime's property access and arrays: get and put of a
// named property on an object of 16 properties (the script read and write,
// with their prototype-chain and attribute rules) against the same key found
// in a text-keyed CHashMap of 16 entries, and against absl::flat_hash_map of
// the same 16 names holding the same value records: the get's yardstick
// finds the key from its text and copies the value out, the put's finds it
// and stores a new number into the record found. And an Array of 100,000
// elements filled by pushes (against appending the same records to a growable
// block of the memory manager) and read back by index. Get and put are also
// timed alternating with the map lookup in one process. The ratios and the
// per-element costs are printed after the runs.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

#include "app/engine_modules.h"
#include "bench/growing_block.h"
#include "bench/paired_runs.h"
#include "bench/ratio_reporter.h"
#include "bench/thread_seconds.h"
#include "engine/objrt/js_array.h"
#include "engine/objrt/js_object.h"
#include "engine/objrt/js_property.h"
#include "engine/objrt/js_runtime.h"
#include "engine/runtime/console.h"
#include "engine/runtime/hash_map.h"
#include "engine/runtime/memory_manager.h"
#include "engine/script/variable_names.h"

#ifdef VT_HAVE_ABSL
#include <absl/container/flat_hash_map.h>
#include <absl/strings/string_view.h>
#endif

namespace {

constexpr int kProperties = 16;
constexpr long kElements = 100000;
const char* const kProbe = "p9";

ZKObjectBase* g_object = nullptr;
std::vector<std::string> g_names;
CHashMap<const char*, RValue*>* g_map = nullptr;
RValue g_cells[kProperties];
#ifdef VT_HAVE_ABSL
// Keys are the names' own text; lookups go through a view of the probe's
// text, so the yardstick measures its length and hashes it on every call as
// the runtime does with the name it is given.
absl::flat_hash_map<std::string, RValue>* g_absl = nullptr;
#endif

void Setup() {
    Console_SetSilent(true);
    InitVariableNames(0, 0);
    JS_SetRuntimeOn(true);
    ZKObjectBase* root = JS_NewObject();
    root->m_Prototype = nullptr;
    JSRuntime.objectPrototype = root;
    JSRuntime.arrayPrototype = JS_NewObject();
    JSRuntime.functionPrototype = JS_NewObject();
    g_object = JS_NewObject();
    g_map = new CHashMap<const char*, RValue*>(kProperties);
    for (int i = 0; i < kProperties; ++i)
        g_names.push_back(std::string("p").append(std::to_string(i)));
    for (int i = 0; i < kProperties; ++i) {
        g_object->AddReal(g_names[i].c_str(), i, JS_ATTR_ALL);
        g_cells[i] = RValue::Real(i);
        g_map->Insert(g_names[i].c_str(), &g_cells[i]);
    }
#ifdef VT_HAVE_ABSL
    g_absl = new absl::flat_hash_map<std::string, RValue>();
    for (int i = 0; i < kProperties; ++i) g_absl->emplace(g_names[i], RValue::Real(i));
#endif
}

// One get, one put and one yardstick lookup: the single rows and the paired
// passes run the same bodies.
inline void GetOnce() {
    RValue out;
    JS_Get(g_object, &out, kProbe);
    benchmark::DoNotOptimize(out.val);
}
inline void PutOnce(double v) {
    const RValue value = RValue::Real(v);
    JS_Put(g_object, &value, kProbe, false);
}
inline void MapLookupOnce() {
    RValue** found = g_map->Find(kProbe);
    const RValue out = **found;
    benchmark::DoNotOptimize(out.val);
}

void BM_JsGet(benchmark::State& state) {
    for (auto _ : state) GetOnce();
}

void BM_JsPut(benchmark::State& state) {
    double v = 0;
    for (auto _ : state) {
        PutOnce(v);
        v += 1;
    }
}

void BM_MapLookup(benchmark::State& state) {
    for (auto _ : state) MapLookupOnce();
}

// Paired rows: get or put alternating with the yardstick pass by pass in one
// process (bench/paired_runs.h), each pass kCalls calls in thread CPU time.
// The passes meet no cache misses, so the fastest passes' ratio is the figure.
constexpr int kCalls = 100000;

template <typename Body>
double Pass(const Body& body) {
    const double start = ThreadSeconds();
    for (int i = 0; i < kCalls; ++i) body(i);
    return ThreadSeconds() - start;
}

double MapPass() {
    return Pass([](int) { MapLookupOnce(); });
}

void BM_PairedGet(benchmark::State& state) {
    RunPaired(
        state, [] { return Pass([](int) { GetOnce(); }); }, MapPass, kCalls);
}

void BM_PairedPut(benchmark::State& state) {
    RunPaired(
        state, [] { return Pass([](int i) { PutOnce(i); }); }, MapPass, kCalls);
    // The property holds the last number put.
    RValue out;
    JS_Get(g_object, &out, kProbe);
    if (out.val != kCalls - 1) state.SkipWithError("the put did not store its number");
}

#ifdef VT_HAVE_ABSL
// Hidden from the optimiser, so the key's length and hash are worked out on
// every call as the runtime works out the name's.
const char* Probe() {
    const char* probe = kProbe;
    benchmark::DoNotOptimize(probe);
    return probe;
}

void BM_AbslFind(benchmark::State& state) {
    RValue out;
    for (auto _ : state) {
        const auto it = g_absl->find(absl::string_view(Probe()));
        out = it->second;
        benchmark::DoNotOptimize(out.val);
    }
}

void BM_AbslWrite(benchmark::State& state) {
    double v = 0;
    for (auto _ : state) {
        const auto it = g_absl->find(absl::string_view(Probe()));
        it->second = RValue::Real(v);
        benchmark::ClobberMemory();
        v += 1;
    }
}
#endif

void BM_ArrayPush(benchmark::State& state) {
    const long n = state.range(0);
    for (auto _ : state) {
        RValue array;
        ZKObjectBase* store = JS_NewArray(&array, 0);
        for (long i = 0; i < n; ++i) {
            const RValue value = RValue::Real(static_cast<double>(i));
            JS_ArraySetElement(store, JS_StoreLength(store), &value);
        }
        benchmark::DoNotOptimize(JS_StoreLength(store));
        state.PauseTiming();
        ZKObjectBase::Release(store);
        ZKObjectBase::Release(array.pObj);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * n);
}

// The baseline of the same appends: a growable array of the same records
// through the same memory manager, with the same growth factor.
void BM_RecordsPush(benchmark::State& state) {
    const long n = state.range(0);
    for (auto _ : state) {
        RValue* records = AppendThroughManager(n);
        benchmark::DoNotOptimize(records);
        state.PauseTiming();
        MemoryManager::Free(records);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * n);
}

void BM_ArrayIndexRead(benchmark::State& state) {
    const long n = state.range(0);
    RValue array;
    ZKObjectBase* store = JS_NewArray(&array, 0);
    for (long i = 0; i < n; ++i) {
        const RValue value = RValue::Real(static_cast<double>(i));
        JS_ArraySetElement(store, static_cast<uint32_t>(i), &value);
    }
    RValue out;
    double sum = 0;
    for (auto _ : state) {
        for (long i = 0; i < n; ++i) {
            const RValue key = RValue::Real(static_cast<double>(i));
            JS_ArrayGetElement(&array, &key, &out);
            sum += out.val;
        }
    }
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(state.iterations() * n);
}

}  // namespace

BENCHMARK(BM_JsGet);
BENCHMARK(BM_JsPut);
BENCHMARK(BM_MapLookup);
BENCHMARK(BM_PairedGet)
    ->Name("paired/get")
    ->UseManualTime()
    ->MinTime(1.0)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PairedPut)
    ->Name("paired/put")
    ->UseManualTime()
    ->MinTime(1.0)
    ->Unit(benchmark::kMicrosecond);
#ifdef VT_HAVE_ABSL
BENCHMARK(BM_AbslFind);
BENCHMARK(BM_AbslWrite);
#endif
BENCHMARK(BM_ArrayPush)->Arg(kElements)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RecordsPush)->Arg(kElements)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ArrayIndexRead)->Arg(kElements)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv) {
    MemoryManager::Init();
    Engine_InstallHooks();
    Setup();
    RatioReporter reporter;
    if (!RunBenchmarks(&argc, argv, &reporter)) return 1;
    const auto get = reporter.cpuTimes.find("BM_JsGet");
    const auto put = reporter.cpuTimes.find("BM_JsPut");
    const auto map = reporter.cpuTimes.find("BM_MapLookup");
    if (get != reporter.cpuTimes.end() && map != reporter.cpuTimes.end()) {
        std::printf("\nobject of %d properties, CPU time:\n", kProperties);
        std::printf("  get / map lookup  %6.2f  (%.2f ns / %.2f ns)\n", get->second / map->second,
                    get->second, map->second);
        if (put != reporter.cpuTimes.end()) {
            std::printf("  put / map lookup  %6.2f  (%.2f ns)\n", put->second / map->second,
                        put->second);
        }
    }
    for (const char* row : {"get", "put"}) {
        const std::string name = std::string("paired/") + row;
        if (const double fastest = reporter.Counter(name, "ratio_min", 0); fastest > 0)
            std::printf(
                "  %s / map lookup, alternating in one process: fastest passes %.2f, all pairs "
                "%.2f, median pair %.2f\n",
                row, fastest, reporter.Counter(name, "ratio", 0),
                reporter.Counter(name, "ratio_med", 0));
    }
    const auto find = reporter.cpuTimes.find("BM_AbslFind");
    const auto write = reporter.cpuTimes.find("BM_AbslWrite");
    if (get != reporter.cpuTimes.end() && find != reporter.cpuTimes.end())
        std::printf("  get / absl find   %6.2f  (%.2f ns / %.2f ns)\n", get->second / find->second,
                    get->second, find->second);
    if (put != reporter.cpuTimes.end() && write != reporter.cpuTimes.end())
        std::printf("  put / absl write  %6.2f  (%.2f ns / %.2f ns)\n", put->second / write->second,
                    put->second, write->second);
    reporter.PrintPerItem("BM_ArrayPush", "array push", {kElements});
    reporter.PrintPerItem("BM_RecordsPush", "baseline: records appended", {kElements});
    reporter.PrintPerItem("BM_ArrayIndexRead", "array index read", {kElements});
    return 0;
}
