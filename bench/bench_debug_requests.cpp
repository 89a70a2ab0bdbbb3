// One remote-debugger request of many watches that never end (each a single
// branch to itself), against one such watch alone, on the engine as the
// runner starts it. The request is the largest a tool may send (52,000
// watches of 20 bytes, just under the request bound); the ratio (request /
// one watch, CPU time) is how many watches' worth of work one request may
// hold the frame for. The same for watches that end at once.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "bench/bench_objects.h"
#include "bench/ratio_reporter.h"
#include "engine/net/debug_protocol.h"
#include "engine/net/debug_requests.h"
#include "engine/net/packet_format.h"
#include "engine/runtime/runtime_error.h"
#include "engine/script/vm/vm_buffer.h"
#include "tests/common/vm_assembler.h"

namespace {

std::vector<uint8_t> Watches(const char* text, uint32_t count) {
    std::string error;
    const std::unique_ptr<VMWriteBuffer> code = VM_Assemble(text, &error);
    if (!code) {
        std::fprintf(stderr, "the watch does not assemble: %s\n", error.c_str());
        std::exit(1);
    }
    CDebugWriter w;
    w.U32(kDebuggerMagic);
    w.U32(kDebugRequestTag);
    w.U32(0);
    w.U32(DEBUG_CMD_WATCHES);
    w.U32(count);
    for (uint32_t k = 0; k < count; ++k) {
        w.S32(-1);
        w.U32(static_cast<uint32_t>(code->m_length));
        w.Bytes(code->m_pCode, static_cast<size_t>(code->m_length));
        w.U32(0);
        w.U32(0);
    }
    w.PatchU32(8, static_cast<uint32_t>(w.Size()));
    return w.Data();
}

void Run(benchmark::State& state, const char* text) {
    const std::vector<uint8_t> request = Watches(text, static_cast<uint32_t>(state.range(0)));
    CDebugWriter reply;
    for (auto _ : state) {
        if (!Debug_HandleRequest(request.data(), request.size(), &reply)) state.SkipWithError("no reply");
        benchmark::DoNotOptimize(reply.Size());
    }
    state.counters["request_bytes"] = static_cast<double>(request.size());
}

void BM_LoopingWatches(benchmark::State& state) {
    Run(state, "here: branch @here");
}

// Watches that end at once cost their preparation, which the request's
// bound counts as so many steps.
void BM_QuickWatches(benchmark::State& state) {
    Run(state, "push.i 7\nreturn.i");
}

}  // namespace

BENCHMARK(BM_LoopingWatches)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoopingWatches)->Arg(52000)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_QuickWatches)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_QuickWatches)->Arg(52000)->Iterations(1)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    BenchEngine_Start();
    RuntimeError_SetPolicy(RuntimeErrorPolicy::Record);
    RatioReporter reporter;
    if (!RunBenchmarks(&argc, argv, &reporter)) return 1;
    for (const char* name : {"BM_LoopingWatches", "BM_QuickWatches"}) {
        const std::string base = name;
        const auto one = reporter.cpuTimes.find(base + "/1");
        const auto many = reporter.cpuTimes.find(base + "/52000/iterations:1");
        if (one == reporter.cpuTimes.end() || many == reporter.cpuTimes.end()) continue;
        std::printf("%s: 52,000 in one request / one alone (CPU time): %.1f\n", name,
                    many->second / one->second * (base == "BM_QuickWatches" ? 1000.0 : 1.0));
    }
    return 0;
}
