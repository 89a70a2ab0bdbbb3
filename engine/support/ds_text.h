// The text form of the ds structures: a little-endian byte stream written as
// upper-case hexadecimal pairs, no separators.
//
// Stream: int32 identifier (kind x 100 + format generation: 101/102 stack,
// 201/202 queue, 301/302 list, 401/402 map, 501/502 priority, 601/602 grid),
// the structure's header fields, then its values. A value is its whole
// 32-bit kind word, then by that word:
//   0 real, 13 bool   double
//   1 string          int32 length n, n bytes (0: no text)
//   2 array           int32 rows; per row int32 length, then its values
//   3 ptr, 10 int64   8 payload bytes
//   5 undefined       nothing
//   7 int32           int32
//   anything else (other kinds, marked values): nothing, with a warning.
// Readers decode by generation: current (the table above), older (only kinds
// 0, 1 and 2 carry payloads) and legacy (every value is a kind word, a double
// and a string, and ends as the string).
//
// A field that starts at or after the end of the bytes reads as 0 (a string
// as the empty text), so a text cut between fields reads zeros. Text read
// from outside is checked before anything changes: each count must be
// non-negative and its values must fit in the bytes left (every value takes
// at least its 4-byte kind word), strings and rows must fit, a field cut
// short inside its bytes is refused, arrays nest at most kMaxArrayDepth
// deep; a text that fails is refused whole.
#pragma once

#include <cstdint>
#include <string>

#include "engine/runtime/byte_stream.h"
#include "engine/runtime/rvalue.h"

enum class DsGeneration { Current, Older, Legacy };

// The generation a stack, queue, list, priority or grid text is read with:
// legacy when asked, older for the lower identifier, else current.
DsGeneration DsGenerationOf(int32_t id, int32_t olderId, bool legacy);

class DsTextWriter {
public:
    explicit DsTextWriter(int32_t id);
    void Int(int32_t value) { m_stream.WriteInteger(value); }
    void Value(const RValue* value);
    // The text as a new memory-manager block (the caller frees it).
    char* Finish() const;

private:
    CByteStream m_stream;
};

class DsTextReader {
public:
    static constexpr int kMaxArrayDepth = 64;

    explicit DsTextReader(const char* text);

    // The identifier; 0 for a text of fewer than four bytes. Always true.
    bool Id(int32_t* id);
    // A header field: 0 past the end; false when cut short.
    bool Int(int32_t* value);
    // A count of elements that each take at least minBytes: false (and the
    // reason kept) when negative or when the bytes left cannot hold them.
    bool Count(int32_t* count, int64_t minBytes, const char* what);
    // False (reason kept) when count elements of minBytes each cannot fit in
    // the bytes left.
    bool Fits(int64_t count, int64_t minBytes, const char* what);
    // Decodes one value into out (released first). False when the text ends
    // inside it or breaks a limit.
    bool Value(RValue* out, DsGeneration generation);
    // At least this many bytes per value (its kind word), whatever the
    // generation: the rest of a value may lie past the end and read zeros.
    static int64_t MinValueBytes(DsGeneration) { return 4; }

    bool Fail(const std::string& why);
    const std::string& Error() const { return m_error; }

private:
    int64_t Left() const { return m_stream.GetSize() - m_stream.GetPosition(); }
    // Fields: 0 when they start past the end, false (reason kept) when the
    // bytes end inside them.
    bool Field32(int32_t* value, const char* cut);
    bool Field64(int64_t* value);
    bool FieldReal(double* value);
    bool ValueAt(RValue* out, DsGeneration generation, int depth);
    bool ArrayAt(RValue* out, DsGeneration generation, int depth);
    bool StringAt(RValue* out, bool emptyForNone);

    CByteStream m_stream;
    std::string m_error;
};

// The log line of a refused text: "<built-in>: <why>; <what> unchanged";
// nothing when there is no reason (a text of another structure).
void DsTextRefused(const char* builtin, const char* what, const std::string& why);
