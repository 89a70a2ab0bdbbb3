// Input built-ins in a game started as the runner starts it.
//
// 1. The gamepad mapping database: a 1,000-line mapping text parsed and
//    10,000 GUIDs looked up (nine in ten present), against the same parse
//    and lookups into an absl::flat_hash_map (std::unordered_map without
//    absl); the ratio of the two times.
// 2. keyboard_check through its typed form and through the table, and
//    gamepad_button_check through the table, ns per call.
#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "bench/ratio_reporter.h"
#include "bench/runner_game.h"
#include "engine/builtins/common/typed_forms.h"
#include "engine/runtime/console.h"
#include "engine/runtime/rvalue.h"
#include "engine/script/builtin_functions.h"
#include "engine/script/compiled_calls.h"
#include "engine/shell/gamepad_mappings.h"

#if defined(VT_HAVE_ABSL)
#include <absl/container/flat_hash_map.h>
#else
#include <unordered_map>
#endif

namespace {

// Both mapping benchmarks run the same work: kLines lines to parse, then kLookups searches. The
// index of each table call starts at -1 and is filled in by main.
constexpr int kLines = 1000;
constexpr int kLookups = 10000;

// The index stays -1 until main resolves the name, which has to happen before either table
// benchmark runs, since CallBuiltin is handed these references as they are.
CompiledFunctionRef g_keyboardCheck = {"keyboard_check", -1};
CompiledFunctionRef g_padCheck = {"gamepad_button_check", -1};

void GetLink(CompiledGameLink* link) {
    *link = CompiledGameLink{};
}

// --- The mapping text and the GUIDs looked up ----------------------------------

struct MappingWork {
    std::string text;
    std::vector<std::array<uint8_t, 16>> guids;
};

// Built on the first call and kept in a static; a non-empty text marks it as done. Both mapping
// benchmarks call it before their timed loop, so building is never timed, and the fixed seed gives
// them the same lines and the same GUIDs in every run.
const MappingWork& Work() {
    static MappingWork w;
    if (!w.text.empty()) return w;
    std::mt19937 rng(42);
    std::vector<std::array<uint8_t, 16>> present;
    for (int line = 0; line < kLines; ++line) {
        std::array<uint8_t, 16> g;
        for (uint8_t& b : g) b = static_cast<uint8_t>(rng());
        present.push_back(g);
        // 16 bytes make 32 digits plus the terminator. Each snprintf writes two digits and a NUL
        // that the next one overwrites; the last NUL lands in hex[32].
        char hex[33];
        for (int i = 0; i < 16; ++i)
            std::snprintf(hex + 2 * i, 3, "%02x", g[static_cast<size_t>(i)]);
        w.text += hex;
        w.text += ",Pad " + std::to_string(line) +
                  ",a:b0,b:b1,x:b2,y:b3,back:b6,guide:b8,start:b7,leftstick:b9,rightstick:b10,"
                  "leftshoulder:b4,rightshoulder:b5,dpup:h0.1,dpdown:h0.4,dpleft:h0.8,"
                  "dpright:h0.2,leftx:a0,lefty:a1,rightx:a3,righty:a4,lefttrigger:a2,"
                  "righttrigger:a5,platform:Mac OS X,\n";
    }
    for (int i = 0; i < kLookups; ++i) {
        // Indexes 9, 19, 29 and so on get fresh random bytes, 1,000 of the 10,000. A match among
        // 16 random bytes is so unlikely that they count as absent. The others are drawn with
        // replacement, so a GUID can be looked up more than once.
        if (i % 10 == 9) {
            std::array<uint8_t, 16> absent;
            for (uint8_t& b : absent) b = static_cast<uint8_t>(rng());
            w.guids.push_back(absent);
        } else {
            w.guids.push_back(present[rng() % present.size()]);
        }
    }
    return w;
}

// --- The baseline: the same parse into a hash map --------------------------------

struct Binding {
    // kind is 0 for a control the line does not bind, 1 for an axis, 2 for a button and 3 for a
    // hat. Only hats use mask; it stays -1 for the others.
    int32_t kind = 0, index = -1, mask = -1;
};
struct Entry {
    std::string guid, name;
    int32_t platform = -1;
    Binding bindings[kGamepadControls];
};
#if defined(VT_HAVE_ABSL)
using Map = absl::flat_hash_map<std::string, Entry>;
#else
using Map = std::unordered_map<std::string, Entry>;
#endif

char Lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c;
}
bool Same(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (Lower(a[i]) != Lower(b[i])) return false;
    return true;
}
// Reads an optional sign and then decimal digits from at, stopping at the first other character,
// so "b10" read from 1 gives 10. Without digits the result is 0. The digits must fit an int32_t.
int32_t Number(std::string_view v, size_t at) {
    int32_t n = 0;
    bool negative = at < v.size() && v[at] == '-';
    if (at < v.size() && (v[at] == '-' || v[at] == '+')) ++at;
    for (; at < v.size() && v[at] >= '0' && v[at] <= '9'; ++at) n = n * 10 + (v[at] - '0');
    return negative ? -n : n;
}

// Takes one line without its line break: GUID, name, then key:value fields. A line with fewer than
// two commas adds nothing to the map.
void BaselineLine(Map& map, std::string_view line) {
    const size_t c1 = line.find(',');
    if (c1 == std::string_view::npos) return;
    const size_t c2 = line.find(',', c1 + 1);
    if (c2 == std::string_view::npos) return;
    Entry e;
    e.guid = std::string(line.substr(0, c1));
    e.name = std::string(line.substr(c1 + 1, c2 - c1 - 1));
    for (size_t at = c2 + 1; at < line.size();) {
        size_t end = line.find(',', at);
        // The last field may end with the line instead of a comma. In both cases at moves to or
        // past line.size() and the loop ends.
        if (end == std::string_view::npos) end = line.size();
        const std::string_view f = line.substr(at, end - at);
        const size_t colon = f.find(':');
        // A field without a colon ends the field loop, but the entry is still stored with the
        // bindings read so far.
        if (colon == std::string_view::npos) break;
        const std::string_view key = f.substr(0, colon), value = f.substr(colon + 1);
        if (Same(key, "platform")) {
            // The generated lines all name Mac OS X and so get 1, the number the lookup keys end
            // in. An unknown platform gets 0, and a line without the field keeps -1.
            e.platform = Same(value, "mac os x") ? 1 : Same(value, "linux") ? 6 : 0;
        } else if (!value.empty()) {
            for (int32_t i = 0; i < kGamepadControls; ++i) {
                if (!Same(key, kGamepadControlNames[i])) continue;
                Binding& b = e.bindings[i];
                if (value[0] == 'b' || value[0] == 'a') {
                    // "b10" becomes {2, 10, -1} and "a5" becomes {1, 5, -1}.
                    b = {value[0] == 'b' ? 2 : 1, Number(value, 1), -1};
                } else if (value[0] == 'h' && value.size() >= 4) {
                    // The hat index is a single digit and the mask starts after the dot: "h0.4"
                    // gives index 0 and mask 4. The size test above guarantees that value[3]
                    // exists.
                    b = {3, value[1] - '0', Number(value, 3)};
                }
                break;
            }
        }
        at = end + 1;
    }
    // The key joins the GUID in lower case and the platform number, so a GUID can have one entry
    // per platform; a later line with the same key replaces the earlier one. It is built before e
    // is moved from.
    std::string key;
    for (char c : e.guid) key.push_back(Lower(c));
    key.append("/").append(std::to_string(e.platform));
    map[key] = std::move(e);
}

void BM_BaselineMappings(benchmark::State& state) {
    const MappingWork& w = Work();
    for (auto _ : state) {
        // The map lives inside the iteration, so its growth and its destruction are timed along
        // with the parse.
        Map map;
        const std::string_view text(w.text);
        for (size_t at = 0; at < text.size();) {
            size_t end = text.find_first_of("\r\n", at);
            if (end == std::string_view::npos) end = text.size();
            const std::string_view line = text.substr(at, end - at);
            if (!line.empty() && line[0] != '#') BaselineLine(map, line);
            // Skips a whole run of line breaks, so CR LF pairs and blank lines yield no empty
            // line. After the last line nothing is found and the loop stops.
            at = text.find_first_not_of("\r\n", end);
            if (at == std::string_view::npos) break;
        }
        int found = 0;
        for (const auto& g : w.guids) {
            // Lower-case digits, because BaselineLine lowers the GUID in its keys; with upper-case
            // ones a GUID containing a letter would be missed.
            static const char kHex[] = "0123456789abcdef";
            std::string key;
            for (uint8_t b : g) {
                key.push_back(kHex[b >> 4]);
                key.push_back(kHex[b & 15]);
            }
            key += "/1";
            found += map.find(key) != map.end();
        }
        benchmark::DoNotOptimize(found);
    }
}

void BM_DatabaseMappings(benchmark::State& state) {
    const MappingWork& w = Work();
    for (auto _ : state) {
        // Clearing first keeps one iteration's mappings out of the next. It is timed, as the
        // destruction of the baseline's map is.
        GamepadMappings_Clear();
        SGamepadMapping::CreateFromFileAsString(w.text.data(), static_cast<int64_t>(w.text.size()));
        int found = 0;
        // The raw 16 bytes go in, so unlike the baseline this side builds no key text at the call.
        for (const auto& g : w.guids) found += SGamepadMapping::FindFromGUID(g.data()) != nullptr;
        benchmark::DoNotOptimize(found);
    }
    // Leaves none of the benchmark's mappings behind for those that run after it.
    GamepadMappings_Clear();
}

// --- Calls ------------------------------------------------------------------------

void BM_TypedKeyboardCheck(benchmark::State& state) {
    int32_t key = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(keyboard_check_typed(key));
        // The mask wraps 255 back to 0, so the calls walk through 256 key codes instead of
        // repeating one.
        key = (key + 1) & 255;
    }
    state.SetItemsProcessed(state.iterations());
}
void BM_TableKeyboardCheck(benchmark::State& state) {
    // The argument and the result are made once outside the loop, and only key.val changes, so the
    // time per iteration is the call and the step to the next key. The keys are the same as in the
    // typed benchmark.
    RValue key = RValue::Real(0), result;
    for (auto _ : state) {
        CallBuiltin(g_keyboardCheck, nullptr, nullptr, result, key);
        benchmark::DoNotOptimize(result.val);
        key.val = static_cast<double>((static_cast<int>(key.val) + 1) & 255);
    }
    state.SetItemsProcessed(state.iterations());
}
void BM_TableGamepadButtonCheck(benchmark::State& state) {
    RValue device = RValue::Real(0), button = RValue::Real(32769), result;
    for (auto _ : state) {
        CallBuiltin(g_padCheck, nullptr, nullptr, result, device, button);
        benchmark::DoNotOptimize(result.val);
        // The device cycles through 0 to 3 while the button stays the same.
        device.val = static_cast<double>((static_cast<int>(device.val) + 1) & 3);
    }
    state.SetItemsProcessed(state.iterations());
}

}  // namespace

int main(int argc, char** argv) {
    Console_SetSilent(true);
    Engine_InstallHooks();
    vtwriter::DataFile file;
    // The smallest game that serves here: one room holding one instance. The benchmarks call the
    // built-ins directly and pass no instance.
    file.Place(file.AddRoom("rm_one", 640, 480), file.AddObject("obj_unit"), 10, 10);
    const std::string path = RunnerGame_Write(file, "bench_gamepad_interaction");
    RunnerConfig config;
    if (!RunnerGame_Start(config, "bench_gamepad_interaction", path, GetLink)) {
        std::fprintf(stderr, "the benchmark's game did not start\n");
        return 1;
    }
    // FindBuiltinFunction fills in the index the table calls use. A missing name ends the run
    // here, before a call could be made with -1.
    for (CompiledFunctionRef* ref : {&g_keyboardCheck, &g_padCheck}) {
        if (!FindBuiltinFunction(ref->name, &ref->index)) {
            std::fprintf(stderr, "%s is not registered\n", ref->name);
            return 1;
        }
    }
    // These names are also the keys the results are read back by below, so a name has to change in
    // both places.
    benchmark::RegisterBenchmark("baseline_mappings", BM_BaselineMappings)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("database_mappings", BM_DatabaseMappings)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("typed_keyboard_check", BM_TypedKeyboardCheck);
    benchmark::RegisterBenchmark("table_keyboard_check", BM_TableKeyboardCheck);
    benchmark::RegisterBenchmark("table_gamepad_button_check", BM_TableGamepadButtonCheck);
    RatioReporter reporter;
    if (!RunBenchmarks(&argc, argv, &reporter)) return 1;

    const auto& t = reporter.times;
    // A benchmark filter on the command line can leave either one out, and at() would throw for a
    // missing name. A ratio below 1 means the database was faster: 2 ms against 4 ms prints 0.50.
    if (t.count("baseline_mappings") && t.count("database_mappings"))
        std::printf("\nmapping parse + lookups: database / %s = %.2f\n",
#if defined(VT_HAVE_ABSL)
                    "absl::flat_hash_map",
#else
                    "std::unordered_map",
#endif
                    t.at("database_mappings") / t.at("baseline_mappings"));
    for (const char* name :
         {"typed_keyboard_check", "table_keyboard_check", "table_gamepad_button_check"}) {
        const auto it = reporter.nsPerItem.find(name);
        if (it != reporter.nsPerItem.end())
            std::printf("%-28s %8.1f ns per call\n", name, it->second);
    }
    RunnerGame_Stop(config, path);
    return 0;
}
