/*
 * Collects bytes in a string builder under a fixed cap and turns them into a string value. Two
 * flags, too long and ended, are not cleared here once set, and either one makes later appends do
 * nothing. SetResult comes last: it refuses a text that grew too long, or takes the buffer out of
 * the builder for the result.
 */
#include "engine/builtins/math/math_text.h"

#include <cstdio>

#include "engine/runtime/memory_manager.h"
#include "engine/runtime/rvalue.h"
#include "engine/runtime/string_values.h"
#include "engine/runtime/utf8.h"
#include "engine/script/builtin_args.h"
#include "engine/script/error_report.h"

MathText::MathText(int64_t expected) {
    if (expected > 0 && expected <= kMathMaxTextBytes)
        m_text.Reserve(static_cast<int32_t>(expected) + 1);
}

void MathText::Append(const char* bytes, int64_t n) {
    if (m_tooLong || m_ended || n <= 0) return;
    // A piece that would pass the cap is dropped whole, not cut; a text of exactly the cap still
    // fits.
    if (Length() + n > kMathMaxTextBytes) {
        m_tooLong = true;
        return;
    }
    m_text.Append(bytes, static_cast<int32_t>(n));
}

void MathText::AppendChar(uint32_t codePoint) {
    // Only the low 16 bits are tested, so 0x10000 ends the text just as 0 does.
    if ((codePoint & 0xFFFF) == 0) {
        m_ended = true;
        return;
    }
    char bytes[3];
    char* end = bytes;
    UTF8_PutChar(&end, codePoint);
    Append(bytes, end - bytes);
}

void MathText::SetResult(RValue& result, const char* name) {
    if (m_tooLong) {
        MathText_Refuse(result, name);
        return;
    }
    const int32_t length = m_text.Length();
    char* buffer = m_text.TakeBuffer();
    // An empty text has no use for the buffer taken above, so it is freed here.
    if (length == 0) {
        MemoryManager::Free(buffer);
        SetStringValue(&result, "");
        return;
    }
    SetStringValueTaking(&result, buffer, length);
}

void MathText_Refuse(RValue& result, const char* name) {
    char message[128];
    std::snprintf(message, sizeof message, "%s : result longer than %lld bytes", name,
                  static_cast<long long>(kMathMaxTextBytes));
    RaiseError(message, false);
    SetStringValue(&result, "");
}

const char* Math_ArgText(RValue* args, int n) {
    const char* text = GetArgString(args, n);
    return text ? text : "";
}
