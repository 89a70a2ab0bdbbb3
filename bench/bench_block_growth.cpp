// Growing storage, at 10,000, 100,000 and 1,000,000 values, with the memory
// manager set up as the runner sets it up:
//   block/manager    value records appended to a block that grows by half
//                    through MemoryManager::Realloc (bench/growing_block.h)
//   block/realloc    the same steps through the C library's realloc, the new
//                    bytes cleared as the manager's are
//   vector/push      std::vector<RValue>::push_back, the yardstick
//   vector/refill    the same pushes into a vector already that long (cleared
//                    first): what the pushes cost without any growth
// and the engine's growable stores, each growing from empty and refilled
// once grown (the refill is the same appends without growth):
//   list/...         CDS_List::Add of each value
//   stack/grow       CDS_Stack::Push of each value (its capacity grows by 16
//                    slots a step; a cleared stack frees its storage, so it
//                    has no refill row)
//   stream/...       CByteStream::Write of each value record (16 bytes)
//   buffer/...       two buffer_f64 writes a value (16 bytes) into a grow
//                    buffer
//   buffer/pointer   the same growth with each write called through a
//                    buffer pointer whose class the compiler cannot see, as
//                    the buffer_write built-in and the engine's writers call
//   bytes/...        the buffer's yardstick: the same 16 bytes a value (two
//                    doubles) appended to a std::vector<uint8_t>
// Each row is the median of its repetitions in CPU time (page faults and
// system calls are the thread's own); every timed pass includes giving the
// store back. The table at the end gives the time a value and the ratios.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "app/engine_modules.h"
#include "bench/growing_block.h"
#include "bench/ratio_reporter.h"
#include "engine/runtime/byte_stream.h"
#include "engine/runtime/console.h"
#include "engine/runtime/memory_manager.h"
#include "engine/support/buffer.h"
#include "engine/support/ds_list.h"
#include "engine/support/ds_stack_queue.h"

namespace {

const std::vector<long> kSizes = {10000, 100000, 1000000};
constexpr int kRepetitions = 3;

void BM_BlockManager(benchmark::State& state) {
    const long n = state.range(0);
    for (auto _ : state) {
        RValue* records = AppendThroughManager(n);
        benchmark::DoNotOptimize(records);
        MemoryManager::Free(records);
    }
    state.SetItemsProcessed(state.iterations() * n);
}

void BM_BlockRealloc(benchmark::State& state) {
    const long n = state.range(0);
    for (auto _ : state) {
        RValue* records = AppendThroughSystem(n);
        benchmark::DoNotOptimize(records);
        std::free(records);
    }
    state.SetItemsProcessed(state.iterations() * n);
}

void BM_VectorPush(benchmark::State& state) {
    const long n = state.range(0);
    for (auto _ : state) {
        std::vector<RValue> records;
        for (long i = 0; i < n; ++i) records.push_back(RValue::Real(static_cast<double>(i)));
        benchmark::DoNotOptimize(records.data());
    }
    state.SetItemsProcessed(state.iterations() * n);
}

void BM_VectorRefill(benchmark::State& state) {
    const long n = state.range(0);
    std::vector<RValue> records(static_cast<size_t>(n));
    for (auto _ : state) {
        records.clear();
        for (long i = 0; i < n; ++i) records.push_back(RValue::Real(static_cast<double>(i)));
        benchmark::DoNotOptimize(records.data());
    }
    state.SetItemsProcessed(state.iterations() * n);
}

void AddValues(CDS_List& list, long n) {
    for (long i = 0; i < n; ++i) {
        const RValue value = RValue::Real(static_cast<double>(i));
        list.Add(&value);
    }
}

void BM_ListGrow(benchmark::State& state) {
    const long n = state.range(0);
    for (auto _ : state) {
        CDS_List list;
        AddValues(list, n);
        benchmark::DoNotOptimize(list.GetItem(0));
    }
    state.SetItemsProcessed(state.iterations() * n);
}

void BM_ListRefill(benchmark::State& state) {
    const long n = state.range(0);
    CDS_List list;
    AddValues(list, n);
    for (auto _ : state) {
        list.Clear();
        AddValues(list, n);
        benchmark::DoNotOptimize(list.GetItem(0));
    }
    state.SetItemsProcessed(state.iterations() * n);
}

void PushValues(CDS_Stack& stack, long n) {
    for (long i = 0; i < n; ++i) {
        const RValue value = RValue::Real(static_cast<double>(i));
        stack.Push(&value);
    }
}

void BM_StackGrow(benchmark::State& state) {
    const long n = state.range(0);
    for (auto _ : state) {
        CDS_Stack stack;
        PushValues(stack, n);
        benchmark::DoNotOptimize(stack.Top());
    }
    state.SetItemsProcessed(state.iterations() * n);
}

void WriteRecords(CByteStream& stream, long n) {
    for (long i = 0; i < n; ++i) {
        const RValue value = RValue::Real(static_cast<double>(i));
        stream.Write(&value, sizeof value);
    }
}

void BM_StreamGrow(benchmark::State& state) {
    const long n = state.range(0);
    for (auto _ : state) {
        CByteStream stream;
        WriteRecords(stream, n);
        benchmark::DoNotOptimize(stream.GetData());
    }
    state.SetItemsProcessed(state.iterations() * n);
}

void BM_StreamRefill(benchmark::State& state) {
    const long n = state.range(0);
    CByteStream stream;
    WriteRecords(stream, n);
    for (auto _ : state) {
        stream.SetPosition(0);
        WriteRecords(stream, n);
        benchmark::DoNotOptimize(stream.GetData());
    }
    state.SetItemsProcessed(state.iterations() * n);
}

void WriteNumbers(IBuffer& buffer, long n) {
    for (long i = 0; i < n; ++i) {
        const RValue value = RValue::Real(static_cast<double>(i));
        buffer.Write(buffer_f64, &value);
        buffer.Write(buffer_f64, &value);
    }
}

void BM_BufferGrow(benchmark::State& state) {
    const long n = state.range(0);
    for (auto _ : state) {
        IBuffer buffer;
        WriteNumbers(buffer, n);
        benchmark::DoNotOptimize(buffer.m_pData);
    }
    state.SetItemsProcessed(state.iterations() * n);
}

// Each write is a virtual call: the pointer is laundered through
// DoNotOptimize so that the compiler cannot tell the buffer's class.
void WriteNumbersThrough(IBuffer* buffer, long n) {
    benchmark::DoNotOptimize(buffer);
    for (long i = 0; i < n; ++i) {
        const RValue value = RValue::Real(static_cast<double>(i));
        buffer->Write(buffer_f64, &value);
        buffer->Write(buffer_f64, &value);
    }
}

void BM_BufferPointer(benchmark::State& state) {
    const long n = state.range(0);
    for (auto _ : state) {
        IBuffer buffer;
        WriteNumbersThrough(&buffer, n);
        benchmark::DoNotOptimize(buffer.m_pData);
    }
    state.SetItemsProcessed(state.iterations() * n);
}

void BM_BufferRefill(benchmark::State& state) {
    const long n = state.range(0);
    IBuffer buffer;
    WriteNumbers(buffer, n);
    for (auto _ : state) {
        buffer.Seek(buffer_seek_start, 0);
        WriteNumbers(buffer, n);
        benchmark::DoNotOptimize(buffer.m_pData);
    }
    state.SetItemsProcessed(state.iterations() * n);
}

// Each double's 8 bytes appended as a buffer_f64 write lays them down.
void AppendBytes(std::vector<uint8_t>& bytes, long n) {
    for (long i = 0; i < n; ++i) {
        const double d = static_cast<double>(i);
        const size_t at = bytes.size();
        bytes.resize(at + 2 * sizeof d);
        std::memcpy(bytes.data() + at, &d, sizeof d);
        std::memcpy(bytes.data() + at + sizeof d, &d, sizeof d);
    }
}

void BM_BytesPush(benchmark::State& state) {
    const long n = state.range(0);
    for (auto _ : state) {
        std::vector<uint8_t> bytes;
        AppendBytes(bytes, n);
        benchmark::DoNotOptimize(bytes.data());
    }
    state.SetItemsProcessed(state.iterations() * n);
}

void BM_BytesRefill(benchmark::State& state) {
    const long n = state.range(0);
    std::vector<uint8_t> bytes;
    AppendBytes(bytes, n);
    for (auto _ : state) {
        bytes.clear();
        AppendBytes(bytes, n);
        benchmark::DoNotOptimize(bytes.data());
    }
    state.SetItemsProcessed(state.iterations() * n);
}

struct Row {
    const char* name;
    void (*fn)(benchmark::State&);
};
const Row kRows[] = {
    {"block/manager", BM_BlockManager}, {"block/realloc", BM_BlockRealloc},
    {"vector/push", BM_VectorPush},     {"vector/refill", BM_VectorRefill},
    {"list/grow", BM_ListGrow},         {"list/refill", BM_ListRefill},
    {"stack/grow", BM_StackGrow},
    {"stream/grow", BM_StreamGrow},     {"stream/refill", BM_StreamRefill},
    {"buffer/grow", BM_BufferGrow},     {"buffer/refill", BM_BufferRefill},
    {"buffer/pointer", BM_BufferPointer},
    {"bytes/push", BM_BytesPush},       {"bytes/refill", BM_BytesRefill},
};

// Nanoseconds a value of a row at size n, or 0 when it did not run.
double PerValue(const RatioReporter& r, const std::string& row, long n) {
    const auto it = r.cpuTimes.find(row + "/" + std::to_string(n));
    return it == r.cpuTimes.end() ? 0 : 1e3 * it->second / static_cast<double>(n);
}

void PrintRatio(const RatioReporter& r, const char* label, const char* side, const char* base) {
    std::printf("%-32s", label);
    for (long n : kSizes) {
        const double s = PerValue(r, side, n), b = PerValue(r, base, n);
        if (s > 0 && b > 0)
            std::printf("  %8.2f", s / b);
        else
            std::printf("  %8s", "-");
    }
    std::printf("\n");
}

}  // namespace

int main(int argc, char** argv) {
    MemoryManager::Init();
    Engine_InstallHooks();
    Console_SetSilent(true);
    for (const Row& row : kRows)
        for (long n : kSizes)
            benchmark::RegisterBenchmark(row.name, row.fn)
                ->Arg(n)
                ->Repetitions(kRepetitions)
                ->ReportAggregatesOnly(true)
                ->Unit(benchmark::kMicrosecond);
    RatioReporter reporter;
    if (!RunBenchmarks(&argc, argv, &reporter)) return 1;

    std::printf("\nns a value (CPU time)            ");
    for (long n : kSizes) std::printf("  %8ld", n);
    std::printf("\n");
    for (const Row& row : kRows) {
        std::printf("%-32s", row.name);
        for (long n : kSizes) std::printf("  %8.2f", PerValue(reporter, row.name, n));
        std::printf("\n");
    }
    std::printf("\nratios                          ");
    for (long n : kSizes) std::printf("  %8ld", n);
    std::printf("\n");
    PrintRatio(reporter, "block: manager / vector", "block/manager", "vector/push");
    PrintRatio(reporter, "block: manager / realloc", "block/manager", "block/realloc");
    PrintRatio(reporter, "vector: push / refill", "vector/push", "vector/refill");
    PrintRatio(reporter, "list: grow / vector", "list/grow", "vector/push");
    PrintRatio(reporter, "list: grow / refill", "list/grow", "list/refill");
    PrintRatio(reporter, "stack: grow / vector", "stack/grow", "vector/push");
    PrintRatio(reporter, "stream: grow / vector", "stream/grow", "vector/push");
    PrintRatio(reporter, "stream: grow / refill", "stream/grow", "stream/refill");
    PrintRatio(reporter, "buffer: grow / vector", "buffer/grow", "vector/push");
    PrintRatio(reporter, "buffer: grow / refill", "buffer/grow", "buffer/refill");
    PrintRatio(reporter, "buffer: pointer / vector", "buffer/pointer", "vector/push");
    PrintRatio(reporter, "buffer: grow / bytes", "buffer/grow", "bytes/push");
    PrintRatio(reporter, "buffer: refill / bytes refill", "buffer/refill", "bytes/refill");
    return 0;
}
