// Conversions between the runtime's kinds.
#include "engine/objrt/js_convert.h"

#include <clocale>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/objrt/js_call.h"
#include "engine/objrt/js_object.h"
#include "engine/objrt/js_property.h"
#include "engine/objrt/js_runtime.h"
#include "engine/objrt/js_wrappers.h"
#include "engine/runtime/number_format.h"
#include "engine/runtime/object_base.h"
#include "engine/runtime/runtime_error.h"
#include "engine/runtime/string_values.h"

namespace {

// Bit set of the primitive kinds 0, 1, 5, 7, 10, 12 and 13.
constexpr uint32_t kPrimitiveKinds = 13475u;

// One UTF-8 character of one to three bytes (a four-byte lead is read as
// its own code point, which is never white space or a digit).
uint32_t NextChar(const unsigned char*& p) {
    const uint32_t c = *p;
    // A lead byte followed directly by the terminator is returned alone, so a cut-off sequence
    // does not carry p past the end. On the terminator itself p still advances, so callers must
    // test for it first.
    if (c < 0x80 || !p[1]) {
        ++p;
        return c;
    }
    if ((c & 0xE0) == 0xC0) {
        // The bytes C2 A0 give (2 << 6) | 0x20 = U+00A0, a no-break space.
        const uint32_t cp = ((c & 0x1F) << 6) | (p[1] & 0x3F);
        p += 2;
        return cp;
    }
    // Testing p[2] keeps a sequence cut short after two bytes from being read past the terminator;
    // it falls through to the single-byte step. E2 80 A8 gives U+2028.
    if ((c & 0xF0) == 0xE0 && p[2]) {
        const uint32_t cp = ((c & 0x0F) << 12) | ((p[1] & 0x3Fu) << 6) | (p[2] & 0x3F);
        p += 3;
        return cp;
    }
    ++p;
    return c;
}

const unsigned char* SkipSpace(const unsigned char* p) {
    while (*p) {
        // Decoding advances a copy, so the first character that is not a space stays unread for
        // the caller.
        const unsigned char* next = p;
        if (!JS_IsNumberSpace(NextChar(next))) break;
        p = next;
    }
    return p;
}

// The terminator gives -1 like any other non-digit, which is what ends the hexadecimal loop in
// JS_StringToNumber.
int HexDigit(unsigned char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// strtod in the C locale, whatever locale the process runs in.
double StrtodC(const char* text, char** end) {
    // Created on the first call and kept for the life of the process. Under a locale with a
    // decimal comma, plain strtod would stop at the point and read "1.5" as 1.
    static locale_t c = newlocale(LC_NUMERIC_MASK, "C", nullptr);
    return strtod_l(text, end, c);
}

// The old content is released before the payload is overwritten, because afterwards its reference
// could no longer be found. d arrives by value, so it may have been computed from out itself.
void SetReal(RValue* out, double d) {
    out->ReleaseAndClear();
    out->val = d;
    out->kind = VALUE_REAL;
}

// On false, d keeps what the caller put there.
bool NumericValue(const RValue* v, double* d) {
    switch (v->Kind()) {
        case VALUE_REAL:
        case VALUE_BOOL:
            *d = v->val;
            return true;
        case VALUE_INT32:
            *d = v->v32;
            return true;
        // Beyond 2^53 the double cannot hold every integer: 9007199254740993 becomes
        // 9007199254740992.
        case VALUE_INT64:
            *d = static_cast<double>(v->v64);
            return true;
        default:
            return false;
    }
}

// The method's result when it is a function returning a primitive: 0 with
// out set, 2 on a throw, 1 when the next method must be tried.
int32_t TryMethod(ZKObjectBase* o, RValue* out, const char* name) {
    RValue method;
    const int32_t got = JS_Get(o, &method, name);
    if (got == JS_UNWINDING) return JS_UNWINDING;
    const uint32_t k = method.Kind();
    if (k > VALUE_BOOL && k != VALUE_UNSET) {
        RuntimeError("unhandled type for JS_IsCallable %d", static_cast<int>(k));
    }
    // A property that cannot be called is no error here; JS_FAILED sends JS_Object_DefaultValue on
    // to the other method name.
    if (!JS_IsCallable(&method)) return JS_FAILED;
    RValue result = RValue::Unset();
    if (JS_CallValue(o, &result, &method, 0, nullptr) == JS_UNWINDING) return JS_UNWINDING;
    // A valueOf that returns the object itself ends here, and out is still untouched when the next
    // method is tried.
    if (!JS_IsPrimitiveKind(result.Kind())) return JS_FAILED;
    *out = result;
    return JS_OK;
}

}  // namespace

bool JS_IsPrimitiveKind(uint32_t kind) {
    // The range test must come first, since shifting a 32-bit value by 32 or more is undefined.
    // Kind 5 shifts the set to 421, which is odd, so it is primitive; kind 6 gives 210, which is
    // even, so it is not.
    return kind <= VALUE_BOOL && ((kPrimitiveKinds >> kind) & 1u) != 0;
}

double JS_NaN() {
    double d;
    const uint64_t bits = 0x7FFFFFFFFFFFFFFFull;
    std::memcpy(&d, &bits, sizeof d);
    return d;
}

double JS_Infinity() {
    return HUGE_VAL;
}

bool JS_IsNonFinite(double value) {
    uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    // An exponent field of all ones marks both infinities and every NaN, so one test covers them.
    return ((bits >> 52) & 0x7FF) == 0x7FF;
}

bool JS_ToBoolean(const RValue* value) {
    switch (value->Kind()) {
        case VALUE_REAL:
        case VALUE_BOOL:
            // NaN needs its own test because NaN != 0.0 is true.
            return value->val != 0.0 && !std::isnan(value->val);
        case VALUE_INT32:
            return value->v32 != 0;
        case VALUE_INT64:
            return value->v64 != 0;
        case VALUE_UNDEFINED:
        case VALUE_NULL:
            return false;
        case VALUE_STRING:
            // Only the length counts, so "0" and "false" are true; a null string pointer is
            // treated as empty.
            return value->pString && value->pString->m_Length > 0;
        case VALUE_OBJECT:
            return true;
        default:
            RuntimeError("unhandled type (%d) for JS_ToBoolean", static_cast<int>(value->Kind()));
            return false;
    }
}

// Each branch sets d and moves end behind the text it consumed; the last line then accepts nothing
// but white space after end. A null text reads as an empty one.
double JS_StringToNumber(const char* text) {
    const auto* p = SkipSpace(reinterpret_cast<const unsigned char*>(text ? text : ""));
    // Empty or blank text is 0, not NaN.
    if (!*p) return 0.0;
    double d = JS_NaN();
    const unsigned char* end = p;
    // This must precede the decimal branch: strtod reads hexadecimal too, but would give
    // 4294967295 for "0xFFFFFFFF" instead of wrapping.
    if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) {
        // Hexadecimal text wraps in 32 bits: "0xFFFFFFFF" is -1.
        uint32_t v = 0;
        end = p + 2;
        while (HexDigit(*end) >= 0) v = v * 16u + static_cast<uint32_t>(HexDigit(*end++));
        // A bare "0x" without digits is not a number.
        if (end == p + 2) return JS_NaN();
        // Unsigned arithmetic drops the bits above 32, so "0x100000001" is 1; the signed cast then
        // makes "0x80000000" -2147483648.
        d = static_cast<int32_t>(v);
    } else if (std::strncmp(reinterpret_cast<const char*>(p), "+Infinity", 9) == 0) {
        d = HUGE_VAL;
        end = p + 9;
    } else if (std::strncmp(reinterpret_cast<const char*>(p), "-Infinity", 9) == 0) {
        d = -HUGE_VAL;
        end = p + 9;
    } else if (std::strncmp(reinterpret_cast<const char*>(p), "Infinity", 8) == 0) {
        d = HUGE_VAL;
        end = p + 8;
    } else if (*p == '+' || *p == '-' || *p == '.' || (*p >= '0' && *p <= '9')) {
        char* stop = nullptr;
        d = StrtodC(reinterpret_cast<const char*>(p), &stop);
        // strtod leaves stop at the start when it finds no number, as for a lone "+" or ".".
        if (reinterpret_cast<const unsigned char*>(stop) == p) return JS_NaN();
        end = reinterpret_cast<const unsigned char*>(stop);
    } else {
        return JS_NaN();
    }
    // " 12 " gives 12, while "12px" leaves "px" behind end and gives NaN.
    return *SkipSpace(end) ? JS_NaN() : d;
}

int32_t JS_ToNumber(RValue* out, const RValue* value) {
    double d = 0.0;
    // d is read before SetReal clears out, so out and value may be the same record.
    if (NumericValue(value, &d)) {
        SetReal(out, d);
        return JS_OK;
    }
    switch (value->Kind()) {
        case VALUE_NULL:
            SetReal(out, 0.0);
            return JS_OK;
        case VALUE_UNDEFINED:
            SetReal(out, JS_NaN());
            return JS_OK;
        case VALUE_STRING: {
            // The text is parsed before out is released, which matters when out is the string
            // being converted.
            const double n = JS_StringToNumber(value->pString ? value->pString->Text() : "");
            SetReal(out, n);
            return JS_OK;
        }
        case VALUE_OBJECT: {
            RValue primitive;
            // The recursion below goes one level deep, since JS_OK here means a primitive kind. A
            // valueOf returning "0x10" ends as 16; on a failure or throw, out is not written.
            const int32_t status = F_JS_ToPrimitive(&primitive, value, JS_HINT_NUMBER);
            if (status != JS_OK) return status;
            return JS_ToNumber(out, &primitive);
        }
        default:
            // Kinds foreign to the runtime leave out as the caller set it.
            return JS_OK;
    }
}

// The result may be a literal instead of buffer, so callers must use the returned pointer and not
// read buffer directly.
const char* JS_NumberToText(double value, char* buffer) {
    if (std::isnan(value)) return "NaN";
    if (std::isinf(value)) return value > 0 ? "Infinity" : "-Infinity";
    if (value == 0.0) return "0";
    if (!FormatDouble(buffer, &value, 0, 64)) return "NaN";
    return buffer;
}

int32_t JS_ToString(RValue* out, const RValue* value) {
    double d = 0.0;
    char buffer[64];
    switch (value->Kind()) {
        case VALUE_REAL:
        case VALUE_INT32:
        case VALUE_INT64:
            NumericValue(value, &d);
            SetStringValue(out, JS_NumberToText(d, buffer));
            return JS_OK;
        case VALUE_STRING:
            if (out != value) *out = *value;
            return JS_OK;
        case VALUE_UNDEFINED:
            SetStringValue(out, "undefined");
            return JS_OK;
        case VALUE_NULL:
            SetStringValue(out, "null");
            return JS_OK;
        // Bools are kept out of the numeric group above, which would turn true into "1".
        case VALUE_BOOL:
            SetStringValue(out, value->val != 0.0 ? "true" : "false");
            return JS_OK;
        case VALUE_OBJECT: {
            RValue primitive;
            const int32_t status = F_JS_ToPrimitive(&primitive, value, JS_HINT_STRING);
            if (status != JS_OK) return status;
            return JS_ToString(out, &primitive);
        }
        default:
            // Unlike JS_ToNumber, an unknown kind does overwrite out, with this marker text.
            SetStringValue(out, "[[unknown]]");
            return JS_OK;
    }
}

namespace {

// ToNumber, then the integer truncated toward zero modulo 2^32 (0 ... 2^32 - 1);
// NaN, infinities and zeros give 0. The conversion's status, out untouched
// unless it succeeded.
int32_t Modulo32(const RValue* value, double* u) {
    RValue number;
    const int32_t status = JS_ToNumber(&number, value);
    if (status != JS_OK) return status;
    const double x = number.Kind() == VALUE_REAL ? number.val : 0.0;
    // Infinities and NaN must leave before fmod, which would give NaN for them.
    if (JS_IsNonFinite(x) || x == 0.0) {
        *u = 0.0;
        return JS_OK;
    }
    // fmod works at any magnitude, where a cast to an integer type could overflow, and keeps the
    // sign of its first operand: -1 stays -1 and is shifted to 4294967295, while 4294967297.5
    // gives 1.
    const double m = std::fmod(std::trunc(x), 4294967296.0);
    *u = m < 0 ? m + 4294967296.0 : m;
    return JS_OK;
}

}  // namespace

int32_t JS_ToInt32(RValue* out, const RValue* value) {
    double u = 0.0;
    const int32_t status = Modulo32(value, &u);
    // The upper half of the range maps to the negative numbers: 4294967295 becomes -1 and
    // 2147483648 becomes -2147483648. The result is stored as a real, not as an int32.
    if (status == JS_OK) SetReal(out, u >= 2147483648.0 ? u - 4294967296.0 : u);
    return status;
}

int32_t JS_ToUint32(RValue* out, const RValue* value) {
    double u = 0.0;
    const int32_t status = Modulo32(value, &u);
    if (status == JS_OK) SetReal(out, u);
    return status;
}

double JS_ToInteger(const RValue* value) {
    RValue number;
    // Preset because JS_ToNumber leaves its output alone for foreign kinds, and the kind test
    // below expects a real.
    number.kind = VALUE_REAL;
    // A throw from valueOf or toString also ends as 0, and the caller gets no status to tell it
    // from a real zero.
    if (JS_ToNumber(&number, value) != JS_OK || number.Kind() != VALUE_REAL) return 0.0;
    const double x = number.val;
    if (std::isnan(x)) return 0.0;
    if (std::isinf(x) || x == 0.0) return x;
    // Flooring the magnitude truncates toward zero: -2.7 gives -2, where a plain floor would give
    // -3.
    return x < 0 ? -std::floor(-x) : std::floor(x);
}

int32_t F_JS_ToPrimitive(RValue* out, const RValue* value, int32_t hint) {
    // A primitive is passed through whatever the hint, and no script code runs.
    if (JS_IsPrimitiveKind(value->Kind())) {
        if (out != value) *out = *value;
        return JS_OK;
    }
    if (value->Kind() == VALUE_OBJECT && value->pObj) {
        return JS_Object_DefaultValue(value->pObj, out, hint);
    }
    // An object value with a null pointer ends here too.
    RuntimeError("unhandled type for F_JS_ToPrimitive (%d)", static_cast<int>(value->Kind()));
    return JS_FAILED;
}

int32_t JS_Object_DefaultValue(ZKObjectBase* o, RValue* out, int32_t hint) {
    bool stringFirst = hint == JS_HINT_STRING;
    // Hints outside the four known ones, JS_HINT_DEFAULT among them, let the class name decide.
    if (hint != JS_HINT_NUMBER && hint != JS_HINT_STRING && hint != 7 && hint != 10) {
        stringFirst = o->m_ClassName && std::strcmp(o->m_ClassName, "Date") == 0;
    }
    const char* first = stringFirst ? "toString" : "valueOf";
    const char* second = stringFirst ? "valueOf" : "toString";
    const int32_t status = TryMethod(o, out, first);
    // Success and a throw both stop here, so the second method runs only after JS_FAILED. With the
    // number hint, a valueOf that returns an object leads on to toString.
    if (status != JS_FAILED) return status;
    return TryMethod(o, out, second);
}

int32_t F_JS_ToObject(RValue* out, const RValue* value) {
    double d = 0.0;
    switch (value->Kind()) {
        case VALUE_REAL:
        case VALUE_INT32:
        case VALUE_INT64:
            NumericValue(value, &d);
            JS_SetObjectValue(out, JS_NewNumberWrapper(d));
            return JS_OK;
        case VALUE_BOOL:
            JS_SetObjectValue(out, JS_NewBooleanWrapper(value->val != 0.0));
            return JS_OK;
        case VALUE_STRING:
            JS_SetObjectValue(out, JS_NewStringWrapper(value));
            return JS_OK;
        case VALUE_OBJECT:
            if (out != value) *out = *value;
            return JS_OK;
        case VALUE_UNDEFINED:
        case VALUE_NULL:
            // No runtime error is raised and out is left alone, so the caller can throw its own
            // TypeError.
            return JS_FAILED;
        default:
            RuntimeError("unhandled type (%d) for F_JS_ToObject", static_cast<int>(value->Kind()));
            return JS_FAILED;
    }
}

int32_t JS_ToObjectForCall(RValue* out, const RValue* value) {
    switch (value->Kind()) {
        case VALUE_REAL:
        case VALUE_INT32:
        case VALUE_BOOL:
        case VALUE_STRING:
        case VALUE_OBJECT:
        case VALUE_UNDEFINED:
        case VALUE_NULL:
            return F_JS_ToObject(out, value);
        default:
            // int64 among them: the caller's result stays as it was.
            RuntimeError("Calling ToObject on an unhandled type %d", static_cast<int>(value->Kind()));
            return JS_OK;
    }
}

double JS_NumericValue(const RValue& value, double otherwise) {
    switch (value.Kind()) {
        case VALUE_REAL:
        case VALUE_BOOL:
            return value.val;
        case VALUE_INT32:
            return value.v32;
        case VALUE_INT64:
            return static_cast<double>(value.v64);
        default:
            // A string such as "5" lands here as well; its text is not parsed.
            return otherwise;
    }
}
