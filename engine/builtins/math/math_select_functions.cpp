// Choosing among values: min and max (the typed forms' selection), mean,
// median, choose, clamp and lerp. Every argument compared is read as a
// double with the argument getters' rules.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "engine/builtins/math/math_builtins.h"
#include "engine/builtins/math/math_forms.h"
#include "engine/runtime/random.h"
#include "engine/runtime/rvalue.h"
#include "engine/script/builtin_args.h"

MATH_BUILTIN(F_Min) {
    Math_Min(result, argc, args);
}

MATH_BUILTIN(F_Max) {
    Math_Max(result, argc, args);
}

MATH_BUILTIN(F_Min3) {
    Math_Min(result, 3, args);
}

MATH_BUILTIN(F_Max3) {
    Math_Max(result, 3, args);
}

MATH_BUILTIN(F_Mean) {
    double sum = 0.0;
    for (int i = 0; i < argc; ++i) sum += GetArgReal(args, i);
    result = RValue::Real(argc > 0 ? sum / argc : 0.0);
}

// The element at count / 2 after an ascending sort: the upper middle one for
// an even count. Two values whose difference is not a number (a not-a-number
// among them) compare as equal; the stable sort stays within its range even
// though that is no consistent order.
MATH_BUILTIN(F_Median) {
    if (argc <= 0) {
        result = RValue::Real(0.0);
        return;
    }
    std::vector<double> values(static_cast<size_t>(argc));
    for (int i = 0; i < argc; ++i) values[static_cast<size_t>(i)] = GetArgReal(args, i);
    std::stable_sort(values.begin(), values.end(), [](double a, double b) { return a - b < 0.0; });
    result = RValue::Real(values[static_cast<size_t>(argc / 2)]);
}

// A copy of the argument at a drawn position, kind included.
MATH_BUILTIN(F_Choose) {
    if (argc <= 0) {
        result = RValue::Real(0.0);
        return;
    }
    // The draw passes through single precision, which can round a large draw
    // up to the count itself.
    auto i = static_cast<int64_t>(std::floor(static_cast<float>(RandomInt(argc))));
    if (i >= argc) i = argc - 1;
    result = args[i];
}

// The larger of lower and value, then the smaller of that and upper: crossed
// bounds give upper. A not-a-number beside value keeps value in the first
// step; beside upper, upper wins the second.
double Math_Clamp(double value, double lower, double upper) {
    const double raised = (std::isnan(lower) || std::isnan(value)) ? value : std::max(lower, value);
    return (std::isnan(raised) || std::isnan(upper)) ? upper : std::min(raised, upper);
}

MATH_BUILTIN(F_Clamp) {
    const double value = GetArgReal(args, 0);
    const double lower = GetArgReal(args, 1);
    result = RValue::Real(Math_Clamp(value, lower, GetArgReal(args, 2)));
}

MATH_BUILTIN(F_Lerp) {
    const double a = GetArgReal(args, 0);
    const double b = GetArgReal(args, 1);
    result = RValue::Real(GetArgReal(args, 2) * (b - a) + a);
}
