// Buffers: a block of raw bytes with a read/write position that is filled and
// read with typed values, copied, resized, saved, loaded, hashed and
// compressed. Scripts name them through the buffer table (buffer_table.h);
// engine code also makes private ones (saved games, network packets, the
// in-memory file streams).
//
// Layout: data is the block's address rounded up to the alignment, so the
// block holds size + alignment bytes. Every multi-byte value is little-endian
// at any offset. Kinds decide what happens at the end of the data:
//   fixed, vbuffer  a typed write or read that does not fit fails
//   grow            a typed write that does not fit doubles the size
//   wrap            positions, writes, reads and copies continue at offset 0
//   fast            buffer_u8 only, no alignment, no used-size bookkeeping
//
// Alignment: before each typed write and read the position moves forward to
// the next multiple of the alignment, shifted back by the wrap phase (how
// far the grid moved when a wrap buffer's position went round its end).
// Peek, poke, fill offsets and raw byte transfers ignore it.
//
// The used size is the high-water mark of written bytes (never above the
// size): it bounds string reads, is what decompression and the file streams
// take as the contents. The use count is raised by objects that read the
// bytes in place (buffer sounds): while it is above 0 the block is never
// replaced, so a resize or a growing write is refused.
//
// Sizes stay below kMaxBufferSize: every size and offset is computed in 64
// bits and a request beyond it fails like a full buffer.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>

#include "engine/runtime/rvalue.h"
#include "engine/runtime/value_conversions.h"

enum : int32_t {
    buffer_fixed = 0,
    buffer_grow = 1,
    buffer_wrap = 2,
    buffer_fast = 3,
    buffer_vbuffer = 4,
    buffer_network = 5,  // registered, but no buffer of this kind can be made
};
enum : int32_t {
    buffer_u8 = 1,
    buffer_s8 = 2,
    buffer_u16 = 3,
    buffer_s16 = 4,
    buffer_u32 = 5,
    buffer_s32 = 6,
    buffer_f16 = 7,  // not supported: writes fail, reads give 0
    buffer_f32 = 8,
    buffer_f64 = 9,
    buffer_bool = 10,
    buffer_string = 11,  // the text and a zero byte
    buffer_u64 = 12,
    buffer_text = 13,  // the text without terminator
};
enum : int32_t {
    buffer_seek_start = 0,
    buffer_seek_relative = 1,
    buffer_seek_end = 2,
};

// The block (size + alignment) must fit a signed 32-bit count.
constexpr int64_t kMaxBufferSize = INT32_MAX - 2048;

// Byte width of a value type: 0 for buffer_string, buffer_text and codes
// outside 1..12.
int32_t BufferSizeOfType(int32_t type);
// An alignment rounded up to a power of two from 1 to 1024.
int32_t BufferRoundAlignment(int32_t alignment);
// The range of a whole-range operation inside size bytes: offset clamped to
// 0 .. size - 1, count < 0 taken as size and cut at the end; an empty buffer
// gives the empty range at 0.
void BufferClampRange(int32_t size, int32_t* offset, int32_t* count);

class IBuffer {
public:
    // An empty grow buffer (size 0, alignment 1); loads and decodes grow it.
    IBuffer();
    // size bytes, zero-filled and all counted as used.
    IBuffer(int32_t size, int32_t kind, int32_t alignment);
    // Over memory handed in (used as given, not realigned); freed by the
    // destructor only when owns is set.
    IBuffer(void* memory, int32_t size, int32_t kind, int32_t alignment, bool owns);
    virtual ~IBuffer();
    IBuffer(const IBuffer&) = delete;
    IBuffer& operator=(const IBuffer&) = delete;

    // 0 written; -1 unknown or unsupported type, or no text for a text type;
    // -2 no room (nothing written, the position left where alignment put it).
    // Defined below, so that a caller that knows the buffer's class gets the
    // usual write inline.
    virtual int32_t Write(int32_t type, const RValue* value);
    // 0 read; -1 failure, the result then the number -3 (outside the data) or
    // 0 (unsupported type). Strings end at a zero byte or the used size.
    virtual int32_t Read(int32_t type, RValue* result);
    // No position change and no alignment; out-of-range requests leave the
    // result (peek) or the bytes (poke) untouched.
    virtual void Peek(int32_t offset, int32_t type, RValue* result);
    virtual void Poke(int32_t offset, int32_t type, const RValue* value);
    // Bases: buffer_seek_start, _relative, _end (the offset counts back from
    // the end). Returns the new position.
    int32_t Seek(int32_t base, int32_t offset);

    // A new block of newSize bytes keeping the first bytes; false (nothing
    // changed) for a size below 1 or above the limit, or while in use.
    bool Resize(int32_t newSize);
    // This buffer's bytes from srcOffset into dest at destOffset; a grow
    // destination (or one of size 0) grows, a wrap one wraps.
    void Copy(int32_t srcOffset, int32_t count, IBuffer* dest, int32_t destOffset);
    // Copies of the value laid on the alignment grid from offset over count
    // bytes (count < 0: the whole size), the gaps between them zeroed.
    void Fill(int32_t offset, int32_t count, int32_t type, const RValue* value);
    // Raw transfers at the position, without alignment; return the bytes moved.
    int32_t WriteBytes(const void* source, int32_t elementSize, int32_t count);
    int32_t ReadBytes(void* destination, int32_t elementSize, int32_t count);

    // A buffer_string write of the text (a null text writes the byte 4).
    int32_t WriteString(const char* text);
    // A memory-manager copy of a buffer_string read (the caller frees it), or
    // null when nothing was read.
    char* ReadString();

    // File, digest and compression operations (buffer_file.cpp). Ranges are
    // (offset, count) with count < 0 meaning to the end, clamped into the
    // buffer; an empty buffer gives an empty range.
    bool Save(const char* name, int32_t offset, int32_t count);
    // 1 when the file was found (save area first, then the bundle) and copied
    // in; 0 for a web address or a missing file.
    int32_t Load(const char* name, int32_t srcOffset, int32_t count, int32_t destOffset);
    // Lower-case hexadecimal digests; a wrap buffer feeds the bytes round its
    // end, as often as count asks.
    std::string MD5(int32_t offset, int32_t count);
    std::string SHA1(int32_t offset, int32_t count);
    // A zlib stream of the range (memory-manager block, owned by the caller),
    // or null for an empty range or a zlib error.
    uint8_t* Compress(int32_t offset, int32_t count, int32_t* outLength);
    // The inflated bytes of the used data (the caller owns the block), or null
    // after a console line when they are not a whole zlib stream.
    uint8_t* Decompress(int32_t* outLength);
    // Surface pixel transfers (RGBA rows) through the renderer's hooks in the
    // buffer table; nothing happens for a missing surface or a range that does
    // not fit.
    void GetSurface(int32_t surface, int32_t offset, int32_t rowGap);
    void SetSurface(int32_t surface, int32_t offset);

    // Bytes of written data after the position.
    int32_t BytesLeft() const { return m_UsedSize > m_Position ? m_UsedSize - m_Position : 0; }
    // Raises the used size to cover [0, end), never above the size.
    void MarkUsed(int64_t end);

    uint8_t* m_pBlock = nullptr;
    uint32_t m_BlockSize = 0;
    uint8_t* m_pData = nullptr;
    int32_t m_Size = 0;
    int32_t m_Alignment = 1;
    int32_t m_Type = buffer_grow;
    int32_t m_Position = 0;
    int32_t m_UsedSize = 0;
    int32_t m_WrapPhase = 0;
    int32_t m_UseCount = 0;
    RValue m_Scratch;
    bool m_OwnsBlock = true;

protected:
    void AlignPosition();
    // A wrap buffer's position brought into 0 .. size - 1, the wrap phase
    // following each turn.
    void WrapPosition();
    // Resize without the public checks on size; false while in use or when
    // the block cannot be had.
    bool Reallocate(int64_t newSize);
    // Stores bytes at the position (wrapping in a wrap buffer) and moves it.
    void StoreAtPosition(const uint8_t* bytes, int32_t length);
    // Write for every case: alignment, wrapping, growth, failures.
    int32_t WriteFull(int32_t type, const RValue* value);
    // The usual write of a number as Type (below).
    template <int32_t Type>
    bool PutNumber(uint32_t position, double d);
    // The end of a typed write: a grow buffer first doubles until the bytes
    // fit, a fixed one refuses them (-2), a wrap one takes them round.
    int32_t StoreGrowing(const uint8_t* bytes, int32_t length);
    // Write of buffer_string or buffer_text, once the position is placed.
    int32_t WriteText(int32_t type, const RValue* value);
    void LoadAtPosition(uint8_t* bytes, int32_t length);

    friend int32_t CopyMemoryToBuffer(IBuffer* dest, const uint8_t* source, int32_t sourceLength,
                                      int32_t sourceOffset, int32_t count, int32_t destOffset,
                                      bool grow, bool wrapDest, bool wrapSource);
};

// Kinds fixed, grow, wrap and vbuffer.
class Buffer_Standard : public IBuffer {
public:
    using IBuffer::IBuffer;
};

// Kind fast: bytes only. Write and read return -4 for any type but
// buffer_u8 and -2 at the end; reads give a real.
class Buffer_Fast : public IBuffer {
public:
    Buffer_Fast(int32_t size, int32_t alignment) : IBuffer(size, buffer_fast, alignment) {}
    int32_t Write(int32_t type, const RValue* value) override;
    int32_t Read(int32_t type, RValue* result) override;
    void Peek(int32_t offset, int32_t type, RValue* result) override;
    void Poke(int32_t offset, int32_t type, const RValue* value) override;
};

// The common copy into a buffer: count < 0 copies the whole source. With
// grow the destination is resized to exactly what the copy needs; a wrap
// side continues at its offset 0, otherwise the copy is clipped. Returns the
// destination offset after the copy, or -1 (nothing copied).
int32_t CopyMemoryToBuffer(IBuffer* dest, const uint8_t* source, int32_t sourceLength,
                           int32_t sourceOffset, int32_t count, int32_t destOffset, bool grow,
                           bool wrapDest, bool wrapSource);
// The same between two raw blocks (no growth, no used size).
int32_t CopyMemoryToMemory(uint8_t* dest, int32_t destLength, const uint8_t* source,
                           int32_t sourceLength, int32_t sourceOffset, int32_t count,
                           int32_t destOffset, bool wrapDest, bool wrapSource);

// The bytes of a number for a type of fixed width (every type but the two
// text types), little-endian in the low bytes of *bits, converted as the
// value conversions convert a number; returns the width, or 0 with nothing
// converted for buffer_f16 and codes outside the table.
inline int32_t EncodeBufferReal(int32_t type, double d, uint64_t* bits) {
    switch (type) {
        case buffer_u8:
        case buffer_s8:
            *bits = static_cast<uint8_t>(DoubleToInt32(d));
            return 1;
        case buffer_u16:
        case buffer_s16:
            *bits = static_cast<uint16_t>(DoubleToInt32(d));
            return 2;
        case buffer_u32:
            *bits = static_cast<uint32_t>(DoubleToInt64(d));
            return 4;
        case buffer_s32:
            *bits = static_cast<uint32_t>(DoubleToInt32(d));
            return 4;
        case buffer_f32: {
            const float f = static_cast<float>(d);
            uint32_t word;
            std::memcpy(&word, &f, sizeof word);
            *bits = word;
            return 4;
        }
        case buffer_f64:
            std::memcpy(bits, &d, sizeof d);
            return 8;
        case buffer_bool:
            *bits = d > 0.5 ? 1 : 0;
            return 1;
        case buffer_u64:
            *bits = static_cast<uint64_t>(DoubleToInt64(d));
            return 8;
        default:
            return 0;
    }
}

// The bytes of a number as Type stored at the position when they fit before
// the end, the position and the used size moved past them; false, with
// nothing changed, when they do not fit.
template <int32_t Type>
inline bool IBuffer::PutNumber(uint32_t position, double d) {
    uint64_t bits = 0;
    const int32_t width = EncodeBufferReal(Type, d, &bits);
    const int64_t end = int64_t{position} + width;
    if (end > m_Size) return false;
    std::memcpy(m_pData + position, &bits, static_cast<size_t>(width));
    m_Position = static_cast<int32_t>(end);
    // end <= size, so the high-water mark needs no cap here.
    m_UsedSize = std::max(m_UsedSize, static_cast<int32_t>(end));
    return true;
}

inline int32_t IBuffer::Write(int32_t type, const RValue* value) {
    // The usual write: a number or bool as a fixed-width type, at a position
    // already on the grid, whose bytes fit before the end of a buffer that
    // does not wrap. It gives what the full road gives, with one test of
    // each condition; everything else (growth, wrapping, alignment to do,
    // other kinds of values, text and failures) takes the full road.
    const uint32_t kind = value->Kind();
    // A negative position turns into one past any size here. Only a wrap
    // buffer's grid is shifted (by its wrap phase), and those take the full
    // road.
    const auto position = static_cast<uint32_t>(m_Position);
    const auto grid = static_cast<uint32_t>(m_Alignment - 1);
    if ((kind == VALUE_REAL || kind == VALUE_BOOL) && m_Type != buffer_wrap &&
        (position & grid) == 0) {
        const double d = value->val;
        bool done = false;
        switch (type) {
            case buffer_u8:
                done = PutNumber<buffer_u8>(position, d);
                break;
            case buffer_s8:
                done = PutNumber<buffer_s8>(position, d);
                break;
            case buffer_u16:
                done = PutNumber<buffer_u16>(position, d);
                break;
            case buffer_s16:
                done = PutNumber<buffer_s16>(position, d);
                break;
            case buffer_u32:
                done = PutNumber<buffer_u32>(position, d);
                break;
            case buffer_s32:
                done = PutNumber<buffer_s32>(position, d);
                break;
            case buffer_f32:
                done = PutNumber<buffer_f32>(position, d);
                break;
            case buffer_f64:
                done = PutNumber<buffer_f64>(position, d);
                break;
            case buffer_bool:
                done = PutNumber<buffer_bool>(position, d);
                break;
            case buffer_u64:
                done = PutNumber<buffer_u64>(position, d);
                break;
            default:
                break;
        }
        if (done) return 0;
    }
    return WriteFull(type, value);
}
