// CDS_Stack (last in, first out) and CDS_Queue (first in, first out).
//
// A queue keeps its elements in slots head ... end - 1; slots before head keep
// stale copies of consumed elements until overwritten, and its text form
// stores every slot with end, head and capacity. Dequeueing compacts once the
// head has passed slot 15 and at least half the stored elements.
#pragma once

#include <cstdint>
#include <string>

#include "engine/runtime/rvalue.h"
#include "engine/support/ds_slots.h"

class CDS_Stack {
public:
    CDS_Stack() = default;
    virtual ~CDS_Stack();
    CDS_Stack(const CDS_Stack&) = delete;
    CDS_Stack& operator=(const CDS_Stack&) = delete;

    void Push(const RValue* value) {
        // Most pushes: room left, and a value whose copy is its bits.
        if (m_count < m_capacity && m_slots.PlaceBitsAt(m_count, value)) {
            ++m_count;
            return;
        }
        PushCopy(value);
    }
    // Copies the top element into out and removes it; false when empty.
    bool Pop(RValue* out);
    const RValue* Top() const { return m_count > 0 ? &m_slots[m_count - 1] : nullptr; }
    // Element k from the bottom; null outside the stack.
    const RValue* At(int32_t k) const { return k >= 0 && k < m_count ? &m_slots[k] : nullptr; }
    int32_t Size() const { return m_count; }
    bool Empty() const { return m_count == 0; }
    void Clear();
    // Null clears.
    void Copy(const CDS_Stack* source);
    // The text form (a new memory-manager block).
    char* Write() const;
    // Replaces the contents from a text with identifier 101 or 102; false,
    // with the stack unchanged, for any other text (with the reason in why
    // when the text is damaged; none for another structure's identifier).
    bool Read(const char* text, bool legacy, std::string* why = nullptr);

    void MarkValues(void (*mark)(const RValue*, uint32_t*, int32_t), uint32_t* bitmap,
                    int32_t bitCount) const;

private:
    // Push with the assignment rule, growing the storage first when full.
    void PushCopy(const RValue* value);

    int32_t m_count = 0;
    int32_t m_capacity = 0;
    DsSlots m_slots;
    // Every value the stack took since it was last emptied was copied as
    // its bits: none of its slots holds a reference.
    bool m_onlyBits = true;
};

class CDS_Queue {
public:
    CDS_Queue() = default;
    virtual ~CDS_Queue();
    CDS_Queue(const CDS_Queue&) = delete;
    CDS_Queue& operator=(const CDS_Queue&) = delete;

    void Enqueue(const RValue* value);
    // Copies the head element into out and removes it; false when empty.
    bool Dequeue(RValue* out);
    const RValue* Head() const { return m_head < m_end ? &m_storage[m_head] : nullptr; }
    // Element k from the head; null outside the queue.
    const RValue* At(int32_t k) const {
        return k >= 0 && k < m_end - m_head ? &m_storage[m_head + k] : nullptr;
    }
    const RValue* Tail() const { return m_head < m_end ? &m_storage[m_end - 1] : nullptr; }
    int32_t Size() const { return m_end - m_head; }
    bool Empty() const { return m_head == m_end; }
    // Every slot released; capacity 0 while the block stays for reuse.
    void Clear();
    void Copy(const CDS_Queue* source);
    char* Write() const;
    // Identifier 201 or 202, with 0 <= head <= end <= capacity.
    bool Read(const char* text, bool legacy, std::string* why = nullptr);

    void MarkValues(void (*mark)(const RValue*, uint32_t*, int32_t), uint32_t* bitmap,
                    int32_t bitCount) const;

    int32_t HeadIndex() const { return m_head; }
    int32_t EndIndex() const { return m_end; }
    int32_t Capacity() const { return m_capacity; }

private:
    int32_t m_end = 0;
    int32_t m_head = 0;
    int32_t m_capacity = 0;
    // Slots the storage holds for the queue, which may exceed m_capacity
    // after a clear; any room the block has beyond them reads as the number 0.
    int32_t m_allocated = 0;
    RValue* m_storage = nullptr;
};
