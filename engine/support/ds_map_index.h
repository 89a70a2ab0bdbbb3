// DsMapIndex: finds a ds map's nodes by their stored hash in constant time.
//
// A map's buckets keep its iteration order (bucket, then insertion) and
// never grow, so with the default 256 buckets a walk of one bucket costs
// n / 256 nodes. The index sits beside them and leaves them alone: an open
// table (linear probing, power-of-two capacity, at most seven eighths full,
// backward-shift deletion) from each distinct stored hash to the first node
// that carries it. The nodes of one hash all lie in one bucket; they are
// chained through DsMapNode::sameHash in their bucket order, so the chain's
// first node that matches a key is the one a walk of the bucket would find.
// Growing the index moves slots only; no node and no bucket changes.
//
// Each slot has a tag byte in an array of its own: 0 for a free slot, else
// the high bit and seven bits of the stored hash that do not choose the
// slot's home (so a stored hash of 0, the undefined key's, has a tag like any
// other). A probe reads tags, 64 to a cache line, and reads a slot only where
// the tag matches: a lookup whose hash no node has reads nothing but tags,
// but for one slot in 128 it passes. Runs of used slots are passed by their
// tags, so the table may fill to seven eighths.
//
// A slot is sixteen bytes: its first node's address, with what it keeps of
// that node's key in the address's low bits (a node lies on a 64-byte
// boundary), and the key's bits. For a real key they are the double's bits:
// a real key whose bits equal them is found without reading the node's key,
// and a lookup reads the slot, then only the node's value. For a text key
// they are its string record's address, so that the text is compared and the
// node's value read side by side instead of one after the other. A slot's
// stored hash is its node's, read only where the key the slot keeps does not
// decide.
#pragma once

#include <cstdint>

#include "engine/support/ds_map_nodes.h"

class DsMapIndex {
public:
    DsMapIndex() = default;
    ~DsMapIndex();
    DsMapIndex(const DsMapIndex&) = delete;
    DsMapIndex& operator=(const DsMapIndex&) = delete;

    // What a slot keeps of its first node's key.
    enum KeyCopy : uint32_t {
        kNoCopy = 0,
        kRealBits = 1,   // a real whose bits are keyBits
        kTextRecord = 2  // text: keyBits holds its string record's address
    };
    struct Slot {
        uintptr_t nodeAndCopy;  // the first node of the hash, a KeyCopy in the low bits
        uint64_t keyBits;
        DsMapNode* Node() const { return reinterpret_cast<DsMapNode*>(nodeAndCopy & ~kCopyBits); }
        uint32_t Copy() const { return static_cast<uint32_t>(nodeAndCopy & kCopyBits); }
    };

    // The used slots a probe for a stored hash passes whose tag is the
    // hash's, in probe order: Next() gives each (its node's hash may still
    // be another), then null at the probe's end.
    class Probe {
    public:
        Probe(const DsMapIndex& index, uint32_t hash)
            : m_index(index), m_i(index.m_tags ? index.Home(hash) : 0), m_tag(TagOf(hash)) {}
        const Slot* Next() {
            if (!m_index.m_tags) return nullptr;
            for (;; m_i = (m_i + 1) & m_index.m_mask) {
                const uint8_t t = m_index.m_tags[m_i];
                if (t == kFree) return nullptr;
                if (t == m_tag) {
                    const Slot* s = &m_index.m_slots[m_i];
                    m_i = (m_i + 1) & m_index.m_mask;
                    return s;
                }
            }
        }

    private:
        const DsMapIndex& m_index;
        uint32_t m_i;
        uint8_t m_tag;
    };

    // The first node of a stored hash, in bucket order; null when no node
    // has it.
    DsMapNode* First(uint32_t hash) const {
        Probe probe(*this, hash);
        while (const Slot* s = probe.Next())
            if (s->Node()->hash == hash) return s->Node();
        return nullptr;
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
    static constexpr uint8_t kFree = 0;
    static constexpr uintptr_t kCopyBits = 3;

    // Fibonacci hashing: the top bits of hash * 2^32 / phi. Stored hashes
    // are CRCs whose low bits already pick the map's bucket; the product
    // spreads every bit of them over the slot number.
    uint32_t Home(uint32_t hash) const { return (hash * 0x9E3779B9u) >> m_shift; }
    // The high bit marks the slot used; the hash's top seven bits, which the
    // home (the product's top bits) leaves to chance, tell hashes apart.
    static uint8_t TagOf(uint32_t hash) { return static_cast<uint8_t>(0x80u | (hash >> 25)); }
    bool Grow();
    void Place(const Slot& slot);
    // The position of a stored hash's slot, or -1.
    int64_t PositionOf(uint32_t hash) const;
    static Slot SlotFor(DsMapNode* node);

    uint8_t* m_tags = nullptr;
    Slot* m_slots = nullptr;
    uint32_t m_mask = 0;
    uint32_t m_shift = 32;
    uint32_t m_used = 0;
};
