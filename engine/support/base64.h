// Base64 with the standard alphabet and '=' padding. No state; any thread.
#pragma once

#include <cstddef>
#include <cstdint>

// Characters of the encoding of length bytes, without the terminator:
// 4 * ceil(length / 3).
size_t Base64EncodedLength(size_t length);

// Writes the encoding of length bytes into text and a terminating zero; text
// holds Base64EncodedLength(length) + 1 bytes. Empty input gives "".
void Base64Encode(const uint8_t* bytes, size_t length, char* text);

// Decodes the zero-terminated text into bytes. Decoding stops at the end, at
// the first '=' and at the first character outside the alphabet (a blank or a
// line break included); a last group of two or three characters gives one or
// two bytes, a lone character nothing. At most capacity - 1 bytes are written:
// the last byte of the capacity is never touched, so bytes that do not fit are
// dropped, and with terminate a zero follows the data only when it still
// leaves that last byte alone. Returns the data bytes written; capacity 0 or a
// null pointer writes nothing.
size_t Base64Decode(const char* text, size_t capacity, uint8_t* bytes, bool terminate);
// The same for a text of textLength bytes that need not be terminated.
size_t Base64DecodeN(const char* text, size_t textLength, size_t capacity, uint8_t* bytes,
                     bool terminate);

// Data bytes the text decodes to, read by the same rules; a caller that wants
// all of them passes a capacity of this plus one.
size_t Base64DecodedLength(const char* text);
