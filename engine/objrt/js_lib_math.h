// The Math object's functions. Each ignores this and gives a real.
#pragma once

#include "engine/runtime/object_base.h"
#include "engine/runtime/rvalue.h"

// pow's decision table: the IEEE cases decided before the C library's pow.
double JS_MathPow(double base, double exponent);
// Ties to even through a 64-bit integer; NaN, the infinities and magnitudes
// of 2^63 or more give -2^63.
double JS_MathRound(double x);

void JS_MathMax(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void JS_MathMin(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);

// Adds the eighteen functions to the Math object.
void JS_InitMathLibrary(ZKObjectBase* math);
