// Lists.
#include "engine/support/ds_list.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/runtime/random.h"
#include "engine/support/ds_handles.h"
#include "engine/support/ds_storage.h"
#include "engine/support/ds_text.h"
#include "engine/support/ds_values.h"

namespace {

constexpr int32_t kStep = 16;

}  // namespace

void DsDestroyMarked(const RValue* value) {
    if (value->kind & DS_MARK_MAP) {
        DS_DestroyMap(DsMarkedHandle(value));
    } else if (value->kind & DS_MARK_LIST) {
        DS_DestroyList(DsMarkedHandle(value));
    }
}

CDS_List::~CDS_List() {
    ReleaseElements(false);
    m_slots.Free(0);
}

bool CDS_List::GrowTo(int64_t capacity) {
    if (!m_slots.Reserve(capacity, true)) return false;
    m_capacity = static_cast<int32_t>(capacity);
    return true;
}

void CDS_List::AddCopy(const RValue* value) {
    if (m_count >= m_capacity) {
        // From 128 slots on the list grows by an eighth of its capacity.
        const int32_t step = m_capacity / 8 > kStep - 1 ? m_capacity / 8 : kStep;
        if (!GrowTo(static_cast<int64_t>(m_count) + step)) return;
    }
    m_slots.PlaceAt(m_count, value);
    ++m_count;
}

void CDS_List::Insert(int32_t position, const RValue* value) {
    if (position < 0 || position > m_count) return;
    if (m_count >= m_capacity && !GrowTo(static_cast<int64_t>(m_count) + kStep)) return;
    m_slots.ReadyTo(static_cast<int64_t>(m_count) + 1);
    for (int32_t i = m_count; i > position; --i) DsMoveRecord(&m_slots[i], &m_slots[i - 1]);
    m_slots[position].SetCleared();
    m_slots[position] = *value;
    ++m_count;
}

void CDS_List::Set(int32_t position, const RValue* value, RValue* out) {
    if (position < 0) return;
    const int64_t count = position >= m_count ? static_cast<int64_t>(position) + 1 : m_count;
    if (count >= m_capacity && !GrowTo(count + kStep)) return;
    // Slots between the old count and the position that were never written
    // come in as the number 0.
    m_slots.ReadyTo(count);
    m_count = static_cast<int32_t>(count);
    if (out) *out = m_slots[position];
    m_slots[position] = *value;
}

void CDS_List::Replace(int32_t position, const RValue* value) {
    if (position < 0 || position >= m_count) return;
    m_slots[position] = *value;
}

void CDS_List::Delete(int32_t position) {
    if (position < 0 || position >= m_count) return;
    m_slots[position].ReleaseAndClear();
    // Each record leaves its old slot empty: the last slot must not release
    // what now belongs to the slot below it.
    for (int32_t i = position; i + 1 < m_count; ++i) DsMoveSlot(&m_slots[i], &m_slots[i + 1]);
    --m_count;
    m_slots[m_count] = RValue::Real(0);
}

int32_t CDS_List::FindIndex(const RValue* value) const {
    const double epsilon = Ds.precision;
    for (int32_t i = 0; i < m_count; ++i)
        if (CompareValues(&m_slots[i], value, epsilon) == 0) return i;
    return -1;
}

namespace {

// True when the comparison orders these elements consistently (equality an
// equivalence, order transitive): reals that are not NaN and lie either
// equal or further apart than epsilon, and strings with a record. For such
// elements any stable sort gives the insertion sort's order; for any other
// mix (NaN, reals within epsilon of each other, integers or bools beside
// reals, kinds that order after one another both ways) only the insertion
// sort itself does.
bool OrdersConsistently(const RValue* items, int32_t n, double epsilon) {
    std::vector<double> numbers;
    for (int32_t i = 0; i < n; ++i) {
        const RValue& v = items[i];
        const uint32_t k = v.Kind();
        if (k == VALUE_REAL) {
            if (std::isnan(v.val)) return false;
            numbers.push_back(v.val);
        } else if (k != VALUE_STRING || !v.pString) {
            return false;
        }
    }
    std::sort(numbers.begin(), numbers.end());
    for (size_t i = 1; i < numbers.size(); ++i) {
        const double gap = numbers[i] - numbers[i - 1];
        if (!(gap == 0.0 || gap > epsilon)) return false;
    }
    return true;
}

}  // namespace

void CDS_List::Sort(bool ascending) {
    if (m_count < 2) return;
    const double epsilon = Ds.precision;
    // A later element goes in front of an earlier one when the earlier orders
    // after it (ascending: equal elements keep their order) or does not order
    // after it (descending: equal elements end in reverse order).
    auto before = [ascending, epsilon](const RValue& earlier, const RValue& later) {
        const int32_t c = CompareValues(&earlier, &later, epsilon);
        return ascending ? c > 0 : c <= 0;
    };
    DsReleaseOwners(m_slots.data, m_count);
    // The order is the insertion sort's; a merge reaches it in n log n steps
    // where the comparison is consistent.
    void* temp = OrdersConsistently(m_slots.data, m_count, epsilon)
                     ? MemoryManager::Alloc(sizeof(RValue) * static_cast<size_t>(m_count),
                                            __FILE__, __LINE__, false)
                     : nullptr;
    if (temp) {
        DsMergeSort(m_slots.data, m_count, static_cast<RValue*>(temp), before);
        MemoryManager::Free(temp);
    } else {
        for (int32_t i = 1; i < m_count; ++i) {
            for (int32_t j = i; j > 0 && before(m_slots[j - 1], m_slots[j]); --j) {
                RValueBits t;
                std::memcpy(&t, &m_slots[j], sizeof t);
                std::memcpy(static_cast<void*>(&m_slots[j]), &m_slots[j - 1], sizeof t);
                std::memcpy(static_cast<void*>(&m_slots[j - 1]), &t, sizeof t);
            }
        }
    }
    DsRestoreOwners(m_slots.data, m_count);
}

void CDS_List::Shuffle() {
    if (m_count == 0) return;
    DsReleaseOwners(m_slots.data, m_count);
    const int64_t swaps = static_cast<int64_t>(m_count) * 8;
    for (int64_t k = 0; k < swaps; ++k) {
        const auto a = static_cast<int32_t>(RandomInt(m_count));
        const auto b = static_cast<int32_t>(RandomInt(m_count));
        if (a == b) continue;
        RValueBits t;
        std::memcpy(&t, &m_slots[a], sizeof t);
        std::memcpy(static_cast<void*>(&m_slots[a]), &m_slots[b], sizeof t);
        std::memcpy(static_cast<void*>(&m_slots[b]), &t, sizeof t);
    }
    DsRestoreOwners(m_slots.data, m_count);
}

void CDS_List::Clear() {
    ReleaseElements(true);
}

void CDS_List::ReleaseElements(bool keepSlots) {
    DsLock lock;
    if (m_clearing) return;
    m_clearing = true;
    for (int32_t i = 0; i < m_count; ++i) {
        RValue& element = m_slots[i];
        // An element with both marks counts as a map.
        if (element.kind & DS_MARKS) DsDestroyMarked(&element);
        if (keepSlots) {
            DsStripMarks(&element);
            element.ReleaseAndClear();
        } else if (element.OwnsMemory()) {
            element.Free();
        }
    }
    m_count = 0;
    m_clearing = false;
}

void CDS_List::Copy(const CDS_List* source) {
    if (source == this) return;
    if (!source) {
        Clear();
        return;
    }
    if (source->m_capacity > m_capacity && !m_slots.Reserve(source->m_capacity, false)) return;
    // Slots this list had beyond the source's capacity are released and
    // stand for the number 0 again, as storage cut to the source's size.
    m_slots.UnreadyFrom(source->m_capacity);
    m_slots.ReadyTo(source->m_capacity);
    m_slots.CopyFrom(source->m_slots, source->m_capacity);
    m_count = source->m_count;
    m_capacity = source->m_capacity;
}

char* CDS_List::Write() const {
    DsTextWriter out(302);
    out.Int(m_count);
    for (int32_t i = 0; i < m_count; ++i) out.Value(&m_slots[i]);
    return out.Finish();
}

bool CDS_List::Read(const char* text, bool legacy, std::string* why) {
    DsTextReader in(text);
    int32_t id = 0;
    bool ok = in.Id(&id);
    if (id != 301 && id != 302) return false;  // another structure's text: no reason given
    const DsGeneration generation = DsGenerationOf(id, 301, legacy);
    int32_t count = 0;
    RValue* slots = nullptr;
    ok = ok && in.Count(&count, DsTextReader::MinValueBytes(generation), "list count");
    if (ok && !DsGrowSlots(&slots, count)) ok = in.Fail("no memory for the values");
    for (int32_t i = 0; ok && i < count; ++i) {
        slots[i].SetCleared();
        ok = in.Value(&slots[i], generation);
    }
    if (!ok) {
        if (slots) DsFreeSlots(&slots, count);
        if (why) *why = in.Error();
        return false;
    }
    Clear();
    m_slots.Free(m_slots.ready);
    m_slots.Adopt(slots, count);
    m_count = count;
    m_capacity = count;
    return true;
}

void CDS_List::MarkValues(void (*mark)(const RValue*, uint32_t*, int32_t), uint32_t* bitmap,
                          int32_t bitCount) const {
    for (int32_t i = 0; i < m_count; ++i) mark(&m_slots[i], bitmap, bitCount);
}
