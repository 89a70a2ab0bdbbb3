/*
 * Checks a range first, then builds the value from single bytes, so reads need neither alignment
 * nor a little-endian host. Scalar reads and Bytes go through Need; writes go through WritePtr,
 * which adds the read-only test and then calls Need as well. Both stop at once while an error is
 * recorded, so one failure turns the calls after it into zeros, nulls or false until ClearError.
 * Scalars, strings and records are checked against the whole image, while CheckList, ListCount and
 * CheckInChunk also use the limits from SetChunk.
 */
#include "engine/runtime/data_view.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

// A null image gets size 0, so a read of one byte or more fails its range test. Until SetChunk is
// called the chunk spans the whole image; m_chunkEnd can start from m_size because m_size is
// declared before it.
CDataView::CDataView(const uint8_t* image, size_t imageSize)
    : m_image(image), m_size(image ? imageSize : 0), m_chunkEnd(m_size) {}

CDataView::CDataView(uint8_t* image, size_t imageSize)
    : CDataView(static_cast<const uint8_t*>(image), imageSize) {
    m_writable = image;
}

void CDataView::SetChunk(const char* tag, size_t bodyBegin, size_t bodyEnd) {
    m_chunk = tag ? tag : "";
    // Clamping keeps begin <= end <= image size, which the later subtractions rely on. In a
    // 100-byte image 40..200 becomes 40..100, and 120..130 becomes the empty 100..100.
    m_chunkBegin = bodyBegin <= m_size ? bodyBegin : m_size;
    m_chunkEnd = bodyEnd <= m_size ? bodyEnd : m_size;
    if (m_chunkEnd < m_chunkBegin) m_chunkEnd = m_chunkBegin;
}

bool CDataView::InImage(size_t offset, size_t len) const {
    // Compares len with what remains, as offset + len could wrap around. With 100 bytes, offset 98
    // and len 4 fail since 4 > 2, while offset 100 with len 0 passes.
    return offset <= m_size && len <= m_size - offset;
}

bool CDataView::Fail(const char* field, const char* fmt, ...) {
    if (!m_error.empty()) return false;
    // vsnprintf cuts a longer detail to 255 characters plus the NUL.
    char detail[256];
    va_list args;
    va_start(args, fmt);
    std::vsnprintf(detail, sizeof detail, fmt, args);
    va_end(args);
    m_error = "chunk " + m_chunk + ", " + (field ? field : "?") + ": " + detail;
    return false;
}

const uint8_t* CDataView::Need(size_t offset, size_t len, const char* field) {
    if (Failed()) return nullptr;
    if (!InImage(offset, len)) {
        Fail(field, "offset %zu + %zu lies outside the data (%zu bytes)", offset, len, m_size);
        return nullptr;
    }
    return m_image + offset;
}

uint8_t CDataView::U8(size_t offset, const char* field) {
    const uint8_t* p = Need(offset, 1, field);
    return p ? p[0] : 0;
}

uint16_t CDataView::U16(size_t offset, const char* field) {
    const uint8_t* p = Need(offset, 2, field);
    return p ? static_cast<uint16_t>(p[0] | (p[1] << 8)) : 0;
}

uint32_t CDataView::U32(size_t offset, const char* field) {
    const uint8_t* p = Need(offset, 4, field);
    if (!p) return 0;
    // Widened before shifting: a byte of 0x80 or more, promoted to int, would not fit after a
    // shift by 24. Bytes 78 56 34 12 give 0x12345678.
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
           (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

uint64_t CDataView::U64(size_t offset, const char* field) {
    const uint8_t* p = Need(offset, 8, field);
    if (!p) return 0;
    uint64_t v = 0;
    // Starts at the highest byte, so p[0] is added last and ends in the low eight bits.
    for (int i = 7; i >= 0; --i) v = (v << 8) | p[i];
    return v;
}

float CDataView::F32(size_t offset, const char* field) {
    const uint32_t bits = U32(offset, field);
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
}

double CDataView::F64(size_t offset, const char* field) {
    const uint64_t bits = U64(offset, field);
    double d;
    std::memcpy(&d, &bits, sizeof d);
    return d;
}

const char* CDataView::String(uint32_t offset, const char* field) {
    if (offset == 0 || Failed()) return nullptr;
    // An offset equal to the size fails too, as even an empty text needs its NUL.
    if (offset >= m_size) {
        Fail(field, "string offset %u lies outside the data (%zu bytes)", offset, m_size);
        return nullptr;
    }
    const void* nul = std::memchr(m_image + offset, 0, m_size - offset);
    if (!nul) {
        Fail(field, "string at %u has no terminator inside the data", offset);
        return nullptr;
    }
    return reinterpret_cast<const char*>(m_image + offset);
}

const uint8_t* CDataView::Bytes(size_t offset, size_t len, const char* field) {
    return Need(offset, len, field);
}

bool CDataView::CheckList(size_t offset, int64_t count, size_t elementSize, const char* field) {
    if (Failed()) return false;
    if (count < 0) return Fail(field, "negative count %lld", static_cast<long long>(count));
    // The chunk end itself is allowed, so an empty list may close a chunk.
    if (offset < m_chunkBegin || offset > m_chunkEnd)
        return Fail(field, "list at %zu lies outside its chunk", offset);
    const size_t room = m_chunkEnd - offset;
    // Dividing avoids an overflow in count * elementSize: with 10 bytes left and 4-byte elements,
    // 2 fit and 3 fail.
    if (elementSize != 0 && static_cast<uint64_t>(count) > room / elementSize)
        return Fail(field, "count %lld does not fit in the chunk (%zu bytes left)",
                    static_cast<long long>(count), room);
    return true;
}

uint32_t CDataView::ListCount(size_t offset, size_t elementSize, const char* field) {
    const uint32_t count = U32(offset, field);
    // A count of 0 is valid, so only the error state tells a failed read from an empty list.
    if (Failed()) return 0;
    if (!CheckList(offset + 4, count, elementSize, field)) return 0;
    return count;
}

uint32_t CDataView::RecordAt(uint32_t offset, size_t minSize, const char* field) {
    if (offset == 0 || Failed()) return 0;
    if (!InImage(offset, minSize)) {
        Fail(field, "record at %u (%zu bytes) lies outside the data (%zu bytes)", offset, minSize,
             m_size);
        return 0;
    }
    return offset;
}

uint8_t* CDataView::WritePtr(size_t offset, size_t len, const char* field) {
    if (Failed()) return nullptr;
    if (!m_writable) {
        Fail(field, "the data image is read-only");
        return nullptr;
    }
    // Need serves only as the range test here; the result comes from m_writable, so no const is
    // cast away.
    if (!Need(offset, len, field)) return nullptr;
    return m_writable + offset;
}

bool CDataView::PutU16(size_t offset, uint16_t value, const char* field) {
    uint8_t* p = WritePtr(offset, 2, field);
    if (!p) return false;
    p[0] = static_cast<uint8_t>(value);
    p[1] = static_cast<uint8_t>(value >> 8);
    return true;
}

bool CDataView::PutU32(size_t offset, uint32_t value, const char* field) {
    uint8_t* p = WritePtr(offset, 4, field);
    if (!p) return false;
    for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(value >> (8 * i));
    return true;
}

bool CDataView::CheckInChunk(size_t offset, size_t len, const char* field) {
    if (Failed()) return false;
    // The offset tests must come before the subtraction, which would wrap for an offset past the
    // end.
    if (offset < m_chunkBegin || offset > m_chunkEnd || len > m_chunkEnd - offset)
        return Fail(field, "%zu bytes at %zu run past the end of the chunk (%zu..%zu)", len, offset,
                    m_chunkBegin, m_chunkEnd);
    return true;
}
