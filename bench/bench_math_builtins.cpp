// The Math family in a game started as the runner starts it.
//
// 1. clamp, point_direction, lengthdir_x and random: the typed forms (native
//    arguments) and the table road (CallBuiltin: argument records, the entry
//    made current, the result written as a value) against the same
//    arithmetic written inline here, ns per call and the ratios; and the
//    allocations of a typed call (with the memory manager's pools off, so
//    each of its requests would be a malloc, counted here).
// 2. string_replace_all and string_count on texts of 1 KB, 100 KB and 1 MB
//    against std::string search-and-replace and search-and-count doing the
//    same work, ns per call, ns per byte and the ratios.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "bench/ratio_reporter.h"
#include "bench/runner_game.h"
#include "engine/builtins/common/typed_forms.h"
#include "engine/runtime/console.h"
#include "engine/runtime/memory_manager.h"
#include "engine/runtime/rvalue.h"
#include "engine/script/builtin_functions.h"
#include "engine/script/compiled_calls.h"

// Counts malloc calls while counting is on; every other use passes straight
// to the C library. (A sanitizer build owns malloc itself: no count there.)
#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VT_BENCH_NO_MALLOC_COUNT 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
// GCC announces AddressSanitizer with this macro, while the test above is Clang's. That one is
// nested so that a preprocessor without __has_feature never has to parse the call.
#define VT_BENCH_NO_MALLOC_COUNT 1
#endif

namespace {
// Both members have constant initial values, so the counter is already valid for malloc calls made
// before main, during static initialization. They are plain variables, not atomics: the count is
// exact only while a single thread allocates.
struct MallocCount {
    bool on = false;
    int64_t calls = 0;
};
MallocCount g_mallocs;
}  // namespace

#ifndef VT_BENCH_NO_MALLOC_COUNT
extern "C" void* __libc_malloc(size_t size);
// Defined in the program itself, so it takes the place of the C library's malloc. It has to
// forward to __libc_malloc, glibc's own entry point, because calling malloc here would recurse.
// Requests through calloc or realloc are not counted.
extern "C" void* malloc(size_t size) {
    if (g_mallocs.on) ++g_mallocs.calls;
    return __libc_malloc(size);
}
#endif

namespace {

// The index stays -1 until main looks the name up once the game is running; the table benchmarks
// and TextRoadsAgree must not run before that.
CompiledFunctionRef g_clamp = {"clamp", -1};
CompiledFunctionRef g_pointDirection = {"point_direction", -1};
CompiledFunctionRef g_lengthdirX = {"lengthdir_x", -1};
CompiledFunctionRef g_random = {"random", -1};
CompiledFunctionRef g_replaceAll = {"string_replace_all", -1};
CompiledFunctionRef g_count = {"string_count", -1};

void GetLink(CompiledGameLink* link) {
    *link = CompiledGameLink{};
}

// The inputs every road computes from: 256 changing values.
struct Inputs {
    float a[256], b[256];
    Inputs() {
        for (int i = 0; i < 256; ++i) {
            // 7i mod 360 lies in 0..359, so a stays within -90..269; likewise b stays within
            // -50..149. The negative values matter: they give clamp inverted bounds, lengthdir_x
            // negative lengths and random negative limits.
            a[i] = static_cast<float>(i * 7 % 360) - 90.0f;
            b[i] = static_cast<float>(i * 13 % 200) - 50.0f;
        }
    }
};
const Inputs g_in;

// --- The arithmetic written inline ------------------------------------------

inline double InlineClamp(double v, double lo, double hi) {
    // The upper bound is applied last, so it wins when the bounds are inverted, which std::clamp
    // does not allow. With k = 0, v = -90 and hi = -50: max(-10, -90) is -10, then min(-10, -50)
    // gives -50.
    return std::min(std::max(lo, v), hi);
}

// Angles run counterclockwise on a screen whose y grows downward, so the sign of atan2's angle is
// turned round and the result brought into 0..360. For dx = 1, dy = 1 atan2 gives 45 and the
// result is 315; for dx = 1, dy = -1 it gives -45 and the result is 45.
inline float InlinePointDirection(float x1, float y1, float x2, float y2) {
    const float dx = x2 - x1, dy = y2 - y1;
    if (dx != 0.0f) {
        const float a = std::atan2(dy, dx) * 57.29578f;
        return a > 0.0f ? 360.0f - a : -a;
    }
    // A vertical line needs no atan2: straight down is 270, straight up is 90, and two equal
    // points give 0.
    return dy > 0.0f ? 270.0f : (dy < 0.0f ? 90.0f : 0.0f);
}

// Float cosines miss exact zeros and whole numbers by a little, so a result just past a whole
// number is snapped to it: length 100 at 90 degrees gives about -0.000004, which becomes zero.
// trunc rounds toward zero, so 5.00005 becomes 5 but 4.99995 stays as it is.
inline float InlineLengthdirX(float length, float direction) {
    const float v = std::cos(direction * 0.017453292f) * length;
    const float whole = std::trunc(v);
    return std::fabs(v - whole) < 9.999999747378752e-05f ? whole : v;
}

// The published WELL512a step with a state of its own.
struct InlineWell {
    // A fixed starting state makes the sequence the same in every process. g_well is never reset,
    // so repeated runs of the benchmark go on from where the last one stopped.
    uint32_t s[16] = {38,   162,   567,   1890,  6210, 20317, 849, 2811,
                      9218, 30140, 32927, 42028, 6212, 20324, 872, 2886};
    unsigned i = 0;
    inline uint32_t Next() {
        uint32_t a = s[i], c = s[(i + 13) & 15];
        const uint32_t b = a ^ c ^ (a << 16) ^ (c << 15);
        c = s[(i + 9) & 15];
        c ^= c >> 11;
        a = s[i] = b ^ c;
        const uint32_t d = a ^ ((a << 5) & 0xDA442D24u);
        // Adding 15 modulo 16 steps one slot back without going below zero: 0 becomes 15. The old
        // word there must be read before the next statement overwrites it, since it goes into the
        // new one.
        i = (i + 15) & 15;
        a = s[i];
        s[i] = a ^ b ^ d ^ (a << 2) ^ (b << 18) ^ (c << 28);
        return s[i];
    }
};
InlineWell g_well;

// --- Per-call benchmarks ----------------------------------------------------

template <typename F>
void Loop(benchmark::State& state, F f) {
    // The mask keeps the index inside the 256 inputs, and as 256 divides the range of unsigned, a
    // wrap of k does not disturb the cycle. Changing the input on each pass keeps the compiler
    // from folding the call into a constant.
    unsigned k = 0;
    for (auto _ : state) {
        f(k & 255);
        ++k;
    }
    // One item is one call, which is what lets the reporter's nsPerItem be printed as ns per call.
    state.SetItemsProcessed(state.iterations());
}

void BM_InlineClamp(benchmark::State& s) {
    Loop(s, [](unsigned k) { benchmark::DoNotOptimize(InlineClamp(g_in.a[k], -10, g_in.b[k])); });
}
void BM_TableClamp(benchmark::State& s) {
    // The argument records are built once, outside the timed loop, and only their val is replaced.
    // Their kind stays real throughout, so the loop measures the call and not the making of
    // values.
    RValue v = RValue::Real(0), lo = RValue::Real(-10), hi = RValue::Real(0), result;
    Loop(s, [&](unsigned k) {
        v.val = g_in.a[k];
        hi.val = g_in.b[k];
        CallBuiltin(g_clamp, nullptr, nullptr, result, v, lo, hi);
        benchmark::DoNotOptimize(result.val);
    });
}

void BM_InlinePointDirection(benchmark::State& s) {
    Loop(s, [](unsigned k) {
        benchmark::DoNotOptimize(InlinePointDirection(0, 0, g_in.a[k], g_in.b[k]));
    });
}
void BM_TypedPointDirection(benchmark::State& s) {
    Loop(s, [](unsigned k) {
        benchmark::DoNotOptimize(point_direction_direct(0, 0, g_in.a[k], g_in.b[k]));
    });
}
void BM_TablePointDirection(benchmark::State& s) {
    RValue zero = RValue::Real(0), x = RValue::Real(0), y = RValue::Real(0), result;
    Loop(s, [&](unsigned k) {
        x.val = g_in.a[k];
        y.val = g_in.b[k];
        CallBuiltin(g_pointDirection, nullptr, nullptr, result, zero, zero, x, y);
        benchmark::DoNotOptimize(result.val);
    });
}

void BM_InlineLengthdirX(benchmark::State& s) {
    // b supplies the length and a the direction, the reverse of their order in the point_direction
    // runs; the typed and table versions below keep the same pairing so that the three times
    // compare.
    Loop(s, [](unsigned k) { benchmark::DoNotOptimize(InlineLengthdirX(g_in.b[k], g_in.a[k])); });
}
void BM_TypedLengthdirX(benchmark::State& s) {
    Loop(s, [](unsigned k) { benchmark::DoNotOptimize(lengthdir_x_direct(g_in.b[k], g_in.a[k])); });
}
void BM_TableLengthdirX(benchmark::State& s) {
    RValue length = RValue::Real(0), direction = RValue::Real(0), result;
    Loop(s, [&](unsigned k) {
        length.val = g_in.b[k];
        direction.val = g_in.a[k];
        CallBuiltin(g_lengthdirX, nullptr, nullptr, result, length, direction);
        benchmark::DoNotOptimize(result.val);
    });
}

void BM_InlineRandom(benchmark::State& s) {
    Loop(s, [](unsigned k) {
        // Multiplying by 2^-32 maps the 32-bit word into [0, 1), and b scales it: a word of 2^31
        // gives half of b. A negative b yields values between b and zero.
        benchmark::DoNotOptimize(g_well.Next() * (1.0 / 4294967296.0) * g_in.b[k]);
    });
}
void BM_TypedRandom(benchmark::State& s) {
    Loop(s, [](unsigned k) { benchmark::DoNotOptimize(random_direct(g_in.b[k])); });
}
void BM_TableRandom(benchmark::State& s) {
    RValue n = RValue::Real(0), result;
    Loop(s, [&](unsigned k) {
        n.val = g_in.b[k];
        CallBuiltin(g_random, nullptr, nullptr, result, n);
        benchmark::DoNotOptimize(result.val);
    });
}

// --- Texts ----------------------------------------------------------------

// A text of about n bytes: words with accented letters, "fox" now and then.
std::string MakeText(long n) {
    // The euro sign and the 5 are separate literals because a hex escape takes in every hex digit
    // that follows; joined, \xAC5 would be read as one escape too large for a char.
    static const char* const kWords[] = {"the",
                                         "quick",
                                         "brown",
                                         "fox",
                                         "jumps",
                                         "over",
                                         "lazy",
                                         "d\xC3\xB6g",
                                         "and",
                                         "caf\xC3\xA9",
                                         "\xE2\x82\xAC"
                                         "5",
                                         "ooo"};
    std::string text;
    // Whole words are added until n is reached, so the text can run up to five bytes over; the
    // longest entries take six bytes with their space.
    for (unsigned i = 0; static_cast<long>(text.size()) < n; ++i) {
        // 7 shares no factor with the 12 words, so the steps reach all of them, and i / 5 shifts
        // the pattern every five words to lengthen its cycle. The first picks are 0, 7, 2, 9, 4,
        // then (35 + 1) % 12 = 0.
        text += kWords[(i * 7 + i / 5) % std::size(kWords)];
        text += ' ';
    }
    return text;
}

// Copies the stretch before each match, then the replacement, and resumes after the match, so
// matches never overlap and replaced text is not searched again. The pattern must not be empty, or
// the position would stop advancing.
std::string StdReplaceAll(const std::string& text, const std::string& from, const std::string& to) {
    std::string out;
    out.reserve(text.size());
    size_t at = 0;
    for (size_t found; (found = text.find(from, at)) != std::string::npos;
         at = found + from.size()) {
        out.append(text, at, found - at);
        out += to;
    }
    // The rest after the last match, or the whole text when nothing matched.
    out.append(text, at, std::string::npos);
    return out;
}

// Overlapping occurrences, as string_count counts them (the search goes on
// one byte after each match's start: the same as one character here, where
// the pattern starts with an ASCII letter).
size_t StdCount(const std::string& text, const std::string& pattern) {
    size_t count = 0;
    // Stepping by one byte finds two matches of "oo" in "ooo", at offsets 0 and 1; stepping by the
    // pattern's length would find one.
    for (size_t at = text.find(pattern); at != std::string::npos; at = text.find(pattern, at + 1))
        ++count;
    return count;
}

constexpr char kFrom[] = "fox";
// One byte longer than the pattern, so each replacement shifts all that follows it.
constexpr char kTo[] = "wolf";
constexpr char kCounted[] = "oo";

void BM_StdReplaceAll(benchmark::State& s) {
    const std::string text = MakeText(s.range(0));
    for (auto _ : s) benchmark::DoNotOptimize(StdReplaceAll(text, kFrom, kTo));
    s.SetItemsProcessed(s.iterations());
    s.SetBytesProcessed(s.iterations() * static_cast<int64_t>(text.size()));
}
void BM_ReplaceAll(benchmark::State& s) {
    RValue text = RValue::Text(MakeText(s.range(0)).c_str());
    const RValue from = RValue::Text(kFrom), to = RValue::Text(kTo);
    RValue result;
    for (auto _ : s) {
        CallBuiltin(g_replaceAll, nullptr, nullptr, result, text, from, to);
        benchmark::DoNotOptimize(result.pString);
    }
    s.SetItemsProcessed(s.iterations());
    s.SetBytesProcessed(s.iterations() * static_cast<int64_t>(text.pString->m_Length));
}
void BM_StdCount(benchmark::State& s) {
    const std::string text = MakeText(s.range(0));
    for (auto _ : s) benchmark::DoNotOptimize(StdCount(text, kCounted));
    s.SetItemsProcessed(s.iterations());
    s.SetBytesProcessed(s.iterations() * static_cast<int64_t>(text.size()));
}
void BM_Count(benchmark::State& s) {
    RValue text = RValue::Text(MakeText(s.range(0)).c_str());
    const RValue counted = RValue::Text(kCounted);
    RValue result;
    for (auto _ : s) {
        // The pattern comes before the text here, while string_replace_all takes the text first.
        CallBuiltin(g_count, nullptr, nullptr, result, counted, text);
        benchmark::DoNotOptimize(result.val);
    }
    s.SetItemsProcessed(s.iterations());
    s.SetBytesProcessed(s.iterations() * static_cast<int64_t>(text.pString->m_Length));
}

// Registration, the agreement check and PrintTexts all use this list, so the printed rows look up
// the same sizes that were run.
const std::vector<long> kSizes = {1 << 10, 100 << 10, 1 << 20};

// Both roads must agree before anything is timed.
bool TextRoadsAgree() {
    for (long n : kSizes) {
        const std::string text = MakeText(n);
        RValue value = RValue::Text(text.c_str()), result;
        CallBuiltin(g_replaceAll, nullptr, nullptr, result, value, RValue::Text(kFrom),
                    RValue::Text(kTo));
        // The text must be compared before the next call, which reuses result and leaves a number
        // in it.
        if (StdReplaceAll(text, kFrom, kTo) != result.pString->Text()) return false;
        CallBuiltin(g_count, nullptr, nullptr, result, RValue::Text(kCounted), value);
        if (StdCount(text, kCounted) != static_cast<size_t>(result.val)) return false;
    }
    return true;
}

// malloc calls over n calls of each typed form, with every memory-manager
// request sent to the heap (-1 where they cannot be counted).
int64_t TypedFormAllocations(int n) {
#ifdef VT_BENCH_NO_MALLOC_COUNT
    (void)n;
    return -1;
#else
    // The pools are switched off before counting starts and back on after it ends, so whatever the
    // switch itself allocates stays out of the count.
    MemoryManager::SetPoolsOn(false);
    g_mallocs = {true, 0};
    float sum = 0;
    for (int i = 0; i < n; ++i) {
        const unsigned k = static_cast<unsigned>(i) & 255;
        sum += point_direction_direct(0, 0, g_in.a[k], g_in.b[k]);
        sum += lengthdir_x_direct(g_in.b[k], g_in.a[k]);
        sum += static_cast<float>(random_direct(g_in.b[k]));
    }
    g_mallocs.on = false;
    MemoryManager::SetPoolsOn(true);
    // Keeps the sum in use, so the optimizer cannot drop the typed calls that feed it.
    benchmark::DoNotOptimize(sum);
    return g_mallocs.calls;
#endif
}

// Prints one row from the runs named. A null typed name leaves that column out, as for clamp, and
// the row is skipped when the inline run has no time, for instance because a filter excluded it;
// that also protects the divisions.
void PrintRoads(const RatioReporter& r, const char* name, const char* inlineRun, const char* typed,
                const char* table) {
    const auto at = [&](const char* run) {
        const auto it = r.nsPerItem.find(run);
        return it == r.nsPerItem.end() ? 0.0 : it->second;
    };
    const double base = at(inlineRun);
    if (base <= 0) return;
    std::printf("%-16s inline %6.2f ns", name, base);
    if (typed) std::printf("  typed %6.2f ns (%.2f)", at(typed), at(typed) / base);
    std::printf("  table %6.2f ns (%.2f)\n", at(table), at(table) / base);
}

void PrintTexts(const RatioReporter& r, const char* name, const char* ours, const char* std) {
    for (long n : kSizes) {
        // Runs with an argument are reported as name/argument, such as string_count/1024, so the
        // size has to be appended to find them.
        const std::string suffix = std::string("/").append(std::to_string(n));
        const auto a = r.nsPerItem.find(ours + suffix), b = r.nsPerItem.find(std + suffix);
        if (a == r.nsPerItem.end() || b == r.nsPerItem.end()) continue;
        std::printf("%-20s %8ld bytes  %12.1f ns (%.3f ns/byte)  std %12.1f ns  ratio %.2f\n", name,
                    n, a->second, a->second / n, b->second, a->second / b->second);
    }
}

}  // namespace

int main(int argc, char** argv) {
    Console_SetSilent(true);
    Engine_InstallHooks();
    vtwriter::DataFile file;
    file.Place(file.AddRoom("rm_one", 640, 480), file.AddObject("obj_unit"), 10, 10);
    const std::string path = RunnerGame_Write(file, "bench_math_builtins");
    RunnerConfig config;
    if (!RunnerGame_Start(config, "bench_math_builtins", path, GetLink)) {
        std::fprintf(stderr, "the benchmark's game did not start\n");
        return 1;
    }
    // The indices can be filled in only after the game has started, and a name that is not found
    // ends the program before any call is made through it.
    for (CompiledFunctionRef* ref :
         {&g_clamp, &g_pointDirection, &g_lengthdirX, &g_random, &g_replaceAll, &g_count}) {
        if (!FindBuiltinFunction(ref->name, &ref->index)) {
            std::fprintf(stderr, "%s is not registered\n", ref->name);
            return 1;
        }
    }
    if (!TextRoadsAgree()) {
        std::fprintf(stderr, "string_replace_all or string_count differs from std::string\n");
        return 1;
    }
    benchmark::RegisterBenchmark("inline_clamp", BM_InlineClamp);
    benchmark::RegisterBenchmark("table_clamp", BM_TableClamp);
    benchmark::RegisterBenchmark("inline_point_direction", BM_InlinePointDirection);
    benchmark::RegisterBenchmark("typed_point_direction", BM_TypedPointDirection);
    benchmark::RegisterBenchmark("table_point_direction", BM_TablePointDirection);
    benchmark::RegisterBenchmark("inline_lengthdir_x", BM_InlineLengthdirX);
    benchmark::RegisterBenchmark("typed_lengthdir_x", BM_TypedLengthdirX);
    benchmark::RegisterBenchmark("table_lengthdir_x", BM_TableLengthdirX);
    benchmark::RegisterBenchmark("inline_random", BM_InlineRandom);
    benchmark::RegisterBenchmark("typed_random", BM_TypedRandom);
    benchmark::RegisterBenchmark("table_random", BM_TableRandom);
    RegisterSizes("std_replace_all", BM_StdReplaceAll, kSizes);
    RegisterSizes("string_replace_all", BM_ReplaceAll, kSizes);
    RegisterSizes("std_count", BM_StdCount, kSizes);
    RegisterSizes("string_count", BM_Count, kSizes);
    RatioReporter reporter;
    if (!RunBenchmarks(&argc, argv, &reporter)) return 1;

    std::printf("\nns per call (ratio to inline)\n");
    PrintRoads(reporter, "clamp", "inline_clamp", nullptr, "table_clamp");
    PrintRoads(reporter, "point_direction", "inline_point_direction", "typed_point_direction",
               "table_point_direction");
    PrintRoads(reporter, "lengthdir_x", "inline_lengthdir_x", "typed_lengthdir_x",
               "table_lengthdir_x");
    PrintRoads(reporter, "random", "inline_random", "typed_random", "table_random");
    // Done after the timed runs, so switching the pools off cannot affect them. Each pass makes
    // three typed calls, hence 300000 for 100000 passes.
    const int64_t allocations = TypedFormAllocations(100000);
    if (allocations >= 0)
        std::printf("allocations in 300000 typed calls: %lld\n",
                    static_cast<long long>(allocations));
    std::printf("\nper call (ratio to std::string)\n");
    PrintTexts(reporter, "string_replace_all", "string_replace_all", "std_replace_all");
    PrintTexts(reporter, "string_count", "string_count", "std_count");
    RunnerGame_Stop(config, path);
    return 0;
}
