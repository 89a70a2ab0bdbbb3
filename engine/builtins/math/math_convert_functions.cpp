// Conversions between kinds, number formatting and single characters.
// string() is the engine's one text form of values (ValueToText).
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "engine/builtins/math/math_builtins.h"
#include "engine/builtins/math/math_text.h"
#include "engine/runtime/memory_manager.h"
#include "engine/runtime/rvalue.h"
#include "engine/runtime/string_values.h"
#include "engine/runtime/utf8.h"
#include "engine/runtime/value_conversions.h"
#include "engine/script/builtin_args.h"

namespace {

// string()'s first block: room for any number's text but the longest.
constexpr int kFirstTextBytes = 32;

// string_format's text is cut to this many characters.
constexpr int64_t kFormatLimit = 255;
// Decimals beyond this many are zeros for every double (its exact binary
// fraction ends within 1074 decimals), so a larger precision only adds
// zeros past the limit.
constexpr int kMostDecimals = 1100;
// Sign, the 309 integer digits of the largest double, point, decimals, NUL.
constexpr int kFormatBuffer = 1 + 309 + 1 + kMostDecimals + 1;

// The conversions follow an array through its element 0 and make it where it
// is absent. They work on a value of their own: the argument only borrows
// the caller's array, and the caller's array is never changed.
RValue OwnCopy(const RValue* args) {
    return args[0];
}

}  // namespace

MATH_BUILTIN(F_Real) {
    if (args[0].kind == VALUE_REAL) {
        result = RValue::Real(args[0].val);
        return;
    }
    RValue own = OwnCopy(args);
    result = RValue::Real(ValueToReal(&own));
}

MATH_BUILTIN(F_Bool) {
    RValue own = OwnCopy(args);
    result = RValue::Bool(ValueToBool(&own));
}

// The text is made where the new string will keep it: one block, grown as
// the text needs, handed over without a copy.
MATH_BUILTIN(F_String) {
    int capacity = kFirstTextBytes;
    char* start = static_cast<char*>(
        MemoryManager::Alloc(static_cast<size_t>(capacity), __FILE__, __LINE__, true));
    char* cursor = start;
    ValueToText(&cursor, &start, &capacity, &args[0]);
    SetStringValueTaking(&result, start, static_cast<int32_t>(cursor - start));
}

MATH_BUILTIN(F_Int64) {
    RValue own = OwnCopy(args);
    result = RValue::Int64(ValueToInt64(&own));
}

MATH_BUILTIN(F_Ptr) {
    RValue own = OwnCopy(args);
    const int64_t payload = ValueToPtr(&own);
    result.ReleaseAndClear();
    result.v64 = payload;
    result.kind = VALUE_PTR;
}

// A string argument is copied as it is. Otherwise the number is formatted
// with a field of integer digits + decimals characters (right-aligned,
// padded with spaces; the point and sign take room from it) and exactly
// that many decimals, cut to 255 characters. The padding is counted rather
// than formatted, so no field width or precision makes a large text.
MATH_BUILTIN(F_StringFormat) {
    if (args[0].kind == VALUE_STRING) {
        SetStringValue(&result, Math_ArgText(args, 0));
        return;
    }
    const double value = GetArgReal(args, 0);
    const int64_t digits = std::max(0, GetArgInt32(args, 1));
    const int64_t decimals = std::max(0, GetArgInt32(args, 2));
    char number[kFormatBuffer];
    const int length =
        std::snprintf(number, sizeof number, "%.*f",
                      static_cast<int>(std::min<int64_t>(decimals, kMostDecimals)), value);
    const int64_t shown = std::max(0, std::min<int>(length, kFormatBuffer - 1));
    // The zeros a larger precision would add (none for infinities and
    // not-a-numbers, which print no decimals).
    const int64_t zeros = std::isfinite(value) ? std::max<int64_t>(decimals - kMostDecimals, 0) : 0;
    const int64_t padding =
        std::min(std::max<int64_t>(digits + decimals - shown - zeros, 0), kFormatLimit);
    char text[kFormatLimit + 1];
    std::memset(text, ' ', static_cast<size_t>(padding));
    const int64_t kept = std::min(shown, kFormatLimit - padding);
    std::memcpy(text + padding, number, static_cast<size_t>(kept));
    text[padding + kept] = '\0';
    SetStringValue(&result, text);
}

// The code point as UTF-8: up to 0x7F (negative codes included) one byte of
// its low 7 bits, none for 0; up to 0x7FF two bytes; above that three bytes
// of its low 16 bits.
MATH_BUILTIN(F_Chr) {
    const int32_t code = GetArgInt32(args, 0);
    char text[4] = {};
    const auto c = static_cast<uint32_t>(code);
    if (code <= 0x7F) {
        text[0] = static_cast<char>(c & 0x7F);
    } else if (code <= 0x7FF) {
        text[0] = static_cast<char>(0xC0 | (c >> 6));
        text[1] = static_cast<char>(0x80 | (c & 0x3F));
    } else {
        text[0] = static_cast<char>(0xE0 | ((c >> 12) & 0x0F));
        text[1] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        text[2] = static_cast<char>(0x80 | (c & 0x3F));
    }
    SetStringValue(&result, text);
}

MATH_BUILTIN(F_AnsiChar) {
    const char text[2] = {static_cast<char>(GetArgInt32(args, 0) & 0xFF), '\0'};
    SetStringValue(&result, text);
}

MATH_BUILTIN(F_Ord) {
    const char* text = Math_ArgText(args, 0);
    result = RValue::Real(*text ? UTF8_GetChar(&text) : 0);
}
