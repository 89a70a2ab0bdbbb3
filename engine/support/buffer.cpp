// Buffer construction, the value encodings, typed writes and reads, peek,
// poke, seek and the alignment grid.
#include "engine/support/buffer.h"

#include <algorithm>
#include <cstring>

#include "engine/runtime/memory_manager.h"
#include "engine/runtime/string_values.h"
#include "engine/runtime/value_conversions.h"
#include "engine/support/buffer_values.h"

// A width of 0 means the type has no fixed width: Read fails on it and Peek answers 0. The reverse
// does not hold, since buffer_f16 reports 2 here although EncodeBufferReal refuses to write it.
int32_t BufferSizeOfType(int32_t type) {
    switch (type) {
        case buffer_u8:
        case buffer_s8:
        case buffer_bool:
            return 1;
        case buffer_u16:
        case buffer_s16:
        case buffer_f16:
            return 2;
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

// Anything below 2, negative values included, gives 1; 3 gives 4 and 5000 stops at 1024. The
// constructor's address rounding and the grid test in the inline Write both use alignment - 1 as a
// mask, which works only for a power of two.
int32_t BufferRoundAlignment(int32_t alignment) {
    int32_t a = 1;
    while (a < alignment && a < 1024) a <<= 1;
    return a;
}

// [construction] --------------------------------------------------------------

IBuffer::IBuffer() = default;

IBuffer::IBuffer(int32_t size, int32_t kind, int32_t alignment)
    : m_Alignment(BufferRoundAlignment(alignment)), m_Type(kind) {
    // A negative size becomes 0. The upper clamp leaves room for the alignment added next, so the
    // block size still fits a signed 32-bit count.
    const int64_t wanted = std::clamp<int64_t>(size, 0, kMaxBufferSize);
    m_BlockSize = static_cast<uint32_t>(wanted + m_Alignment);
    m_pBlock = static_cast<uint8_t*>(MemoryManager::Alloc(m_BlockSize, __FILE__, __LINE__, true));
    // Without a block the buffer stays at size 0 with no data pointer, so the size checks in the
    // typed accesses must come before any use of m_pData.
    if (!m_pBlock) {
        m_BlockSize = 0;
        return;
    }
    const auto base = reinterpret_cast<uintptr_t>(m_pBlock);
    const auto mask = static_cast<uintptr_t>(m_Alignment - 1);
    // With the block at 0x1009 and alignment 16 the rounded address is 0x1010, so the data starts
    // 7 bytes in. The shift is at most alignment - 1, which the extra alignment bytes of the block
    // cover.
    m_pData = m_pBlock + (((base + mask) & ~mask) - base);
    m_Size = static_cast<int32_t>(wanted);
    m_UsedSize = m_Size;
}

IBuffer::IBuffer(void* memory, int32_t size, int32_t kind, int32_t alignment, bool owns)
    : m_Alignment(BufferRoundAlignment(alignment)), m_Type(kind), m_OwnsBlock(owns) {
    m_pBlock = static_cast<uint8_t*>(memory);
    m_pData = m_pBlock;
    // Null memory gives size 0 whatever size was passed, so the range checks keep the null data
    // pointer from being used.
    m_Size = memory ? std::max(size, 0) : 0;
    m_UsedSize = m_Size;
    m_BlockSize = static_cast<uint32_t>(m_Size) + static_cast<uint32_t>(m_Alignment);
}

IBuffer::~IBuffer() {
    // The block is freed, not m_pData, which may point some bytes past the block's start.
    if (m_OwnsBlock) MemoryManager::Free(m_pBlock);
    m_pBlock = nullptr;
    m_pData = nullptr;
}

void IBuffer::MarkUsed(int64_t end) {
    // With size 10 and 4 bytes used, an end of 7 gives 7, an end of 12 gives 10 and an end of 3
    // changes nothing. The end is 64-bit so that callers can pass position + length unchecked.
    if (end > m_UsedSize) m_UsedSize = static_cast<int32_t>(std::min<int64_t>(end, m_Size));
}

// [the alignment grid] --------------------------------------------------------

void IBuffer::AlignPosition() {
    const int64_t a = m_Alignment;
    // Alignment 1 (most buffers) leaves every position as it is; a power of
    // two rounds a non-negative offset up with a mask. Both give what the
    // division gives, without its cost on every read and write.
    if (a == 1) return;
    // With alignment 4 and phase 0, position 5 becomes 8. With phase 2 it becomes 6: 5 + 2 + 3 is
    // 10, masked to 8, less the phase, because there the grid lies at 2, 6, 10.
    const int64_t offset = m_Position + m_WrapPhase + a - 1;
    const int64_t aligned =
        ((a & (a - 1)) == 0 && offset >= 0 ? offset & ~(a - 1) : (offset / a) * a) - m_WrapPhase;
    // The capped value still lies above every allowed size, so the end check of the caller catches
    // it.
    m_Position = static_cast<int32_t>(std::min<int64_t>(aligned, INT32_MAX));
}

void IBuffer::WrapPosition() {
    if (m_Size <= 0) return;
    const int64_t size = m_Size, a = m_Alignment;
    int64_t p = m_Position, phase = m_WrapPhase;
    // Each turn forward adds the size to the phase; each turn back takes
    // (size mod alignment) away from it.
    if (p >= size) {
        // With size 10, alignment 4 and phase 0, position 13 makes one turn: it becomes 3 and the
        // phase 10 % 4 = 2.
        const int64_t turns = p / size;
        p -= turns * size;
        phase = (phase + turns * size) % a;
    } else if (p < 0) {
        // The division rounds up so that a partial turn back counts as a whole one: at size 10,
        // position -3 takes one turn and lands on 7.
        const int64_t turns = (-p + size - 1) / size;
        p += turns * size;
        // The remainder of a negative number is negative or zero in C++, so a is added before the
        // last remainder to keep the phase in 0 .. a - 1.
        phase = ((phase - turns * (size % a)) % a + a) % a;
    }
    m_Position = static_cast<int32_t>(p);
    m_WrapPhase = static_cast<int32_t>(phase);
}

namespace {

// Moves length bytes at the position through copy(data at the position,
// bytes done so far, count): one piece, or in a wrap buffer as many as its
// end cuts them into, the position going round to 0 (and the grid shifting)
// at each end. True when it went round.
template <typename Copy>
bool MoveAtPosition(IBuffer& b, int32_t length, Copy copy) {
    const bool wrap = b.m_Type == buffer_wrap;
    bool wrapped = false;
    for (int32_t done = 0; done < length;) {
        // A wrap buffer of size 10 at position 8 moves 4 bytes as 2 at offset 8 and 2 at offset 0.
        // It must have a size above 0, or no piece would move a byte and the loop would not end.
        // For other kinds nothing is cut or checked here, so the caller must know that the length
        // fits.
        const int32_t n = wrap ? std::min(length - done, b.m_Size - b.m_Position) : length;
        copy(b.m_pData + b.m_Position, done, n);
        b.m_Position += n;
        done += n;
        // A piece that stops exactly at the end goes round too, so after a move the position of a
        // wrap buffer is below its size.
        if (wrap && b.m_Position == b.m_Size) {
            b.m_Position = 0;
            b.m_WrapPhase = (b.m_Size + b.m_WrapPhase) % b.m_Alignment;
            wrapped = true;
        }
    }
    return wrapped;
}

}  // namespace

void IBuffer::StoreAtPosition(const uint8_t* bytes, int32_t length) {
    const bool wrapped =
        MoveAtPosition(*this, length, [bytes](uint8_t* at, int32_t done, int32_t n) {
            std::memcpy(at, bytes + done, static_cast<size_t>(n));
        });
    // After going round, the position is a small offset again and no longer shows how far the
    // bytes reached; they touched the end, so the whole size counts as used.
    MarkUsed(wrapped ? m_Size : m_Position);
}

void IBuffer::LoadAtPosition(uint8_t* bytes, int32_t length) {
    MoveAtPosition(*this, length, [bytes](const uint8_t* at, int32_t done, int32_t n) {
        std::memcpy(bytes + done, at, static_cast<size_t>(n));
    });
}

// [typed access] --------------------------------------------------------------

int32_t IBuffer::WriteFull(int32_t type, const RValue* value) {
    // Alignment comes before wrapping because it can push the position past the end. With size 10
    // and alignment 4, position 9 aligns to 12 and wraps to 2 with phase 2, which is on the
    // shifted grid.
    AlignPosition();
    const bool wrap = m_Type == buffer_wrap;
    if (wrap) {
        if (m_Size <= 0) return -2;
        WrapPosition();
    }
    // A grow buffer may stand at or past its end, since StoreGrowing makes room. For the others
    // this test precedes the encoding, so an unsupported type at the end returns -2, not -1.
    if (m_Position >= m_Size && m_Type != buffer_grow) return -2;
    if (type != buffer_string && type != buffer_text) {
        uint64_t bits;
        const int32_t width = EncodeBufferNumber(type, value, &bits);
        if (width == 0) return -1;
        const int64_t end = static_cast<int64_t>(m_Position) + width;
        if (end <= m_Size && !wrap) {
            // The bytes fit where the position is.
            uint8_t* at = m_pData + m_Position;
            switch (width) {
                case 1:
                    *at = static_cast<uint8_t>(bits);
                    break;
                case 2:
                    // memcpy is used because the position need not suit the width: at alignment 1
                    // a 2-byte value may start at offset 3. It takes the low bytes of bits, which
                    // come first on a little-endian machine.
                    std::memcpy(at, &bits, 2);
                    break;
                case 4:
                    std::memcpy(at, &bits, 4);
                    break;
                default:
                    std::memcpy(at, &bits, 8);
                    break;
            }
            m_Position = static_cast<int32_t>(end);
            MarkUsed(end);
            return 0;
        }
        uint8_t bytes[8];
        std::memcpy(bytes, &bits, sizeof bytes);
        return StoreGrowing(bytes, width);
    }
    return WriteText(type, value);
}

// Being noinline keeps the BufferValueBytes local out of WriteFull's stack frame, so number writes
// do not carry it.
__attribute__((noinline)) int32_t IBuffer::WriteText(int32_t type, const RValue* value) {
    BufferValueBytes v;
    if (!EncodeBufferValue(type, value, &v)) return -1;
    return StoreGrowing(v.Data(), v.length);
}

int32_t IBuffer::StoreGrowing(const uint8_t* bytes, int32_t length) {
    const int64_t end = static_cast<int64_t>(m_Position) + length;
    if (end > m_Size && m_Type != buffer_wrap) {
        // Refusing an end above the limit before the loop bounds the doubling, and the cap applied
        // afterwards can then never fall below end.
        if (m_Type != buffer_grow || end > kMaxBufferSize) return -2;
        // Doubling starts from at least 1, as 0 would never grow. A 16-byte buffer at position 14
        // that takes 8 bytes needs 22 and becomes 32.
        int64_t size = std::max(m_Size, 1);
        while (size < end) size *= 2;
        if (!Reallocate(std::min(size, kMaxBufferSize))) return -2;
    }
    StoreAtPosition(bytes, length);
    return 0;
}

int32_t IBuffer::Read(int32_t type, RValue* result) {
    // A text read leaves the old value in place until the new text replaces
    // it, so that a string the result alone holds can take the new text in
    // its own block (SetStringValueBytes) instead of a free and an allocation.
    const bool text = type == buffer_string || type == buffer_text;
    if (!text) *result = RValue::Real(0);
    AlignPosition();
    if (m_Type == buffer_wrap) WrapPosition();
    if (m_Position >= m_Size) {
        *result = RValue::Real(-3.0);
        return -1;
    }
    if (text) {
        const auto* start = reinterpret_cast<const char*>(m_pData + m_Position);
        // The scan stops at the used size, so text does not continue round the end even in a wrap
        // buffer, and a position at or past the used size reads as empty text.
        const int32_t n = m_Position < m_UsedSize
                              ? static_cast<int32_t>(BoundedTextLength(
                                    start, static_cast<size_t>(m_UsedSize - m_Position)))
                              : 0;
        if (!StringValueFitsInPlace(result, n)) *result = RValue::Real(0);
        SetStringValueBytes(result, start, n);
        // The extra 1 steps over the zero byte. It is added as well when the text ended at the
        // used size without one, so the position can come to rest one past the end.
        m_Position =
            static_cast<int32_t>(std::min<int64_t>(int64_t{m_Position} + n + 1, INT32_MAX));
        return 0;
    }
    const int32_t width = BufferSizeOfType(type);
    if (width == 0) return -1;
    if (static_cast<int64_t>(m_Position) + width > m_Size && m_Type != buffer_wrap) {
        // The result was already made a real before the alignment, so setting val is enough.
        result->val = -3.0;
        return -1;
    }
    uint8_t bytes[8];
    LoadAtPosition(bytes, width);
    return DecodeBufferValue(type, bytes, result) ? 0 : -1;
}

void IBuffer::Peek(int32_t offset, int32_t type, RValue* result) {
    if (offset < 0 || m_Size <= 0) return;
    const int32_t width = BufferSizeOfType(type);
    // Both range checks run before the result is touched, so an out-of-range peek keeps the
    // caller's value. Subtracting the width in 64 bits also covers a buffer smaller than the
    // value: size 2 less width 4 is -2, which rejects every offset.
    if (m_Type == buffer_wrap)
        offset %= m_Size;
    else if (static_cast<int64_t>(offset) > static_cast<int64_t>(m_Size) - width)
        return;
    *result = RValue::Real(0);
    if (width == 0) return;
    uint8_t bytes[8];
    // With size 10, a 4-byte peek at offset 8 in a wrap buffer takes bytes 8, 9, 0 and 1. For
    // other kinds the remainder changes nothing, as the range was checked.
    for (int32_t i = 0; i < width; ++i)
        bytes[i] = m_pData[(static_cast<int64_t>(offset) + i) % m_Size];
    DecodeBufferValue(type, bytes, result);
}

void IBuffer::Poke(int32_t offset, int32_t type, const RValue* value) {
    if (offset < 0 || m_Size <= 0) return;
    BufferValueBytes v;
    if (!EncodeBufferValue(type, value, &v)) return;
    const uint8_t* bytes = v.Data();
    if (m_Type != buffer_wrap) {
        if (static_cast<int64_t>(offset) > static_cast<int64_t>(m_Size) - v.length) return;
        std::memcpy(m_pData + offset, bytes, static_cast<size_t>(v.length));
        MarkUsed(static_cast<int64_t>(offset) + v.length);
        return;
    }
    offset %= m_Size;
    for (int32_t i = 0; i < v.length; ++i)
        m_pData[(static_cast<int64_t>(offset) + i) % m_Size] = bytes[i];
    // The end is passed unreduced: 4 bytes at offset 8 of 10 give 12, which MarkUsed caps to the
    // whole size.
    MarkUsed(static_cast<int64_t>(offset) + v.length);
}

int32_t IBuffer::Seek(int32_t base, int32_t offset) {
    switch (base) {
        case buffer_seek_start:
            // The position is not limited to the size; the next typed access grows, wraps or fails
            // there according to the kind.
            m_Position = std::max(offset, 0);
            m_WrapPhase = 0;
            break;
        case buffer_seek_relative: {
            const int64_t p = static_cast<int64_t>(m_Position) + offset;
            if (m_Type == buffer_wrap && m_Size > 0) {
                // A wrap buffer may hold a negative position for a moment: from 2, an offset of -5
                // gives -3, which WrapPosition turns into 7 at size 10.
                m_Position = static_cast<int32_t>(std::clamp<int64_t>(p, INT32_MIN, INT32_MAX));
                WrapPosition();
            } else {
                m_Position = static_cast<int32_t>(std::clamp<int64_t>(p, 0, INT32_MAX));
            }
            break;
        }
        case buffer_seek_end:
            // At size 100 an offset of 10 gives 90; a negative offset gives the end and one above
            // the size gives 0.
            m_Position = m_Size - std::min(std::max(offset, 0), m_Size);
            m_WrapPhase = 0;
            break;
        default:
            break;
    }
    return m_Position;
}

int32_t IBuffer::WriteString(const char* text) {
    static const char kMissing[] = "\x04";
    // The text passes through m_Scratch to the virtual Write, so a fast buffer answers -4 here.
    // The scratch value is released afterwards so that the buffer does not hold on to the string.
    SetStringValue(&m_Scratch, text ? text : kMissing);
    const int32_t code = Write(buffer_string, &m_Scratch);
    m_Scratch.ReleaseAndClear();
    return code;
}

char* IBuffer::ReadString() {
    char* copy = nullptr;
    // The copy must be made before the scratch value is released, since the text belongs to that
    // value.
    if (Read(buffer_string, &m_Scratch) == 0 && m_Scratch.Kind() == VALUE_STRING)
        copy = DuplicateString(m_Scratch.pString->Text());
    m_Scratch.ReleaseAndClear();
    return copy;
}

// [fast buffers] --------------------------------------------------------------

int32_t Buffer_Fast::Write(int32_t type, const RValue* value) {
    if (type != buffer_u8) return -4;
    if (m_Position < 0 || m_Position >= m_Size) return -2;
    // Only the low byte is kept, so 257 stores 1 and -1 stores 255. The used size needs no update
    // because the constructor already set it to the full size.
    m_pData[m_Position++] = static_cast<uint8_t>(ValueToInt32(value));
    return 0;
}

int32_t Buffer_Fast::Read(int32_t type, RValue* result) {
    *result = RValue::Real(0);
    if (type != buffer_u8) return -4;
    if (m_Position < 0 || m_Position >= m_Size) return -2;
    result->val = m_pData[m_Position++];
    return 0;
}

// Unlike the base class, this clears the result first, so an out-of-range offset or another type
// reads as 0 instead of leaving the old value.
void Buffer_Fast::Peek(int32_t offset, int32_t type, RValue* result) {
    *result = RValue::Real(0);
    if (type == buffer_u8 && offset >= 0 && offset < m_Size) result->val = m_pData[offset];
}

void Buffer_Fast::Poke(int32_t offset, int32_t type, const RValue* value) {
    if (type == buffer_u8 && offset >= 0 && offset < m_Size)
        m_pData[offset] = static_cast<uint8_t>(ValueToInt32(value));
}
