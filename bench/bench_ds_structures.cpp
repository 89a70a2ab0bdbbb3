// ds maps against absl::flat_hash_map holding the same value records:
// adding, finding, looking up absent keys (a miss) and deleting 1,000, 10,000,
// 100,000 and 1,000,000 text and number keys in maps of the default 256 buckets; ds lists against
// std::vector with std::stable_sort (appending and sorting 100,000 values). Lookups and deletes use
// keys made apart from the stored ones (each text its own string record, as a script's keys are),
// so no side can match a key by address, in an order of their own (not the order they were stored
// in), and each find reads the value it found. The memory manager is set up as the runner sets it
// up. Each figure is the median of the repetitions in CPU time; the table at the end gives the ds
// time over the baseline's time (above 1 = the ds structure is slower).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "bench/paired_runs.h"
#include "bench/ratio_reporter.h"
#include "engine/runtime/memory_manager.h"
#include "engine/support/ds_handles.h"
#include "engine/support/ds_list.h"
#include "engine/support/ds_map.h"
#include "engine/support/ds_values.h"

#if defined(VT_HAVE_ABSL)
#include <absl/container/flat_hash_map.h>
#endif

namespace {

constexpr int kCount = 100000;
constexpr int kRepetitions = 3;
const std::vector<long> kMapSizes = {1000, 10000, 100000, 1000000};

std::string KeyText(uint32_t random, int i) {
    return "key_" + std::to_string(random) + "_" + std::to_string(i);
}

// Keys of the same kind and shape that no map holds: the stored texts'
// twins with another first letter, and numbers between the stored ones
// (which lie on multiples of 0.25).
std::vector<RValue> AbsentKeys(const std::vector<RValue>& present) {
    std::vector<RValue> keys;
    keys.reserve(present.size());
    for (const RValue& k : present) {
        if (k.Kind() == VALUE_STRING) {
            std::string t = k.pString->Text();
            t[0] = 'j';
            keys.push_back(RValue::Text(t.c_str()));
        } else {
            keys.push_back(RValue::Real(k.val + 0.125));
        }
    }
    return keys;
}

// The n keys of a kind, made afresh on each call: a stored set and a lookup
// set are two calls. A lookup set is shuffled before its records are made,
// so that its texts lie in memory in the order they are looked up, as the
// baseline's copies do.
std::vector<RValue> MakeKeys(bool text, long n, bool shuffled = false) {
    std::vector<std::string> texts;
    std::vector<double> numbers;
    std::mt19937 rng(7);
    for (int i = 0; i < n; ++i) {
        const uint32_t r = rng();
        if (text)
            texts.push_back(KeyText(r, i));
        else
            numbers.push_back(static_cast<double>(i) * 1.5 + (r % 7) * 0.25);
    }
    if (shuffled) {
        std::shuffle(texts.begin(), texts.end(), std::mt19937(3));
        std::shuffle(numbers.begin(), numbers.end(), std::mt19937(3));
    }
    std::vector<RValue> keys;
    keys.reserve(static_cast<size_t>(n));
    for (const std::string& t : texts) keys.push_back(RValue::Text(t.c_str()));
    for (double d : numbers) keys.push_back(RValue::Real(d));
    return keys;
}

// [ds maps] -------------------------------------------------------------------

void FillMap(CDS_Map& map, const std::vector<RValue>& keys) {
    for (const RValue& k : keys) map.Add(&k, &k);
}

void BM_DsMapAdd(benchmark::State& state, bool text) {
    const auto keys = MakeKeys(text, state.range(0));
    for (auto _ : state) {
        CDS_Map map;
        FillMap(map, keys);
        benchmark::DoNotOptimize(map.Size());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_DsMapFind(benchmark::State& state, bool text) {
    const auto stored = MakeKeys(text, state.range(0));
    const auto keys = MakeKeys(text, state.range(0), true);
    CDS_Map map;
    FillMap(map, stored);
    // The found values' kinds are summed: a field handed to DoNotOptimize
    // may stay in memory as an operand that is never loaded, and the lookup
    // would not read the value it found.
    for (auto _ : state) {
        uint32_t kinds = 0;
        for (const RValue& k : keys) kinds += map.FindValue(&k)->kind;
        benchmark::DoNotOptimize(kinds);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_DsMapMiss(benchmark::State& state, bool text) {
    const auto stored = MakeKeys(text, state.range(0));
    const auto keys = AbsentKeys(MakeKeys(text, state.range(0), true));
    CDS_Map map;
    FillMap(map, stored);
    for (auto _ : state)
        for (const RValue& k : keys) benchmark::DoNotOptimize(map.Find(&k));
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_DsMapDelete(benchmark::State& state, bool text) {
    const auto stored = MakeKeys(text, state.range(0));
    const auto keys = MakeKeys(text, state.range(0), true);
    for (auto _ : state) {
        state.PauseTiming();
        CDS_Map map;
        FillMap(map, stored);
        state.ResumeTiming();
        for (const RValue& k : keys) map.Delete(&k);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

// [absl::flat_hash_map] ---------------------------------------------------------

#if defined(VT_HAVE_ABSL)
template <typename K>
K KeyOf(const RValue& v);
template <>
std::string KeyOf<std::string>(const RValue& v) {
    return v.pString->Text();
}
template <>
double KeyOf<double>(const RValue& v) {
    return v.val;
}

template <typename K>
std::vector<K> NativeKeys(const std::vector<RValue>& values) {
    std::vector<K> out;
    out.reserve(values.size());
    for (const RValue& v : values) out.push_back(KeyOf<K>(v));
    return out;
}

// The same record per entry as the ds map: the key and a copy of its value.
template <typename K>
void FillAbsl(absl::flat_hash_map<K, RValue>& map, const std::vector<K>& keys,
              const std::vector<RValue>& values) {
    for (size_t i = 0; i < keys.size(); ++i) map.emplace(keys[i], values[i]);
}

template <typename K>
void BM_AbslAdd(benchmark::State& state) {
    const auto values = MakeKeys(std::is_same_v<K, std::string>, state.range(0));
    const std::vector<K> keys = NativeKeys<K>(values);
    for (auto _ : state) {
        absl::flat_hash_map<K, RValue> map;
        FillAbsl(map, keys, values);
        benchmark::DoNotOptimize(map.size());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

template <typename K>
void BM_AbslFind(benchmark::State& state) {
    const auto values = MakeKeys(std::is_same_v<K, std::string>, state.range(0));
    const std::vector<K> stored = NativeKeys<K>(values);
    const std::vector<K> keys =
        NativeKeys<K>(MakeKeys(std::is_same_v<K, std::string>, state.range(0), true));
    absl::flat_hash_map<K, RValue> map;
    FillAbsl(map, stored, values);
    // Summed as the ds map's are, so that each find reads its value.
    for (auto _ : state) {
        uint32_t kinds = 0;
        for (const K& k : keys) kinds += map.find(k)->second.kind;
        benchmark::DoNotOptimize(kinds);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

template <typename K>
void BM_AbslMiss(benchmark::State& state) {
    const auto values = MakeKeys(std::is_same_v<K, std::string>, state.range(0));
    const std::vector<K> stored = NativeKeys<K>(values);
    const std::vector<K> keys = NativeKeys<K>(
        AbsentKeys(MakeKeys(std::is_same_v<K, std::string>, state.range(0), true)));
    absl::flat_hash_map<K, RValue> map;
    FillAbsl(map, stored, values);
    for (auto _ : state)
        for (const K& k : keys) benchmark::DoNotOptimize(map.find(k) == map.end());
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

template <typename K>
void BM_AbslDelete(benchmark::State& state) {
    const auto values = MakeKeys(std::is_same_v<K, std::string>, state.range(0));
    const std::vector<K> stored = NativeKeys<K>(values);
    const std::vector<K> keys =
        NativeKeys<K>(MakeKeys(std::is_same_v<K, std::string>, state.range(0), true));
    for (auto _ : state) {
        state.PauseTiming();
        absl::flat_hash_map<K, RValue> map;
        FillAbsl(map, stored, values);
        state.ResumeTiming();
        for (const K& k : keys) map.erase(k);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
#endif

// [paired rows] -----------------------------------------------------------------
//
// The rows above time each side in its own run, seconds apart; a paired row
// (bench/paired_runs.h) times one pass of the ds map and one of absl over the
// same keys alternately in the same process. Each pass times itself in wall
// time (a delete pass leaves its fill out); the row's time is the ds map's.

#if defined(VT_HAVE_ABSL)
using Clock = std::chrono::steady_clock;

double SecondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

template <typename K>
void PairedAdd(benchmark::State& state) {
    const auto values = MakeKeys(std::is_same_v<K, std::string>, state.range(0));
    const std::vector<K> keys = NativeKeys<K>(values);
    RunPaired(
        state,
        [&] {
            const auto start = Clock::now();
            CDS_Map map;
            FillMap(map, values);
            benchmark::DoNotOptimize(map.Size());
            return SecondsSince(start);
        },
        [&] {
            const auto start = Clock::now();
            absl::flat_hash_map<K, RValue> map;
            FillAbsl(map, keys, values);
            benchmark::DoNotOptimize(map.size());
            return SecondsSince(start);
        },
        state.range(0));
}

template <typename K>
void PairedLookup(benchmark::State& state, bool absent) {
    constexpr bool kText = std::is_same_v<K, std::string>;
    const auto values = MakeKeys(kText, state.range(0));
    const auto dsKeys = absent ? AbsentKeys(MakeKeys(kText, state.range(0), true))
                               : MakeKeys(kText, state.range(0), true);
    const std::vector<K> baseKeys = NativeKeys<K>(dsKeys);
    CDS_Map dsMap;
    FillMap(dsMap, values);
    absl::flat_hash_map<K, RValue> baseMap;
    FillAbsl(baseMap, NativeKeys<K>(values), values);
    // A find reads the value it found, as in the single rows; a miss only
    // asks whether there is one.
    RunPaired(
        state,
        [&] {
            const auto start = Clock::now();
            if (absent) {
                for (const RValue& k : dsKeys) benchmark::DoNotOptimize(dsMap.Find(&k));
            } else {
                uint32_t kinds = 0;
                for (const RValue& k : dsKeys) kinds += dsMap.FindValue(&k)->kind;
                benchmark::DoNotOptimize(kinds);
            }
            return SecondsSince(start);
        },
        [&] {
            const auto start = Clock::now();
            if (absent) {
                for (const K& k : baseKeys)
                    benchmark::DoNotOptimize(baseMap.find(k) == baseMap.end());
            } else {
                uint32_t kinds = 0;
                for (const K& k : baseKeys) kinds += baseMap.find(k)->second.kind;
                benchmark::DoNotOptimize(kinds);
            }
            return SecondsSince(start);
        },
        state.range(0));
}

template <typename K>
void PairedFind(benchmark::State& state) {
    PairedLookup<K>(state, false);
}
template <typename K>
void PairedMiss(benchmark::State& state) {
    PairedLookup<K>(state, true);
}

template <typename K>
void PairedDelete(benchmark::State& state) {
    const auto values = MakeKeys(std::is_same_v<K, std::string>, state.range(0));
    const std::vector<K> stored = NativeKeys<K>(values);
    const auto dsKeys = MakeKeys(std::is_same_v<K, std::string>, state.range(0), true);
    const std::vector<K> baseKeys = NativeKeys<K>(dsKeys);
    RunPaired(
        state,
        [&] {
            CDS_Map map;
            FillMap(map, values);
            const auto start = Clock::now();
            for (const RValue& k : dsKeys) map.Delete(&k);
            return SecondsSince(start);
        },
        [&] {
            absl::flat_hash_map<K, RValue> map;
            FillAbsl(map, stored, values);
            const auto start = Clock::now();
            for (const K& k : baseKeys) map.erase(k);
            return SecondsSince(start);
        },
        state.range(0));
}
#endif

// [lists] ---------------------------------------------------------------------

const std::vector<RValue>& ListValues() {
    static std::vector<RValue> values;
    if (values.empty()) {
        std::mt19937 rng(11);
        std::uniform_real_distribution<double> d(0, 1e6);
        for (int i = 0; i < kCount; ++i) values.push_back(RValue::Real(d(rng)));
    }
    return values;
}

void BM_DsListInsert(benchmark::State& state) {
    for (auto _ : state) {
        CDS_List list;
        for (const RValue& v : ListValues()) list.Add(&v);
        benchmark::DoNotOptimize(list.Size());
    }
}

void BM_VectorInsert(benchmark::State& state) {
    for (auto _ : state) {
        std::vector<RValue> list;
        for (const RValue& v : ListValues()) list.push_back(v);
        benchmark::DoNotOptimize(list.size());
    }
}

void BM_DsListSort(benchmark::State& state) {
    CDS_List list;
    for (auto _ : state) {
        state.PauseTiming();
        list.Clear();
        for (const RValue& v : ListValues()) list.Add(&v);
        state.ResumeTiming();
        list.Sort(true);
    }
}

void BM_VectorStableSort(benchmark::State& state) {
    std::vector<RValue> list;
    const double epsilon = Ds.precision;
    for (auto _ : state) {
        state.PauseTiming();
        list = ListValues();
        state.ResumeTiming();
        std::stable_sort(list.begin(), list.end(), [epsilon](const RValue& a, const RValue& b) {
            return CompareValues(&a, &b, epsilon) < 0;
        });
    }
}

void PrintRatio(const RatioReporter& r, const std::string& label, const std::string& ds,
                const std::string& base) {
    const auto a = r.cpuTimes.find(ds), b = r.cpuTimes.find(base);
    if (a == r.cpuTimes.end() || b == r.cpuTimes.end()) return;
    std::printf("%-52s %12.3f %12.3f %8.2f\n", label.c_str(), a->second, b->second,
                a->second / b->second);
}

void Register(const std::string& name, void (*fn)(benchmark::State&), long n = -1) {
    auto* b = benchmark::RegisterBenchmark(name.c_str(), fn);
    if (n >= 0) b->Arg(n);
    b->Repetitions(kRepetitions)->ReportAggregatesOnly(true)->Unit(benchmark::kMicrosecond);
}

template <bool kText>
void DsAdd(benchmark::State& s) {
    BM_DsMapAdd(s, kText);
}
template <bool kText>
void DsFind(benchmark::State& s) {
    BM_DsMapFind(s, kText);
}
template <bool kText>
void DsMiss(benchmark::State& s) {
    BM_DsMapMiss(s, kText);
}
template <bool kText>
void DsDelete(benchmark::State& s) {
    BM_DsMapDelete(s, kText);
}

}  // namespace

int main(int argc, char** argv) {
    MemoryManager::Init();
    const char* kinds[] = {"number", "text"};
    const char* ops[] = {"add", "find", "miss", "delete"};
    using Fn = void (*)(benchmark::State&);
    const Fn ds[2][4] = {{DsAdd<false>, DsFind<false>, DsMiss<false>, DsDelete<false>},
                         {DsAdd<true>, DsFind<true>, DsMiss<true>, DsDelete<true>}};
#if defined(VT_HAVE_ABSL)
    const Fn absl[2][4] = {{BM_AbslAdd<double>, BM_AbslFind<double>, BM_AbslMiss<double>,
                            BM_AbslDelete<double>},
                           {BM_AbslAdd<std::string>, BM_AbslFind<std::string>,
                            BM_AbslMiss<std::string>, BM_AbslDelete<std::string>}};
#endif
    for (int text = 0; text < 2; ++text)
        for (int op = 0; op < 4; ++op)
            for (long n : kMapSizes) {
                const std::string what = std::string(ops[op]) + "/" + kinds[text];
                Register("ds_map/" + what, ds[text][op], n);
#if defined(VT_HAVE_ABSL)
                Register("absl/" + what, absl[text][op], n);
#endif
            }
#if defined(VT_HAVE_ABSL)
    // The paired rows, at the sizes where a cache or TLB miss decides.
    const Fn paired[2][4] = {{PairedAdd<double>, PairedFind<double>, PairedMiss<double>,
                              PairedDelete<double>},
                             {PairedAdd<std::string>, PairedFind<std::string>,
                              PairedMiss<std::string>, PairedDelete<std::string>}};
    for (int text = 0; text < 2; ++text)
        for (int op = 0; op < 4; ++op)
            for (long n : {100000L, 1000000L})
                benchmark::RegisterBenchmark(
                    ("paired/" + std::string(ops[op]) + "/" + kinds[text]).c_str(),
                    paired[text][op])
                    ->Arg(n)
                    ->UseManualTime()
                    ->MinTime(1.0)
                    ->Unit(benchmark::kMicrosecond);
#endif
    Register("ds_list/insert", BM_DsListInsert);
    Register("vector/insert", BM_VectorInsert);
    Register("ds_list/sort", BM_DsListSort);
    Register("vector/stable_sort", BM_VectorStableSort);
    RatioReporter reporter;
    if (!RunBenchmarks(&argc, argv, &reporter)) return 1;

    std::printf("\n%-52s %12s %12s %8s\n", "CPU time, median of 3 (us)", "ds", "baseline", "ratio");
    for (int text = 0; text < 2; ++text)
        for (const char* op : ops)
            for (long n : kMapSizes) {
                const std::string what =
                    std::string(op) + "/" + kinds[text] + "/" + std::to_string(n);
                PrintRatio(reporter,
                           std::string("map ") + op + ", " + std::to_string(n) + " " + kinds[text] +
                               " keys / absl",
                           "ds_map/" + what, "absl/" + what);
            }
#if defined(VT_HAVE_ABSL)
    std::printf("\n%-52s %12s %12s %8s\n", "paired, alternating in one process", "ds (us)",
                "ratio", "median");
    for (const auto& [name, values] : reporter.counters) {
        const auto ratio = values.find("ratio"), med = values.find("ratio_med");
        const auto t = reporter.times.find(name);
        if (name.rfind("paired/", 0) != 0 || ratio == values.end() || med == values.end() ||
            t == reporter.times.end())
            continue;
        std::printf("%-52s %12.3f %12.3f %8.2f\n", name.c_str(), t->second, ratio->second,
                    med->second);
    }
#endif
    PrintRatio(reporter, "list insert, 100000 / vector push_back", "ds_list/insert",
               "vector/insert");
    PrintRatio(reporter, "list sort, 100000 / std::stable_sort", "ds_list/sort",
               "vector/stable_sort");
    return 0;
}
