// Small helpers the compiled game's functions share: numbers out of values,
// the flat index of a two-dimensional array element, and a script's
// arguments.
#pragma once

#include <cstdint>

#include "engine/runtime/rvalue.h"
#include "engine/runtime/value_conversions.h"

// A value as a number. A global that no code has written yet reads as 0:
// the menus set the level's globals (coop, map ...) before any level, and a
// level entered straight from a scenario run must not stop on them.
inline double Num(const RValue& value) {
    const uint32_t kind = value.Kind();
    if (kind == VALUE_REAL) return value.val;
    if (kind == VALUE_UNSET || kind == VALUE_UNDEFINED) return 0.0;
    return ValueToReal(&value);
}

// The flat element index of a[row][column]: row * 32000 + column.
inline uint32_t At(int32_t row, int32_t column) {
    return static_cast<uint32_t>(row) * 32000u + static_cast<uint32_t>(column);
}

// Argument k of a script call, or undefined when fewer were passed.
inline RValue Arg(int argc, RValue** args, int k) {
    return k < argc && args && args[k] ? *args[k] : RValue();
}
