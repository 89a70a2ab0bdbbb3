// Conversions of values to numbers, booleans, pointers, hash keys and text.
//
// An array converts through its element 0 (made when absent: reading an
// array as a number gives a shared array a private copy). Unsupported kinds
// raise a runtime error ("REAL argument incorrect type %d" ...) and give 0.
// Doubles outside an integer's range convert to its most negative value.
#pragma once

#include <cstdint>

#include "engine/runtime/rvalue.h"

double ValueToReal(const RValue* value);
int32_t ValueToInt32(const RValue* value);
int64_t ValueToInt64(const RValue* value);
bool ValueToBool(const RValue* value);
int64_t ValueToPtr(const RValue* value);
uint32_t ValueToHash(const RValue* value);

// Appends the value's text at *cursor in a growable memory-manager buffer
// (*start, *capacity bytes), keeping it NUL-terminated; all three follow a
// reallocation. Numbers print as integers when integral, else with two
// decimals; an array prints as "{ { a,b },  }"; an array met again inside
// itself prints as "{  }".
void ValueToText(char** cursor, char** start, int* capacity, const RValue* value);

// Doubles truncated toward zero; NaN and values out of range give the most
// negative integer.
inline int32_t DoubleToInt32(double d) {
    if (!(d > -2147483649.0 && d < 2147483648.0)) return INT32_MIN;
    return static_cast<int32_t>(d);
}
// The nearest integer with halves to even (nearbyint's answer in the default
// rounding mode), then as DoubleToInt32. Below 2^52 in size, adding 2^52
// (with the value's sign) rounds to a whole number in the current mode and
// taking it away again is exact: no library call for the common case.
inline int32_t NearestToInt32(double d) {
    constexpr double kTwo52 = 4503599627370496.0;
    if (d > -kTwo52 && d < kTwo52) {
        const double shift = d < 0 ? -kTwo52 : kTwo52;
        d = (d + shift) - shift;
    }
    return DoubleToInt32(d);
}
inline int64_t DoubleToInt64(double d) {
    if (!(d >= -9223372036854775808.0 && d < 9223372036854775808.0)) return INT64_MIN;
    return static_cast<int64_t>(d);
}
