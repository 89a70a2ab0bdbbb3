// The growable bytecode writer.
#include <cstring>

#include "engine/runtime/memory_manager.h"
#include "engine/script/vm/vm_buffer.h"

VMWriteBuffer::VMWriteBuffer() : VMBuffer(nullptr, 0, 0, 0, 0, true) {}

void VMWriteBuffer::Reserve(int32_t bytes) {
    if (m_length + bytes <= m_capacity) return;
    // Doubling from the current capacity, or from 64 for an empty buffer, keeps reallocation rare:
    // with 64 bytes full, one more word makes it 128. The block may move, so keep offsets across
    // writes, not pointers into m_pCode.
    int32_t capacity = m_capacity ? m_capacity : 64;
    while (capacity < m_length + bytes) capacity *= 2;
    m_pCode = static_cast<const uint8_t*>(MemoryManager::Realloc(
        const_cast<uint8_t*>(m_pCode), static_cast<size_t>(capacity), __FILE__, __LINE__));
    m_capacity = capacity;
}

void VMWriteBuffer::WriteWord(uint32_t word) {
    Reserve(4);
    // Copied bytewise because WriteByte can leave m_length off a 4-byte boundary; the word lands
    // in host byte order.
    std::memcpy(const_cast<uint8_t*>(m_pCode) + m_length, &word, 4);
    m_length += 4;
}

void VMWriteBuffer::WriteDouble(double value) {
    Reserve(8);
    std::memcpy(const_cast<uint8_t*>(m_pCode) + m_length, &value, 8);
    m_length += 8;
}

void VMWriteBuffer::WriteInt64(int64_t value) {
    Reserve(8);
    std::memcpy(const_cast<uint8_t*>(m_pCode) + m_length, &value, 8);
    m_length += 8;
}

void VMWriteBuffer::WriteByte(uint8_t value) {
    Reserve(1);
    const_cast<uint8_t*>(m_pCode)[m_length++] = value;
}

void VMWriteBuffer::PatchWord(int32_t offset, uint32_t word) {
    // Only bytes already written can be patched: at length 8, offset 4 is accepted and 5 is
    // silently ignored.
    if (offset < 0 || offset + 4 > m_length) return;
    std::memcpy(const_cast<uint8_t*>(m_pCode) + offset, &word, 4);
}
