// Finding, counting and replacing a substring, character by character: a
// match is a run of characters of the text whose code points equal the
// substring's, lying wholly inside the text.
//
// Two roads give the same answers. Where text and substring are both
// canonical UTF-8 (below), characters are equal exactly when their bytes
// are and every byte match starts and ends on a character boundary, so the
// search runs over bytes. Anything else (stray continuation bytes,
// cut or overlong sequences, four-byte leads) is walked character by
// character with the decoder.
#include <cstdint>
#include <cstring>

#include "engine/builtins/math/math_builtins.h"
#include "engine/builtins/math/math_text.h"
#include "engine/runtime/rvalue.h"
#include "engine/runtime/string_values.h"
#include "engine/runtime/utf8.h"

namespace {

// Whether byte b breaks the form, given the two bytes before it: b must be
// a continuation byte exactly when a lead byte before it still wants one; a
// lead that has shorter forms (C0, C1, E0 with a second byte below A0) or
// that the decoder reads short (F0 and above) never starts a character.
inline uint8_t Breaks(uint8_t before2, uint8_t before1, uint8_t b) {
    const uint8_t continuation = (b & 0xC0) == 0x80;
    const uint8_t wanted = (before1 >= 0xC0) | (before2 >= 0xE0);
    return (continuation != wanted) | (b == 0xC0) | (b == 0xC1) | (b >= 0xF0) |
           ((before1 == 0xE0) & (b < 0xA0));
}

// Every sequence complete and in its shortest form: ASCII, C2-DF with one
// continuation byte, E0 (followed by A0 or above) to EF with two. Each
// character then has exactly one byte form. The terminating NUL is checked
// too (no sequence may want it), and the loop has no branches, so that it
// runs many bytes at a time (twice as many where the processor has AVX2).
__attribute__((target_clones("avx2", "default"))) bool Canonical(const char* text, size_t n) {
    const auto* p = reinterpret_cast<const uint8_t*>(text);
    uint8_t broken = Breaks(0, 0, p[0]);
    if (n >= 1) broken |= Breaks(0, p[0], p[1]);
    for (size_t i = 2; i <= n; ++i) broken |= Breaks(p[i - 2], p[i - 1], p[i]);
    return broken == 0;
}

// n bytes compared; short runs in line, where a library call would cost
// more than the comparison.
inline bool SameBytes(const char* a, const char* b, size_t n) {
    if (n > 8) return std::memcmp(a, b, n) == 0;
    for (size_t i = 0; i < n; ++i)
        if (a[i] != b[i]) return false;
    return true;
}

// A text argument with its byte length.
struct Text {
    const char* bytes;
    size_t length;
};

Text ArgText(RValue* args, int n) {
    const char* bytes = Math_ArgText(args, n);
    return {bytes, std::strlen(bytes)};
}

// A search of one substring: its next match in a text from a given place.
class Search {
public:
    Search(const Text& text, const Text& pattern)
        : m_text(text),
          m_pattern(pattern),
          m_characters(UTF8_Length(pattern.bytes)),
          m_bytes(Canonical(text.bytes, text.length) && Canonical(pattern.bytes, pattern.length)) {}

    // The first match at or after from (a character boundary), or null.
    const char* Next(const char* from) const {
        const char* end = m_text.bytes + m_text.length;
        if (m_bytes) return FindBytes(from, end);
        for (const char* at = from; *at; UTF8_GetChar(&at))
            if (UTF8_CompareN(at, m_pattern.bytes, m_characters) == 0) return at;
        return nullptr;
    }

    // The place just after a match found at `at`.
    const char* After(const char* at) const {
        if (m_bytes) return at + m_pattern.length;
        for (int n = 0; n < m_characters; ++n) UTF8_GetChar(&at);
        return at;
    }

private:
    // The pattern's first byte by memchr, then the rest compared: for the
    // short substrings scripts search for, cheaper than a general search
    // that prepares tables on every call.
    const char* FindBytes(const char* from, const char* end) const {
        const size_t n = m_pattern.length;
        const char first = m_pattern.bytes[0];
        while (static_cast<size_t>(end - from) >= n) {
            const auto* at = static_cast<const char*>(
                std::memchr(from, first, static_cast<size_t>(end - from) - n + 1));
            if (!at) return nullptr;
            if (SameBytes(at + 1, m_pattern.bytes + 1, n - 1)) return at;
            from = at + 1;
        }
        return nullptr;
    }

    Text m_text;
    Text m_pattern;
    int m_characters;
    bool m_bytes;
};

// Characters from text up to at (a character boundary of the same text).
int64_t CharactersBefore(const char* text, const char* at) {
    int64_t count = 0;
    while (text < at) {
        UTF8_GetChar(&text);
        ++count;
    }
    return count;
}

void Replace(RValue& result, RValue* args, bool all, const char* name) {
    const Text text = ArgText(args, 0);
    const Text pattern = ArgText(args, 1);
    const Text replacement = ArgText(args, 2);
    if (text.length == 0 || pattern.length == 0) {
        SetStringValue(&result, text.bytes);
        return;
    }
    const Search search(text, pattern);
    MathText out(static_cast<int64_t>(text.length));
    const char* rest = text.bytes;
    const char* end = text.bytes + text.length;
    // The replacement is appended, never searched.
    for (const char* at = search.Next(rest); at; at = all ? search.Next(rest) : nullptr) {
        out.Append(rest, at - rest);
        out.Append(replacement.bytes, static_cast<int64_t>(replacement.length));
        rest = search.After(at);
        if (out.TooLong()) break;
    }
    out.Append(rest, end - rest);
    out.SetResult(result, name);
}

}  // namespace

// From 1; 0 when either text is empty or there is no match.
MATH_BUILTIN(F_StringPos) {
    const Text pattern = ArgText(args, 0);
    const Text text = ArgText(args, 1);
    if (pattern.length == 0 || text.length == 0) {
        result = RValue::Real(0.0);
        return;
    }
    const char* at = Search(text, pattern).Next(text.bytes);
    result = RValue::Real(at ? static_cast<double>(CharactersBefore(text.bytes, at) + 1) : 0.0);
}

MATH_BUILTIN(F_StringReplace) {
    Replace(result, args, false, "string_replace");
}

MATH_BUILTIN(F_StringReplaceAll) {
    Replace(result, args, true, "string_replace_all");
}

// Overlapping matches each count: the search goes on from the character
// after a match's first character. An empty substring counts the text's
// characters.
MATH_BUILTIN(F_StringCount) {
    const Text pattern = ArgText(args, 0);
    const Text text = ArgText(args, 1);
    if (text.length == 0 || pattern.length == 0) {
        result = RValue::Real(text.length == 0 ? 0 : UTF8_Length(text.bytes));
        return;
    }
    const Search search(text, pattern);
    int64_t count = 0;
    for (const char* at = search.Next(text.bytes); at; ++count) {
        UTF8_GetChar(&at);
        at = search.Next(at);
    }
    result = RValue::Real(static_cast<double>(count));
}
