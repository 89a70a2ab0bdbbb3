/*
 * Turns record fields into typed buffer writes and back. Numbers go through Put and Get as
 * doubles, texts through the buffer's string calls, and each side gathers failures in its own
 * m_ok, so a caller can move a whole record and ask once at the end. No type marks are stored:
 * fields must be read in the order and with the types they were written.
 */
#include "engine/support/buffer_fields.h"

#include "engine/runtime/rvalue.h"
#include "engine/runtime/value_conversions.h"
#include "engine/support/buffer.h"

// A double holds each 32-bit integer and float exactly, so the detour loses nothing. After a
// refused write later ones are still tried, but m_ok stays false.
void BufferFieldWriter::Put(int32_t type, double v) {
    const RValue value = RValue::Real(v);
    if (m_buffer->Write(type, &value) != 0) m_ok = false;
}

void BufferFieldWriter::S32(int32_t v) {
    Put(buffer_s32, static_cast<double>(v));
}
void BufferFieldWriter::U32(uint32_t v) {
    Put(buffer_u32, static_cast<double>(v));
}
void BufferFieldWriter::F32(float v) {
    Put(buffer_f32, static_cast<double>(v));
}
void BufferFieldWriter::F64(double v) {
    Put(buffer_f64, v);
}
void BufferFieldWriter::Text(const char* text) {
    if (m_buffer->WriteString(text) != 0) m_ok = false;
}

double BufferFieldReader::Get(int32_t type) {
    if (!m_ok) return 0.0;
    RValue value;
    // The used bytes bound every read: a buffer's size may run past them.
    if (m_buffer->BytesLeft() < BufferSizeOfType(type) || m_buffer->Read(type, &value) != 0) {
        m_ok = false;
        return 0.0;
    }
    return ValueToReal(&value);
}

int32_t BufferFieldReader::S32() {
    return static_cast<int32_t>(Get(buffer_s32));
}

uint32_t BufferFieldReader::U32() {
    return static_cast<uint32_t>(Get(buffer_u32));
}

float BufferFieldReader::F32() {
    return static_cast<float>(Get(buffer_f32));
}

double BufferFieldReader::F64() {
    return Get(buffer_f64);
}

std::string BufferFieldReader::Text() {
    if (!m_ok) return {};
    RValue value;
    // A text must end with its zero byte inside the data: one cut short by
    // the end of the used bytes is damage, not a shorter text.
    const int32_t before = m_buffer->BytesLeft();
    if (m_buffer->Read(buffer_string, &value) != 0 || value.Kind() != VALUE_STRING) {
        m_ok = false;
        return {};
    }
    std::string text = value.pString ? value.pString->Text() : "";
    // The 1 is the zero byte: with 4 bytes left "abc" passes and "abcd" fails.
    if (static_cast<int64_t>(text.size()) + 1 > before) {
        m_ok = false;
        return {};
    }
    return text;
}

int32_t BufferFieldReader::Count(int32_t minBytes) {
    const int32_t n = S32();
    if (!m_ok) return 0;
    // Dividing avoids a product that could overflow. With 100 bytes left behind the count and
    // minBytes 12, at most 8 records pass; minBytes 0 leaves only the sign check.
    if (n < 0 || (minBytes > 0 && n > BytesLeft() / minBytes)) {
        m_ok = false;
        return 0;
    }
    return n;
}

int32_t BufferFieldReader::BytesLeft() const {
    return m_buffer->BytesLeft();
}
