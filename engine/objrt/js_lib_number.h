// Number called as a function and Number.prototype's members: toString with
// a radix, toLocaleString, valueOf, toFixed, toExponential and toPrecision.
#pragma once

#include <string>

#include "engine/runtime/object_base.h"
#include "engine/runtime/rvalue.h"

// Fraction digits a radix text gets at most. Every fraction a double holds
// ends within 1074 binary digits; a fraction that never ends in the radix
// (0.1 in radix 3) stops here instead of running on.
constexpr int JS_MAX_RADIX_FRACTION_DIGITS = 1100;

// The text of a finite number in a radix of 2 … 36 (lower-case digits).
std::string JS_NumberToRadixText(double value, int radix);

void JS_NumberCall(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void JS_NumberToString(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void JS_NumberToLocaleString(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void JS_NumberValueOf(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void JS_NumberToFixed(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void JS_NumberToExponential(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void JS_NumberToPrecision(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);

// Adds the six members to Number.prototype.
void JS_InitNumberLibrary(ZKObjectBase* numberPrototype);
