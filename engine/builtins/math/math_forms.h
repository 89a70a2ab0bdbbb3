// The Math family's logic that its typed forms (typed_forms.h) and its
// registered built-ins share: each typed form is the whole computation of
// the built-in of its name, which only reads its arguments and writes the
// answer. min and max, whose built-ins receive their values as one array
// rather than as pointers, share the selection below.
#pragma once

#include <cstdint>

struct RValue;

// A copy of the smallest (largest) of argc values into result, the first of
// equal values winning; the real 0 for none. Each value is read as a real
// with the argument getters' rules and messages. A not-a-number counts as
// smaller than anything, so min takes it and every value after it, and max
// never takes it.
void Math_Min(RValue& result, int argc, RValue* args);
void Math_Max(RValue& result, int argc, RValue* args);

// An integer from 0 to n, both included (from n to 0 for a negative n), from
// one 63-bit draw. |n| + 1 is formed without overflow, so the extremes of
// the 64-bit range are bounds like any other.
int64_t Math_IRandom(int64_t n);

// irandom's form in the table: the bound read from a real as the built-in's
// 64-bit getter reads it, the draw as a real.
double Math_IRandomReal(double n);
