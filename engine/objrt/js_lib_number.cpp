// Number formatting.
#include "engine/objrt/js_lib_number.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "engine/objrt/js_convert.h"
#include "engine/objrt/js_error.h"
#include "engine/objrt/js_lib_members.h"
#include "engine/objrt/js_object.h"
#include "engine/objrt/js_runtime.h"
#include "engine/runtime/string_values.h"

namespace {

// The formatted texts fit this buffer: at most 20 digits after the point of
// a magnitude below 10^21.
constexpr size_t kFormatBuffer = 256;
// Indexed by digit value: 10 is 'a' and 35 is 'z', which is why 36 is the largest radix.
constexpr char kDigits[] = "0123456789abcdefghijklmnopqrstuvwxyz";

// Decides by the text of the class name; a null this or an object without a class name is refused.
bool IsNumberObject(CInstance* self) {
    auto* o = reinterpret_cast<ZKObjectBase*>(self);
    return o && o->m_ClassName && std::strcmp(o->m_ClassName, "Number") == 0;
}

// "[[PrimitiveValue]]" of this as a double: the payload of a real; NaN for
// an object without a numeric one.
double Primitive(CInstance* self) {
    auto* o = reinterpret_cast<ZKObjectBase*>(self);
    if (!o) return JS_NaN();
    RValue v;
    JS_DefaultGetOwnProperty(o, &v, "[[PrimitiveValue]]");
    double d = JS_NaN();
    if (v.Kind() == VALUE_REAL) d = v.val;
    else if (v.Kind() == VALUE_INT32) d = v.v32;
    else if (v.Kind() == VALUE_INT64) d = static_cast<double>(v.v64);
    v.SetCleared();
    return d;
}

// ToNumber of an argument; a failed conversion counts as NaN.
double ArgumentNumber(const RValue& arg) {
    RValue n;
    // Throws no TypeError of its own. The NaN becomes 0 in DigitCount, which toString refuses as a
    // radix but toFixed accepts as zero digits.
    if (JS_ToNumber(&n, &arg) != JS_OK) return JS_NaN();
    return JS_NumericValue(n, JS_NaN());
}

// The digit-count conversion: NaN 0, zeros and infinities as they are, else
// the sign times the 32-bit truncation of the magnitude. Magnitudes beyond
// 32 bits stay as they are: every range check refuses them.
double DigitCount(double d) {
    if (std::isnan(d)) return 0.0;
    if (d == 0.0 || std::isinf(d)) return d;
    const double magnitude = std::fabs(d);
    // Must come before the cast, which is undefined for a double that does not fit 32 bits.
    if (magnitude >= 2147483648.0) return d;
    const double t = static_cast<double>(static_cast<int32_t>(magnitude));
    // 2.9 gives 2 and -2.9 gives -2. -0.5 gives -0.0, which passes a "not below 0" check and
    // counts as zero digits.
    return d < 0 ? -t : t;
}

void SetNumberText(RValue& result, double d) {
    char buffer[64];
    SetStringValue(&result, JS_NumberToText(d, buffer));
}

// An explicit undefined counts as missing, so toExponential and toPrecision then take their
// defaults.
bool Given(int argc, RValue* args) {
    return argc > 0 && args[0].Kind() != VALUE_UNDEFINED;
}

const JSMember kMembers[] = {
    {"toString", JS_NumberToString, 0},        {"toLocaleString", JS_NumberToLocaleString, 0},
    {"valueOf", JS_NumberValueOf, 0},          {"toFixed", JS_NumberToFixed, 1},
    {"toExponential", JS_NumberToExponential, 1}, {"toPrecision", JS_NumberToPrecision, 1},
};

}  // namespace

// The value must be finite: dividing an infinite integer part never brings it to 0, and the digit
// loop would not end. JS_NumberToString sorts out NaN and the infinities before calling this.
std::string JS_NumberToRadixText(double value, int radix) {
    std::string text;
    double integer = 0.0;
    double fraction = std::modf(value, &integer);
    // modf gives both parts the sign of the value. For -0.5 the integer part is -0.0, which is not
    // below 0, so the fraction has to be tested as well. Negative zero itself gets no sign.
    if (integer < 0 || (integer == 0 && fraction < 0)) {
        text += '-';
        integer = -integer;
        fraction = -fraction;
    }
    if (integer != 0) {
        std::string reversed;
        // Digits come out lowest first and are appended in reverse: 26 in radix 16 gives 'a'
        // (remainder 10), then '1', and the text is "1a". Working on a double instead of an
        // integer type lets parts beyond 64 bits through.
        while (integer > 0) {
            reversed += kDigits[static_cast<int>(std::fmod(integer, radix))];
            integer = std::floor(integer / radix);
        }
        text.append(reversed.rbegin(), reversed.rend());
    } else {
        text += '0';
    }
    if (fraction != 0) {
        text += '.';
        // Each pass moves one digit in front of the point: 0.625 in radix 2 becomes 1.25, then
        // 0.5, then 1.0, giving ".101". The loop ends when nothing is left or at the digit limit.
        for (int n = 0; fraction > 0 && n < JS_MAX_RADIX_FRACTION_DIGITS; ++n) {
            double digit = 0.0;
            fraction = std::modf(fraction * radix, &digit);
            text += kDigits[static_cast<int>(digit)];
        }
    }
    return text;
}

void JS_NumberCall(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    // No argument at all gives 0, while an explicit undefined goes through the conversion below.
    if (argc < 1) {
        result.ReleaseAndClear();
        result = RValue::Real(0);
        return;
    }
    if (JS_ToNumber(&result, &args[0]) == JS_FAILED) JS_ThrowTypeError("Could not convert to a number");
}

void JS_NumberToString(RValue& result, CInstance* self, CInstance*, int argc, RValue* args) {
    if (!IsNumberObject(self)) {
        JS_ThrowTypeError("Cannot use Number.prototype.toString on an object which is not of type Number.");
        return;
    }
    const double x = Primitive(self);
    double radix = 10;
    if (argc == 1 && args[0].Kind() != VALUE_UNDEFINED) radix = DigitCount(ArgumentNumber(args[0]));
    // This path needs no finite value, so NaN and the infinities can take it too.
    if (radix == 10) {
        SetNumberText(result, x);
        return;
    }
    // The radix is already truncated here: 16.9 counts as 16, while 1.9 becomes 1 and is refused.
    if (!(radix >= 2 && radix <= 36)) {
        JS_ThrowRangeError("Number.prototype.toString radix must be between 2 and 36 inclusive.");
        return;
    }
    // Tested after the radix, so a bad radix throws even for NaN, and before the radix conversion,
    // which needs a finite value.
    if (std::isnan(x) || std::isinf(x)) {
        SetNumberText(result, x);
        return;
    }
    SetStringValue(&result, JS_NumberToRadixText(x, static_cast<int>(radix)).c_str());
}

// Takes no account of locale or arguments: the text is the same as that of toString in radix 10.
void JS_NumberToLocaleString(RValue& result, CInstance* self, CInstance*, int, RValue*) {
    if (!IsNumberObject(self)) {
        JS_ThrowTypeError("NoMessage");
        return;
    }
    SetNumberText(result, Primitive(self));
}

void JS_NumberValueOf(RValue& result, CInstance* self, CInstance*, int, RValue*) {
    if (!IsNumberObject(self)) {
        JS_ThrowTypeError("NoMessage");
        return;
    }
    result.ReleaseAndClear();
    result = RValue::Real(Primitive(self));
}

void JS_NumberToFixed(RValue& result, CInstance* self, CInstance*, int argc, RValue* args) {
    const double f = argc > 0 ? DigitCount(ArgumentNumber(args[0])) : 0.0;
    // Zero digits are allowed. The check also keeps the cast to int below in range.
    if (!(f >= 0 && f <= 20)) {
        JS_ThrowRangeError("Number.prototype.toFixed fraction digits should be >= 1 and <= 20");
        return;
    }
    // Primitive gives NaN for a this without a numeric value, so such an object prints "NaN" here
    // instead of causing a TypeError.
    const double x = Primitive(self);
    if (std::isnan(x)) {
        SetStringValue(&result, "NaN");
        return;
    }
    // Below this bound there are at most 21 digits before the point, so sign, point and 20
    // decimals make 43 characters, well within the buffer.
    if (std::fabs(x) >= 1e21) {
        SetNumberText(result, x);
        return;
    }
    char buffer[kFormatBuffer];
    // Rounds the exact binary value: 1.005 is stored slightly below itself, so two digits give
    // "1.00".
    std::snprintf(buffer, sizeof buffer, "%.*f", static_cast<int>(f), x);
    SetStringValue(&result, buffer);
}

void JS_NumberToExponential(RValue& result, CInstance* self, CInstance*, int argc, RValue* args) {
    // Five digits is the default: 12345 prints as "1.23450e+04".
    const double f = Given(argc, args) ? DigitCount(ArgumentNumber(args[0])) : 5.0;
    if (!(f >= 0 && f <= 20)) {
        JS_ThrowRangeError("Number.prototype.toExponential fraction digits should be >= 1 and <= 20");
        return;
    }
    const double x = Primitive(self);
    if (std::isnan(x)) {
        SetStringValue(&result, "NaN");
        return;
    }
    char buffer[kFormatBuffer];
    std::snprintf(buffer, sizeof buffer, "%.*e", static_cast<int>(f), x);
    SetStringValue(&result, buffer);
}

void JS_NumberToPrecision(RValue& result, CInstance* self, CInstance*, int argc, RValue* args) {
    const double x = Primitive(self);
    if (!Given(argc, args)) {
        if (std::isnan(x)) SetStringValue(&result, "NaN");
        else SetNumberText(result, x);
        return;
    }
    const double asked = ArgumentNumber(args[0]);
    const double p = DigitCount(asked);
    // The range starts at 1, not 0 as in toFixed, because precision counts significant digits and
    // not those after the point.
    if (std::isnan(asked) || !(p >= 1 && p <= 20)) {
        JS_ThrowRangeError("Number.prototype.toPrecision fraction digits should be > 1 and <= 20");
        return;
    }
    if (std::isnan(x)) {
        SetStringValue(&result, "NaN");
        return;
    }
    char buffer[kFormatBuffer];
    const int precision = static_cast<int>(p);
    const int length = std::snprintf(buffer, sizeof buffer, "%.*g", precision, x);
    // "%g" drops trailing zeros: a text shorter than the precision without
    // a point is printed again with the missing digits after one.
    if (precision > length && !std::strchr(buffer, '.')) {
        // For 5 with precision 3, "%g" gives "5" of length 1, so it is printed again with 3 - 1 =
        // 2 decimals as "5.00".
        std::snprintf(buffer, sizeof buffer, "%.*f", precision - length, x);
    }
    SetStringValue(&result, buffer);
}

void JS_InitNumberLibrary(ZKObjectBase* numberPrototype) {
    // The enumerable bit is left out, so the members do not show up among enumerable names.
    if (numberPrototype) JS_AddMembers(numberPrototype, kMembers, JS_ATTR_CONFIGURABLE | JS_ATTR_WRITABLE);
}
