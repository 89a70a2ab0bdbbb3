// The Math family's registration: its names in five blocks, in their fixed
// order, each with its argument count (-1: any number). An alias is an
// entry on the function of the name before it. clamp and lerp carry the
// flag; nothing acts on it.
#include <cstddef>
#include <cstdint>

#include "engine/builtins/common/typed_forms.h"
#include "engine/builtins/math/math_builtins.h"
#include "engine/builtins/math/math_forms.h"
#include "engine/script/builtin_functions.h"

namespace {

struct MathEntry {
    const char* name;
    BuiltinFunction function;
    int32_t count;
    bool flag = false;
    BuiltinTypedForm typedForm = {};
};

// Kind tests, typeof and the arrays.
constexpr MathEntry kTypeAndArrayEntries[] = {
    // Kinds
    {"is_bool", F_IsBool, 1},
    {"is_real", F_IsReal, 1},
    {"is_string", F_IsString, 1},
    {"is_array", F_IsArray, 1},
    {"is_undefined", F_IsUndefined, 1},
    {"is_int32", F_IsInt32, 1},
    {"is_int64", F_IsInt64, 1},
    {"is_ptr", F_IsPtr, 1},
    {"is_vec3", F_IsVec3, 1},
    {"is_vec4", F_IsVec4, 1},
    {"is_matrix", F_IsMatrix, 1},
    {"typeof", F_Typeof, 1},
    // Arrays
    {"array_length_1d", F_ArrayLength1D, 1},
    {"array_length_2d", F_ArrayLength2D, 2},
    {"array_height_2d", F_ArrayHeight2D, 1},
    {"array_get", F_ArrayGet, 2},
    {"array_set", F_ArraySet, 3},
    {"array_set_pre", F_ArraySetPre, 3},
    {"array_set_post", F_ArraySetPost, 3},
    // The 2-D forms are counted one short of what they read: each tests the
    // count it was given before reading the last argument.
    {"array_get_2D", F_ArrayGet2D, 2},
    {"array_set_2D", F_ArraySet2D, 3},
    {"array_set_2D_pre", F_ArraySet2DPre, 3},
    {"array_set_2D_post", F_ArraySet2DPost, 3},
    {"array_equals", F_ArrayEquals, 2},
    {"array_create", F_ArrayCreate, -1},
    {"array_copy", F_ArrayCopy, 5},
};

constexpr MathEntry kRandomEntries[] = {
    // Draws
    {"random", F_Random, 1, false, BuiltinTypedReal1(random_direct)},
    {"random_range", F_RandomRange, 2},
    {"irandom", F_IRandom, 1, false, BuiltinTypedReal1(Math_IRandomReal)},
    {"irandom_range", F_IRandomRange, 2},
    // The generator's settings
    {"random_use_old_version", F_RandomUseOldVersion, 1},
    {"random_set_seed", F_RandomSetSeed, 1},
    {"random_get_seed", F_RandomGetSeed, 0},
    {"randomize", F_Randomize, 0},
    {"randomise", F_Randomize, 0},
};

// Rounding, powers, logarithms, trigonometry and selection.
constexpr MathEntry kArithmeticEntries[] = {
    // Rounding, powers and logarithms
    {"abs", F_Abs, 1},
    {"round", F_Round, 1},
    {"floor", F_Floor, 1},
    {"ceil", F_Ceil, 1},
    {"sign", F_Sign, 1},
    {"frac", F_Frac, 1},
    {"sqrt", F_Sqrt, 1},
    {"sqr", F_Sqr, 1},
    {"exp", F_Exp, 1},
    {"ln", F_Ln, 1},
    {"log2", F_Log2, 1},
    {"log10", F_Log10, 1},
    // Trigonometry in radians, then in degrees
    {"sin", F_Sin, 1},
    {"cos", F_Cos, 1},
    {"tan", F_Tan, 1},
    {"arcsin", F_ArcSin, 1},
    {"arccos", F_ArcCos, 1},
    {"arctan", F_ArcTan, 1},
    {"arctan2", F_ArcTan2, 2},
    {"dsin", F_DSin, 1},
    {"dcos", F_DCos, 1},
    {"dtan", F_DTan, 1},
    {"darcsin", F_DArcSin, 1},
    {"darccos", F_DArcCos, 1},
    {"darctan", F_DArcTan, 1},
    {"darctan2", F_DArcTan2, 2},
    // Angle units, powers and logarithms of any base
    {"degtorad", F_DegToRad, 1},
    {"radtodeg", F_RadToDeg, 1},
    {"power", F_Power, 2},
    {"logn", F_LogN, 2},
    // Selection
    {"min", F_Min, -1},
    {"max", F_Max, -1},
    {"min3", F_Min3, 3},
    {"max3", F_Max3, 3},
    {"mean", F_Mean, -1},
    {"median", F_Median, -1},
    {"choose", F_Choose, -1},
    {"clamp", F_Clamp, 3, true, BuiltinTypedReal3(Math_Clamp)},
    {"lerp", F_Lerp, 3, true},
};

// Conversions and strings.
constexpr MathEntry kConversionAndStringEntries[] = {
    // Conversions and single characters
    {"real", F_Real, 1},
    {"bool", F_Bool, 1},
    {"string", F_String, 1},
    {"int64", F_Int64, 1},
    {"ptr", F_Ptr, 1},
    {"string_format", F_StringFormat, 3},
    {"chr", F_Chr, 1},
    {"ansi_char", F_AnsiChar, 1},
    {"ord", F_Ord, 1},
    // Text
    {"string_length", F_StringLength, 1},
    {"string_pos", F_StringPos, 2},
    {"string_copy", F_StringCopy, 3},
    {"string_char_at", F_StringCharAt, 2},
    {"string_ord_at", F_StringOrdAt, 2},
    {"string_byte_length", F_StringByteLength, 1},
    {"string_byte_at", F_StringByteAt, 2},
    {"string_set_byte_at", F_StringSetByteAt, 3},
    {"string_delete", F_StringDelete, 3},
    {"string_insert", F_StringInsert, 3},
    {"string_lower", F_StringLower, 1},
    {"string_upper", F_StringUpper, 1},
    {"string_repeat", F_StringRepeat, 2},
    {"string_letters", F_StringLetters, 1},
    {"string_digits", F_StringDigits, 1},
    {"string_lettersdigits", F_StringLettersDigits, 1},
    {"string_replace", F_StringReplace, 3},
    {"string_replace_all", F_StringReplaceAll, 3},
    {"string_count", F_StringCount, 2},
    {"string_hash_to_newline", F_StringHashToNewline, 1},
};

// Geometry and the equality epsilon.
constexpr MathEntry kGeometryEntries[] = {
    // Distances, directions and dot products
    {"point_distance", F_PointDistance, 4},
    {"point_direction", F_PointDirection, 4, false, BuiltinTypedFloat4(point_direction_direct)},
    {"lengthdir_x", F_LengthdirX, 2, false, BuiltinTypedFloat2(lengthdir_x_direct)},
    {"lengthdir_y", F_LengthdirY, 2, false, BuiltinTypedFloat2(lengthdir_y_direct)},
    {"point_distance_3d", F_PointDistance3D, 6},
    {"dot_product", F_DotProduct, 4},
    {"dot_product_normalised", F_DotProductNormalised, 4},
    {"dot_product_normalized", F_DotProductNormalised, 4},
    {"dot_product_3d", F_DotProduct3D, 6},
    {"dot_product_3d_normalised", F_DotProduct3DNormalised, 6},
    {"dot_product_3d_normalized", F_DotProduct3DNormalised, 6},
    // The equality epsilon and the difference of angles
    {"math_set_epsilon", F_MathSetEpsilon, 1},
    {"math_get_epsilon", F_MathGetEpsilon, 0},
    // Reads both angles: counted 2 so that a call with fewer arguments is
    // padded up to them.
    {"angle_difference", F_AngleDifference, 2},
};

template <std::size_t N>
void Register(const MathEntry (&entries)[N]) {
    for (const MathEntry& e : entries) {
        AddBuiltinFunction(e.name, e.function, e.count, e.flag);
        SetBuiltinTypedForm(BuiltinFunctionCount() - 1, e.typedForm);
    }
}

}  // namespace

void InitMathFunctions() {
    Register(kTypeAndArrayEntries);
    Register(kRandomEntries);
    Register(kArithmeticEntries);
    Register(kConversionAndStringEntries);
    Register(kGeometryEntries);
}
