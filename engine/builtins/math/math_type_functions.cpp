// Kind tests and typeof. The tests compare the whole 32-bit kind word, so a
// value whose kind word carries bits above the kind (the ds marks, say) is of
// none of these kinds; typeof names the kind in the low 24 bits.
#include <cstdint>

#include "engine/builtins/math/math_builtins.h"
#include "engine/runtime/rvalue.h"
#include "engine/runtime/string_values.h"

namespace {

void KindTest(RValue& result, const RValue* args, uint32_t kind) {
    result = RValue::Real(args[0].kind == kind ? 1.0 : 0.0);
}

}  // namespace

MATH_BUILTIN(F_IsBool) {
    KindTest(result, args, VALUE_BOOL);
}

MATH_BUILTIN(F_IsReal) {
    KindTest(result, args, VALUE_REAL);
}

MATH_BUILTIN(F_IsString) {
    KindTest(result, args, VALUE_STRING);
}

MATH_BUILTIN(F_IsArray) {
    KindTest(result, args, VALUE_ARRAY);
}

MATH_BUILTIN(F_IsUndefined) {
    KindTest(result, args, VALUE_UNDEFINED);
}

MATH_BUILTIN(F_IsInt32) {
    KindTest(result, args, VALUE_INT32);
}

MATH_BUILTIN(F_IsInt64) {
    KindTest(result, args, VALUE_INT64);
}

MATH_BUILTIN(F_IsPtr) {
    KindTest(result, args, VALUE_PTR);
}

MATH_BUILTIN(F_IsVec3) {
    KindTest(result, args, VALUE_VEC3);
}

MATH_BUILTIN(F_IsVec4) {
    KindTest(result, args, VALUE_VEC4);
}

MATH_BUILTIN(F_IsMatrix) {
    KindTest(result, args, VALUE_VEC44);
}

MATH_BUILTIN(F_Typeof) {
    SetStringValue(&result, GetValueKindName(&args[0]));
}
