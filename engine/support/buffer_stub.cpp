/*
 * Gives IBuffer its block, its position and a reduced set of typed transfers: 32-bit and 64-bit
 * numbers and texts. Write and Read first align the position, then check the room, move the bytes
 * and step on; Write calls Reserve, which lets a grow buffer take a larger block. WriteString and
 * ReadString go through these two with m_Scratch as the carrier. Looking up a buffer by index
 * finds none here, so callers must hold the object itself.
 */
#include "engine/support/buffer_stub.h"

#include <cstring>

#include "engine/runtime/memory_manager.h"
#include "engine/runtime/string_values.h"
#include "engine/runtime/value_conversions.h"

namespace {

// The next power of two, at most 1024: 0 gives 1, 5 gives 8, 5000 gives 1024. The address masks
// depend on this.
int32_t RoundAlignment(int32_t a) {
    int32_t r = 1;
    while (r < a && r < 1024) r <<= 1;
    return r;
}

// 0 means no fixed width: Read refuses such a type, and Write sets the length of texts itself.
int32_t WidthOf(int32_t type) {
    switch (type) {
        case buffer_u32:
        case buffer_s32:
        case buffer_f32:
            return 4;
        case buffer_f64:
        case buffer_u64:
            return 8;
        default:
            return 0;
    }
}

void SetReal(RValue* v, double d) {
    v->ReleaseAndClear();
    v->kind = VALUE_REAL;
    v->val = d;
}

}  // namespace

IBuffer* Buffer_Get(int32_t) {
    return nullptr;
}

IBuffer::IBuffer(int32_t size, int32_t kind, int32_t alignment)
    : m_Alignment(RoundAlignment(alignment)), m_Type(kind) {
    m_Size = size > 0 ? size : 0;
    // A new buffer counts as fully used, so text reads are bounded by its whole size from the
    // start.
    m_UsedSize = m_Size;
    m_BlockSize = static_cast<uint32_t>(m_Size + m_Alignment);
    m_pBlock = static_cast<uint8_t*>(MemoryManager::Alloc(m_BlockSize, __FILE__, __LINE__, true));
    const auto base = reinterpret_cast<uintptr_t>(m_pBlock);
    const auto mask = static_cast<uintptr_t>(m_Alignment - 1);
    m_pData = m_pBlock + (((base + mask) & ~mask) - base);
}

IBuffer::~IBuffer() {
    // A block the buffer does not own is left to its owner.
    if (m_OwnsBlock) MemoryManager::Free(m_pBlock);
    m_pBlock = nullptr;
    m_pData = nullptr;
}

void IBuffer::Align() {
    const int32_t a = m_Alignment;
    // Rounds position plus phase up to a multiple, then takes the phase off again. With alignment
    // 4, position 5 goes to 8; with phase 2 it goes to 6, since 6 + 2 is 8.
    m_Position = ((m_Position + m_WrapPhase + a - 1) / a) * a - m_WrapPhase;
}

// Makes room up to end. False leaves the buffer unchanged, and the position and used size are not
// touched either way.
bool IBuffer::Reserve(int64_t end) {
    if (end <= m_Size) return true;
    if (m_Type != buffer_grow) return false;
    // Doubling keeps repeated small writes from copying the data each time: size 100 and end 250
    // give 400. It starts from 1, as 0 would never grow.
    int64_t size = m_Size > 0 ? m_Size : 1;
    while (size < end) size *= 2;
    // The 1024 held back is the largest alignment, so newSize + m_Alignment still fits in 32 bits.
    if (size > INT32_MAX - 1024) return false;
    const auto newSize = static_cast<int32_t>(size);
    auto* block = static_cast<uint8_t*>(
        MemoryManager::Alloc(static_cast<size_t>(newSize + m_Alignment), __FILE__, __LINE__, true));
    const auto base = reinterpret_cast<uintptr_t>(block);
    const auto mask = static_cast<uintptr_t>(m_Alignment - 1);
    uint8_t* data = block + (((base + mask) & ~mask) - base);
    if (m_Size > 0) std::memcpy(data, m_pData, static_cast<size_t>(m_Size));
    if (m_OwnsBlock) MemoryManager::Free(m_pBlock);
    m_pBlock = block;
    m_BlockSize = static_cast<uint32_t>(newSize + m_Alignment);
    m_pData = data;
    m_Size = newSize;
    m_OwnsBlock = true;
    return true;
}

// Returns 0, -1 for a value or type it cannot store, or -2 when there is no room. The aligned
// position stays even if the write is then refused.
int32_t IBuffer::Write(int32_t type, const RValue* value) {
    Align();
    if (m_Position >= m_Size && m_Type != buffer_grow) return -2;
    uint8_t bytes[8];
    int32_t length = WidthOf(type);
    const char* text = nullptr;
    switch (type) {
        case buffer_u32: {
            // Taken through 64 bits, so values above 2147483647 keep their bits.
            const auto u = static_cast<uint32_t>(ValueToInt64(value));
            std::memcpy(bytes, &u, 4);
            break;
        }
        case buffer_s32: {
            const int32_t i = ValueToInt32(value);
            std::memcpy(bytes, &i, 4);
            break;
        }
        case buffer_f32: {
            const auto f = static_cast<float>(ValueToReal(value));
            std::memcpy(bytes, &f, 4);
            break;
        }
        case buffer_f64: {
            const double d = ValueToReal(value);
            std::memcpy(bytes, &d, 8);
            break;
        }
        case buffer_u64: {
            const int64_t i = ValueToInt64(value);
            std::memcpy(bytes, &i, 8);
            break;
        }
        case buffer_string:
        case buffer_text:
            if (value->Kind() != VALUE_STRING || !value->pString || !value->pString->m_Text) {
                return -1;
            }
            text = value->pString->m_Text;
            // buffer_string stores the ending zero byte and buffer_text does not: "abc" takes 4
            // bytes or 3.
            length = static_cast<int32_t>(std::strlen(text)) + (type == buffer_string ? 1 : 0);
            break;
        default:
            return -1;
    }
    if (!Reserve(static_cast<int64_t>(m_Position) + length)) return -2;
    std::memcpy(m_pData + m_Position, text ? static_cast<const void*>(text) : bytes,
                static_cast<size_t>(length));
    m_Position += length;
    if (m_Position > m_UsedSize) m_UsedSize = m_Position < m_Size ? m_Position : m_Size;
    return 0;
}

// The result starts as real 0, and running out of data changes it to -3 along with the return
// value -1.
int32_t IBuffer::Read(int32_t type, RValue* result) {
    SetReal(result, 0.0);
    Align();
    if (m_Position >= m_Size) {
        result->val = -3.0;
        return -1;
    }
    if (type == buffer_string) {
        // Texts end at the used bytes, even if no zero byte was found; a position behind them
        // gives "".
        const int32_t end = m_UsedSize < m_Size ? m_UsedSize : m_Size;
        int32_t n = 0;
        if (m_Position < end) {
            n = static_cast<int32_t>(
                BoundedTextLength(reinterpret_cast<char*>(m_pData) + m_Position,
                                  static_cast<size_t>(end - m_Position)));
        }
        RValue text;
        MakeStringValue(&text, "");
        char* copy = static_cast<char*>(
            MemoryManager::Alloc(static_cast<size_t>(n) + 1, __FILE__, __LINE__, false));
        std::memcpy(copy, m_pData + m_Position, static_cast<size_t>(n));
        copy[n] = '\0';
        // The placeholder text is freed before the copy takes its place, so the string value owns
        // one block.
        MemoryManager::Free(text.pString->m_Text);
        text.pString->m_Text = copy;
        text.pString->m_Length = n;
        *result = text;
        // Steps over the zero byte as well, also where the text was cut by the end of the used
        // bytes.
        m_Position += n + 1;
        return 0;
    }
    const int32_t width = WidthOf(type);
    if (width == 0) return -1;
    if (static_cast<int64_t>(m_Position) + width > m_Size) {
        result->val = -3.0;
        return -1;
    }
    uint8_t bytes[8];
    // Copied out first, because the position need not suit the type's own alignment in memory.
    std::memcpy(bytes, m_pData + m_Position, static_cast<size_t>(width));
    m_Position += width;
    switch (type) {
        case buffer_u32: {
            uint32_t u;
            std::memcpy(&u, bytes, 4);
            // A 64-bit result, since 4294967295 would turn negative in a signed 32-bit one.
            result->kind = VALUE_INT64;
            result->v64 = u;
            break;
        }
        case buffer_s32: {
            int32_t i;
            std::memcpy(&i, bytes, 4);
            result->v64 = 0;
            result->kind = VALUE_INT32;
            result->v32 = i;
            break;
        }
        case buffer_f32: {
            float f;
            std::memcpy(&f, bytes, 4);
            result->val = f;
            break;
        }
        case buffer_f64:
            std::memcpy(&result->val, bytes, 8);
            break;
        case buffer_u64:
            result->kind = VALUE_INT64;
            std::memcpy(&result->v64, bytes, 8);
            break;
    }
    return 0;
}

int32_t IBuffer::Seek(int32_t base, int32_t offset) {
    switch (base) {
        case buffer_seek_start:
            // There is no upper limit: a position past the end is kept, reads then fail, and a
            // write fails unless the buffer can grow.
            m_Position = offset > 0 ? offset : 0;
            m_WrapPhase = 0;
            break;
        case buffer_seek_relative: {
            const int64_t p = static_cast<int64_t>(m_Position) + offset;
            // The sum is made in 64 bits and held to 0..INT32_MAX. The wrap phase stays, unlike
            // with the other two bases.
            m_Position = p < 0 ? 0 : (p > INT32_MAX ? INT32_MAX : static_cast<int32_t>(p));
            break;
        }
        case buffer_seek_end: {
            // Counts back from the size, not from the used bytes: size 100 and offset 10 give 90,
            // and a negative offset gives 100.
            int32_t back = offset > 0 ? offset : 0;
            if (back > m_Size) back = m_Size;
            m_Position = m_Size - back;
            m_WrapPhase = 0;
            break;
        }
        default:
            break;
    }
    return m_Position;
}

int32_t IBuffer::WriteString(const char* text) {
    static const char kMissing[] = "\x04";
    // The byte 4 keeps a null text apart from an empty one when it is read back.
    SetStringValue(&m_Scratch, text ? text : kMissing);
    const int32_t code = Write(buffer_string, &m_Scratch);
    m_Scratch.ReleaseAndClear();
    return code;
}

char* IBuffer::ReadString() {
    char* copy = nullptr;
    if (Read(buffer_string, &m_Scratch) == 0 && m_Scratch.Kind() == VALUE_STRING) {
        // Duplicated because the scratch value is released below; the caller owns the copy and
        // gets null if the read failed.
        copy = DuplicateString(m_Scratch.pString->Text());
    }
    m_Scratch.ReleaseAndClear();
    return copy;
}
