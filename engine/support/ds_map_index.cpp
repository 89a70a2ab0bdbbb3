// The ds map's hash index: slot placement, growth and backward-shift removal.
#include "engine/support/ds_map_index.h"

#include <cstring>
#include <utility>

#include "engine/runtime/memory_manager.h"
#include "engine/support/ds_map.h"

namespace {

constexpr uint32_t kFirstBits = 4;
// 2^28 slots of 24 bytes: 6 GiB, far above what a map of int32 count needs.
constexpr uint32_t kMostBits = 28;

}  // namespace

DsMapIndex::~DsMapIndex() {
    Reset();
}

void DsMapIndex::Reset() {
    MemoryManager::Free(m_slots);
    m_slots = nullptr;
    m_mask = 0;
    m_shift = 32;
    m_used = 0;
}

void DsMapIndex::Swap(DsMapIndex& other) {
    std::swap(m_slots, other.m_slots);
    std::swap(m_mask, other.m_mask);
    std::swap(m_shift, other.m_shift);
    std::swap(m_used, other.m_used);
}

DsMapIndex::Slot DsMapIndex::SlotFor(DsMapNode* node) {
    Slot s{node, node->hash, kNoCopy, 0};
    if (node->key.Kind() == VALUE_REAL) {
        s.realKey = kRealBits;
        std::memcpy(&s.keyBits, &node->key.val, sizeof s.keyBits);
    } else if (node->key.Kind() == VALUE_STRING && node->key.pString) {
        // The node holds a reference to the record as long as it holds the
        // key, and a key is never changed in place (Rekeyed follows a new one).
        s.realKey = kTextRecord;
        s.keyBits = reinterpret_cast<uintptr_t>(node->key.pString);
    }
    return s;
}

DsMapIndex::Slot* DsMapIndex::SlotOf(uint32_t hash) const {
    return const_cast<Slot*>(Find(hash));
}

void DsMapIndex::Place(const Slot& slot) {
    uint32_t i = Home(slot.hash);
    while (m_slots[i].node) i = (i + 1) & m_mask;
    m_slots[i] = slot;
}

bool DsMapIndex::Grow() {
    const uint32_t bits = m_slots ? 32 - m_shift + 1 : kFirstBits;
    if (bits > kMostBits) return false;
    const uint32_t capacity = 1u << bits;
    auto* slots =
        static_cast<Slot*>(MemoryManager::Alloc(sizeof(Slot) * capacity, __FILE__, __LINE__, true));
    if (!slots) return false;
    Slot* old = m_slots;
    const uint32_t oldCapacity = old ? m_mask + 1 : 0;
    m_slots = slots;
    m_mask = capacity - 1;
    m_shift = 32 - bits;
    for (uint32_t i = 0; i < oldCapacity; ++i)
        if (old[i].node) Place(old[i]);
    MemoryManager::Free(old);
    return true;
}

bool DsMapIndex::Insert(DsMapNode* node) {
    node->sameHash = nullptr;
    if (DsMapNode* first = First(node->hash)) {
        while (first->sameHash) first = first->sameHash;
        first->sameHash = node;
        return true;
    }
    // A new hash takes a slot: keep a quarter of the table free, so that
    // probes stay short and every probe ends at a free slot.
    if ((!m_slots || (m_used + 1) * 4 > (m_mask + 1) * 3) && !Grow()) return false;
    Place(SlotFor(node));
    ++m_used;
    return true;
}

void DsMapIndex::Remove(DsMapNode* node) {
    if (!m_slots) return;
    uint32_t i = Home(node->hash);
    while (m_slots[i].node && m_slots[i].hash != node->hash) i = (i + 1) & m_mask;
    Slot& slot = m_slots[i];
    if (!slot.node) return;
    if (slot.node != node) {
        DsMapNode* before = slot.node;
        while (before->sameHash && before->sameHash != node) before = before->sameHash;
        if (before->sameHash == node) before->sameHash = node->sameHash;
        node->sameHash = nullptr;
        return;
    }
    if (node->sameHash) {
        slot = SlotFor(node->sameHash);
        node->sameHash = nullptr;
        return;
    }
    // The hash's last node: empty its slot and pull back every later slot of
    // the run that may sit at or before the hole, so that no probe for it
    // stops early at the hole.
    for (uint32_t j = (i + 1) & m_mask; m_slots[j].node; j = (j + 1) & m_mask) {
        const uint32_t home = Home(m_slots[j].hash);
        const bool staysAfterHole = i <= j ? (i < home && home <= j) : (i < home || home <= j);
        if (staysAfterHole) continue;
        m_slots[i] = m_slots[j];
        i = j;
    }
    m_slots[i].node = nullptr;
    --m_used;
}

void DsMapIndex::Rekeyed(const DsMapNode* node) {
    Slot* slot = SlotOf(node->hash);
    if (slot && slot->node == node) *slot = SlotFor(slot->node);
}
