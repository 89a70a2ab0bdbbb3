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
int32_t DoubleToInt32(double d);
int64_t DoubleToInt64(double d);
