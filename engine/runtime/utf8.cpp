// UTF-8 codec, counting, comparison and search by character.
#include "engine/runtime/utf8.h"

#include <locale.h>
#include <wctype.h>

namespace {

// Bytes of the character at p: 1, 2 or 3 (see the header for malformed input).
int SequenceLength(const uint8_t* p) {
    const uint8_t lead = p[0];
    if (lead < 0xC0) return 1;
    const int length = (lead & 0x20) ? 3 : 2;
    // A NUL is not a continuation byte, so this never looks past the terminator.
    for (int i = 1; i < length; ++i)
        if ((p[i] & 0xC0) != 0x80) return 1;
    return length;
}

// Relies on length coming from SequenceLength, which has checked the following bytes. For E2 82 AC
// the parts are 0x2000, 0x80 and 0x2C, giving 0x20AC. A lead of F0 adds nothing from its low four
// bits, so F0 9F 98 80 decodes as 0x7D8 and its last byte is then read as a character of its own.
uint16_t Decode(const uint8_t* p, int length) {
    switch (length) {
        case 2:
            return static_cast<uint16_t>(((p[0] & 0x1F) << 6) | (p[1] & 0x3F));
        case 3:
            return static_cast<uint16_t>(((p[0] & 0x0F) << 12) | ((p[1] & 0x3F) << 6) |
                                         (p[2] & 0x3F));
        default:
            return p[0];
    }
}

// Called on the terminator this returns 0 and steps past it, so a caller must stop at the first 0.
uint16_t Next(const uint8_t** p) {
    const int length = SequenceLength(*p);
    const uint16_t c = Decode(*p, length);
    *p += length;
    return c;
}

const uint8_t* Bytes(const char* text) {
    return reinterpret_cast<const uint8_t*>(text);
}

// The locale is created by the first call that needs it and then kept. The fallback skips 0xD7,
// the multiplication sign, which sits among the Latin-1 capitals: 0xC9 becomes 0xE9 but 0xD7
// stays.
uint32_t Lower(uint32_t c) {
    if (c < 0x80) return (c >= 'A' && c <= 'Z') ? c + 32 : c;
    static const locale_t unicode = newlocale(LC_CTYPE_MASK, "C.UTF-8", locale_t{});
    if (unicode) return static_cast<uint32_t>(towlower_l(static_cast<wint_t>(c), unicode));
    return (c >= 0xC0 && c <= 0xDE && c != 0xD7) ? c + 32 : c;
}

}  // namespace

uint16_t UTF8_GetChar(const char** cursor) {
    const uint8_t* p = Bytes(*cursor);
    const uint16_t c = Next(&p);
    *cursor = reinterpret_cast<const char*>(p);
    return c;
}

// Writes one to three bytes with no terminator and no length check, so the caller provides the
// room and ends the text. 0x1F600 loses its top bit and is written as 0xF600.
void UTF8_PutChar(char** cursor, uint32_t codePoint) {
    auto* p = reinterpret_cast<uint8_t*>(*cursor);
    if (codePoint < 0x80) {
        *p++ = static_cast<uint8_t>(codePoint);
    } else if (codePoint < 0x800) {
        *p++ = static_cast<uint8_t>(0xC0 | (codePoint >> 6));
        *p++ = static_cast<uint8_t>(0x80 | (codePoint & 0x3F));
    } else {
        *p++ = static_cast<uint8_t>(0xE0 | ((codePoint >> 12) & 0x0F));
        *p++ = static_cast<uint8_t>(0x80 | ((codePoint >> 6) & 0x3F));
        *p++ = static_cast<uint8_t>(0x80 | (codePoint & 0x3F));
    }
    *cursor = reinterpret_cast<char*>(p);
}

int UTF8_Length(const char* text) {
    if (!text) return 0;
    int count = 0;
    for (const uint8_t* p = Bytes(text); *p; p += SequenceLength(p)) ++count;
    return count;
}

int UTF8_CompareN(const char* a, const char* b, int n) {
    if (n == 0) return 0;
    const uint8_t* pa = Bytes(a ? a : "");
    const uint8_t* pb = Bytes(b ? b : "");
    // A negative n makes exactly one pass.
    for (int i = 0; n < 0 ? i < 1 : i < n; ++i) {
        const int ca = Next(&pa);
        const int cb = Next(&pb);
        if (ca != cb) return ca - cb;
        // Both texts ended here; another pass would read beyond their terminators.
        if (ca == 0) return 0;
    }
    return 0;
}

int UTF8_CompareNoCase(const char* a, const char* b) {
    const uint8_t* pa = Bytes(a ? a : "");
    const uint8_t* pb = Bytes(b ? b : "");
    for (;;) {
        const int ca = Next(&pa);
        const int cb = Next(&pb);
        // The end tests keep both pointers from being read beyond a terminator. The sign follows
        // the raw code points, so it is no caseless order: "a" against "B" gives 97 - 66 = 31.
        if (ca == 0 || cb == 0 || Lower(ca) != Lower(cb)) return ca - cb;
    }
}

// An empty pattern has count 0, which UTF8_CompareN answers with 0 at the first position. Near the
// end of text the comparison stops at the terminator, since 0 differs from the pattern's next
// character.
const char* UTF8_FindSubstring(const char* text, const char* pattern) {
    if (!text || !*text || !pattern) return nullptr;
    const int count = UTF8_Length(pattern);
    for (const uint8_t* p = Bytes(text); *p; p += SequenceLength(p)) {
        const char* at = reinterpret_cast<const char*>(p);
        if (UTF8_CompareN(at, pattern, count) == 0) return at;
    }
    return nullptr;
}

const char* UTF8_FindLastOfEither(const char* text, uint32_t c1, uint32_t c2) {
    if (!text) return nullptr;
    // Walking forwards keeps the character boundaries the decoder uses, even
    // in malformed text; the last match wins.
    const char* found = nullptr;
    for (const uint8_t* p = Bytes(text); *p;) {
        const char* at = reinterpret_cast<const char*>(p);
        const uint32_t c = Next(&p);
        if (c == c1 || c == c2) found = at;
    }
    return found;
}
