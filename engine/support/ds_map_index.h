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
//
// A slot also keeps the first node's key when it is a real (its double's
// bits), so that a real key whose bits equal it is found without reading
// the node's key: a lookup reads the slot, then only the node's value. For
// a text key it keeps the key's string record, so that the text is compared
// and the node's value read side by side instead of one after the other.
// A lookup whose hash no node has reads nothing but slots: the probe stops
// at the first free slot or at the slot of its hash, and compares hashes
// kept in the slots themselves.
#pragma once

#include <cstdint>

#include "engine/support/ds_map_nodes.h"

class DsMapIndex {
public:
    DsMapIndex() = default;
    ~DsMapIndex();
    DsMapIndex(const DsMapIndex&) = delete;
    DsMapIndex& operator=(const DsMapIndex&) = delete;

    // What a slot knows of its first node's key.
    enum KeyCopy : uint32_t {
        kNoCopy = 0,
        kRealBits = 1,   // a real whose bits are keyBits
        kTextRecord = 2  // text: keyBits holds its string record's address
    };
    struct Slot {
        DsMapNode* node;  // null: free
        uint32_t hash;
        uint32_t realKey;  // a KeyCopy
        uint64_t keyBits;
    };

    // The slot of a stored hash (its node is the first of the hash, in
    // bucket order); null when no node has it.
    const Slot* Find(uint32_t hash) const {
        if (!m_slots) return nullptr;
        for (uint32_t i = Home(hash);; i = (i + 1) & m_mask) {
            const Slot& s = m_slots[i];
            if (!s.node) return nullptr;
            if (s.hash == hash) return &s;
        }
    }
    DsMapNode* First(uint32_t hash) const {
        const Slot* s = Find(hash);
        return s ? s->node : nullptr;
    }
    // Chains a node that was just appended to its bucket at the end of its
    // hash's chain. False, with nothing changed, when the index cannot grow.
    bool Insert(DsMapNode* node);
    // Takes a node that is still in its bucket out of its hash's chain.
    void Remove(DsMapNode* node);
    // Refreshes the key a slot keeps after a node's key was overwritten.
    void Rekeyed(const DsMapNode* node);
    // Forgets every node and frees the table.
    void Reset();
    void Swap(DsMapIndex& other);

private:

    // Fibonacci hashing: the top bits of hash * 2^32 / phi. Stored hashes
    // are CRCs whose low bits already pick the map's bucket; the product
    // spreads every bit of them over the slot number.
    uint32_t Home(uint32_t hash) const { return (hash * 0x9E3779B9u) >> m_shift; }
    bool Grow();
    void Place(const Slot& slot);
    Slot* SlotOf(uint32_t hash) const;
    static Slot SlotFor(DsMapNode* node);

    Slot* m_slots = nullptr;
    uint32_t m_mask = 0;
    uint32_t m_shift = 32;
    uint32_t m_used = 0;
};
