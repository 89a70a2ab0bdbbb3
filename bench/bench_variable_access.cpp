// Variable access by id on an instance that holds 300 user variables:
// GetVariableById and SetVariableById of the built-in x and of a user
// variable, against the same reads and writes done directly in C++ on the
// same instance (the field i_x, and the user variable's cell found once).
// The ratios (by id / direct) are printed after the runs.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "app/engine_modules.h"
#include "bench/ratio_reporter.h"
#include "engine/builtins/variables/builtin_variable_families.h"
#include "engine/builtins/variables/builtin_variable_parts.h"
#include "engine/runtime/console.h"
#include "engine/runtime/instance.h"
#include "engine/runtime/memory_manager.h"
#include "engine/runtime/rvalue.h"
#include "engine/script/builtin_variables.h"
#include "engine/script/variable_access.h"
#include "engine/script/variable_names.h"

namespace {

constexpr int32_t kUserVariables = 300;
// Must stay below kUserVariables. The by-id rows and the direct rows use this same slot, so both
// sides of a ratio touch the same cell.
constexpr int32_t kProbeSlot = 217;

CInstance* g_instance = nullptr;
int32_t g_idX = -1;
int32_t g_idUser = -1;

// Builds the state the rows share: variable names v0 to v299, the built-in variable table, the two
// ids and one instance. The built-in table is initialised before x is looked up in it.
void Setup() {
    Console_SetSilent(true);
    InitVariableNames(0, kUserVariables);
    for (int32_t slot = 0; slot < kUserVariables; ++slot) {
        AddVariableName(std::string("v").append(std::to_string(slot)).c_str(), VARIABLE_SCOPE_INSTANCE, slot);
    }
    InitBuiltinVariables();
    g_idX = FindBuiltinVariable("x");
    // A user variable's id is its slot offset by VARIABLE_ID_USER_BASE, so this names slot 217,
    // registered above as v217.
    g_idUser = VARIABLE_ID_USER_BASE + kProbeSlot;
    g_instance = new CInstance(10, 20, 100001, -1, false);
    // Every slot gets a value before timing, slot 217 holding 217, so the probe reads a real among
    // 300 filled variables.
    for (int32_t slot = 0; slot < kUserVariables; ++slot) {
        *g_instance->LocateSlot(slot) = RValue::Real(slot);
    }
}

// Undoes Setup in reverse, the instance going first.
void Teardown() {
    delete g_instance;
    FreeBuiltinVariables();
    Variable_FreeAll();
}

void BM_GetById_X(benchmark::State& state) {
    RValue out;
    for (auto _ : state) {
        GetVariableById(g_instance, g_idX, BUILTIN_NO_INDEX, &out);
        benchmark::DoNotOptimize(out.val);
    }
}

void BM_Direct_GetX(benchmark::State& state) {
    RValue out;
    // The pointer itself is volatile, so it is loaded again on every pass and the compiler cannot
    // move the read of i_x out of the loop.
    CInstance* volatile instance = g_instance;
    for (auto _ : state) {
        out = RValue::Real(instance->i_x);
        benchmark::DoNotOptimize(out.val);
    }
}

void BM_SetById_X(benchmark::State& state) {
    // Grows by one a pass (0, 1, 2 and so on), so the value written is not a constant the compiler
    // could fold.
    double v = 0;
    for (auto _ : state) {
        const RValue value = RValue::Real(v);
        SetVariableById(g_instance, g_idX, BUILTIN_NO_INDEX, &value);
        v += 1;
    }
    benchmark::DoNotOptimize(g_instance->i_x);
}

void BM_Direct_SetX(benchmark::State& state) {
    double v = 0;
    CInstance* volatile instance = g_instance;
    for (auto _ : state) {
        const RValue value = RValue::Real(v);
        // The direct write goes through SetPosition, with the current y handed back unchanged, and
        // includes the narrowing from double to float.
        instance->SetPosition(static_cast<float>(value.val), instance->i_y);
        v += 1;
    }
    benchmark::DoNotOptimize(g_instance->i_x);
}

void BM_GetById_User(benchmark::State& state) {
    RValue out;
    for (auto _ : state) {
        GetVariableById(g_instance, g_idUser, BUILTIN_NO_INDEX, &out);
        benchmark::DoNotOptimize(out.val);
    }
}

void BM_Direct_GetUser(benchmark::State& state) {
    RValue out;
    // The slot is located once, outside the timed loop, so the direct row pays only for the
    // volatile pointer's reload and the copy of the value.
    RValue* volatile cell = g_instance->LocateSlot(kProbeSlot);
    for (auto _ : state) {
        out = *cell;
        benchmark::DoNotOptimize(out.val);
    }
}

void BM_SetById_User(benchmark::State& state) {
    double v = 0;
    for (auto _ : state) {
        const RValue value = RValue::Real(v);
        SetVariableById(g_instance, g_idUser, BUILTIN_NO_INDEX, &value);
        v += 1;
    }
}

void BM_Direct_SetUser(benchmark::State& state) {
    double v = 0;
    // Reloading the volatile pointer on each pass keeps the compiler from merging the stores into
    // one final store.
    RValue* volatile cell = g_instance->LocateSlot(kProbeSlot);
    for (auto _ : state) {
        *cell = RValue::Real(v);
        v += 1;
    }
}

}  // namespace

// The function names registered here become the keys of reporter.times, so they must match the
// strings in main's pairs table.
BENCHMARK(BM_GetById_X);
BENCHMARK(BM_Direct_GetX);
BENCHMARK(BM_SetById_X);
BENCHMARK(BM_Direct_SetX);
BENCHMARK(BM_GetById_User);
BENCHMARK(BM_Direct_GetUser);
BENCHMARK(BM_SetById_User);
BENCHMARK(BM_Direct_SetUser);

int main(int argc, char** argv) {
    MemoryManager::Init();
    Engine_InstallHooks();
    Setup();
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const char* pairs[][3] = {
        {"BM_GetById_X", "BM_Direct_GetX", "read x"},
        {"BM_SetById_X", "BM_Direct_SetX", "write x"},
        {"BM_GetById_User", "BM_Direct_GetUser", "read a user variable"},
        {"BM_SetById_User", "BM_Direct_SetUser", "write a user variable"},
    };
    std::printf("\nby id / direct (instance with %d user variables):\n", kUserVariables);
    for (const auto& p : pairs) {
        const auto byId = reporter.times.find(p[0]);
        const auto direct = reporter.times.find(p[1]);
        // A row left out by a benchmark filter has no entry, so its pair is skipped.
        if (byId == reporter.times.end() || direct == reporter.times.end()) continue;
        // With no unit set on the rows, times are in nanoseconds: 12 ns by id against 4 ns direct
        // would print 3.00.
        std::printf("  %-22s %6.2f  (%.2f ns / %.2f ns)\n", p[2], byId->second / direct->second,
                    byId->second, direct->second);
    }
    benchmark::Shutdown();
    // The rows read g_instance, so it is freed only after they have all run.
    Teardown();
    return 0;
}
