// The string built-ins' text results: a text under construction that
// refuses to grow past the longest result they make, and their reading of
// text arguments.
#pragma once

#include <cstdint>

#include "engine/runtime/string_builder.h"

struct RValue;

// The longest text a string built-in makes: a longer result (a huge repeat
// count, a replacement multiplied over a long text) is refused with a
// message rather than attempted.
constexpr int64_t kMathMaxTextBytes = int64_t{1} << 26;

class MathText {
public:
    // Room for about expected bytes at once (0: grow as needed).
    explicit MathText(int64_t expected = 0);

    // n bytes as they stand. Past the longest result nothing more is kept
    // and the text counts as too long.
    void Append(const char* bytes, int64_t n);
    // A code point encoded as UTF-8 (1 to 3 bytes). A code point 0 ends the
    // text, as its NUL byte would: nothing appended after it is kept.
    void AppendChar(uint32_t codePoint);

    bool TooLong() const { return m_tooLong; }
    int64_t Length() const { return m_text.Length(); }

    // Makes result a new string holding the text, taking the buffer without
    // a copy; a text that grew too long is refused instead: a non-fatal
    // error naming the built-in, and the empty string.
    void SetResult(RValue& result, const char* name);

private:
    StringBuilder m_text;
    bool m_tooLong = false;
    bool m_ended = false;
};

// The refusal alone, for a result known to be too long before it is built.
void MathText_Refuse(RValue& result, const char* name);

// Argument n as text ("" for a string value without text); numbers and the
// other kinds the argument getter converts read as their text form.
const char* Math_ArgText(RValue* args, int n);
