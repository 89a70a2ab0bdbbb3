// The byte buffer (stand-in until the buffer subsystem is built in this
// folder): fixed and grow kinds with alignment, typed writes and reads of
// the types the runtime core uses (u32, s32, f32, f64, string, u64), little
// endian at any offset.
#pragma once

#include <cstdint>

#include "engine/runtime/rvalue.h"

enum : int32_t {
    buffer_fixed = 0,
    buffer_grow = 1,
};
enum : int32_t {
    buffer_u32 = 5,
    buffer_s32 = 6,
    buffer_f32 = 8,
    buffer_f64 = 9,
    buffer_string = 11,
    buffer_u64 = 12,
    buffer_text = 13,
};
enum : int32_t {
    buffer_seek_start = 0,
    buffer_seek_relative = 1,
    buffer_seek_end = 2,
};

class IBuffer;
// The buffer of a handle, or null (stand-in: there is no buffer table yet,
// so no handle names a buffer).
IBuffer* Buffer_Get(int32_t handle);

class IBuffer {
public:
    // size bytes (zero-filled, all counted as used), a kind and an alignment
    // (rounded up to a power of two, 1 to 1024).
    IBuffer(int32_t size, int32_t kind, int32_t alignment);
    virtual ~IBuffer();
    IBuffer(const IBuffer&) = delete;
    IBuffer& operator=(const IBuffer&) = delete;

    // 0 written; -1 unknown type or a string type without text; -2 no room.
    // buffer_text writes the text's bytes without a terminator.
    virtual int32_t Write(int32_t type, const RValue* value);
    // 0 read; -1 failure (the result is then the number -3, or 0 for an
    // unknown type).
    virtual int32_t Read(int32_t type, RValue* result);
    virtual int32_t Seek(int32_t base, int32_t offset);

    // A null text is written as the one-character text of byte 4.
    int32_t WriteString(const char* text);
    // A memory-manager copy of the string read, owned by the caller; null
    // when nothing was read.
    char* ReadString();

    // Bytes of written data after the position.
    int32_t BytesLeft() const { return m_UsedSize > m_Position ? m_UsedSize - m_Position : 0; }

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

private:
    void Align();
    bool Reserve(int64_t end);
};
