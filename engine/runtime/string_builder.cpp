/*
 * Builds text in one memory-manager buffer that is replaced by a larger one when full. Appends
 * write through Reserve, which returns the write position but leaves m_length to its caller. The
 * length excludes the NUL, so the next append starts on the old NUL and overwrites it.
 */
#include "engine/runtime/string_builder.h"

#include <cinttypes>
#include <cstdio>
#include <cstring>

#include "engine/runtime/memory_manager.h"
#include "engine/runtime/value_conversions.h"

StringBuilder::~StringBuilder() {
    MemoryManager::Free(m_buffer);
}

char* StringBuilder::Reserve(int32_t n) {
    if (m_capacity - 1 - m_length >= n) return m_buffer + m_length;
    // For example, a first append of "hello" reserves 6 and gets 9 bytes; adding "abc" asks for 4,
    // finds 3 and grows to 13.
    int64_t capacity = static_cast<int64_t>(m_capacity != 0 ? m_capacity : n) * 3 / 2;
    const int64_t needed = static_cast<int64_t>(m_length) + n;
    if (capacity < needed) capacity = needed * 3 / 2;
    auto* buffer = static_cast<char*>(
        MemoryManager::Alloc(static_cast<size_t>(capacity), __FILE__, __LINE__, false));
    if (m_buffer) std::memcpy(buffer, m_buffer, static_cast<size_t>(m_capacity));
    MemoryManager::Free(m_buffer);
    m_buffer = buffer;
    m_capacity = static_cast<int32_t>(capacity);
    return m_buffer + m_length;
}

void StringBuilder::Append(const char* text) {
    if (!text) return;
    const auto n = static_cast<int32_t>(std::strlen(text));
    std::memcpy(Reserve(n + 1), text, static_cast<size_t>(n) + 1);
    m_length += n;
}

void StringBuilder::Append(const char* bytes, int32_t n) {
    char* at = Reserve(n + 1);
    if (n > 0) std::memcpy(at, bytes, static_cast<size_t>(n));
    at[n] = '\0';
    m_length += n;
}

char* StringBuilder::TakeBuffer() {
    char* buffer = m_buffer;
    m_buffer = nullptr;
    m_capacity = 0;
    m_length = 0;
    return buffer;
}

void StringBuilder::AppendValue(const RValue* value) {
    int capacity = 256;
    char* start = static_cast<char*>(
        MemoryManager::Alloc(static_cast<size_t>(capacity), __FILE__, __LINE__, false));
    start[0] = '\0';
    char* cursor = start;
    ValueToText(&cursor, &start, &capacity, value);
    // Read through start, whose address ValueToText was given, as the pointer may no longer be the
    // first allocation.
    Append(start);
    MemoryManager::Free(start);
}

void StringBuilder::AppendInt(int64_t value) {
    // The longest value, -9223372036854775808, takes 20 characters and a NUL.
    char digits[32];
    std::snprintf(digits, sizeof digits, "%" PRId64, value);
    Append(digits);
}
