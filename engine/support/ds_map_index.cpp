// The ds map's hash index: tags, slot placement, growth and backward-shift
// removal.
#include "engine/support/ds_map_index.h"

#include <cstring>
#include <random>
#include <utility>

#include "engine/runtime/memory_manager.h"
#include "engine/support/ds_map.h"

namespace {

constexpr uint32_t kFirstBits = 4;
// A probe reads whole groups of tags: every capacity holds one.
static_assert(uint32_t{1} << kFirstBits >= DsMapIndex::kGroupTags);
// 2^27 slots of 33 bytes (a tag, a slot and an address): 4.1 GiB, far above
// what a map of int32 count needs. The tags' copy of the first group adds
// sixteen bytes.
constexpr uint32_t kMostBits = 27;

static_assert(sizeof(DsMapIndex::Slot) == 24, "a slot is a word and a value");

// Slots hold raw copies of values: bytes only, no RValue assignment.
void CopySlot(DsMapIndex::Slot* to, const DsMapIndex::Slot* from) {
    std::memcpy(static_cast<void*>(to), from, sizeof *to);
}

uint64_t Load8(const char* p) {
    uint64_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

uint64_t Load4(const char* p) {
    uint32_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

}  // namespace

const DsMapIndex::Key& DsMapIndex::IndexKey() {
    static const Key key = [] {
        std::random_device device;
        auto draw = [&device] {
            return static_cast<uint64_t>(device()) << 32 | static_cast<uint64_t>(device());
        };
        // An odd multiplier loses no bit of the other operand.
        return Key{draw(), draw() | 1u, draw()};
    }();
    return key;
}

// Sixteen bytes at a time, each pair folded with the state; the last one to
// sixteen bytes are read as the last sixteen of the text (or, when shorter,
// as overlapping ends of it), which for a given count decide the bytes
// exactly, and the count is folded in last. Nothing past the count is read.
uint32_t DsMapIndex::HashText(const char* text, size_t count) const {
    uint64_t h = m_key.a ^ count;
    uint64_t x = 0, y = 0;
    if (count > 16) {
        const char* end = text + count;
        for (; end - text > 16; text += 16) h = Fold(Load8(text) ^ m_key.b, Load8(text + 8) ^ h);
        x = Load8(end - 16);
        y = Load8(end - 8);
    } else if (count >= 8) {
        x = Load8(text);
        y = Load8(text + count - 8);
    } else if (count >= 4) {
        x = Load4(text) << 32 | Load4(text + count - 4);
    } else if (count > 0) {
        x = static_cast<uint64_t>(static_cast<uint8_t>(text[0])) << 16 |
            static_cast<uint64_t>(static_cast<uint8_t>(text[count / 2])) << 8 |
            static_cast<uint8_t>(text[count - 1]);
    }
    h = Fold(x ^ m_key.b, y ^ h ^ m_key.c);
    return Fold32(Fold(h ^ m_key.c, count ^ m_key.b));
}

DsMapIndex::~DsMapIndex() {
    Reset();
}

void DsMapIndex::Reset() {
    MemoryManager::Free(m_tags);
    MemoryManager::Free(m_slots);
    MemoryManager::Free(m_nodes);
    m_tags = nullptr;
    m_slots = nullptr;
    m_nodes = nullptr;
    m_mask = 0;
    m_shift = 32;
    m_used = 0;
    m_mixed = false;
}

void DsMapIndex::Swap(DsMapIndex& other) {
    std::swap(m_key, other.m_key);
    std::swap(m_tags, other.m_tags);
    std::swap(m_slots, other.m_slots);
    std::swap(m_nodes, other.m_nodes);
    std::swap(m_mask, other.m_mask);
    std::swap(m_shift, other.m_shift);
    std::swap(m_used, other.m_used);
    std::swap(m_mixed, other.m_mixed);
}

void DsMapIndex::WriteSlot(uint32_t i, DsMapNode* node) {
    uint8_t tag = OtherTag(node->indexHash);
    uint64_t keyBits = 0;
    if (node->key.Kind() == VALUE_REAL) {
        tag = RealTag(node->indexHash);
        std::memcpy(&keyBits, &node->key.val, sizeof keyBits);
    } else if (node->key.Kind() == VALUE_STRING && node->key.pString && node->key.pString->m_Text) {
        // The node holds a reference to the record, and so to its bytes, as
        // long as it holds the key, and a key is never changed in place
        // (Refresh follows a new one).
        const char* text = node->key.pString->m_Text;
        const uint64_t count = std::strlen(text);
        const auto address = reinterpret_cast<uintptr_t>(text);
        if (count >> (64 - kTextCountShift) == 0 && (address & ~kTextAddressBits) == 0)
            keyBits = count << kTextCountShift | address;
    }
    SetTag(i, tag);
    m_slots[i].keyBits = keyBits;
    std::memcpy(static_cast<void*>(&m_slots[i].value), &node->value, sizeof m_slots[i].value);
    m_nodes[i] = node;
}

void DsMapIndex::MoveSlot(uint32_t to, uint32_t from) {
    SetTag(to, m_tags[from]);
    CopySlot(&m_slots[to], &m_slots[from]);
    m_nodes[to] = m_nodes[from];
}

int64_t DsMapIndex::PositionOf(uint32_t hash) const {
    Probe probe(*this, hash);
    for (int64_t i = probe.First(); i >= 0; i = probe.Next())
        if (m_nodes[i]->indexHash == hash) return i;
    return -1;
}

uint32_t DsMapIndex::FreeFrom(uint32_t hash) const {
    uint32_t i = Home(hash);
    while (m_tags[i] != kFree) i = (i + 1) & m_mask;
    return i;
}

bool DsMapIndex::Grow() {
    const uint32_t bits = m_tags ? 32 - m_shift + 1 : kFirstBits;
    if (bits > kMostBits) return false;
    const uint32_t capacity = 1u << bits;
    auto* tags = static_cast<uint8_t*>(
        MemoryManager::Alloc(capacity + kGroupTags, __FILE__, __LINE__, true));
    auto* slots =
        static_cast<Slot*>(MemoryManager::Alloc(sizeof(Slot) * capacity, __FILE__, __LINE__, false));
    auto* nodes = static_cast<DsMapNode**>(
        MemoryManager::Alloc(sizeof(DsMapNode*) * capacity, __FILE__, __LINE__, false));
    if (!tags || !slots || !nodes) {
        MemoryManager::Free(tags);
        MemoryManager::Free(slots);
        MemoryManager::Free(nodes);
        return false;
    }
    uint8_t* oldTags = m_tags;
    Slot* oldSlots = m_slots;
    DsMapNode** oldNodes = m_nodes;
    const uint32_t oldCapacity = oldTags ? m_mask + 1 : 0;
    m_tags = tags;
    m_slots = slots;
    m_nodes = nodes;
    m_mask = capacity - 1;
    m_shift = 32 - bits;
    m_mixed = false;  // set again as the slots move
    for (uint32_t i = 0; i < oldCapacity; ++i) {
        if (oldTags[i] == kFree) continue;
        const uint32_t to = FreeFrom(oldNodes[i]->indexHash);
        SetTag(to, oldTags[i]);
        CopySlot(&m_slots[to], &oldSlots[i]);
        m_nodes[to] = oldNodes[i];
    }
    MemoryManager::Free(oldTags);
    MemoryManager::Free(oldSlots);
    MemoryManager::Free(oldNodes);
    return true;
}

bool DsMapIndex::Insert(DsMapNode* node) {
    node->sameHash = nullptr;
    if (DsMapNode* first = First(node->indexHash)) {
        // The node joins the ring after the last node and becomes the last.
        DsMapNode* last = first->sameHash;
        node->sameHash = last ? last->sameHash : node;
        if (last) last->sameHash = node;
        first->sameHash = node;
        return true;
    }
    // A new hash takes a slot: keep a quarter of the table free, so that
    // probes stay short and every probe ends at a free slot.
    if ((!m_tags || (m_used + 1) * 4 > (m_mask + 1) * 3) && !Grow()) return false;
    WriteSlot(FreeFrom(node->indexHash), node);
    ++m_used;
    return true;
}

void DsMapIndex::Remove(DsMapNode* node) {
    const int64_t at = PositionOf(node->indexHash);
    if (at < 0) return;
    auto i = static_cast<uint32_t>(at);
    DsMapNode* first = m_nodes[i];
    DsMapNode* last = first->sameHash;
    if (first != node) {
        // A node of the ring: its predecessor there is found from the last
        // node. Only unequal keys that share the index hash (int64s of one
        // double, or a chance meeting) come here; a delete of equal keys
        // takes the first.
        if (!last) return;
        DsMapNode* before = last;
        while (before->sameHash != node && before->sameHash != last) before = before->sameHash;
        if (before->sameHash != node) return;
        if (before == node) {
            first->sameHash = nullptr;  // it was the ring's one node
        } else {
            before->sameHash = node->sameHash;
            if (node == last) first->sameHash = before;
        }
        node->sameHash = nullptr;
        return;
    }
    if (last) {
        // The second node takes the slot and points to the last.
        DsMapNode* second = last->sameHash;
        if (second == last) {
            last->sameHash = nullptr;
        } else {
            last->sameHash = second->sameHash;
            second->sameHash = last;
        }
        WriteSlot(i, second);
        node->sameHash = nullptr;
        return;
    }
    // The hash's last node: empty its slot and pull back every later slot of
    // the run that may sit at or before the hole, so that no probe for it
    // stops early at the hole.
    for (uint32_t j = (i + 1) & m_mask; m_tags[j] != kFree; j = (j + 1) & m_mask) {
        const uint32_t home = Home(m_nodes[j]->indexHash);
        const bool staysAfterHole = i <= j ? (i < home && home <= j) : (i < home || home <= j);
        if (staysAfterHole) continue;
        MoveSlot(i, j);
        i = j;
    }
    SetTag(i, kFree);
    --m_used;
}

void DsMapIndex::Refresh(const DsMapNode* node) {
    const int64_t at = PositionOf(node->indexHash);
    if (at >= 0 && m_nodes[at] == node) WriteSlot(static_cast<uint32_t>(at), m_nodes[at]);
}
