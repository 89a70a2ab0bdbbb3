// CByteStream: buffer management, raw and typed reads and writes, hex text and
// the byte scrambler. Compressed blocks are in byte_stream_zlib.cpp.
#include "engine/runtime/byte_stream.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "engine/runtime/memory_manager.h"

static_assert(std::endian::native == std::endian::little,
              "typed reads and writes copy little-endian values as they lie in memory");

CByteStream::CByteStream(int64_t initialSize) {
    if (initialSize > 0) {
        m_data = static_cast<uint8_t*>(
            MemoryManager::Alloc(static_cast<size_t>(initialSize), __FILE__, __LINE__, true));
        if (m_data) m_size = initialSize;
    }
}

CByteStream::~CByteStream() {
    FreeData();
}

void CByteStream::Delete(CByteStream* stream) {
    delete stream;
}

void CByteStream::FreeData() {
    if (!m_borrowed && m_data) MemoryManager::Free(m_data);
    m_data = nullptr;
    m_size = 0;
}

void CByteStream::Attach(void* block, int64_t size) {
    if (m_data != block) FreeData();
    m_data = static_cast<uint8_t*>(block);
    m_size = block ? std::max<int64_t>(size, 0) : 0;
    m_position = 0;
}

int64_t CByteStream::Seek(int32_t offset, int origin) {
    int64_t target;
    switch (origin) {
        case 0:
            target = offset;
            break;
        case 1:
            target = m_position + offset;
            break;
        case 2:
            target = m_size + offset;
            break;
        default:
            return m_position;
    }
    if (target >= 0 && target <= m_size) m_position = target;
    return m_position;
}

int64_t CByteStream::Remaining() const {
    if (m_position < 0 || m_position >= m_size) return 0;
    return m_size - m_position;
}

bool CByteStream::MakeOwned() {
    if (!m_borrowed) return true;
    uint8_t* copy = nullptr;
    if (m_data && m_size > 0) {
        copy = static_cast<uint8_t*>(
            MemoryManager::Alloc(static_cast<size_t>(m_size), __FILE__, __LINE__, false));
        if (!copy) return false;
        std::memcpy(copy, m_data, static_cast<size_t>(m_size));
    } else {
        m_size = 0;
    }
    m_data = copy;
    m_borrowed = false;
    return true;
}

// Growth rule: when fewer than n bytes of room remain after the position, the
// buffer becomes max(2 * size, position + n) bytes, so the first write into an
// empty stream allocates exactly what it needs and n bytes written in small
// pieces cost O(n) copying. New bytes are zero.
bool CByteStream::Grow(int64_t n) {
    if (m_position < 0 || n < 0) return false;
    if (m_size - m_position >= n) return true;
    if (!MakeOwned()) return false;
    const int64_t newSize = std::max(2 * m_size, m_position + n);
    if (newSize > INT32_MAX) return false;
    // The memory manager zero-fills past the block's old capacity; between
    // the size and that capacity lie bytes the stream may have left there
    // (a shorter hex text read in, a copy of a view), which are cleared here.
    const auto held = static_cast<int64_t>(MemoryManager::SizeOf(m_data));
    void* grown =
        m_data ? MemoryManager::Realloc(m_data, static_cast<size_t>(newSize), __FILE__, __LINE__)
               : MemoryManager::Alloc(static_cast<size_t>(newSize), __FILE__, __LINE__, true);
    if (!grown) return false;
    m_data = static_cast<uint8_t*>(grown);
    const int64_t stale = std::min(held, newSize);
    if (stale > m_size) std::memset(m_data + m_size, 0, static_cast<size_t>(stale - m_size));
    m_size = newSize;
    return true;
}

int64_t CByteStream::WriteGrowing(const void* bytes, int64_t n) {
    if (!bytes || n <= 0) return 0;
    if (!Grow(n)) return 0;
    std::memcpy(m_data + m_position, bytes, static_cast<size_t>(n));
    m_position += n;
    return n;
}

int64_t CByteStream::Read(void* destination, int64_t n) {
    if (!destination) return 0;
    n = std::min(n, Remaining());
    if (n <= 0) return 0;
    std::memcpy(destination, m_data + m_position, static_cast<size_t>(n));
    m_position += n;
    return n;
}

int64_t CByteStream::CopyFrom(CByteStream* other, int64_t n, bool borrow) {
    if (!other || other == this) return 0;
    if (n != 0 && borrow) {
        const int64_t count = std::clamp<int64_t>(n, 0, other->Remaining());
        FreeData();
        m_borrowed = true;
        m_data = count > 0 ? other->m_data + other->m_position : nullptr;
        m_size = count;
        m_position = count;
        other->m_position += count;
        return count;
    }
    // The bytes appended below belong to this stream.
    if (!MakeOwned()) return 0;
    if (n != 0) {
        const int64_t count = std::min(n, other->Remaining());
        if (count <= 0) return 0;
        if (Write(other->m_data + other->m_position, count) == 0) return 0;
        other->m_position += count;
        return count;
    }
    other->m_position = 0;
    const int64_t count = other->m_data ? Write(other->m_data, other->m_size) : 0;
    other->m_position = other->m_size;
    return count;
}

bool CByteStream::ReadFixed(void* out, int64_t n) {
    if (Remaining() < n) return false;
    std::memcpy(out, m_data + m_position, static_cast<size_t>(n));
    m_position += n;
    return true;
}

int32_t CByteStream::ReadInteger() {
    int32_t v = 0;
    return ReadFixed(&v, sizeof v) ? v : 0;
}

int64_t CByteStream::ReadInt64() {
    int64_t v = 0;
    return ReadFixed(&v, sizeof v) ? v : 0;
}

double CByteStream::ReadReal() {
    double v = 0;
    return ReadFixed(&v, sizeof v) ? v : 0.0;
}

bool CByteStream::ReadBoolean() {
    return ReadInteger() != 0;
}

bool CByteStream::ReadString(char** out) {
    *out = nullptr;
    const int64_t start = m_position;
    int32_t length = 0;
    if (!ReadFixed(&length, sizeof length)) return false;
    if (length == 0) return false;
    if (length < 0 || length > Remaining()) {
        m_position = start;
        return false;
    }
    char* text = static_cast<char*>(
        MemoryManager::Alloc(static_cast<size_t>(length) + 1, __FILE__, __LINE__, true));
    if (!text) {
        m_position = start;
        return false;
    }
    Read(text, length);
    *out = text;
    return true;
}

char* CByteStream::ReadString() {
    char* text = nullptr;
    ReadString(&text);
    return text;
}

CByteStream* CByteStream::ReadStream() {
    const int64_t start = m_position;
    int32_t length = 0;
    if (!ReadFixed(&length, sizeof length)) return nullptr;
    if (length < 0 || length > Remaining()) {
        m_position = start;
        return nullptr;
    }
    auto* stream = new CByteStream(0);
    if (length > 0 && stream->CopyFrom(this, length, false) != length) {
        delete stream;
        m_position = start;
        return nullptr;
    }
    stream->m_position = 0;
    return stream;
}

bool CByteStream::WriteInteger(int32_t value) {
    return Write(&value, sizeof value) != 0;
}
bool CByteStream::WriteInt64(int64_t value) {
    return Write(&value, sizeof value) != 0;
}
bool CByteStream::WriteReal(double value) {
    return Write(&value, sizeof value) != 0;
}
bool CByteStream::WriteBoolean(bool value) {
    return WriteInteger(value ? 1 : 0);
}

bool CByteStream::WriteString(const char* text) {
    const size_t length = text ? std::strlen(text) : 0;
    if (length > INT32_MAX) return false;
    if (!WriteInteger(static_cast<int32_t>(length))) return false;
    return length == 0 || Write(text, static_cast<int64_t>(length)) != 0;
}

char* CByteStream::ToHex() const {
    static const char kDigits[] = "0123456789ABCDEF";
    const int64_t count = std::min(m_position, m_data ? m_size : 0);
    if (count <= 0) return nullptr;
    char* text = static_cast<char*>(
        MemoryManager::Alloc(static_cast<size_t>(2 * count + 1), __FILE__, __LINE__, true));
    if (!text) return nullptr;
    for (int64_t i = 0; i < count; ++i) {
        text[2 * i] = kDigits[m_data[i] >> 4];
        text[2 * i + 1] = kDigits[m_data[i] & 0x0F];
    }
    return text;
}

static bool IsHexDigit(char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}

// Only pairs whose two characters are both hex digits are counted, but byte k
// is then made from characters 2k and 2k + 1 whatever they are (a letter's
// value is its low four bits plus 9), so "0G12" decodes to the single byte
// 0 * 16 + ('G' & 15) + 9 = 0x10.
void CByteStream::FromHex(const char* text) {
    if (!text || !*text) return;
    const size_t length = std::strlen(text);
    int64_t count = 0;
    for (size_t i = 0; i + 1 < length; i += 2) {
        if (IsHexDigit(text[i]) && IsHexDigit(text[i + 1])) ++count;
    }
    if (count > INT32_MAX) return;
    if (count > 0) {
        if (m_borrowed || !m_data) {
            uint8_t* block = static_cast<uint8_t*>(
                MemoryManager::Alloc(static_cast<size_t>(count), __FILE__, __LINE__, true));
            if (!block) return;
            FreeData();
            m_data = block;
            m_borrowed = false;
        } else if (count > m_size) {
            void* grown =
                MemoryManager::Realloc(m_data, static_cast<size_t>(count), __FILE__, __LINE__);
            if (!grown) return;
            m_data = static_cast<uint8_t*>(grown);
        }
    }
    m_size = count;
    m_position = 0;
    auto value = [](char c) { return (c & 0x0F) + ((c & 0x40) ? 9 : 0); };
    for (int64_t k = 0; k < count; ++k)
        m_data[k] = static_cast<uint8_t>(value(text[2 * k]) * 16 + value(text[2 * k + 1]));
}

// The scrambler's permutation. Starting from the identity, neighbouring entries
// (p, p + 1 mod 256) are swapped kSwapCount times; p starts at the seed's low
// byte and steps by an odd stride taken from seed bits 8-14, so each pass of
// 256 swaps touches every position once. Only the seed differs between uses.
void ByteScramble_BuildTable(uint32_t seed, uint8_t table[256]) {
    constexpr int kSwapCount = 1024;
    for (int i = 0; i < 256; ++i) table[i] = static_cast<uint8_t>(i);
    unsigned p = seed & 0xFF;
    const unsigned stride = ((seed >> 8) & 0x7F) * 2 + 1;
    for (int i = 0; i < kSwapCount; ++i) {
        std::swap(table[p], table[(p + 1) & 0xFF]);
        p = (p + stride) & 0xFF;
    }
}

void ByteScramble_Apply(uint32_t seed, uint8_t* bytes, int64_t n) {
    uint8_t table[256];
    ByteScramble_BuildTable(seed, table);
    for (int64_t i = 0; i < n; ++i) bytes[i] = table[bytes[i]];
}

void ByteScramble_Revert(uint32_t seed, uint8_t* bytes, int64_t n) {
    uint8_t table[256], inverse[256];
    ByteScramble_BuildTable(seed, table);
    for (int i = 0; i < 256; ++i) inverse[table[i]] = static_cast<uint8_t>(i);
    for (int64_t i = 0; i < n; ++i) bytes[i] = inverse[bytes[i]];
}

namespace {

// The part of [first, first + count) (count <= 0: up to the size) inside the data.
bool ClampRange(int64_t size, int64_t first, int64_t count, int64_t* begin, int64_t* end) {
    *begin = std::max<int64_t>(first, 0);
    *end = count <= 0 ? size : std::min(size, first + count);
    return *begin < *end;
}

}  // namespace

void CByteStream::Unscramble(uint32_t seed, int64_t first, int64_t count) {
    int64_t begin, end;
    if (!m_data || !ClampRange(m_size, first, count, &begin, &end)) return;
    ByteScramble_Revert(seed, m_data + begin, end - begin);
}

void CByteStream::Scramble(uint32_t seed, int64_t first, int64_t count) {
    int64_t begin, end;
    if (!m_data || !ClampRange(m_size, first, count, &begin, &end)) return;
    ByteScramble_Apply(seed, m_data + begin, end - begin);
}
