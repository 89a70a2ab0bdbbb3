/*
 * Turns debugger requests from bytes into values and replies from values into bytes, with words in
 * little-endian order. The header check decides whether a whole request has arrived; the reader
 * then walks it with a position that stays within the data, and the writer appends to a growing
 * buffer. Reader and writer mirror each other, so a change to one form needs the same change in
 * the other.
 */
#include "engine/net/debug_protocol.h"

#include <cstring>

#include "engine/net/packet_format.h"

DebugHeaderResult Debug_ReadRequestHeader(const uint8_t* p, size_t available,
                                          CDebugRequestHeader* header, std::string* error) {
    // The first two words decide what the bytes are as soon as they are here.
    if (available >= 4 && ReadWordLE(p) != kDebuggerMagic) {
        *error = "not a debugger request (bad magic)";
        return DebugHeaderResult::Bad;
    }
    if (available >= 8 && ReadWordLE(p + 4) != kDebugRequestTag) {
        *error = "not a debugger request (bad header word)";
        return DebugHeaderResult::Bad;
    }
    if (available < 12) return DebugHeaderResult::NeedMore;
    const uint32_t size = ReadWordLE(p + 8);
    // Judged before waiting for the rest, so an absurd size is refused at once instead of being
    // collected.
    if (size < kDebugHeaderSize || size > kDebugMaxRequest) {
        *error = "request size " + std::to_string(size) + " outside " +
                 std::to_string(kDebugHeaderSize) + " .. " + std::to_string(kDebugMaxRequest);
        return DebugHeaderResult::Bad;
    }
    // Complete means the whole request is here, not just its header; until then the header is left
    // untouched.
    if (available < size) return DebugHeaderResult::NeedMore;
    header->size = size;
    header->command = ReadWordLE(p + 12);
    return DebugHeaderResult::Complete;
}

// [reader] --------------------------------------------------------------------

void CDebugReader::Fail(const std::string& what) {
    // The first error is kept, since later ones tend to follow from it.
    if (m_error.empty()) m_error = what;
    m_at = m_size;
}

bool CDebugReader::Take(size_t n, const char* what, const uint8_t** out) {
    if (Failed()) return false;
    // Compared with what is left rather than as m_at + n, which could wrap for a huge n. As m_at
    // never passes m_size, the subtraction cannot.
    if (n > m_size - m_at) {
        Fail(std::string(what) + " past the end of the request");
        return false;
    }
    *out = m_data + m_at;
    m_at += n;
    return true;
}

bool CDebugReader::U32(uint32_t* out) {
    const uint8_t* p = nullptr;
    if (!Take(4, "a word", &p)) return false;
    *out = ReadWordLE(p);
    return true;
}

bool CDebugReader::S32(int32_t* out) {
    uint32_t v = 0;
    if (!U32(&v)) return false;
    *out = static_cast<int32_t>(v);
    return true;
}

bool CDebugReader::U64(uint64_t* out) {
    const uint8_t* p = nullptr;
    if (!Take(8, "a 64-bit word", &p)) return false;
    *out = static_cast<uint64_t>(ReadWordLE(p)) | static_cast<uint64_t>(ReadWordLE(p + 4)) << 32;
    return true;
}

bool CDebugReader::F64(double* out) {
    uint64_t bits = 0;
    if (!U64(&bits)) return false;
    std::memcpy(out, &bits, sizeof bits);
    return true;
}

bool CDebugReader::String(std::string* out) {
    uint32_t count = 0;
    if (!U32(&count)) return false;
    // The count includes the terminating zero, so "abc" arrives as 4 and an empty string as 1.
    // Refusing 0 also keeps p[count - 1] below in range.
    if (count == 0) {
        Fail("a string without its terminating zero");
        return false;
    }
    const uint8_t* p = nullptr;
    if (!Take(count, "a string", &p)) return false;
    if (p[count - 1] != 0) {
        Fail("a string without its terminating zero");
        return false;
    }
    out->assign(reinterpret_cast<const char*>(p), count - 1);
    return true;
}

bool CDebugReader::Bytes(size_t n, const uint8_t** out) {
    return Take(n, "bytes", out);
}

// [writer] --------------------------------------------------------------------

void CDebugWriter::U16(uint16_t v) {
    m_bytes.push_back(static_cast<uint8_t>(v));
    m_bytes.push_back(static_cast<uint8_t>(v >> 8));
}

void CDebugWriter::U32(uint32_t v) {
    uint8_t b[4];
    WriteWordLE(b, v);
    m_bytes.insert(m_bytes.end(), b, b + 4);
}

void CDebugWriter::U64(uint64_t v) {
    // Low word first, as the reader's U64 expects.
    U32(static_cast<uint32_t>(v));
    U32(static_cast<uint32_t>(v >> 32));
}

void CDebugWriter::F32(float v) {
    uint32_t bits = 0;
    std::memcpy(&bits, &v, sizeof bits);
    U32(bits);
}

void CDebugWriter::F64(double v) {
    uint64_t bits = 0;
    std::memcpy(&bits, &v, sizeof bits);
    U64(bits);
}

void CDebugWriter::String(const char* text) {
    // Null is sent as visible text of count 7, so it stays distinct from an empty string.
    if (!text) text = "<null>";
    const size_t n = std::strlen(text);
    U32(static_cast<uint32_t>(n + 1));
    Bytes(reinterpret_cast<const uint8_t*>(text), n + 1);
}

void CDebugWriter::Bytes(const uint8_t* p, size_t n) {
    if (n) m_bytes.insert(m_bytes.end(), p, p + n);
}

void CDebugWriter::PatchU32(size_t at, uint32_t v) {
    // Overwrites a word already written; a position without four bytes behind it is ignored and
    // the buffer never grows here.
    if (at + 4 <= m_bytes.size()) WriteWordLE(m_bytes.data() + at, v);
}
