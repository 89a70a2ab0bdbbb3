// Stacks and queues.
#include "engine/support/ds_stack_queue.h"

#include <algorithm>

#include "engine/support/ds_storage.h"
#include "engine/support/ds_text.h"

namespace {

// Room added past the last element when a stack or queue is full: a queue full at 16 slots goes to
// capacity 32. The capacity is counted apart from the block, which may hold more.
constexpr int32_t kStep = 16;

// Decodes count values into a new block of count slots; null (nothing kept)
// when the text breaks off.
RValue* ReadSlots(DsTextReader& in, int32_t count, DsGeneration generation) {
    // The values are decoded straight into the block the stack or queue then keeps, so no record
    // moves afterwards. A count of 0 also returns null, which is why the callers test the count
    // before they report a failure.
    RValue* slots = nullptr;
    if (!DsGrowSlots(&slots, count)) {
        in.Fail("no memory for the values");
        return nullptr;
    }
    for (int32_t i = 0; i < count; ++i) {
        slots[i].SetCleared();
        if (!in.Value(&slots[i], generation)) {
            DsFreeSlots(&slots, count);
            return nullptr;
        }
    }
    return slots;
}

bool Refuse(std::string* why, const std::string& reason) {
    if (why) *why = reason;
    return false;
}

}  // namespace

// [stack] ---------------------------------------------------------------------

CDS_Stack::~CDS_Stack() {
    Clear();
}

void CDS_Stack::PushCopy(const RValue* value) {
    if (m_count >= m_capacity) {
        if (!m_slots.Reserve(static_cast<int64_t>(m_count) + kStep, true)) return;
        m_capacity = m_count + kStep;
    }
    // Lowered before the value is stored, so that Clear releases the slots once one of them may
    // hold a reference. Popping that value does not raise it again; only Clear does.
    if (!DsCopiesAsBits(value)) m_onlyBits = false;
    m_slots.PlaceAt(m_count, value);
    ++m_count;
}

bool CDS_Stack::Pop(RValue* out) {
    if (m_count == 0) return false;
    --m_count;
    *out = m_slots[m_count];
    // Released at once: a popped slot would otherwise keep its references
    // past the collector's mark pass, which covers only live elements.
    m_slots[m_count].ReleaseAndClear();
    return true;
}

void CDS_Stack::Clear() {
    // Values copied as their bits hold nothing to release.
    m_slots.Free(m_onlyBits ? 0 : m_count);
    m_count = 0;
    m_capacity = 0;
    m_onlyBits = true;
}

void CDS_Stack::Copy(const CDS_Stack* source) {
    if (source == this) return;
    if (!source) {
        Clear();
        return;
    }
    // Reserve comes first because it is the only step that can fail, and nothing has been released
    // by then. ReadyTo must run before CopyFrom, whose assignments need valid old values in the
    // target slots.
    if (!m_slots.Reserve(source->m_capacity, false)) return;
    // Slots this stack had beyond the source's capacity are released and
    // stand for the number 0 again, as storage cut to the source's size.
    m_slots.UnreadyFrom(source->m_capacity);
    m_slots.ReadyTo(source->m_capacity);
    m_slots.CopyFrom(source->m_slots, source->m_capacity);
    m_onlyBits = m_onlyBits && source->m_onlyBits;
    m_count = source->m_count;
    m_capacity = source->m_capacity;
}

char* CDS_Stack::Write() const {
    DsTextWriter out(102);
    out.Int(m_count);
    for (int32_t i = 0; i < m_count; ++i) out.Value(&m_slots[i]);
    return out.Finish();
}

bool CDS_Stack::Read(const char* text, bool legacy, std::string* why) {
    DsTextReader in(text);
    int32_t id = 0;
    in.Id(&id);
    if (id != 101 && id != 102) return false;  // another structure's text: no reason given
    const DsGeneration generation = DsGenerationOf(id, 101, legacy);
    int32_t count = 0;
    if (!in.Count(&count, DsTextReader::MinValueBytes(generation), "stack count"))
        return Refuse(why, in.Error());
    // The stack is not touched until every value has been decoded, so a damaged text leaves it as
    // it was. Clear then has to free the old block before Adopt overwrites the pointer to it.
    RValue* slots = ReadSlots(in, count, generation);
    if (!slots && count > 0) return Refuse(why, in.Error());
    Clear();
    m_slots.Adopt(slots, count);
    // Decoded values may be strings or arrays, so a later Clear has to release them.
    m_onlyBits = false;
    m_count = count;
    m_capacity = count;
    return true;
}

void CDS_Stack::MarkValues(void (*mark)(const RValue*, uint32_t*, int32_t), uint32_t* bitmap,
                           int32_t bitCount) const {
    for (int32_t i = 0; i < m_count; ++i) mark(&m_slots[i], bitmap, bitCount);
}

// [queue] ---------------------------------------------------------------------

CDS_Queue::~CDS_Queue() {
    DsFreeSlots(&m_storage, m_allocated);
}

void CDS_Queue::Enqueue(const RValue* value) {
    if (m_end >= m_capacity) {
        const int32_t grown = m_end + kStep;
        // After Clear the capacity is 0 while m_allocated keeps its size, so a queue that held 32
        // slots reaches capacity 16 and then 32 again without asking for memory.
        if (grown > m_allocated) {
            if (!DsGrowSlotsWithRoom(&m_storage, grown)) return;
            m_allocated = grown;
        }
        m_capacity = grown;
    }
    m_storage[m_end] = *value;
    ++m_end;
}

bool CDS_Queue::Dequeue(RValue* out) {
    if (m_head == m_end) return false;
    const int32_t h = m_head++;
    // With m_end 40, taking slots 0 to 19 only advances the head. Taking slot 20 moves the 19
    // elements in slots 21 to 39 to the front, and m_end becomes 19.
    if (h <= 15 || h < m_end / 2) {
        *out = m_storage[h];
        return true;
    }
    // Compaction: the elements after h move to the front. At most h of them
    // remain, so slot h itself is never overwritten before it is read.
    const int32_t remaining = m_end - (h + 1);
    for (int32_t i = 0; i < remaining; ++i) m_storage[i] = m_storage[h + 1 + i];
    m_end = remaining;
    m_head = 0;
    *out = m_storage[h];
    return true;
}

void CDS_Queue::Clear() {
    DsReleaseSlots(m_storage, m_allocated);
    m_end = 0;
    m_head = 0;
    m_capacity = 0;
}

void CDS_Queue::Copy(const CDS_Queue* source) {
    if (source == this) return;
    if (!source) {
        Clear();
        return;
    }
    if (source->m_capacity > m_allocated) {
        if (!DsGrowSlots(&m_storage, source->m_capacity)) return;
        m_allocated = source->m_capacity;
    }
    // m_allocated is about to drop to the source's capacity. Slots past it would no longer be
    // marked or released by this queue, so they are emptied now.
    if (m_allocated > source->m_capacity)
        DsVacateSlots(m_storage + source->m_capacity, m_allocated - source->m_capacity);
    DsCopySlots(m_storage, source->m_storage, source->m_capacity);
    m_allocated = source->m_capacity;
    m_end = source->m_end;
    m_head = source->m_head;
    m_capacity = source->m_capacity;
}

// Slots before the head and past the end are written too, so that reading restores the same
// indexes. From an empty new queue, 20 values added and 3 taken give end 20, head 3, capacity 32
// and then 32 values.
char* CDS_Queue::Write() const {
    DsTextWriter out(202);
    out.Int(m_end);
    out.Int(m_head);
    out.Int(m_capacity);
    for (int32_t i = 0; i < m_capacity; ++i) out.Value(&m_storage[i]);
    return out.Finish();
}

bool CDS_Queue::Read(const char* text, bool legacy, std::string* why) {
    DsTextReader in(text);
    int32_t id = 0;
    in.Id(&id);
    if (id != 201 && id != 202) return false;  // another structure's text: no reason given
    const DsGeneration generation = DsGenerationOf(id, 201, legacy);
    int32_t end = 0, head = 0, capacity = 0;
    if (!in.Int(&end) || !in.Int(&head) ||
        !in.Count(&capacity, DsTextReader::MinValueBytes(generation), "queue capacity"))
        return Refuse(why, in.Error());
    // Head, At and Dequeue index the storage by head and end without comparing them with the
    // capacity, so their order has to be settled here.
    if (head < 0 || head > end || end > capacity)
        return Refuse(why, "queue positions out of order (head " + std::to_string(head) +
                               ", end " + std::to_string(end) + ", capacity " +
                               std::to_string(capacity) + ")");
    RValue* slots = ReadSlots(in, capacity, generation);
    if (!slots && capacity > 0) return Refuse(why, in.Error());
    DsFreeSlots(&m_storage, m_allocated);
    m_storage = slots;
    m_allocated = capacity;
    m_end = end;
    m_head = head;
    m_capacity = capacity;
    return true;
}

void CDS_Queue::MarkValues(void (*mark)(const RValue*, uint32_t*, int32_t), uint32_t* bitmap,
                           int32_t bitCount) const {
    // Runs over m_allocated, not from head to end: consumed slots keep their copies and Write
    // still reads them, so what they refer to must stay marked.
    for (int32_t i = 0; i < m_allocated; ++i) mark(&m_storage[i], bitmap, bitCount);
}
