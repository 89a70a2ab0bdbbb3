// CDS_Priority: unordered (value, priority) pairs; the lowest or highest
// priority is found by a linear scan, ties going to the lower index.
// Removing a pair moves the last pair into its index, so the index order is
// not the order of adding.
#pragma once

#include <cstdint>
#include <string>

#include "engine/runtime/rvalue.h"

class CDS_Priority {
public:
    CDS_Priority() = default;
    virtual ~CDS_Priority();
    CDS_Priority(const CDS_Priority&) = delete;
    CDS_Priority& operator=(const CDS_Priority&) = delete;

    void Add(const RValue* value, const RValue* priority);
    // The value of the lowest / highest priority, or null when empty.
    const RValue* FindMin() const;
    // Pair k in index order (value, priority); null outside the queue.
    const RValue* ValueAt(int32_t k) const { return k >= 0 && k < m_count ? &m_values[k] : nullptr; }
    const RValue* PriorityAt(int32_t k) const {
        return k >= 0 && k < m_count ? &m_priorities[k] : nullptr;
    }
    const RValue* FindMax() const;
    // out becomes the removed value (the number 0 when empty).
    void DeleteMin(RValue* out);
    void DeleteMax(RValue* out);
    // The first equal value (index order) gets the new priority.
    void ChangePriority(const RValue* value, const RValue* priority);
    const RValue* FindPriority(const RValue* value) const;
    void DeleteValue(const RValue* value);
    int32_t Size() const { return m_count; }
    bool Empty() const { return m_count == 0; }
    void Clear();
    void Copy(const CDS_Priority* source);
    char* Write() const;
    // Identifier 501 or 502; false, with the queue unchanged, otherwise.
    bool Read(const char* text, bool legacy, std::string* why = nullptr);

    void MarkValues(void (*mark)(const RValue*, uint32_t*, int32_t), uint32_t* bitmap,
                    int32_t bitCount) const;

private:
    int32_t Select(int32_t sign) const;
    int32_t IndexOf(const RValue* value) const;
    void RemoveAt(int32_t index);

    int32_t m_count = 0;
    // Both arrays always grow together.
    int32_t m_capacity = 0;
    RValue* m_values = nullptr;
    RValue* m_priorities = nullptr;
};
