// A growable text buffer for building messages about values. An empty
// builder reads as "" whatever its buffer holds.
#pragma once

#include <cstdint>

struct RValue;

class StringBuilder {
public:
    StringBuilder() = default;
    ~StringBuilder();
    StringBuilder(const StringBuilder&) = delete;
    StringBuilder& operator=(const StringBuilder&) = delete;

    // Room for n more bytes (the NUL included); the first free byte. Grows to
    // 1.5x the capacity (or to 1.5x of what is needed, when more).
    char* Reserve(int32_t n);
    void Append(const char* text);
    // n bytes (which may hold no NUL) and then a NUL after them.
    void Append(const char* bytes, int32_t n);
    void AppendValue(const RValue* value);
    void AppendInt(int64_t value);

    const char* Text() const { return m_length > 0 ? m_buffer : ""; }
    // Hands the memory-manager buffer (null when nothing was ever reserved)
    // to the caller, who frees it; the builder is empty afterwards.
    char* TakeBuffer();
    int32_t Length() const { return m_length; }
    int32_t Capacity() const { return m_capacity; }

private:
    char* m_buffer = nullptr;
    int32_t m_capacity = 0;
    int32_t m_length = 0;
};
