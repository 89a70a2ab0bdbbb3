// DsMapIndex: finds a ds map's nodes by their stored hash in constant time.
//
// A map's buckets keep its iteration order (bucket, then insertion) and
// never grow, so with the default 256 buckets a walk of one bucket costs
// n / 256 nodes. The index sits beside them and leaves them alone: an open
// table (linear probing, power-of-two capacity, at most three quarters full,
// backward-shift deletion) from each distinct stored hash to the first node
// that carries it. The nodes of one hash all lie in one bucket; they are
// chained through DsMapNode::sameHash in their bucket order, so the chain's
// first node that matches a key is the one a walk of the bucket would find.
// Growing the index moves slots only; no node and no bucket changes.
#pragma once

#include <cstdint>

struct DsMapNode;

class DsMapIndex {
public:
    DsMapIndex() = default;
    ~DsMapIndex();
    DsMapIndex(const DsMapIndex&) = delete;
    DsMapIndex& operator=(const DsMapIndex&) = delete;

    // The first node, in bucket order, whose stored hash is hash; null when
    // none has it.
    DsMapNode* First(uint32_t hash) const {
        if (!m_slots) return nullptr;
        for (uint32_t i = Home(hash);; i = (i + 1) & m_mask) {
            const Slot& s = m_slots[i];
            if (!s.node) return nullptr;
            if (s.hash == hash) return s.node;
        }
    }
    // Chains a node that was just appended to its bucket at the end of its
    // hash's chain. False, with nothing changed, when the index cannot grow.
    bool Insert(DsMapNode* node);
    // Takes a node that is still in its bucket out of its hash's chain.
    void Remove(DsMapNode* node);
    // Forgets every node and frees the table.
    void Reset();
    void Swap(DsMapIndex& other);

private:
    struct Slot {
        DsMapNode* node;  // null: free
        uint32_t hash;
    };

    // Fibonacci hashing: the top bits of hash * 2^32 / phi. Stored hashes
    // are CRCs whose low bits already pick the map's bucket; the product
    // spreads every bit of them over the slot number.
    uint32_t Home(uint32_t hash) const { return (hash * 0x9E3779B9u) >> m_shift; }
    bool Grow();
    void Place(DsMapNode* node, uint32_t hash);

    Slot* m_slots = nullptr;
    uint32_t m_mask = 0;
    uint32_t m_shift = 32;
    uint32_t m_used = 0;
};
