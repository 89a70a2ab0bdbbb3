// Random numbers from the engine's one shared generator (engine/runtime/
// random.h), which every other random choice of the engine also draws from:
// seeding it makes the whole run repeat. Results are reals.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "engine/builtins/math/math_builtins.h"
#include "engine/builtins/math/math_forms.h"
#include "engine/runtime/platform_services.h"
#include "engine/runtime/random.h"
#include "engine/runtime/rvalue.h"
#include "engine/script/builtin_args.h"

namespace {

// The seed of a clock reading in microseconds since 1970: its low word
// turned by 16 bits, against the sum of both words.
uint32_t SeedOfClock(int64_t micros) {
    const auto lo = static_cast<uint32_t>(static_cast<uint64_t>(micros));
    const auto hi = static_cast<uint32_t>(static_cast<uint64_t>(micros) >> 32);
    return ((lo << 16) | (lo >> 16)) ^ (hi + lo);
}

}  // namespace

MATH_BUILTIN(F_Random) {
    // The draw comes before the argument is read.
    const double unit = RandomReal(1.0);
    result = RValue::Real(unit * GetArgReal(args, 0));
}

MATH_BUILTIN(F_RandomRange) {
    const double a = GetArgReal(args, 0);
    const double b = GetArgReal(args, 1);
    result = RValue::Real(std::min(a, b) + RandomReal(1.0) * std::fabs(b - a));
}

MATH_BUILTIN(F_IRandom) {
    result = RValue::Real(static_cast<double>(Math_IRandom(GetArgInt64(args, 0))));
}

// lo plus a draw modulo the span, in unsigned 64-bit arithmetic: the span
// of the whole 64-bit range is 2^64, which wraps to 0 and then takes the
// draw as it is (it is below 2^63, so lo + v never passes the upper bound).
MATH_BUILTIN(F_IRandomRange) {
    const int64_t a = GetArgInt64(args, 0);
    const int64_t b = GetArgInt64(args, 1);
    const auto lo = static_cast<uint64_t>(std::min(a, b));
    const uint64_t span = static_cast<uint64_t>(std::max(a, b)) - lo + 1;
    const auto v = static_cast<uint64_t>(RandomInt63());
    result = RValue::Real(static_cast<double>(static_cast<int64_t>(lo + (span ? v % span : v))));
}

MATH_BUILTIN(F_RandomUseOldVersion) {
    SetOldRandomMode(GetArgInt32(args, 0) > 0);
    result = RValue::Real(0.0);
}

MATH_BUILTIN(F_RandomSetSeed) {
    SeedRandom(static_cast<int32_t>(GetArgUInt32(args, 0)));
    result = RValue::Real(0.0);
}

MATH_BUILTIN(F_RandomGetSeed) {
    result = RValue::Real(static_cast<uint32_t>(GetRandomSeed()));
}

MATH_BUILTIN(F_Randomize) {
    const uint32_t seed =
        GetRandomRepeatable() ? NextRandom() : SeedOfClock(Engine_Clock().WallMicros());
    SeedRandom(static_cast<int32_t>(seed));
    result = RValue::Real(seed);
}
