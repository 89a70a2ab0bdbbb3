// The script object runtime's JSON: JSON.parse of a 1 MB document into
// plain objects and Arrays, and JSON.stringify of the parsed document,
// against json-c doing the same work on the same text (parse into its own
// tree and free it; write the text of the tree it parsed). Both parse sides
// pay for giving the tree back: json-c's free and the runtime's release and
// collection are timed. The runtime is set
// up as the runner sets it up (the global environment on the global object),
// with the memory manager on. The ratios runtime / json-c are printed after
// the runs.
#include <benchmark/benchmark.h>
#include <json-c/json.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "app/engine_modules.h"
#include "bench/ratio_reporter.h"
#include "engine/objrt/js_environment.h"
#include "engine/objrt/js_lib_json.h"
#include "engine/objrt/js_runtime.h"
#include "engine/runtime/console.h"
#include "engine/runtime/memory_manager.h"
#include "engine/runtime/object_base.h"
#include "engine/script/gc_collector.h"
#include "engine/script/global_object.h"
#include "engine/script/variable_names.h"

namespace {

constexpr size_t kDocumentBytes = 1 << 20;

std::string g_text;

// A save-game-like document: an array of records with numbers, strings,
// booleans, a nested object and a short array each, grown to 1 MB.
std::string MakeDocument() {
    std::string text = "[";
    char record[512];
    for (int i = 0; text.size() < kDocumentBytes; ++i) {
        std::snprintf(record, sizeof record,
                      "%s{\"id\": %d, \"name\": \"zombie_%d\", \"hp\": %.2f, \"alive\": %s, "
                      "\"pos\": {\"x\": %.3f, \"y\": %.3f, \"z\": 0}, \"tags\": [\"slow\", \"loud\", %d], "
                      "\"note\": \"line\\nwith \\\"quotes\\\" and \\u00e9\"}",
                      i ? ", " : "", i, i, 100.0 + i % 37 * 0.25, i % 3 ? "true" : "false", i * 1.5,
                      -i * 0.75, i % 7);
        text += record;
    }
    return text + "]";
}

void Setup() {
    Console_SetSilent(true);
    InitVariableNames(0, 0);
    g_pGlobal = ZKObjectBase::Alloc(0, VALUE_UNSET, false);
    JS_ResetRuntime();
    JS_SetRuntimeOn(true);
    JS_InitGlobalEnvironment();
    g_text = MakeDocument();
}

void BM_JsJsonParse(benchmark::State& state) {
    RValue text = RValue::Text(g_text.c_str());
    for (auto _ : state) {
        RValue result;
        JS_JsonParse(result, nullptr, nullptr, 1, &text);
        if (result.Kind() != VALUE_OBJECT) std::abort();
        result.ReleaseAndClear();
        GC_Collect(nullptr);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * g_text.size()));
}

void BM_JsonCParse(benchmark::State& state) {
    for (auto _ : state) {
        json_tokener* tokener = json_tokener_new();
        json_object* json = json_tokener_parse_ex(tokener, g_text.c_str(), static_cast<int>(g_text.size() + 1));
        json_tokener_free(tokener);
        if (!json) std::abort();
        json_object_put(json);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * g_text.size()));
}

void BM_JsJsonStringify(benchmark::State& state) {
    RValue text = RValue::Text(g_text.c_str());
    RValue document;
    JS_JsonParse(document, nullptr, nullptr, 1, &text);
    // The parsed document stays reachable from the global object.
    JSRuntime.global->AddValue("document", &document, 7);
    size_t written = 0;
    for (auto _ : state) {
        RValue result;
        JS_JsonStringify(result, nullptr, nullptr, 1, &document);
        written = result.pString->m_Length;
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * g_text.size()));
    state.counters["bytes_written"] = static_cast<double>(written);
}

void BM_JsonCStringify(benchmark::State& state) {
    json_object* json = json_tokener_parse(g_text.c_str());
    size_t written = 0;
    for (auto _ : state) {
        size_t length = 0;
        const char* out = json_object_to_json_string_length(json, JSON_C_TO_STRING_SPACED, &length);
        benchmark::DoNotOptimize(out);
        written = length;
    }
    json_object_put(json);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * g_text.size()));
    state.counters["bytes_written"] = static_cast<double>(written);
}

}  // namespace

BENCHMARK(BM_JsJsonParse)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_JsonCParse)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_JsJsonStringify)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_JsonCStringify)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    MemoryManager::Init();
    Engine_InstallHooks();
    Setup();
    RatioReporter reporter;
    if (!RunBenchmarks(&argc, argv, &reporter)) return 1;
    std::printf("\nJSON of a %zu-byte document, CPU time:\n", g_text.size());
    const struct {
        const char* label;
        const char* runtime;
        const char* baseline;
    } pairs[] = {{"parse", "BM_JsJsonParse", "BM_JsonCParse"},
                 {"stringify", "BM_JsJsonStringify", "BM_JsonCStringify"}};
    for (const auto& p : pairs) {
        const auto r = reporter.cpuTimes.find(p.runtime);
        const auto b = reporter.cpuTimes.find(p.baseline);
        if (r == reporter.cpuTimes.end() || b == reporter.cpuTimes.end()) continue;
        std::printf("  %-9s runtime / json-c  %5.2f  (%.2f ms / %.2f ms)\n", p.label, r->second / b->second,
                    r->second, b->second);
    }
    return 0;
}
