// Type conversions: truth value, number, string, the integer conversions,
// primitive value and object. Conversions that may run script code
// (valueOf, toString) write their result through out and return a status:
// JS_OK, JS_FAILED (not convertible: the caller throws its own TypeError)
// or JS_UNWINDING (a called method threw).
#pragma once

#include <cstdint>

#include "engine/runtime/rvalue.h"

class ZKObjectBase;

// Hints of ToPrimitive: 0, 7 and 10 number, 1 string, anything else the
// default (string for Date objects, number for every other object).
constexpr int32_t JS_HINT_NUMBER = 0;
constexpr int32_t JS_HINT_STRING = 1;
constexpr int32_t JS_HINT_DEFAULT = 2;

// Kinds the runtime treats as primitives: 0, 1, 5, 7, 10, 12 and 13.
bool JS_IsPrimitiveKind(uint32_t kind);

bool JS_ToBoolean(const RValue* value);
int32_t JS_ToNumber(RValue* out, const RValue* value);
int32_t JS_ToString(RValue* out, const RValue* value);
int32_t JS_ToInt32(RValue* out, const RValue* value);
int32_t JS_ToUint32(RValue* out, const RValue* value);
// sign * floor(|x|) of the number (0 when it cannot be converted).
double JS_ToInteger(const RValue* value);
// The number a value of a numeric kind (real, bool, int32, int64) holds, or
// otherwise for any other kind; no conversion runs.
double JS_NumericValue(const RValue& value, double otherwise);
bool JS_IsNonFinite(double value);

int32_t F_JS_ToPrimitive(RValue* out, const RValue* value, int32_t hint);
int32_t JS_Object_DefaultValue(ZKObjectBase* object, RValue* out, int32_t hint);
// Wraps primitives in Boolean, Number and String objects; objects stay as
// they are; undefined and null give JS_FAILED.
int32_t F_JS_ToObject(RValue* out, const RValue* value);
// The Object function's own conversion: as F_JS_ToObject for reals, int32,
// bools, strings, objects, undefined and null; any other kind (int64 too) is
// a runtime error that leaves out unchanged and answers JS_OK, so no
// TypeError follows it.
int32_t JS_ToObjectForCall(RValue* out, const RValue* value);

// The number a string's text reads as (whitespace around it, decimal and
// exponent forms, "0x" hexadecimal wrapped to 32 bits, [+-]Infinity); NaN
// for anything else.
double JS_StringToNumber(const char* text);
// The text of a number: "NaN", "Infinity", "-Infinity", "0" for either zero,
// else the shortest round-trip form. buffer needs 64 bytes.
const char* JS_NumberToText(double value, char* buffer);
// White space skipped around numbers: U+0009-U+000D, U+0020, U+00A0, U+2028,
// and from U+00A1 up the categories Mc, Zs, Zl, Zp, Cc, Cf, Cs and Co.
bool JS_IsNumberSpace(uint32_t codePoint);
// The string library's white space: U+0009, U+000A, U+000C, U+000D, U+0020,
// U+00A0, U+2028, U+2029.
bool JS_IsWhiteSpace(uint32_t codePoint);
