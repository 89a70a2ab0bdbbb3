// The global functions isNaN, isFinite, parseInt and parseFloat, the stub of
// the functions the runtime does not implement, and the digit tables they
// read. All have the built-in signature (result, self, other, count, args).
#pragma once

#include <cstdint>

#include "engine/runtime/object_base.h"
#include "engine/runtime/rvalue.h"

void JS_IsNaN(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void JS_IsFinite(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void JS_ParseInt(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void JS_ParseFloat(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
// Throws the ReferenceError "unimplemented function".
void JS_Unimplemented(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);

// The value of a digit character in the radix (either letter case), or -1.
int32_t JS_DigitValue(int32_t character, int32_t radix);
bool JS_IsRadixDigit(int32_t character, int32_t radix);
