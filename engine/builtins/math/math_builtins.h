// The Math family of built-ins: every function the family registers, by
// concern (math_functions.cpp registers them in their fixed order; a name's
// position in the table is the index compiled code calls it by).
//
// Index
//   math_type_functions.cpp      kind tests and typeof
//   math_array_functions.cpp     array reads, in-place writes, create, copy,
//                                equality
//   math_random_functions.cpp    the shared generator's draws and seeding
//   math_arith_functions.cpp     rounding, powers, logarithms, angle units
//   math_trig_functions.cpp      single-precision trigonometry and its snap
//   math_select_functions.cpp    min, max, mean, median, choose, clamp, lerp
//   math_convert_functions.cpp   real, bool, string, int64, ptr,
//                                string_format, chr, ansi_char, ord
//   math_string_functions.cpp    characters, bytes, copies, deletes,
//                                inserts, repeats, filters, "#" line breaks
//   math_string_search.cpp       string_pos, string_replace(_all),
//                                string_count
//   math_string_case.cpp         string_lower and string_upper
//   math_geometry_functions.cpp  distances, directions, dot products,
//                                angle differences, the equality epsilon
//   math_text.cpp                the string built-ins' results and text
//                                arguments
//   math_forms.cpp               the logic shared with the typed forms
//
// Text built-ins count characters (engine/runtime/utf8.h) from 1.
#pragma once

#include <cstdint>

#include "engine/script/builtin_functions.h"

#define MATH_BUILTIN(name)                                                       \
    void name([[maybe_unused]] RValue& result, [[maybe_unused]] CInstance* self, \
              [[maybe_unused]] CInstance* other, [[maybe_unused]] int argc,      \
              [[maybe_unused]] RValue* args)

// "Math..": registers the family in its fixed order.
void InitMathFunctions();

// Kind tests and typeof
MATH_BUILTIN(F_IsBool);
MATH_BUILTIN(F_IsReal);
MATH_BUILTIN(F_IsString);
MATH_BUILTIN(F_IsArray);
MATH_BUILTIN(F_IsUndefined);
MATH_BUILTIN(F_IsInt32);
MATH_BUILTIN(F_IsInt64);
MATH_BUILTIN(F_IsPtr);
MATH_BUILTIN(F_IsVec3);
MATH_BUILTIN(F_IsVec4);
MATH_BUILTIN(F_IsMatrix);
MATH_BUILTIN(F_Typeof);

// Arrays
MATH_BUILTIN(F_ArrayLength1D);
MATH_BUILTIN(F_ArrayLength2D);
MATH_BUILTIN(F_ArrayHeight2D);
MATH_BUILTIN(F_ArrayGet);
MATH_BUILTIN(F_ArraySet);
MATH_BUILTIN(F_ArraySetPre);
MATH_BUILTIN(F_ArraySetPost);
MATH_BUILTIN(F_ArrayGet2D);
MATH_BUILTIN(F_ArraySet2D);
MATH_BUILTIN(F_ArraySet2DPre);
MATH_BUILTIN(F_ArraySet2DPost);
MATH_BUILTIN(F_ArrayEquals);
MATH_BUILTIN(F_ArrayCreate);
MATH_BUILTIN(F_ArrayCopy);

// Random numbers
MATH_BUILTIN(F_Random);
MATH_BUILTIN(F_RandomRange);
MATH_BUILTIN(F_IRandom);
MATH_BUILTIN(F_IRandomRange);
MATH_BUILTIN(F_RandomUseOldVersion);
MATH_BUILTIN(F_RandomSetSeed);
MATH_BUILTIN(F_RandomGetSeed);
MATH_BUILTIN(F_Randomize);

// Rounding, powers, logarithms, angle units
MATH_BUILTIN(F_Abs);
MATH_BUILTIN(F_Round);
MATH_BUILTIN(F_Floor);
MATH_BUILTIN(F_Ceil);
MATH_BUILTIN(F_Sign);
MATH_BUILTIN(F_Frac);
MATH_BUILTIN(F_Sqrt);
MATH_BUILTIN(F_Sqr);
MATH_BUILTIN(F_Exp);
MATH_BUILTIN(F_Ln);
MATH_BUILTIN(F_Log2);
MATH_BUILTIN(F_Log10);
MATH_BUILTIN(F_DegToRad);
MATH_BUILTIN(F_RadToDeg);
MATH_BUILTIN(F_Power);
MATH_BUILTIN(F_LogN);

// Trigonometry
MATH_BUILTIN(F_Sin);
MATH_BUILTIN(F_Cos);
MATH_BUILTIN(F_Tan);
MATH_BUILTIN(F_ArcSin);
MATH_BUILTIN(F_ArcCos);
MATH_BUILTIN(F_ArcTan);
MATH_BUILTIN(F_ArcTan2);
MATH_BUILTIN(F_DSin);
MATH_BUILTIN(F_DCos);
MATH_BUILTIN(F_DTan);
MATH_BUILTIN(F_DArcSin);
MATH_BUILTIN(F_DArcCos);
MATH_BUILTIN(F_DArcTan);
MATH_BUILTIN(F_DArcTan2);

// Selection
MATH_BUILTIN(F_Min);
MATH_BUILTIN(F_Max);
MATH_BUILTIN(F_Min3);
MATH_BUILTIN(F_Max3);
MATH_BUILTIN(F_Mean);
MATH_BUILTIN(F_Median);
MATH_BUILTIN(F_Choose);
MATH_BUILTIN(F_Clamp);
// clamp's computation on numbers (its typed form in the table): a NaN bound
// or value passes through as the comparisons leave it.
double Math_Clamp(double value, double lower, double upper);
MATH_BUILTIN(F_Lerp);

// Conversions
MATH_BUILTIN(F_Real);
MATH_BUILTIN(F_Bool);
MATH_BUILTIN(F_String);
MATH_BUILTIN(F_Int64);
MATH_BUILTIN(F_Ptr);
MATH_BUILTIN(F_StringFormat);
MATH_BUILTIN(F_Chr);
MATH_BUILTIN(F_AnsiChar);
MATH_BUILTIN(F_Ord);

// Strings
MATH_BUILTIN(F_StringLength);
MATH_BUILTIN(F_StringPos);
MATH_BUILTIN(F_StringCopy);
MATH_BUILTIN(F_StringCharAt);
MATH_BUILTIN(F_StringOrdAt);
MATH_BUILTIN(F_StringByteLength);
MATH_BUILTIN(F_StringByteAt);
MATH_BUILTIN(F_StringSetByteAt);
MATH_BUILTIN(F_StringDelete);
MATH_BUILTIN(F_StringInsert);
MATH_BUILTIN(F_StringLower);
MATH_BUILTIN(F_StringUpper);
MATH_BUILTIN(F_StringRepeat);
MATH_BUILTIN(F_StringLetters);
MATH_BUILTIN(F_StringDigits);
MATH_BUILTIN(F_StringLettersDigits);
MATH_BUILTIN(F_StringReplace);
MATH_BUILTIN(F_StringReplaceAll);
MATH_BUILTIN(F_StringCount);
MATH_BUILTIN(F_StringHashToNewline);

// Geometry and the equality epsilon
MATH_BUILTIN(F_PointDistance);
MATH_BUILTIN(F_PointDirection);
MATH_BUILTIN(F_LengthdirX);
MATH_BUILTIN(F_LengthdirY);
MATH_BUILTIN(F_PointDistance3D);
MATH_BUILTIN(F_DotProduct);
MATH_BUILTIN(F_DotProductNormalised);
MATH_BUILTIN(F_DotProduct3D);
MATH_BUILTIN(F_DotProduct3DNormalised);
MATH_BUILTIN(F_MathSetEpsilon);
MATH_BUILTIN(F_MathGetEpsilon);
MATH_BUILTIN(F_AngleDifference);
