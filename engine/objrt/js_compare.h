// Equality and ordering of script values. Booleans are numbers here: for
// strict equality a bool equals the number of its value (true === 1).
#pragma once

#include <cstdint>

#include "engine/runtime/rvalue.h"

bool JS_StrictEquals(const RValue* left, const RValue* right);
// ==: writes 1.0 or 0.0 into result's payload (its kind word is left alone).
// Status: 0 done, 1 a TypeError was thrown, else a conversion's status.
int32_t JS_AbstractEquals(RValue* result, const RValue* left, const RValue* right);
// x < y: result becomes a real 1.0 or 0.0, or undefined when a NaN is
// involved. leftFirst says which operand is made primitive first.
int32_t JS_AbstractRelationalCompare(RValue* result, const RValue* x, const RValue* y, bool leftFirst);
