// CHashMap against std::unordered_map and absl::flat_hash_map (when found):
// insert, hit and miss lookups and erase, with int32 and text keys. After the
// run a table gives CHashMap's time over each other map's time.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "bench/ratio_reporter.h"
#include "engine/runtime/hash_map.h"
#include "engine/runtime/memory_manager.h"

#if defined(VT_HAVE_ABSL)
#include <absl/container/flat_hash_map.h>
#endif

namespace {

// Distinct non-negative keys, and as many others that are absent.
struct IntKeys {
    // Both lists hold n keys in the order they were drawn. Benchmarks insert and erase in that
    // order, so each map type sees the same sequence.
    std::vector<int32_t> present, absent;
};
struct TextKeys {
    std::vector<std::string> present, absent;
};

// Builds the keys for a size on the first call and returns the same object afterwards, so the maps
// compared at one size share identical keys.
const IntKeys& GetIntKeys(size_t n) {
    static std::map<size_t, IntKeys> cache;
    // operator[] makes an empty entry for a new size. std::map never moves its nodes, so a
    // reference returned earlier stays valid when another size is added.
    IntKeys& k = cache[n];
    if (k.present.empty()) {
        // The fixed seed repeats the same keys in every run of the program.
        std::mt19937 rng(1234);
        std::uniform_int_distribution<int32_t> dist(0, INT32_MAX - 1);
        std::unordered_set<int32_t> seen;
        while (k.present.size() < n) {
            const int32_t v = dist(rng);
            // A repeated draw fails to insert into seen and is dropped; the loop goes on until n
            // distinct keys exist.
            if (seen.insert(v).second) k.present.push_back(v);
        }
        // seen still holds the present keys, so a key accepted here cannot be one of them and a
        // miss lookup really misses.
        while (k.absent.size() < n) {
            const int32_t v = dist(rng);
            if (seen.insert(v).second) k.absent.push_back(v);
        }
    }
    return k;
}

// Works as GetIntKeys does, with a cache and seed of its own.
const TextKeys& GetTextKeys(size_t n) {
    static std::map<size_t, TextKeys> cache;
    TextKeys& k = cache[n];
    if (k.present.empty()) {
        // Variable-name-like keys of 8 to 24 characters.
        std::mt19937 rng(99);
        const char alphabet[] = "abcdefghijklmnopqrstuvwxyz_0123456789";
        std::unordered_set<std::string> seen;
        auto make = [&] {
            std::string s;
            // rng() % 17 gives 0 to 16, hence lengths 8 to 24.
            const int len = 8 + static_cast<int>(rng() % 17);
            // sizeof counts the terminating zero of the array: 38 bytes for 37 characters. Taking
            // one off keeps the zero out of the keys.
            for (int i = 0; i < len; ++i) s.push_back(alphabet[rng() % (sizeof alphabet - 1)]);
            return s;
        };
        while (k.present.size() < n) {
            std::string s = make();
            // The set takes a copy of s, so s can still be moved into the list afterwards.
            if (seen.insert(s).second) k.present.push_back(std::move(s));
        }
        while (k.absent.size() < n) {
            std::string s = make();
            if (seen.insert(s).second) k.absent.push_back(std::move(s));
        }
    }
    return k;
}

// Adapters with one interface: Insert, Find (true when found), Erase.
struct VtInt {
    CHashMap<int32_t, int32_t> m{8};
    void Insert(int32_t k, int32_t v) { m.Insert(k, v); }
    bool Find(int32_t k) const { return m.Find(k) != nullptr; }
    void Erase(int32_t k) { m.Delete(k); }
};
struct StdInt {
    std::unordered_map<int32_t, int32_t> m;
    void Insert(int32_t k, int32_t v) { m[k] = v; }
    bool Find(int32_t k) const { return m.find(k) != m.end(); }
    void Erase(int32_t k) { m.erase(k); }
};
// Owners of text-keyed maps keep their own copies of the names (as the
// other maps copy their keys), so every lookup compares text, never the
// caller's pointer with a stored one.
struct VtText {
    CHashMap<const char*, int32_t> m{8};
    std::vector<char*> copies;
    // Names are released only here. Erase removes the map entry but leaves its copy in the list,
    // so the cost of freeing names falls outside the timed erase loop.
    ~VtText() {
        for (char* c : copies) MemoryManager::Free(c);
    }
    void Insert(const std::string& k, int32_t v) {
        // The extra byte holds the terminating zero, which the memcpy below copies along with the
        // text.
        char* copy = static_cast<char*>(MemoryManager::Alloc(k.size() + 1, __FILE__, __LINE__, false));
        std::memcpy(copy, k.c_str(), k.size() + 1);
        copies.push_back(copy);
        // The map gets the pointer to the adapter's copy, which lives as long as the adapter and
        // does not depend on the caller's string.
        m.InsertName(copy, v);
    }
    bool Find(const std::string& k) const { return m.Find(k.c_str()) != nullptr; }
    void Erase(const std::string& k) { m.DeleteName(k.c_str()); }
};
struct StdText {
    std::unordered_map<std::string, int32_t> m;
    void Insert(const std::string& k, int32_t v) { m[k] = v; }
    bool Find(const std::string& k) const { return m.find(k) != m.end(); }
    void Erase(const std::string& k) { m.erase(k); }
};
#if defined(VT_HAVE_ABSL)
struct AbslInt {
    absl::flat_hash_map<int32_t, int32_t> m;
    void Insert(int32_t k, int32_t v) { m[k] = v; }
    bool Find(int32_t k) const { return m.find(k) != m.end(); }
    void Erase(int32_t k) { m.erase(k); }
};
struct AbslText {
    absl::flat_hash_map<std::string, int32_t> m;
    void Insert(const std::string& k, int32_t v) { m[k] = v; }
    bool Find(const std::string& k) const { return m.find(k) != m.end(); }
    void Erase(const std::string& k) { m.erase(k); }
};
#endif

// Lets the benchmark templates pick a key set by type. Only the two specialisations below have a
// body, so a new key type needs its own.
template <typename Keys>
const Keys& KeysFor(size_t n);
template <>
const IntKeys& KeysFor<IntKeys>(size_t n) {
    return GetIntKeys(n);
}
template <>
const TextKeys& KeysFor<TextKeys>(size_t n) {
    return GetTextKeys(n);
}

// Times filling a new map with n keys. The map is local to the loop body, so its construction and
// destruction are timed too; for VtText that includes allocating and freeing the name copies.
template <typename Map, typename Keys>
void BM_Insert(benchmark::State& state) {
    // Fetched before the loop, so generating the keys is not timed.
    const Keys& keys = KeysFor<Keys>(static_cast<size_t>(state.range(0)));
    for (auto _ : state) {
        Map map;
        int32_t v = 0;
        for (const auto& k : keys.present) map.Insert(k, v++);
        benchmark::DoNotOptimize(map);
    }
    // One item is one key, which makes the items-per-second figures comparable between sizes.
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

// Fills one map outside the timed loop, then only looks up. Hit is a template argument, so the
// choice of probes costs nothing per lookup.
template <typename Map, typename Keys, bool Hit>
void BM_Find(benchmark::State& state) {
    const Keys& keys = KeysFor<Keys>(static_cast<size_t>(state.range(0)));
    Map map;
    int32_t v = 0;
    for (const auto& k : keys.present) map.Insert(k, v++);
    // Both operands are const vectors of the same type, so this binds to one of the lists without
    // copying it.
    const auto& probes = Hit ? keys.present : keys.absent;
    for (auto _ : state) {
        int found = 0;
        // Each true adds one: a pass ends with n for hits and 0 for misses. Handing the sum to
        // DoNotOptimize keeps the lookups from being dropped.
        for (const auto& k : probes) found += map.Find(k);
        benchmark::DoNotOptimize(found);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

// Erasing empties the map, so each pass needs a freshly filled one; the filling and the final
// delete run with the timer paused.
template <typename Map, typename Keys>
void BM_Erase(benchmark::State& state) {
    const Keys& keys = KeysFor<Keys>(static_cast<size_t>(state.range(0)));
    for (auto _ : state) {
        state.PauseTiming();
        // On the heap so that delete can run while the timer is paused. A local map would be
        // destroyed at the end of the body, after timing has resumed.
        auto* map = new Map();
        int32_t v = 0;
        for (const auto& k : keys.present) map->Insert(k, v++);
        state.ResumeTiming();
        for (const auto& k : keys.present) map->Erase(k);
        benchmark::DoNotOptimize(map);
        state.PauseTiming();
        delete map;
        // The timer has to be running again when the body ends, because the next pass starts by
        // pausing it.
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

// Registers the four operations of one map; the name is "op/keys/map/size".
template <typename Map, typename Keys>
void RegisterMap(const char* keysName, const char* mapName) {
    const std::string suffix = std::string("/") + keysName + "/" + mapName;
    // Arg(n) appends the size, giving names such as "insert/int/CHashMap/1000", the form WithMap
    // and PrintRatios take apart.
    for (int64_t n : {1000, 100000}) {
        benchmark::RegisterBenchmark(("insert" + suffix).c_str(), BM_Insert<Map, Keys>)->Arg(n);
        benchmark::RegisterBenchmark(("hit" + suffix).c_str(), BM_Find<Map, Keys, true>)->Arg(n);
        benchmark::RegisterBenchmark(("miss" + suffix).c_str(), BM_Find<Map, Keys, false>)->Arg(n);
        benchmark::RegisterBenchmark(("erase" + suffix).c_str(), BM_Erase<Map, Keys>)->Arg(n);
    }
}

// "op/keys/map/n" with the map part replaced.
std::string WithMap(const std::string& name, const std::string& map) {
    // For "hit/text/CHashMap/1000" a is 8, the second slash, and b is 17, the third. The result is
    // "hit/text/" + map + "/1000".
    const size_t a = name.find('/', name.find('/') + 1);
    const size_t b = name.find('/', a + 1);
    return name.substr(0, a + 1) + map + name.substr(b);
}

// Walks the CHashMap rows only and finds each rival's time by swapping the map part of the name.
void PrintRatios(const std::map<std::string, double>& times) {
    std::printf("\nCHashMap time / other map's time (below 1 = CHashMap faster)\n");
    std::printf("%-28s %16s %16s\n", "operation/keys/size", "unordered_map", "flat_hash_map");
    for (const auto& [name, t] : times) {
        if (name.find("/CHashMap/") == std::string::npos) continue;
        const size_t at = name.find("/CHashMap/");
        // "/CHashMap/" is 10 characters long. Keeping its first slash and skipping the rest turns
        // "hit/int/CHashMap/1000" into "hit/int/1000".
        const std::string label = name.substr(0, at + 1) + name.substr(at + 10);
        // The locals std and absl do not get in the way of std::snprintf below, as a name before
        // :: is looked up among namespaces and types, not variables.
        const auto std = times.find(WithMap(name, "unordered_map"));
        const auto absl = times.find(WithMap(name, "flat_hash_map"));
        // The dash stays when the other map has no time, for instance when absl is not built in or
        // a filter left that run out.
        char a[32] = "-", b[32] = "-";
        // With 30 against 40 this prints 0.75.
        if (std != times.end()) std::snprintf(a, sizeof a, "%.2f", t / std->second);
        if (absl != times.end()) std::snprintf(b, sizeof b, "%.2f", t / absl->second);
        std::printf("%-28s %16s %16s\n", label.c_str(), a, b);
    }
}

}  // namespace

int main(int argc, char** argv) {
    // Comes before any benchmark runs, since VtText takes its name copies from the memory manager.
    MemoryManager::Init();
    RegisterMap<VtInt, IntKeys>("int", "CHashMap");
    RegisterMap<StdInt, IntKeys>("int", "unordered_map");
    RegisterMap<VtText, TextKeys>("text", "CHashMap");
    RegisterMap<StdText, TextKeys>("text", "unordered_map");
#if defined(VT_HAVE_ABSL)
    RegisterMap<AbslInt, IntKeys>("int", "flat_hash_map");
    RegisterMap<AbslText, TextKeys>("text", "flat_hash_map");
#endif
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // Reads the times the reporter gathered, so it has to follow the run.
    PrintRatios(reporter.times);
    benchmark::Shutdown();
    return 0;
}
