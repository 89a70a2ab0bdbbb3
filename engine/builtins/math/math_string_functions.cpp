// Characters and bytes of text: lengths, single characters, copies,
// deletions, insertions, repeats, letter and digit filters, and "#" line
// breaks. Positions count from 1; bad positions and counts are clamped as
// each built-in says rather than reported. Text is walked with the runtime's
// decoder, which reads a malformed sequence as single bytes and never steps
// over the terminating NUL.
#include <algorithm>
#include <cstdint>
#include <cstring>

#include "engine/builtins/math/math_builtins.h"
#include "engine/builtins/math/math_text.h"
#include "engine/runtime/memory_manager.h"
#include "engine/runtime/rvalue.h"
#include "engine/runtime/string_builder.h"
#include "engine/runtime/string_values.h"
#include "engine/runtime/utf8.h"
#include "engine/script/builtin_args.h"
#include "engine/script/error_report.h"

namespace {

// The text after skipping up to n characters (fewer where the text ends).
const char* SkipCharacters(const char* text, int64_t n) {
    for (; n > 0 && *text; --n) UTF8_GetChar(&text);
    return text;
}

// Every remaining character decoded and encoded again.
void AppendReencoded(MathText& out, const char* text) {
    while (*text) out.AppendChar(UTF8_GetChar(&text));
}

// The character at a position counted from 1 (below 1: the first), or null
// past the end.
const char* CharacterAt(const char* text, int32_t position) {
    const char* at = SkipCharacters(text, int64_t{std::max(position, 1)} - 1);
    return *at ? at : nullptr;
}

bool IsLetter(uint32_t c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

bool IsDigit(uint32_t c) {
    return c >= '0' && c <= '9';
}

// Only the characters the test keeps (all of them ASCII, so copied as bytes).
template <typename Keep>
void Filter(RValue& result, RValue* args, const char* name, Keep keep) {
    const char* text = Math_ArgText(args, 0);
    MathText out;
    while (*text) {
        const uint32_t c = UTF8_GetChar(&text);
        if (keep(c)) {
            const char byte = static_cast<char>(c);
            out.Append(&byte, 1);
        }
    }
    out.SetResult(result, name);
}

}  // namespace

MATH_BUILTIN(F_StringLength) {
    result = RValue::Real(UTF8_Length(Math_ArgText(args, 0)));
}

// Up to count characters from the position on (positions below 2 start at
// the first), copied as the bytes stood; a character that decodes to 0 ends
// the copy.
MATH_BUILTIN(F_StringCopy) {
    const char* text = Math_ArgText(args, 0);
    const int32_t position = GetArgInt32(args, 1);
    const int32_t count = GetArgInt32(args, 2);
    const char* start = SkipCharacters(text, int64_t{position} - 1);
    const char* end = start;
    for (int32_t n = 0; n < count && *end; ++n) {
        const char* next = end;
        if (UTF8_GetChar(&next) == 0) break;
        end = next;
    }
    MathText out;
    out.Append(start, end - start);
    out.SetResult(result, "string_copy");
}

MATH_BUILTIN(F_StringCharAt) {
    const char* text = Math_ArgText(args, 0);
    const char* at = CharacterAt(text, GetArgInt32(args, 1));
    MathText out;
    if (at) out.AppendChar(UTF8_GetChar(&at));
    out.SetResult(result, "string_char_at");
}

MATH_BUILTIN(F_StringOrdAt) {
    const char* text = Math_ArgText(args, 0);
    const char* at = CharacterAt(text, GetArgInt32(args, 1));
    result = RValue::Real(at ? UTF8_GetChar(&at) : -1);
}

MATH_BUILTIN(F_StringByteLength) {
    result = RValue::Real(static_cast<double>(std::strlen(Math_ArgText(args, 0))));
}

// Positions below 1 read the first byte, positions past the end the last.
MATH_BUILTIN(F_StringByteAt) {
    const char* text = Math_ArgText(args, 0);
    const auto length = static_cast<int64_t>(std::strlen(text));
    const int32_t position = GetArgInt32(args, 1);
    if (length == 0) {
        result = RValue::Real(0.0);
        return;
    }
    const int64_t at = std::clamp<int64_t>(position, 1, length) - 1;
    result = RValue::Real(static_cast<unsigned char>(text[at]));
}

// A copy with one byte replaced (a 0 byte ends the text there); a position
// outside the text is reported and the copy left unchanged.
MATH_BUILTIN(F_StringSetByteAt) {
    const char* text = Math_ArgText(args, 0);
    const int32_t position = GetArgInt32(args, 1);
    const int32_t byte = GetArgInt32(args, 2);
    const auto length = static_cast<int64_t>(std::strlen(text));
    char* copy = DuplicateString(text);
    if (position < 1 || position > length)
        RaiseError("string_set_byte_at : index beyond end of string", false);
    else
        copy[position - 1] = static_cast<char>(byte & 0xFF);
    SetStringValue(&result, copy);
    MemoryManager::Free(copy);
}

// Without count characters from the position on; the characters after them
// are encoded again. A count below 1 or a position outside the text leaves
// the text as it is.
MATH_BUILTIN(F_StringDelete) {
    const char* text = Math_ArgText(args, 0);
    const int32_t position = GetArgInt32(args, 1);
    const int32_t count = GetArgInt32(args, 2);
    const int length = UTF8_Length(text);
    if (count <= 0 || position < 1 || position > length) {
        SetStringValue(&result, text);
        return;
    }
    const char* start = SkipCharacters(text, position - 1);
    MathText out(static_cast<int64_t>(std::strlen(text)));
    out.Append(text, start - text);
    AppendReencoded(out, SkipCharacters(start, count));
    out.SetResult(result, "string_delete");
}

// The substring before the character at the position: at the front for
// positions below 2, at the end for positions past it. The text's own
// characters are encoded again, the substring's bytes copied.
MATH_BUILTIN(F_StringInsert) {
    const char* insert = Math_ArgText(args, 0);
    const char* text = Math_ArgText(args, 1);
    const int32_t position = GetArgInt32(args, 2);
    const int64_t before = position < 1 ? 0 : int64_t{position} - 1;
    MathText out(static_cast<int64_t>(std::strlen(text) + std::strlen(insert)));
    const char* rest = text;
    for (int64_t n = 0; n < before && *rest; ++n) out.AppendChar(UTF8_GetChar(&rest));
    out.Append(insert, static_cast<int64_t>(std::strlen(insert)));
    AppendReencoded(out, rest);
    out.SetResult(result, "string_insert");
}

// The whole length is known before anything is made: a repeat longer than
// the longest result is refused at once.
MATH_BUILTIN(F_StringRepeat) {
    const char* text = Math_ArgText(args, 0);
    const int32_t count = GetArgInt32(args, 1);
    const auto length = static_cast<int64_t>(std::strlen(text));
    if (count <= 0 || length == 0) {
        SetStringValue(&result, "");
        return;
    }
    if (length * count > kMathMaxTextBytes) {
        MathText_Refuse(result, "string_repeat");
        return;
    }
    MathText out(length * count);
    for (int32_t n = 0; n < count; ++n) out.Append(text, length);
    out.SetResult(result, "string_repeat");
}

MATH_BUILTIN(F_StringLetters) {
    Filter(result, args, "string_letters", IsLetter);
}

MATH_BUILTIN(F_StringDigits) {
    Filter(result, args, "string_digits", IsDigit);
}

MATH_BUILTIN(F_StringLettersDigits) {
    Filter(result, args, "string_lettersdigits",
           [](uint32_t c) { return IsLetter(c) || IsDigit(c); });
}

// "#" becomes a line break (CR LF), except right after a "\", which stays in
// front of it. Any value is taken as its text form.
MATH_BUILTIN(F_StringHashToNewline) {
    StringBuilder converted;
    const char* text;
    if (args[0].Kind() == VALUE_STRING) {
        text = Math_ArgText(args, 0);
    } else {
        converted.AppendValue(&args[0]);
        text = converted.Text();
    }
    MathText out(static_cast<int64_t>(std::strlen(text)));
    bool escaped = false;
    while (*text) {
        const uint32_t c = UTF8_GetChar(&text);
        if (c == '#' && !escaped)
            out.Append("\r\n", 2);
        else
            out.AppendChar(c);
        escaped = c == '\\';
    }
    out.SetResult(result, "string_hash_to_newline");
}
