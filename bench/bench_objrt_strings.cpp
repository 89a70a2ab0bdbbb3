// The script object runtime's String and RegExp members on a 1 MB text,
// each against a plain C++ baseline doing the same work in the same run:
//   - split(',') into an Array of strings, against memchr cutting the text
//     into a vector of std::string;
//   - replace(/,/g, ';'), against a loop building the replaced text with
//     memchr (the least any replace can do) and against PCRE called directly
//     with the same pattern (the matcher the runtime uses);
//   - exec of a global RegExp with two groups until it gives null (an Array
//     with index and input per match), against PCRE called directly on the
//     same pattern and text, copying out every pair as exec does.
// The cost of exec's result Arrays alone is measured too, and the two exec
// loops are also timed alternating pass by pass in one process, so that a
// slow phase of the host falls on both sides.
// The environment is set up as the runner sets it up, memory manager on.
// Both sides of exec pay for giving back what a pass made: the runtime's
// collection of the pass's unreachable objects is timed, as PCRE's frees of
// its substrings are (split and replace collect outside the timed part).
// Costs per byte and the ratios (CPU time) are printed after the runs.
#include <benchmark/benchmark.h>
#include <pcre.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "app/engine_modules.h"
#include "bench/paired_runs.h"
#include "bench/ratio_reporter.h"
#include "bench/thread_seconds.h"
#include "engine/objrt/js_array.h"
#include "engine/objrt/js_element_store.h"
#include "engine/objrt/js_environment.h"
#include "engine/objrt/js_lib_regexp.h"
#include "engine/objrt/js_lib_string.h"
#include "engine/objrt/js_runtime.h"
#include "engine/objrt/js_wrappers.h"
#include "engine/runtime/console.h"
#include "engine/runtime/memory_manager.h"
#include "engine/runtime/object_base.h"
#include "engine/runtime/string_values.h"
#include "engine/script/gc_collector.h"
#include "engine/script/global_object.h"
#include "engine/script/variable_names.h"

namespace {

constexpr size_t kTextBytes = 1 << 20;
const char* const kExecPattern = "(\\w+)@(\\w+)\\.com";

std::string g_text;
RValue g_string;
ZKObjectBase* g_wrapper = nullptr;

CInstance* Self(ZKObjectBase* o) {
    return reinterpret_cast<CInstance*>(o);
}

// Comma-separated words, an address among every eight of them: about
// 130,000 pieces and 16,000 addresses in 1 MB.
void MakeText() {
    const char* words[] = {"zombie", "turret", "ammo", "wall", "north", "gate", "medkit"};
    unsigned seed = 12345;
    while (g_text.size() < kTextBytes) {
        seed = seed * 1103515245u + 12345u;
        if ((seed >> 16) % 8 == 0) {
            g_text += "user" + std::to_string((seed >> 8) % 1000) + "@site.com";
        } else {
            g_text += words[(seed >> 16) % 7];
        }
        g_text += ',';
    }
    g_text.resize(kTextBytes);
}

void Setup() {
    Console_SetSilent(true);
    InitVariableNames(0, 0);
    JS_SetRuntimeOn(true);
    g_pGlobal = ZKObjectBase::Alloc(0, VALUE_UNSET, false);
    JS_InitGlobalEnvironment();
    MakeText();
    SetStringValue(&g_string, g_text.c_str());
    g_wrapper = JS_NewStringWrapper(&g_string);
    // The wrapper stays reachable from the global object.
    g_pGlobal->AddObject("benchText", g_wrapper, 0);
}

RValue NewRegExp(const char* pattern, const char* flags) {
    RValue args[2];
    SetStringValue(&args[0], pattern);
    SetStringValue(&args[1], flags);
    RValue r;
    JS_RegExpConstruct(r, nullptr, nullptr, 2, args);
    return r;
}

void Collect(benchmark::State& state) {
    state.PauseTiming();
    GC_Collect(nullptr);
    state.ResumeTiming();
}

// The collection as part of the timed work: what a pass made is given back.
void CollectTimed() {
    GC_Collect(nullptr);
}

void BM_Split(benchmark::State& state) {
    RValue comma;
    SetStringValue(&comma, ",");
    {
        RValue warm;
        JS_String_split(warm, Self(g_wrapper), Self(g_wrapper), 1, &comma);
    }
    GC_Collect(nullptr);
    for (auto _ : state) {
        RValue result;
        JS_String_split(result, Self(g_wrapper), Self(g_wrapper), 1, &comma);
        benchmark::DoNotOptimize(result.pObj);
        result.ReleaseAndClear();
        Collect(state);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(kTextBytes));
}

void BM_SplitBaseline(benchmark::State& state) {
    for (auto _ : state) {
        std::vector<std::string> pieces;
        const char* p = g_text.data();
        const char* end = p + g_text.size();
        for (;;) {
            const char* comma = static_cast<const char*>(std::memchr(p, ',', static_cast<size_t>(end - p)));
            if (!comma) break;
            pieces.emplace_back(p, comma);
            p = comma + 1;
        }
        pieces.emplace_back(p, end);
        benchmark::DoNotOptimize(pieces.data());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(kTextBytes));
}

void BM_Replace(benchmark::State& state) {
    RValue args[2] = {NewRegExp(",", "g"), RValue()};
    SetStringValue(&args[1], ";");
    g_pGlobal->AddValue("benchReplace", &args[0], 0);
    for (auto _ : state) {
        RValue result;
        JS_String_replace(result, Self(g_wrapper), Self(g_wrapper), 2, args);
        benchmark::DoNotOptimize(result.pString);
        result.ReleaseAndClear();
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(kTextBytes));
}

void BM_ReplaceBaseline(benchmark::State& state) {
    for (auto _ : state) {
        std::string out;
        out.reserve(g_text.size());
        const char* p = g_text.data();
        const char* end = p + g_text.size();
        for (;;) {
            const char* comma = static_cast<const char*>(std::memchr(p, ',', static_cast<size_t>(end - p)));
            if (!comma) break;
            out.append(p, comma);
            out += ';';
            p = comma + 1;
        }
        out.append(p, end);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(kTextBytes));
}

pcre* Compile(const char* pattern, pcre_extra** study) {
    const char* error = nullptr;
    int offset = 0;
    pcre* code = pcre_compile(pattern, PCRE_JAVASCRIPT_COMPAT, &error, &offset, nullptr);
    *study = pcre_study(code, 0, &error);
    return code;
}

void BM_ReplacePcre(benchmark::State& state) {
    pcre_extra* study = nullptr;
    pcre* code = Compile(",", &study);
    const int length = static_cast<int>(g_text.size());
    for (auto _ : state) {
        std::string out;
        out.reserve(g_text.size());
        int vector[3];
        int at = 0;
        while (at <= length && pcre_exec(code, study, g_text.data(), length, at, 0, vector, 3) > 0) {
            out.append(g_text.data() + at, g_text.data() + vector[0]);
            out += ';';
            at = vector[1] == vector[0] ? vector[1] + 1 : vector[1];
        }
        if (at < length) out.append(g_text.data() + at, g_text.data() + length);
        benchmark::DoNotOptimize(out.data());
    }
    pcre_free(study);
    pcre_free(code);
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(kTextBytes));
}

int64_t ExecAll(const RValue& r) {
    int64_t matches = 0;
    for (;;) {
        RValue found;
        JS_RegExpExec(found, Self(r.pObj), Self(r.pObj), 1, &g_string);
        if (found.Kind() != VALUE_OBJECT) return matches;
        ++matches;
    }
}

void BM_RegExpExec(benchmark::State& state) {
    RValue r = NewRegExp(kExecPattern, "g");
    g_pGlobal->AddValue("benchExec", &r, 0);
    // One untimed pass first: the object table and pools reach the size a
    // pass needs, as they have in a game that has been running.
    ExecAll(r);
    GC_Collect(nullptr);
    int64_t matches = 0;
    for (auto _ : state) {
        matches += ExecAll(r);
        CollectTimed();
    }
    state.SetItemsProcessed(matches);
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(kTextBytes));
}

// PCRE over the whole text, each pair copied out and freed as exec's
// result holds its pieces; the matches found.
int64_t PcreExecAll(const pcre* code, const pcre_extra* study) {
    const int length = static_cast<int>(g_text.size());
    int64_t matches = 0;
    int vector[9];
    int at = 0;
    int pairs;
    while ((pairs = pcre_exec(code, study, g_text.data(), length, at, 0, vector, 9)) > 0) {
        for (int j = 0; j < pairs; ++j) {
            const char* piece = nullptr;
            pcre_get_substring(g_text.data(), vector, pairs, j, &piece);
            benchmark::DoNotOptimize(piece);
            pcre_free_substring(piece);
        }
        at = vector[1];
        ++matches;
    }
    return matches;
}

void BM_RegExpExecPcre(benchmark::State& state) {
    pcre_extra* study = nullptr;
    pcre* code = Compile(kExecPattern, &study);
    int64_t matches = 0;
    for (auto _ : state) matches += PcreExecAll(code, study);
    pcre_free(study);
    pcre_free(code);
    state.SetItemsProcessed(matches);
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(kTextBytes));
}

// The two exec loops alternating pass by pass in one process, each pass
// timed in thread CPU time: the runtime's with its collection, PCRE's with
// its frees. Both passes must find the same matches.
void BM_PairedExec(benchmark::State& state) {
    RValue r = NewRegExp(kExecPattern, "g");
    g_pGlobal->AddValue("benchPairedExec", &r, 0);
    pcre_extra* study = nullptr;
    pcre* code = Compile(kExecPattern, &study);
    const int64_t expected = PcreExecAll(code, study);
    if (ExecAll(r) != expected) state.SkipWithError("exec and PCRE found different matches");
    GC_Collect(nullptr);
    bool same = true;
    RunPaired(
        state,
        [&] {
            const double start = ThreadSeconds();
            same &= ExecAll(r) == expected;
            CollectTimed();
            return ThreadSeconds() - start;
        },
        [&] {
            const double start = ThreadSeconds();
            same &= PcreExecAll(code, study) == expected;
            return ThreadSeconds() - start;
        },
        expected);
    if (!same) state.SkipWithError("a pass found other matches");
    pcre_free(study);
    pcre_free(code);
}

// What exec's results cost alone: as many Arrays of three strings with
// "index" and "input" as the exec loop makes, without matching.
void MakeResultArrays(const RValue* pieces) {
    for (int i = 0; i < 16384; ++i) {
        RValue a;
        ZKObjectBase* store = JS_NewArray(&a, 3);
        for (uint32_t j = 0; j < 3; ++j) JS_ArraySetElement(store, j, &pieces[j]);
        a.pObj->AddReal("index", i, JS_ATTR_ALL);
        a.pObj->AddValue("input", &g_string, JS_ATTR_ALL);
    }
}

void BM_ExecResultArrays(benchmark::State& state) {
    RValue pieces[3];
    for (RValue& p : pieces) SetStringValue(&p, "user1");
    MakeResultArrays(pieces);
    GC_Collect(nullptr);
    int64_t made = 0;
    for (auto _ : state) {
        MakeResultArrays(pieces);
        made += 16384;
        CollectTimed();
    }
    state.SetItemsProcessed(made);
}

}  // namespace

BENCHMARK(BM_Split)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SplitBaseline)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Replace)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReplaceBaseline)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReplacePcre)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RegExpExec)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RegExpExecPcre)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ExecResultArrays)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PairedExec)
    ->Name("paired/exec")
    ->UseManualTime()
    ->MinTime(3.0)
    ->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    MemoryManager::Init();
    Engine_InstallHooks();
    Setup();
    RatioReporter reporter;
    if (!RunBenchmarks(&argc, argv, &reporter)) return 1;
    const double bytes = static_cast<double>(kTextBytes);
    auto nsPerByte = [&](const char* name) {
        const auto it = reporter.cpuTimes.find(name);
        return it == reporter.cpuTimes.end() ? 0.0 : it->second * 1e6 / bytes;  // milliseconds per run
    };
    std::printf("\n1 MB text, CPU time per byte:\n");
    const struct {
        const char* label;
        const char* run;
        const char* baseline;
    } rows[] = {
        {"split(',') / memchr split", "BM_Split", "BM_SplitBaseline"},
        {"replace(/,/g) / memchr replace", "BM_Replace", "BM_ReplaceBaseline"},
        {"replace(/,/g) / PCRE replace", "BM_Replace", "BM_ReplacePcre"},
        {"exec loop / PCRE exec loop", "BM_RegExpExec", "BM_RegExpExecPcre"},
    };
    for (const auto& r : rows) {
        const double a = nsPerByte(r.run), b = nsPerByte(r.baseline);
        if (a > 0 && b > 0) {
            std::printf("  %-32s %6.2f  (%.2f ns/byte / %.2f ns/byte)\n", r.label, a / b, a, b);
        }
    }
    const auto exec = reporter.nsPerItem.find("BM_RegExpExec");
    const auto pcre = reporter.nsPerItem.find("BM_RegExpExecPcre");
    const auto arrays = reporter.nsPerItem.find("BM_ExecResultArrays");
    if (exec != reporter.nsPerItem.end() && pcre != reporter.nsPerItem.end() && arrays != reporter.nsPerItem.end()) {
        std::printf("  per match: exec %.0f ns, PCRE %.0f ns, of exec the result Array alone %.0f ns\n", exec->second,
                    pcre->second, arrays->second);
    }
    // Exec's passes allocate and miss the caches: the ratio of all pairs is
    // the figure, the fastest passes' ratio is shown beside it.
    if (const double all = reporter.Counter("paired/exec", "ratio", 0); all > 0) {
        std::printf("  exec loop / PCRE exec loop, alternating in one process: all pairs %.2f, median pair %.2f, fastest passes %.2f\n",
                    all, reporter.Counter("paired/exec", "ratio_med", 0), reporter.Counter("paired/exec", "ratio_min", 0));
    }
    return 0;
}
