// The Misc family in a game started as the runner starts it.
//
// 1. external_call of a native function of two doubles (vt_add of the tests'
//    library, in the game's folder) through the built-in table, against
//    calling the same function through a function pointer: ns per call and
//    the ratio.
// 2. date_create_datetime followed by date_datetime_string through the table,
//    against mktime and strftime on the same dates: dates per second and the
//    ratio of the times.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <ctime>
#include <string>

#include "bench/ratio_reporter.h"
#include "bench/runner_game.h"
#include "engine/net/external_library.h"
#include "engine/runtime/console.h"
#include "engine/runtime/rvalue.h"
#include "engine/script/builtin_functions.h"
#include "engine/script/compiled_calls.h"
#include "engine/support/save_area.h"

namespace {

CompiledFunctionRef g_define = {"external_define", -1};
CompiledFunctionRef g_call = {"external_call", -1};
CompiledFunctionRef g_create = {"date_create_datetime", -1};
CompiledFunctionRef g_string = {"date_datetime_string", -1};

// Both are set in main from the same external_define call, before any benchmark runs, so the two
// call benchmarks reach the same native function.
double g_id = -1;
double (*g_add)(double, double) = nullptr;

void GetLink(CompiledGameLink* link) {
    *link = CompiledGameLink{};
}

void BM_PointerCall(benchmark::State& state) {
    // The volatile pointer is read again on every pass, so the compiler can neither inline the
    // target nor assume what it is. Feeding sum back makes each call wait for the one before.
    double (*volatile add)(double, double) = g_add;
    double sum = 0;
    for (auto _ : state) sum = add(sum, 1.0);
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(state.iterations());
}

void BM_ExternalCall(benchmark::State& state) {
    RValue result, id = RValue::Real(g_id), a = RValue::Real(0), b = RValue::Real(1);
    for (auto _ : state) {
        CallBuiltin(g_call, nullptr, nullptr, result, id, a, b);
        // The result becomes the next first argument, the same chain as in BM_PointerCall; the
        // cost of copying the value is part of the measured time.
        a = result;
    }
    benchmark::DoNotOptimize(result.val);
    state.SetItemsProcessed(state.iterations());
}

// The same 64 dates for both roads.
struct Date {
    int y, mo, d, h, mi, s;
};
Date DateOf(int i) {
    // Days stop at 28, so every date exists in every month. For i = 63 the fields are 2013, 4, 8,
    // 15, 21, 39: 8 April 2013, 15:21:39.
    return {1990 + i % 40, 1 + i % 12, 1 + i % 28, i % 24, (i * 7) % 60, (i * 13) % 60};
}

void BM_LibcDates(benchmark::State& state) {
    char text[128];
    int i = 0;
    size_t length = 0;
    for (auto _ : state) {
        const Date d = DateOf(i++ & 63);
        struct tm t = {};
        // struct tm counts years from 1900 and months from 0, unlike Date. The -1 in tm_isdst
        // below lets mktime work out whether daylight saving time applies.
        t.tm_year = d.y - 1900;
        t.tm_mon = d.mo - 1;
        t.tm_mday = d.d;
        t.tm_hour = d.h;
        t.tm_min = d.mi;
        t.tm_sec = d.s;
        t.tm_isdst = -1;
        const time_t seconds = mktime(&t);
        struct tm back;
        // The seconds are turned back into fields before formatting, so this road also passes
        // through a single date value, as the built-ins do when one creates the date and the other
        // prints it.
        localtime_r(&seconds, &back);
        length += strftime(text, sizeof text, "%c", &back);
    }
    benchmark::DoNotOptimize(length);
    state.SetItemsProcessed(state.iterations());
}

void BM_TableDates(benchmark::State& state) {
    RValue date, text;
    int i = 0;
    for (auto _ : state) {
        // One item is a create call and a string call together, and the six argument values are
        // built inside the timed loop.
        const Date d = DateOf(i++ & 63);
        CallBuiltin(g_create, nullptr, nullptr, date, RValue::Real(d.y), RValue::Real(d.mo),
                    RValue::Real(d.d), RValue::Real(d.h), RValue::Real(d.mi), RValue::Real(d.s));
        CallBuiltin(g_string, nullptr, nullptr, text, date);
    }
    benchmark::DoNotOptimize(text.kind);
    state.SetItemsProcessed(state.iterations());
}

// Gives 0 for a run that is not in the report, which main takes as a sign to leave out the ratio.
double PerItem(const RatioReporter& r, const char* run) {
    const auto it = r.nsPerItem.find(run);
    return it == r.nsPerItem.end() ? 0.0 : it->second;
}

}  // namespace

int main(int argc, char** argv) {
    Console_SetSilent(true);
    Engine_InstallHooks();
    vtwriter::DataFile file;
    file.Place(file.AddRoom("rm_one", 640, 480), file.AddObject("obj_unit"), 10, 10);
    const std::string path = RunnerGame_Write(file, "bench_misc_builtins");
    RunnerConfig config;
    if (!RunnerGame_Start(config, "bench_misc_builtins", path, GetLink)) {
        std::fprintf(stderr, "the benchmark's game did not start\n");
        return 1;
    }
    for (CompiledFunctionRef* ref : {&g_define, &g_call, &g_create, &g_string}) {
        if (!FindBuiltinFunction(ref->name, &ref->index)) {
            std::fprintf(stderr, "%s is not registered\n", ref->name);
            return 1;
        }
    }
    // The tests' library stands in the game's folder.
    Bundle_SetDirectory(VT_TEST_NATIVE_DIR);
    RValue id;
    // The 2 is the number of arguments, and the two values after it give one type for each. The id
    // that comes back is what external_call takes first.
    CallBuiltin(g_define, nullptr, nullptr, id, RValue::Text("vt_test_extension.so"),
                RValue::Text("vt_add"), RValue::Real(0), RValue::Real(0), RValue::Real(2),
                RValue::Real(0), RValue::Real(0));
    // The id must be checked before use: it becomes an index into ExternalFunctions.entries just
    // below, where a negative number would be out of range.
    if (id.Kind() != VALUE_REAL || id.val < 0) {
        std::fprintf(stderr, "vt_add could not be defined\n");
        return 1;
    }
    g_id = id.val;
    // Taking the address from the engine's own entry spares loading the library a second time. The
    // cast must match vt_add's real signature, two doubles in and one out.
    g_add = reinterpret_cast<double (*)(double, double)>(
        ExternalFunctions.entries[static_cast<size_t>(g_id)]->address);

    benchmark::RegisterBenchmark("pointer_call", BM_PointerCall);
    benchmark::RegisterBenchmark("external_call", BM_ExternalCall);
    benchmark::RegisterBenchmark("libc_dates", BM_LibcDates);
    benchmark::RegisterBenchmark("table_dates", BM_TableDates);
    RatioReporter reporter;
    if (!RunBenchmarks(&argc, argv, &reporter)) return 1;

    const double pointer = PerItem(reporter, "pointer_call");
    const double external = PerItem(reporter, "external_call");
    if (pointer > 0)
        std::printf("\nexternal_call %.2f ns, function pointer %.2f ns per call: ratio %.2f\n",
                    external, pointer, external / pointer);
    // Times are ns per date, so 1e9 divided by them gives dates per second: 500 ns would print as
    // 2000000. The ratio is of times, so above 1 the built-ins are slower.
    const double libc = PerItem(reporter, "libc_dates");
    const double table = PerItem(reporter, "table_dates");
    if (libc > 0)
        std::printf(
            "dates: built-ins %.0f per second, mktime + strftime %.0f per second: "
            "time ratio %.2f\n",
            1e9 / table, 1e9 / libc, table / libc);
    Bundle_SetDirectory(nullptr);
    RunnerGame_Stop(config, path);
    return 0;
}
