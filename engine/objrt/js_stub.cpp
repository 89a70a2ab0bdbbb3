/*
 * Looks up properties along the prototype chain, calls functions and accessor halves, and turns
 * primitive values into numbers. Getter and setter calls first pass AccessorOf, which yields null
 * for anything but an accessor pair, and then go through JS_CallValue, which runs only script
 * references that wrap a built-in. Nothing here throws: a failed lookup leaves an unset result, a
 * call that cannot be made is skipped, and a failed conversion returns 1. The on/off switch is
 * kept in ScriptObjects, so code that reads that table sees the same flag.
 */
#include "engine/objrt/js_stub.h"

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>

#include "engine/runtime/object_base.h"
#include "engine/runtime/script_objects.h"

namespace {
// Bounds a prototype walk that a damaged chain could make endless.
constexpr int kMaxPrototypeDepth = 1024;
}  // namespace

bool JS_RuntimeOn() {
    return ScriptObjects.on;
}
void JS_SetRuntimeOn(bool on) {
    ScriptObjects.on = on;
}

void JS_GetProperty(ZKObjectBase* object, RValue* result, const char* name) {
    // Cleared before the walk, so a null object, a missing name and an exhausted depth limit all
    // end as unset.
    result->ReleaseAndClear();
    result->kind = VALUE_UNSET;
    int depth = 0;
    // The object itself is looked at first, so its own property hides one of the same name further
    // up. At most 1024 objects are examined.
    for (ZKObjectBase* o = object; o && depth < kMaxPrototypeDepth; o = o->m_Prototype, ++depth) {
        if (!o->HasVar(name)) continue;
        *result = *o->FindVarByName(name);
        return;
    }
}

bool JS_IsCallable(const RValue* value) {
    return value->Kind() == VALUE_OBJECT && value->pObj &&
           value->pObj->m_ObjectKind == OBJECT_KIND_SCRIPTREF;
}

void JS_CallValue(ZKObjectBase* self, RValue* result, const RValue* function, int argc,
                  RValue* args) {
    if (!JS_IsCallable(function)) return;
    auto* ref = static_cast<CScriptRef*>(function->pObj);
    if (!ref->m_Builtin) return;
    // The built-in takes its result by reference, so a caller that passes null gets this throwaway
    // value instead.
    RValue scratch;
    ref->m_Builtin(result ? *result : scratch, reinterpret_cast<CInstance*>(self), nullptr, argc,
                   args);
}

CAccessorPair::CAccessorPair() : ZKObjectBase(0, VALUE_UNSET) {
    m_ObjectKind = OBJECT_KIND_ACCESSOR;
}

namespace {
CAccessorPair* AccessorOf(const RValue* value) {
    if (!value || value->Kind() != VALUE_OBJECT || !value->pObj) return nullptr;
    if (value->pObj->m_ObjectKind != OBJECT_KIND_ACCESSOR) return nullptr;
    return static_cast<CAccessorPair*>(value->pObj);
}
}  // namespace

void JS_CallGetter(ZKObjectBase* thisObject, RValue* out, const RValue* accessor) {
    CAccessorPair* pair = AccessorOf(accessor);
    if (!pair) return;
    // Starts unset, so a pair without a callable getter reads as unset. The caller's out is
    // written only after the call, and not at all when the value is no accessor pair.
    RValue result = RValue::Unset();
    JS_CallValue(thisObject, &result, &pair->m_Getter, 0, nullptr);
    *out = result;
}

void JS_CallSetter(ZKObjectBase* thisObject, const RValue* value, const RValue* accessor) {
    CAccessorPair* pair = AccessorOf(accessor);
    if (!pair) return;
    // The built-in receives a mutable argument array, so it is given a local value and not the
    // caller's const one.
    RValue argument = *value;
    RValue result;
    JS_CallValue(thisObject, &result, &pair->m_Setter, 1, &argument);
}

bool JS_IsFunctionObject(const ZKObjectBase* object) {
    return object && object->m_ObjectKind == OBJECT_KIND_SCRIPTREF;
}

namespace {

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

// A numeric literal with surrounding blanks: decimal (with optional sign,
// fraction and exponent), "0x" hexadecimal, or [+-]Infinity.
double StringToNumber(const char* text) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    if (!text) return 0.0;
    while (IsBlank(*text)) ++text;
    const char* end = text + std::strlen(text);
    while (end > text && IsBlank(end[-1])) --end;
    if (end == text) return 0.0;
    const std::string s(text, end);
    // The size test leaves a bare "0x" to the decimal path, where the x after the 0 makes it NaN.
    // A signed "-0x10" ends there as well.
    if (s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
        double v = 0.0;
        for (size_t i = 2; i < s.size(); ++i) {
            if (!std::isxdigit(static_cast<unsigned char>(s[i]))) return nan;
            const char c = static_cast<char>(std::tolower(static_cast<unsigned char>(s[i])));
            // For "0x1F" v goes 1, then 1 * 16 + 15 = 31. Summing in a double means long literals
            // lose precision instead of wrapping round.
            v = v * 16.0 + (c <= '9' ? c - '0' : c - 'a' + 10);
        }
        return v;
    }
    size_t i = (s[0] == '+' || s[0] == '-') ? 1 : 0;
    if (s.compare(i, std::string::npos, "Infinity") == 0) {
        return s[0] == '-' ? -std::numeric_limits<double>::infinity()
                           : std::numeric_limits<double>::infinity();
    }
    // Only digits, one point and an exponent: strtod alone would also take
    // "inf", "nan" and hexadecimal floats.
    bool digits = false;
    while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i]))) ++i, digits = true;
    if (i < s.size() && s[i] == '.') {
        ++i;
        while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i]))) ++i, digits = true;
    }
    // "5." and ".5" both have a digit and pass; "." and a lone sign do not.
    if (!digits) return nan;
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        ++i;
        if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
        bool exponent = false;
        while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i]))) ++i, exponent = true;
        // An exponent mark needs at least one digit, so "1e" and "1e+" are NaN.
        if (!exponent) return nan;
    }
    // Leftover characters spoil the whole text: "12px" stops at index 2 of 4 and gives NaN, not
    // 12.
    if (i != s.size()) return nan;
    return std::strtod(s.c_str(), nullptr);
}

}  // namespace

int JS_ToNumber(RValue* out, const RValue* value) {
    double d;
    switch (value->Kind()) {
        case VALUE_REAL:
        case VALUE_BOOL:
            d = value->val;
            break;
        case VALUE_INT32:
            d = value->v32;
            break;
        case VALUE_INT64:
            d = static_cast<double>(value->v64);
            break;
        case VALUE_STRING:
            d = StringToNumber(value->pString ? value->pString->m_Text : nullptr);
            break;
        case VALUE_UNDEFINED:
            d = std::numeric_limits<double>::quiet_NaN();
            break;
        case VALUE_NULL:
            d = 0.0;
            break;
        default:
            return 1;
    }
    // The number is already in d here, so out and value may be the same RValue. On the failing
    // path out is left untouched.
    out->ReleaseAndClear();
    out->val = d;
    out->kind = VALUE_REAL;
    return 0;
}
