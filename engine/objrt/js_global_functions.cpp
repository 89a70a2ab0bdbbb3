// isNaN, isFinite, parseInt, parseFloat.
#include "engine/objrt/js_global_functions.h"

#include <cerrno>
#include <clocale>
#include <cmath>
#include <cstdlib>

#include "engine/objrt/js_convert.h"
#include "engine/objrt/js_error.h"
#include "engine/objrt/js_runtime.h"

namespace {

// The two tables run in step, so one index stands for the same digit value in either letter case.
const char kLower[] = "0123456789abcdefghijklmnopqrstuvwxyz";
const char kUpper[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";

void SetReal(RValue& r, double d) {
    r.ReleaseAndClear();
    r.kind = VALUE_REAL;
    r.val = d;
}

void SetBool(RValue& r, bool b) {
    r.ReleaseAndClear();
    r.kind = VALUE_BOOL;
    r.val = b ? 1.0 : 0.0;
}

// The number of argument 0 (undefined when absent); false when it threw.
bool Argument0Number(int argc, RValue* args, double* d) {
    RValue undefined;
    RValue n;
    n.kind = VALUE_REAL;
    // Only an unwinding conversion stops the caller, which then leaves its result untouched. With
    // no argument the conversion gets the default RValue, and an outcome that is not a real counts
    // as NaN.
    if (JS_ToNumber(&n, argc > 0 ? &args[0] : &undefined) == JS_UNWINDING) return false;
    *d = n.Kind() == VALUE_REAL ? n.val : JS_NaN();
    return true;
}

// Only these bytes lead a number for parseInt and parseFloat (not 11).
const char* SkipParseSpace(const char* p) {
    while (*p == 9 || *p == 10 || *p == 12 || *p == 13 || *p == 32) ++p;
    return p;
}

// Argument 0 as text; false (after the TypeError where one applies) when
// it cannot be had.
bool Argument0Text(RValue* text, RValue* args, const char* message) {
    // Reads args[0] unchecked, so callers must rule out argc < 1 first. JS_UNWINDING raises
    // nothing here, because an exception is already on its way.
    const int32_t status = JS_ToString(text, &args[0]);
    if (status == JS_FAILED) JS_ThrowTypeError(message);
    return status == JS_OK && text->Kind() == VALUE_STRING;
}

}  // namespace

int32_t JS_DigitValue(int32_t c, int32_t radix) {
    // 'f' gives 15 in radix 16 and -1 in radix 10. The string terminator matches no table entry,
    // which is what ends the digit loop of JS_ParseInt.
    for (int32_t i = 0; i < radix && i < 36; ++i) {
        if (c == kLower[i] || c == kUpper[i]) return i;
    }
    return -1;
}

bool JS_IsRadixDigit(int32_t c, int32_t radix) {
    return JS_DigitValue(c, radix) >= 0;
}

void JS_IsNaN(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    double d = 0;
    if (Argument0Number(argc, args, &d)) SetBool(result, std::isnan(d));
}

void JS_IsFinite(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    double d = 0;
    if (Argument0Number(argc, args, &d)) SetBool(result, std::isfinite(d));
}

void JS_ParseInt(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    if (argc < 1) {
        SetReal(result, JS_NaN());
        return;
    }
    RValue text;
    if (!Argument0Text(&text, args, "parseInt expects a string as the first argument")) return;
    const char* p = SkipParseSpace(text.pString ? text.pString->Text() : "");
    int32_t sign = 1;
    if (*p == '+') {
        ++p;
    } else if (*p == '-') {
        sign = -1;
        ++p;
    }
    int32_t radix = 0;
    if (argc > 1) {
        RValue r;
        r.kind = VALUE_REAL;
        if (JS_ToInt32(&r, &args[1]) == JS_UNWINDING) return;
        radix = static_cast<int32_t>(r.val);
    }
    if (radix != 0 && (radix < 2 || radix > 36)) {
        SetReal(result, JS_NaN());
        return;
    }
    // Only a radix of 0 or 16 lets a 0x prefix through: "0x1F" is 31 with either, but 0 in radix
    // 10, where the digits end at the x. A leading zero alone does not change the base, so "010"
    // is 10.
    if (radix == 0 || radix == 16) {
        radix = radix == 0 ? 10 : 16;
        if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) {
            p += 2;
            radix = 16;
        }
    }
    // At least one digit must follow the sign and prefix, so "", "-" and "0x" are NaN. Later
    // characters that are not digits just end the number.
    if (!JS_IsRadixDigit(static_cast<unsigned char>(*p), radix)) {
        SetReal(result, JS_NaN());
        return;
    }
    // Accumulates in 32 bits, wrapping: '4294967297' is 1.
    uint32_t value = 0;
    for (int32_t d; (d = JS_DigitValue(static_cast<unsigned char>(*p), radix)) >= 0; ++p) {
        value = value * static_cast<uint32_t>(radix) + static_cast<uint32_t>(d);
    }
    // The sign is applied in unsigned arithmetic, where wrapping is defined: for "-5" it is
    // 4294967295 * 5, which wraps to 4294967291 and reads as -5 in 32 signed bits.
    SetReal(result, static_cast<int32_t>(static_cast<uint32_t>(sign) * value));
}

void JS_ParseFloat(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    if (argc < 1) {
        SetReal(result, JS_NaN());
        return;
    }
    RValue text;
    if (!Argument0Text(&text, args, "parseFloat expects a string as the first argument")) return;
    const char* p = SkipParseSpace(text.pString ? text.pString->Text() : "");
    // A fixed "C" locale keeps the point as decimal separator whatever locale the process has set.
    // It is created on the first call and kept.
    static locale_t c = newlocale(LC_NUMERIC_MASK, "C", nullptr);
    // strtod_l sets errno only on failure, so a stale ERANGE has to be cleared first.
    errno = 0;
    char* end = nullptr;
    const double d = strtod_l(p, &end, c);
    // Overflow such as "1e999" gives NaN, while an underflow, which may also report ERANGE, keeps
    // its tiny or zero result.
    if (end == p || (errno == ERANGE && std::isinf(d))) {
        SetReal(result, JS_NaN());
        return;
    }
    SetReal(result, d);
}

void JS_Unimplemented(RValue&, CInstance*, CInstance*, int, RValue*) {
    JS_ThrowReferenceError("unimplemented function");
}
