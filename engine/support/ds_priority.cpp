// Priority queues.
#include "engine/support/ds_priority.h"

#include "engine/support/ds_handles.h"
#include "engine/support/ds_storage.h"
#include "engine/support/ds_text.h"
#include "engine/support/ds_values.h"

namespace {
// Keeps values and their priorities in two parallel, unsorted arrays, where one index names a
// pair. Adding appends at the end, and finding the lowest, the highest or a given value is a
// linear scan under Ds.precision. A removal fills its hole with the last pair, so the order of the
// pairs, which decides ties, can change.
constexpr int32_t kStep = 16;
}  // namespace

CDS_Priority::~CDS_Priority() {
    Clear();
}

void CDS_Priority::Add(const RValue* value, const RValue* priority) {
    if (m_count >= m_capacity) {
        // A full queue grows by 16 slots, from 0 to 16 or from 19 to 35; the sum is taken in 64
        // bits so that it cannot overflow.
        const int64_t grown = static_cast<int64_t>(m_count) + kStep;
        if (!DsGrowSlotsWithRoom(&m_values, grown) || !DsGrowSlotsWithRoom(&m_priorities, grown))
            return;
        m_capacity = static_cast<int32_t>(grown);
    }
    m_values[m_count] = *value;
    m_priorities[m_count] = *priority;
    ++m_count;
}

// The lowest (sign -1) or highest (sign 1) priority's index; ties keep the
// lower index. -1 when empty.
int32_t CDS_Priority::Select(int32_t sign) const {
    if (m_count == 0) return -1;
    const double epsilon = Ds.precision;
    int32_t best = 0;
    // A sign of -1 turns a lower priority into a positive result. With priorities 5, 2, 2, index 1
    // then beats index 0, and index 2 compares as 0 and does not replace it.
    for (int32_t i = 1; i < m_count; ++i)
        if (CompareValues(&m_priorities[i], &m_priorities[best], epsilon) * sign > 0) best = i;
    return best;
}

// The result points into the queue's own array, so a later add or removal can leave it dangling or
// on another value.
const RValue* CDS_Priority::FindMin() const {
    const int32_t i = Select(-1);
    return i < 0 ? nullptr : &m_values[i];
}

const RValue* CDS_Priority::FindMax() const {
    const int32_t i = Select(1);
    return i < 0 ? nullptr : &m_values[i];
}

// The last pair moves whole into the hole; its old slots are left cleared so
// that no record is owned twice.
void CDS_Priority::RemoveAt(int32_t index) {
    m_values[index].ReleaseAndClear();
    m_priorities[index].ReleaseAndClear();
    // The count drops first so that it is the last pair's index: removing 1 of 4 moves pair 3 into
    // slot 1, while removing 3 leaves nothing to move.
    --m_count;
    if (index != m_count) {
        DsMoveSlot(&m_values[index], &m_values[m_count]);
        DsMoveSlot(&m_priorities[index], &m_priorities[m_count]);
    }
}

void CDS_Priority::DeleteMin(RValue* out) {
    *out = RValue::Real(0);
    const int32_t i = Select(-1);
    if (i < 0) return;
    *out = m_values[i];
    // The value is copied out first, because RemoveAt releases its slot.
    RemoveAt(i);
}

void CDS_Priority::DeleteMax(RValue* out) {
    *out = RValue::Real(0);
    const int32_t i = Select(1);
    if (i < 0) return;
    *out = m_values[i];
    RemoveAt(i);
}

// Add lets equal values in more than once. This finds the first of them, so changing or finding a
// priority and deleting by value concern that one pair alone.
int32_t CDS_Priority::IndexOf(const RValue* value) const {
    const double epsilon = Ds.precision;
    for (int32_t i = 0; i < m_count; ++i)
        if (CompareValues(&m_values[i], value, epsilon) == 0) return i;
    return -1;
}

void CDS_Priority::ChangePriority(const RValue* value, const RValue* priority) {
    const int32_t i = IndexOf(value);
    if (i >= 0) m_priorities[i] = *priority;
}

const RValue* CDS_Priority::FindPriority(const RValue* value) const {
    const int32_t i = IndexOf(value);
    return i < 0 ? nullptr : &m_priorities[i];
}

void CDS_Priority::DeleteValue(const RValue* value) {
    const int32_t i = IndexOf(value);
    if (i >= 0) RemoveAt(i);
}

void CDS_Priority::Clear() {
    DsFreeSlots(&m_values, m_capacity);
    DsFreeSlots(&m_priorities, m_capacity);
    m_count = 0;
    m_capacity = 0;
}

void CDS_Priority::Copy(const CDS_Priority* source) {
    // Clear comes next and would empty the source of a self-copy.
    if (source == this) return;
    Clear();
    if (!source || source->m_capacity == 0) return;
    if (!DsGrowSlots(&m_values, source->m_capacity) ||
        !DsGrowSlots(&m_priorities, source->m_capacity)) {
        Clear();
        return;
    }
    DsCopySlots(m_values, source->m_values, source->m_capacity);
    DsCopySlots(m_priorities, source->m_priorities, source->m_capacity);
    m_count = source->m_count;
    m_capacity = source->m_capacity;
}

char* CDS_Priority::Write() const {
    DsTextWriter out(502);
    out.Int(m_count);
    for (int32_t i = 0; i < m_count; ++i) out.Value(&m_priorities[i]);
    for (int32_t i = 0; i < m_count; ++i) out.Value(&m_values[i]);
    return out.Finish();
}

bool CDS_Priority::Read(const char* text, bool legacy, std::string* why) {
    DsTextReader in(text);
    int32_t id = 0;
    bool ok = in.Id(&id);
    if (id != 501 && id != 502) return false;  // another structure's text: no reason given
    const DsGeneration generation = DsGenerationOf(id, 501, legacy);
    int32_t count = 0;
    RValue* values = nullptr;
    RValue* priorities = nullptr;
    ok = ok && in.Count(&count, 2 * DsTextReader::MinValueBytes(generation), "priority count");
    if (ok && count > 0 && (!DsGrowSlots(&values, count) || !DsGrowSlots(&priorities, count)))
        ok = in.Fail("no memory for the pairs");
    // Priorities come before values, in the order Write puts them out.
    for (int32_t i = 0; ok && i < count; ++i) {
        priorities[i].SetCleared();
        ok = in.Value(&priorities[i], generation);
    }
    for (int32_t i = 0; ok && i < count; ++i) {
        values[i].SetCleared();
        ok = in.Value(&values[i], generation);
    }
    if (!ok) {
        DsFreeSlots(&values, count);
        DsFreeSlots(&priorities, count);
        if (why) *why = in.Error();
        return false;
    }
    // The old pairs go only now, so a failed read leaves the queue as it was.
    Clear();
    m_values = values;
    m_priorities = priorities;
    m_count = count;
    m_capacity = count;
    return true;
}

void CDS_Priority::MarkValues(void (*mark)(const RValue*, uint32_t*, int32_t), uint32_t* bitmap,
                              int32_t bitCount) const {
    // The walk covers the spare slots past m_count too, so they must stay valid RValues, as the
    // ones RemoveAt leaves cleared do.
    for (int32_t i = 0; i < m_capacity; ++i) {
        mark(&m_values[i], bitmap, bitCount);
        mark(&m_priorities[i], bitmap, bitCount);
    }
}
