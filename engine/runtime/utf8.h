// UTF-8 text limited to 16-bit code points, counted and compared by character.
//
// A character takes 1, 2 or 3 bytes, decided by its lead byte: below 0x80 one
// byte; 0xC0 and above with bit 0x20 clear two; with bit 0x20 set three (a
// four-byte sequence is read as a three-byte one). A sequence whose following
// bytes are not all continuation bytes (0x80-0xBF) - in particular one cut short
// by the terminator - and a stray continuation byte are each read as a single
// character whose code point is the byte's value, so decoding never steps over
// the terminating zero.
#pragma once

#include <cstdint>

// Decodes one character and moves the cursor past it.
uint16_t UTF8_GetChar(const char** cursor);
inline uint16_t UTF8_GetChar(char** cursor) {
    return UTF8_GetChar(const_cast<const char**>(cursor));
}
// Encodes a code point (bits above 15 are dropped) and moves the cursor past it.
void UTF8_PutChar(char** cursor, uint32_t codePoint);

// Characters before the terminator; 0 for null.
int UTF8_Length(const char* text);

// Compares the first n characters by code point: 0 when they are equal or both
// texts end together first, else a's code point minus b's at the first
// difference (a text's end counts as 0). n == 0 gives 0; a negative n compares
// the first characters only.
int UTF8_CompareN(const char* a, const char* b, int n);

// Compares whole texts, taking two characters as equal when their lower-case
// forms are. At the first mismatch, or when either text ends, the result is the
// difference of the two code points as they stand (0 when both ended).
// Lower-case forms come from the C.UTF-8 locale's towlower (full Unicode case
// mapping of the 16-bit range), falling back to ASCII and Latin-1 when that
// locale is missing.
int UTF8_CompareNoCase(const char* a, const char* b);

// The first character position of text where pattern occurs; an empty pattern
// matches at the start of a non-empty text; null for an empty text or no match.
const char* UTF8_FindSubstring(const char* text, const char* pattern);
inline char* UTF8_FindSubstring(char* text, const char* pattern) {
    return const_cast<char*>(UTF8_FindSubstring(static_cast<const char*>(text), pattern));
}

// The last character of text whose code point is c1 or c2, or null.
const char* UTF8_FindLastOfEither(const char* text, uint32_t c1, uint32_t c2);
inline char* UTF8_FindLastOfEither(char* text, uint32_t c1, uint32_t c2) {
    return const_cast<char*>(UTF8_FindLastOfEither(static_cast<const char*>(text), c1, c2));
}
