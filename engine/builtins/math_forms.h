// The Math family's logic that its typed forms (typed_forms.h) and its
// registered built-ins share: each typed form is the whole computation of
// the built-in of its name, which only reads its arguments and writes the
// answer. min and max, whose built-ins receive their values as one array
// rather than as pointers, share the selection below.
#pragma once

struct RValue;

// A copy of the smallest (largest) of argc values into result, the first of
// equal values winning; the real 0 for none. Each value is read as a real
// with the argument getters' rules and messages. A not-a-number counts as
// smaller than anything, so min takes it and every value after it, and max
// never takes it.
void Math_Min(RValue& result, int argc, RValue* args);
void Math_Max(RValue& result, int argc, RValue* args);
