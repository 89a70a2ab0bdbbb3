// The bytecode machine against compiled code doing the same work on the same
// engine: a loop summing 1 .. 1,000,000 in two locals, a chain of 100 nested
// script calls, and a with-statement over the 1,000 instances of an object
// adding 1 to an instance variable of each. The compiled side is written the
// way the compiled game writes it (values as RValue, stack-trace frames,
// variables through their name records, WithStatement). The ratios
// (bytecode / compiled, CPU time) are printed after the runs, from the rows
// that time each side alone and from the paired rows that alternate the two
// sides in one process (bench/paired_runs.h): the ratio of their fastest
// passes holds from one process to the next where the first rows' does not.
// Lua 5.4 does the loop (with its integer and its float for) and the chain
// in a child on the same cores, its passes alternating with the bytecode's
// in paired rows of their own (bench/lua_yardstick.h), and the ratios over
// Lua are printed beside those over compiled code.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "bench/bench_objects.h"
#include "bench/lua_yardstick.h"
#include "bench/paired_runs.h"
#include "bench/ratio_reporter.h"
#include "engine/builtins/variables/builtin_variable_families.h"
#include "engine/builtins/variables/builtin_variable_parts.h"
#include "engine/room/room.h"
#include "engine/room/run_rooms.h"
#include "engine/runtime/instance.h"
#include "engine/runtime/rvalue.h"
#include "engine/script/builtin_variables.h"
#include "engine/script/code.h"
#include "engine/script/compiled_calls.h"
#include "engine/script/compiled_variables.h"
#include "engine/script/scripts.h"
#include "engine/script/stack_trace.h"
#include "engine/script/variable_names.h"
#include "engine/script/vm/vm_buffer.h"
#include "engine/script/vm/vm_frame.h"
#include "engine/script/with_iterator.h"
#include "tests/common/vm_assembler.h"

namespace {

constexpr int kLoopEnd = 1000000;
constexpr int kChainDepth = 100;
constexpr int kCrowd = 1000;
// Chains a paired pass runs (and a Lua pass).
constexpr int kChainPass = 300;

// The same work in Lua (bench/lua_yardstick.h): the sum with Lua's integer
// and its float for, and the chain as a local recursive function,
// kChainPass chains a pass.
constexpr const char* kLuaWork = R"lua(
works.loop_int = function()
  local s = 0
  for i = 1, 1000000 do s = s + i end
  if s ~= 500000500000 then error("loop_int") end
end
works.loop_float = function()
  local s = 0.0
  for i = 1.0, 1000000.0 do s = s + i end
  if s ~= 500000500000 then error("loop_float") end
end
local function chain(n)
  if n <= 0 then return 0 end
  return chain(n - 1) + 1
end
works.chain = function()
  local t = 0
  for _ = 1, 300 do t = t + chain(100) end
  if t ~= 30000 then error("chain") end
end
)lua";
static_assert(kChainPass == 300, "the Lua chain pass runs 300 chains");

LuaChild g_lua;

// s = 0; for (i = 1; i <= 1000000; i += 1) s += i; return s (locals 0 and 1).
constexpr const char* kLoopCode =
    "push.i 0\npop.v.i v:-7:100000\npush.i 1\npop.v.i v:-7:100001\n"
    "top: push.v v:-7:100001\npush.i 1000000\ncompare.i.v le\nbranchfalse @end\n"
    "push.v v:-7:100000\npush.v v:-7:100001\nadd.v.v\npop.v.v v:-7:100000\n"
    "push.v v:-7:100001\npush.i 1\nadd.i.v\npop.v.v v:-7:100001\nbranch @top\n"
    "end: push.v v:-7:100000\nreturn.v";
// scr_chain(n): n <= 0 ? 0 : scr_chain(n - 1) + 1.
constexpr const char* kChainCode =
    "push.v v:-13:0\npush.d 0\ncompare.d.v le\nbranchfalse @rec\npush.d 0\nreturn.d\n"
    "rec: push.v v:-13:0\npush.d 1\nsub.d.v\ncall.i 100000 #1\npush.d 1\nadd.d.v\nreturn.v";
// with (obj_crowd) hp += 1 (object 0, instance variable slot 0).
constexpr const char* kWithCode =
    "push.i 0\npushwith @e\nt: push.v v:-1:100000\npush.d 1\nadd.d.v\npop.v.v v:-1:100000\n"
    "e: popwith @t";

CompiledVariableRef g_hp = {"hp", 100000};

RValue* vtl_Script_scr_chain(CInstance* self, CInstance* other, RValue* result, int argc, RValue** args) {
    StackTraceScope frame("vtl_Script_scr_chain");
    RValue argument0;
    if (argc > 0) argument0 = *args[0];
    frame.SetLine(1);
    if (!(0 < argument0)) {
        *result = RValue::Real(0);
        return result;
    }
    frame.SetLine(2);
    RValue inner;
    CallScript(vtl_Script_scr_chain, self, other, inner, argument0 - 1);
    *result = inner + 1;
    return result;
}

RValue CompiledLoop() {
    StackTraceScope frame("vtl_sum");
    frame.SetLine(1);
    RValue s = RValue::Real(0);
    for (RValue i = RValue::Real(1); !(kLoopEnd < i); i += 1) s += i;
    return s;
}

void CompiledWith(CInstance* self, CInstance* other) {
    StackTraceScope frame("vtl_with");
    frame.SetLine(1);
    for (WithStatement with(self, other, 0); with.More(); with.Next()) Var(self, g_hp) += 1;
}

std::unique_ptr<CCode> MakeCode(const char* text, const char* name, int32_t locals) {
    std::string error;
    auto buffer = VM_Assemble(text, &error, locals);
    auto code = std::make_unique<CCode>(-1, 0);
    if (!buffer || !VMPrepareCode(buffer.get())) {
        std::fprintf(stderr, "%s: %s\n", name, buffer ? buffer->m_error.c_str() : error.c_str());
        std::exit(1);
    }
    code->m_pName = name;
    code->m_pVMBuffer = buffer.release();
    return code;
}

struct World {
    BenchObjects objects;
    CRoom room;
    std::unique_ptr<CCode> loop, chain, with;
    CInstance* first = nullptr;

    World() {
        objects.file.AddObject("obj_crowd");
        objects.file.AddScript("scr_chain");
        objects.Load();
        InitBuiltinVariables();
        InitVariableNames(0, 1);
        AddVariableName("hp", VARIABLE_SCOPE_INSTANCE, 0);
        const std::vector<uint8_t> bytes = objects.file.Build();
        const vtwriter::ChunkSpan scpt = vtwriter::FindChunk(bytes, "SCPT");
        CDataView view(bytes.data(), bytes.size());
        view.SetChunk("SCPT", scpt.data, scpt.data + scpt.length);
        if (!Script_Load(view)) {
            std::fprintf(stderr, "the script table did not load: %s\n", view.Error().c_str());
            std::exit(1);
        }
        loop = MakeCode(kLoopCode, "vtl_sum", 2);
        chain = MakeCode(kChainCode, "vtl_Script_scr_chain", 0);
        Script_Get(0)->m_pCode = chain.get();
        with = MakeCode(kWithCode, "vtl_with", 0);
        RunRooms.current = &room;
        for (int i = 0; i < kCrowd; ++i) {
            auto* instance = new CInstance(static_cast<float>(i), 0, 100001 + i, 0, true);
            *instance->LocateSlot(0) = RValue::Real(0);
            InstanceIdMap().Insert(instance->i_id, instance);
            room.AddToActiveByDepth(instance);
            if (!first) first = instance;
        }
    }
    ~World() {
        room.DeleteActiveInstances();
        RunRooms.current = nullptr;
        Script_Get(0)->m_pCode = nullptr;
        Script_FreeAll();
        Variable_FreeAll();
        FreeBuiltinVariables();
    }
};

World* g_world = nullptr;

void Check(bool ok, const RValue& result, double expected, const char* what) {
    if (ok && result.Kind() == VALUE_REAL && result.val == expected) return;
    std::fprintf(stderr, "%s gave kind %u value %.17g (expected %.17g)\n", what, result.Kind(), result.val, expected);
    std::exit(1);
}

// One run of each side's work, checked; the single rows and the paired rows
// both call these, so the two measure the same work.
void BytecodeLoop() {
    RValue result;
    const bool ok = VMExecute(g_world->loop.get(), nullptr, nullptr, &result, nullptr, 0, nullptr);
    Check(ok, result, 500000500000.0, "the bytecode loop");
}

void CompiledLoopChecked() {
    const RValue result = CompiledLoop();
    Check(true, result, 500000500000.0, "the compiled loop");
}

void BytecodeChain() {
    RValue argument = RValue::Real(kChainDepth);
    RValue result;
    const bool ok = VMExecute(g_world->chain.get(), nullptr, nullptr, &result, nullptr, 1, &argument);
    Check(ok, result, kChainDepth, "the bytecode chain");
}

void CompiledChain() {
    RValue argument = RValue::Real(kChainDepth);
    RValue* args[1] = {&argument};
    RValue result;
    vtl_Script_scr_chain(nullptr, nullptr, &result, 1, args);
    Check(true, result, kChainDepth, "the compiled chain");
}

void BytecodeWith() {
    if (!VMExecute(g_world->with.get(), nullptr, nullptr, nullptr, nullptr, 0, nullptr)) std::exit(1);
}

void CompiledWithOnce() { CompiledWith(nullptr, nullptr); }

void BM_Bytecode_Loop(benchmark::State& state) {
    for (auto _ : state) BytecodeLoop();
}

void BM_Compiled_Loop(benchmark::State& state) {
    for (auto _ : state) CompiledLoopChecked();
}

void BM_Bytecode_Chain(benchmark::State& state) {
    for (auto _ : state) BytecodeChain();
}

void BM_Compiled_Chain(benchmark::State& state) {
    for (auto _ : state) CompiledChain();
}

void BM_Bytecode_With(benchmark::State& state) {
    for (auto _ : state) BytecodeWith();
    state.SetItemsProcessed(state.iterations() * kCrowd);
}

void BM_Compiled_With(benchmark::State& state) {
    for (auto _ : state) CompiledWithOnce();
    state.SetItemsProcessed(state.iterations() * kCrowd);
}

// [paired rows] ---------------------------------------------------------------
//
// A pass runs its side's work count times, timed in thread CPU time; a call
// of a few microseconds is batched to about a millisecond a pass so that the
// clock's own cost does not weigh. The bytecode is the row's side, the
// compiled code its base.

template <void (*Work)()>
double Pass(int count) {
    const double start = ThreadSeconds();
    for (int i = 0; i < count; ++i) Work();
    return ThreadSeconds() - start;
}

// Count calls a pass, each call handling items items.
template <void (*Bytecode)(), void (*Compiled)(), int count, int items>
void BM_Paired(benchmark::State& state) {
    RunPaired(
        state, [] { return Pass<Bytecode>(count); }, [] { return Pass<Compiled>(count); },
        int64_t{count} * items);
}

// Lua's works, by the number a row names them with.
constexpr const char* kLuaWorks[] = {"loop_int", "loop_float", "chain"};

// A paired row of the bytecode's work against one of Lua's: count calls
// of the bytecode's a pass against a pass of Lua's work kLuaWorks[work].
template <void (*Bytecode)(), int count, int work>
void BM_AgainstLua(benchmark::State& state) {
    if (!g_lua.running()) {
        state.SkipWithError(g_lua.why().c_str());
        return;
    }
    bool failed = false;
    RunPaired(
        state, [] { return Pass<Bytecode>(count); },
        [&failed] {
            const double seconds = g_lua.Pass(kLuaWorks[work]);
            failed = failed || seconds < 0;
            return seconds > 0 ? seconds : 1.0;
        },
        count);
    if (failed) state.SkipWithError("lua5.4 failed on the yardstick program");
}

}  // namespace

BENCHMARK(BM_Bytecode_Loop)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Compiled_Loop)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Bytecode_Chain)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Compiled_Chain)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Bytecode_With)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Compiled_With)->Unit(benchmark::kMicrosecond);
// A loop pass is long and few fit a second; three give each side enough
// passes to meet a moment with the core to itself.
BENCHMARK(BM_Paired<BytecodeLoop, CompiledLoopChecked, 1, 1>)
    ->Name("paired/loop")
    ->UseManualTime()
    ->MinTime(3.0)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Paired<BytecodeChain, CompiledChain, kChainPass, 1>)
    ->Name("paired/chain")
    ->UseManualTime()
    ->MinTime(1.0)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Paired<BytecodeWith, CompiledWithOnce, 30, kCrowd>)
    ->Name("paired/with")
    ->UseManualTime()
    ->MinTime(1.0)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_AgainstLua<BytecodeLoop, 1, 0>)
    ->Name("lua/loop_int")
    ->UseManualTime()
    ->MinTime(3.0)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AgainstLua<BytecodeLoop, 1, 1>)
    ->Name("lua/loop_float")
    ->UseManualTime()
    ->MinTime(3.0)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AgainstLua<BytecodeChain, kChainPass, 2>)
    ->Name("lua/chain")
    ->UseManualTime()
    ->MinTime(1.0)
    ->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv) {
    BenchEngine_Start();
    g_world = new World();
    g_lua.Start(kLuaWork);
    RatioReporter reporter;
    if (!RunBenchmarks(&argc, argv, &reporter)) return 1;
    const char* pairs[][4] = {
        {"BM_Bytecode_Loop", "BM_Compiled_Loop", "paired/loop", "sum 1 .. 1,000,000"},
        {"BM_Bytecode_Chain", "BM_Compiled_Chain", "paired/chain", "100 nested script calls"},
        {"BM_Bytecode_With", "BM_Compiled_With", "paired/with", "with over 1,000 instances"},
    };
    std::printf("\nbytecode / compiled (CPU time), each side run alone:\n");
    for (const auto& p : pairs) {
        const auto bytecode = reporter.cpuTimes.find(p[0]);
        const auto compiled = reporter.cpuTimes.find(p[1]);
        if (bytecode == reporter.cpuTimes.end() || compiled == reporter.cpuTimes.end()) continue;
        std::printf("  %-28s %6.2f  (%.3f / %.3f)\n", p[3], bytecode->second / compiled->second,
                    bytecode->second, compiled->second);
    }
    std::printf("\nbytecode / compiled (CPU time), alternating in one process:\n");
    std::printf("  %-28s %8s %8s %8s   %s\n", "", "fastest", "all", "median",
                "fastest passes, us (bytecode / compiled)");
    for (const auto& p : pairs) {
        const double fastest = reporter.Counter(p[2], "ratio_min", 0);
        if (fastest <= 0) continue;
        std::printf("  %-28s %8.2f %8.2f %8.2f   %.1f / %.1f\n", p[3], fastest,
                    reporter.Counter(p[2], "ratio", 0), reporter.Counter(p[2], "ratio_med", 0),
                    reporter.Counter(p[2], "side_min_us", 0), reporter.Counter(p[2], "base_min_us", 0));
    }
    std::printf("\nbytecode / Lua 5.4 (CPU time), alternating with lua5.4 run as a child on the same cores:\n");
    if (!g_lua.running()) {
        std::printf("  %s\n", g_lua.why().c_str());
    } else {
        std::printf("  %-36s %8s %8s %8s   %s\n", "", "fastest", "all", "median",
                    "fastest passes, us (bytecode / Lua)");
        const char* rows[][2] = {
            {"lua/loop_int", "sum 1 .. 1,000,000 / integer for"},
            {"lua/loop_float", "sum 1 .. 1,000,000 / float for"},
            {"lua/chain", "100 nested script calls"},
        };
        for (const auto& r : rows) {
            const double fastest = reporter.Counter(r[0], "ratio_min", 0);
            if (fastest <= 0) continue;
            std::printf("  %-36s %8.2f %8.2f %8.2f   %.1f / %.1f\n", r[1], fastest, reporter.Counter(r[0], "ratio", 0),
                        reporter.Counter(r[0], "ratio_med", 0), reporter.Counter(r[0], "side_min_us", 0),
                        reporter.Counter(r[0], "base_min_us", 0));
        }
    }
    delete g_world;
    return 0;
}
