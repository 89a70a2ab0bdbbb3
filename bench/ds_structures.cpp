// ds maps against absl::flat_hash_map holding the same value records (add,
// find and delete of 100,000 text and number keys), and ds lists against
// std::vector with std::stable_sort (appending and sorting 100,000 values).
// Maps are measured with the default 256 buckets, which never grow, and
// with a bucket count given at creation (131072). Each figure is the median
// of the repetitions; the table at the end gives the ds time over the
// baseline's time (above 1 = the ds structure is slower).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "bench/ratio_reporter.h"
#include "engine/support/ds_handles.h"
#include "engine/support/ds_list.h"
#include "engine/support/ds_map.h"
#include "engine/support/ds_values.h"

#if defined(VT_HAVE_ABSL)
#include <absl/container/flat_hash_map.h>
#endif

namespace {

// Runs the same keys and values through the engine's containers and through native ones, and
// prints the medians side by side. Keys and ListValues build their data once from fixed seeds and
// hand the same vectors to both sides, so a ratio reflects the containers and not the input. main
// registers each benchmark under a path-like name, MedianReporter collects the medians while the
// runs go by, and PrintRatio then pairs them up by name. The names built at registration and in
// the final table therefore have to match exactly.
constexpr int kCount = 100000;
constexpr int kRepetitions = 5;
// This is 2^17, more buckets than there are keys: about 0.76 keys per bucket, against about 391
// per bucket when 100,000 keys share 256.
constexpr int32_t kManyBuckets = 131072;

// Text and number keys are cached separately, each filled on the first call that asks for it. The
// returned reference stays valid for the whole run, and callers fetch it before their timed loop.
const std::vector<RValue>& Keys(bool text) {
    static std::vector<RValue> texts, numbers;
    std::vector<RValue>& keys = text ? texts : numbers;
    if (keys.empty()) {
        std::mt19937 rng(7);
        for (int i = 0; i < kCount; ++i) {
            if (text) {
                // The index at the end keeps the keys distinct even if the generator repeats a
                // number.
                const std::string s = "key_" + std::to_string(rng()) + "_" + std::to_string(i);
                keys.push_back(RValue::Text(s.c_str()));
            } else {
                // Number keys can repeat: index 0 with remainder 3 and index 2 with remainder 0
                // both give 3.0. A map may thus end up with fewer than kCount distinct keys.
                keys.push_back(RValue::Real(static_cast<double>(i) * 1.5 + (rng() % 7)));
            }
        }
    }
    return keys;
}

// [ds maps] -------------------------------------------------------------------

void FillMap(CDS_Map& map, const std::vector<RValue>& keys) {
    // Each key doubles as its own value, which the absl benchmarks mirror by storing the same
    // RValue under the native key.
    for (const RValue& k : keys) map.Add(&k, &k);
}

// The map is created and destroyed inside the timed loop, so both count along with the adds, as
// they do in BM_AbslAdd.
void BM_DsMapAdd(benchmark::State& state, bool text, int32_t buckets) {
    const auto& keys = Keys(text);
    for (auto _ : state) {
        CDS_Map map(buckets);
        FillMap(map, keys);
        benchmark::DoNotOptimize(map.Size());
    }
}

// The map is filled once, before timing starts, and each lookup asks for a key that was added, so
// misses are not measured.
void BM_DsMapFind(benchmark::State& state, bool text, int32_t buckets) {
    const auto& keys = Keys(text);
    CDS_Map map(buckets);
    FillMap(map, keys);
    for (auto _ : state)
        for (const RValue& k : keys) benchmark::DoNotOptimize(map.Find(&k));
}

void BM_DsMapDelete(benchmark::State& state, bool text, int32_t buckets) {
    const auto& keys = Keys(text);
    for (auto _ : state) {
        // Deleting empties the map, so each pass needs a freshly filled one; the pause keeps the
        // filling out of the figure. The map's destructor runs after timing has resumed, but by
        // then its keys have been deleted.
        state.PauseTiming();
        CDS_Map map(buckets);
        FillMap(map, keys);
        state.ResumeTiming();
        for (const RValue& k : keys) map.Delete(&k);
    }
}

// [absl::flat_hash_map] ---------------------------------------------------------

#if defined(VT_HAVE_ABSL)
template <typename K>
K KeyOf(const RValue& v);
// Only the std::string and double versions are defined. This one follows pString, so it may be
// given text values only.
template <>
std::string KeyOf<std::string>(const RValue& v) {
    return v.pString->Text();
}
template <>
double KeyOf<double>(const RValue& v) {
    return v.val;
}

// The same record per entry as the ds map: the key's value and a value copy.
template <typename K>
std::vector<K> NativeKeys(bool text) {
    // Order is kept, so keys[i] belongs to values[i]. Converting here, before the timed loops,
    // keeps that cost out of the baseline.
    std::vector<K> out;
    for (const RValue& v : Keys(text)) out.push_back(KeyOf<K>(v));
    return out;
}

// K picks the data set as well as the map type: std::string takes the text keys, double the
// numbers. Nothing is reserved, so the rehashing while the map grows is part of the time. emplace
// leaves an existing entry alone when a key repeats.
template <typename K>
void BM_AbslAdd(benchmark::State& state) {
    const bool text = std::is_same_v<K, std::string>;
    const auto& values = Keys(text);
    const std::vector<K> keys = NativeKeys<K>(text);
    for (auto _ : state) {
        absl::flat_hash_map<K, RValue> map;
        for (size_t i = 0; i < keys.size(); ++i) map.emplace(keys[i], values[i]);
        benchmark::DoNotOptimize(map.size());
    }
}

template <typename K>
void BM_AbslFind(benchmark::State& state) {
    const bool text = std::is_same_v<K, std::string>;
    const auto& values = Keys(text);
    const std::vector<K> keys = NativeKeys<K>(text);
    absl::flat_hash_map<K, RValue> map;
    for (size_t i = 0; i < keys.size(); ++i) map.emplace(keys[i], values[i]);
    for (auto _ : state)
        for (const K& k : keys) benchmark::DoNotOptimize(map.find(k));
}

// Follows BM_DsMapDelete step by step, with the refill paused and the keys erased in the order
// they were added, so the two figures can be compared.
template <typename K>
void BM_AbslDelete(benchmark::State& state) {
    const bool text = std::is_same_v<K, std::string>;
    const auto& values = Keys(text);
    const std::vector<K> keys = NativeKeys<K>(text);
    for (auto _ : state) {
        state.PauseTiming();
        absl::flat_hash_map<K, RValue> map;
        for (size_t i = 0; i < keys.size(); ++i) map.emplace(keys[i], values[i]);
        state.ResumeTiming();
        for (const K& k : keys) map.erase(k);
    }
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

// No reserve, so the vector's reallocations while it grows are timed too.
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
        // A sorted list would make the next pass a different test, so the unsorted values are put
        // back each time, outside the timing.
        list.Clear();
        for (const RValue& v : ListValues()) list.Add(&v);
        state.ResumeTiming();
        list.Sort(true);
    }
}

void BM_VectorStableSort(benchmark::State& state) {
    std::vector<RValue> list;
    // The comparison goes through the engine's CompareValues with its precision, not a plain < on
    // doubles, so the baseline pays for an engine comparison as well.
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

// Medians of the repetitions, by run name.
class MedianReporter : public RatioReporter {
public:
    // The base class still gets each batch of runs. Of the aggregates only the median is kept, in
    // real time and in the unit set at registration, milliseconds.
    void ReportRuns(const std::vector<Run>& runs) override {
        RatioReporter::ReportRuns(runs);
        for (const Run& r : runs)
            if (r.run_type == Run::RT_Aggregate && r.aggregate_name == "median")
                medians[r.run_name.str()] = r.GetAdjustedRealTime();
    }
    std::map<std::string, double> medians;
};

// Leaves the row out when either median is absent, as after a filter or in a build without
// VT_HAVE_ABSL, where no map row has a baseline.
void PrintRatio(const MedianReporter& r, const char* label, const std::string& ds,
                const std::string& base) {
    const auto a = r.medians.find(ds), b = r.medians.find(base);
    if (a == r.medians.end() || b == r.medians.end()) return;
    std::printf("%-52s %10.3f ms %10.3f ms %8.2f\n", label, a->second, b->second,
                a->second / b->second);
}

template <typename F>
void Register(const std::string& name, F fn) {
    benchmark::RegisterBenchmark(name.c_str(), fn)
        ->Repetitions(kRepetitions)
        ->ReportAggregatesOnly(true)
        ->Unit(benchmark::kMillisecond);
}

// Google Benchmark appends the repetition count to a run's name, so "ds_list/sort" is stored as
// "ds_list/sort/repeats:5". Options that add another suffix, such as UseRealTime, would need to be
// reflected here.
std::string Median(const std::string& name) {
    return name + "/repeats:" + std::to_string(kRepetitions);
}

}  // namespace

int main(int argc, char** argv) {
    const char* kinds[] = {"number", "text"};
    const char* ops[] = {"add", "find", "delete"};
    using MapBench = void (*)(benchmark::State&, bool, int32_t);
    // Has to stay in the order of ops, since one index picks both the name and the function.
    const MapBench mapBenches[] = {BM_DsMapAdd, BM_DsMapFind, BM_DsMapDelete};
    const int32_t bucketCounts[] = {CDS_Map::kDefaultBuckets, kManyBuckets};
    // Registers 2 x 3 x 2 = 12 map runs. The lambda captures by copy because the loop variables
    // are gone by the time the benchmarks run.
    for (int text = 0; text < 2; ++text)
        for (int op = 0; op < 3; ++op)
            for (int32_t buckets : bucketCounts)
                Register(std::string("ds_map/") + ops[op] + "/" + kinds[text] + "/" +
                             std::to_string(buckets),
                         [=](benchmark::State& s) { mapBenches[op](s, text != 0, buckets); });
#if defined(VT_HAVE_ABSL)
    Register("absl/add/number", BM_AbslAdd<double>);
    Register("absl/find/number", BM_AbslFind<double>);
    Register("absl/delete/number", BM_AbslDelete<double>);
    Register("absl/add/text", BM_AbslAdd<std::string>);
    Register("absl/find/text", BM_AbslFind<std::string>);
    Register("absl/delete/text", BM_AbslDelete<std::string>);
#endif
    Register("ds_list/insert", BM_DsListInsert);
    Register("vector/insert", BM_VectorInsert);
    Register("ds_list/sort", BM_DsListSort);
    Register("vector/stable_sort", BM_VectorStableSort);
    // Takes the library's own flags, such as the filter, out of argv, so it has to come before the
    // run.
    benchmark::Initialize(&argc, argv);
    MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);

    std::printf("\n%-52s %13s %13s %8s\n", "100,000 values (median of 5)", "ds", "baseline",
                "ratio");
    for (int text = 0; text < 2; ++text)
        for (const char* op : ops)
            for (int32_t buckets : bucketCounts) {
                // The absl runs have no bucket count, so each of them is the baseline of two rows,
                // one per bucket count.
                const std::string label = std::string("map ") + op + ", " + kinds[text] +
                                          " keys, " + std::to_string(buckets) +
                                          " buckets / absl";
                PrintRatio(reporter, label.c_str(),
                           Median(std::string("ds_map/") + op + "/" + kinds[text] + "/" +
                                  std::to_string(buckets)),
                           Median(std::string("absl/") + op + "/" + kinds[text]));
            }
    PrintRatio(reporter, "list insert / vector push_back", Median("ds_list/insert"),
               Median("vector/insert"));
    PrintRatio(reporter, "list sort / std::stable_sort", Median("ds_list/sort"),
               Median("vector/stable_sort"));
    benchmark::Shutdown();
    return 0;
}
