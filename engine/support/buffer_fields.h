// Typed field transfers for the records engine code keeps in buffers (saved
// games): every field is one typed buffer write or read, with no padding but
// the buffer's own alignment. Booleans travel as s32 1 or 0 and read back as
// true above 0.5; texts as buffer_string (a null text as the byte 4).
//
// The reader trusts nothing: the first read that fails (the data ends, or a
// text does not end inside the used bytes) sets it failed, and from then on
// every read gives 0 or "" without touching the buffer. Counts read from the
// data are checked against the bytes left before anything is sized by them.
#pragma once

#include <cstdint>
#include <string>

class IBuffer;

class BufferFieldWriter {
public:
    explicit BufferFieldWriter(IBuffer* buffer) : m_buffer(buffer) {}
    void S32(int32_t v);
    void U32(uint32_t v);
    void F32(float v);
    void F64(double v);
    void Bool(bool v) { S32(v ? 1 : 0); }
    void Text(const char* text);
    void Text(const std::string& text) { Text(text.c_str()); }
    // False once the buffer refused a write (a fixed buffer that is full).
    bool Ok() const { return m_ok; }

private:
    void Put(int32_t type, double v);
    IBuffer* m_buffer;
    bool m_ok = true;
};

class BufferFieldReader {
public:
    explicit BufferFieldReader(IBuffer* buffer) : m_buffer(buffer) {}
    int32_t S32();
    uint32_t U32();
    float F32();
    double F64();
    bool Bool() { return S32() > 0; }
    std::string Text();
    // A count of records of at least minBytes each: failed (and 0) when it is
    // negative or more than the bytes left can hold.
    int32_t Count(int32_t minBytes);
    // Marks the reader failed (a value out of its range).
    void Fail() { m_ok = false; }
    bool Ok() const { return m_ok; }
    int32_t BytesLeft() const;
    IBuffer* Buffer() const { return m_buffer; }

private:
    double Get(int32_t type);
    IBuffer* m_buffer;
    bool m_ok = true;
};
