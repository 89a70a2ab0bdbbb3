// DsMapIndex: finds a ds map's nodes by their key in constant time.
//
// A map's buckets keep its iteration order (bucket, then insertion) and
// never grow, so with the default 256 buckets a walk of one bucket costs
// n / 256 nodes. The index sits beside them and leaves them alone: an open
// table (linear probing, power-of-two capacity, at most three quarters full,
// backward-shift deletion) from each distinct index hash to the first node
// that carries it. Growing the index moves slots only; no node and no bucket
// changes.
//
// The index hash is not the stored hash. Stored hashes are CRCs, which are
// affine: anyone can make any number of keys that share one by a small
// linear solve, and one chain of such keys made every insert and lookup a
// walk of all of them. The index hash is keyed instead, by a random key the
// process draws once (IndexKey), over what decides a key's equality: a
// number's value as a double (every number kind hashes so, as the stored
// hash does), a text's bytes before its zero byte, a reference's payload.
// Keys that share it are equal keys (a text repeated by a text form that
// appends without a duplicate check), unequal int64s that round to one
// double (at most 2^11 of them), or a chance meeting that no one can arrange
// without the key; and a number key
// is matched only by a node of the very same double, where the stored
// hash alone would let two numbers within the ds precision that share a CRC
// match.
//
// The nodes of one index hash form a chain through DsMapNode::sameHash, in
// insertion order, which within one key is bucket order, so that the chain's
// first node that matches a key is the one a walk of the bucket would find.
// The first node (the slot's) points to the last; the others form a ring,
// each to the next and the last back to the second. So an insert joins the
// ring after the last node without a walk, and removing the first node (the
// one a delete finds, where the chain's keys are equal) takes no walk either.
//
// Each slot has a tag byte in an array of its own: 0 for a free slot, else
// the high bit and seven bits of the index hash that do not choose the
// slot's home (so an index hash of 0 has a tag like any other). The array
// ends with a copy of its first eight tags, so that the eight tags from any
// slot on are one word, a run that wraps past the table's end included. A
// probe reads the tags from the home on a word at a time and tells from the
// word alone which of its slots hold the hash's tag before the first free
// one: it reads a slot only where the tag matches, and a lookup whose hash
// no node has reads nothing but tags, but for one slot in 128 it passes.
//
// A slot is 32 bytes: its first node's address, with what it keeps of that
// node's key in the address's low bits (a node lies on a 64-byte boundary),
// the key's bits, and the node's value bit for bit. For a real key the bits
// are the double's: a real key whose bits equal them is found, and its value
// read, from the slot alone, without reaching the node. For a text key they
// are the address of its bytes, with the count of them before the first zero
// byte above it: texts are keys up to that byte, so a key of that count and
// those bytes is found with neither the node nor its string record read. A
// slot's index hash is its node's, read only where the key the slot keeps
// does not decide.
//
// The value's copy holds no reference of its own: the node's value holds it,
// so the copy lives as long as the node keeps that value, and the map
// refreshes the slot (Refresh) whenever it writes a first node's key or
// value. Slots are written by copying their bytes, never by RValue's
// assignment, which would take and drop references.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>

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
        kRealBits = 1,  // a real whose bits are keyBits
        kTextBytes = 2  // text: keyBits holds its bytes' address and count
    };
    // A text's keyBits: the bytes' address in the low 48 bits (a user-space
    // address), the count before the first zero byte in the top 16. A text
    // whose address or count does not fit keeps no copy.
    static constexpr uint32_t kTextCountShift = 48;
    static constexpr uint64_t kTextAddressBits = (uint64_t{1} << kTextCountShift) - 1;
    struct Slot {
        uintptr_t nodeAndCopy;  // the first node of the hash, a KeyCopy in the low bits
        uint64_t keyBits;
        RValue value;  // the first node's value, bit for bit (no reference of its own)
        DsMapNode* Node() const { return reinterpret_cast<DsMapNode*>(nodeAndCopy & ~kCopyBits); }
        uint32_t Copy() const { return static_cast<uint32_t>(nodeAndCopy & kCopyBits); }
        // Whether the slot keeps a real key of these very bits.
        // kRealBits is a bit of its own, so one test tells it.
        bool KeepsReal(uint64_t bits) const { return (nodeAndCopy & kRealBits) && keyBits == bits; }
        // Whether the slot keeps a text of these count bytes before its zero
        // byte (text[count] is zero): both texts are read no further than that.
        bool KeepsText(const char* text, uint64_t count) const {
            if (Copy() != kTextBytes || keyBits >> kTextCountShift != count) return false;
            const auto* bytes = reinterpret_cast<const char*>(keyBits & kTextAddressBits);
            return bytes == text || std::memcmp(bytes, text, count) == 0;
        }
    };

    // A word of eight tags against one tag: the high bit of each byte whose
    // tag matches before the word's first free slot (byte k is the k-th slot:
    // the loads are little-endian), and whether the word holds a free slot.
    struct WordMatches {
        uint64_t matches;
        bool ended;
    };
    [[gnu::always_inline]] static WordMatches MatchWord(uint64_t tags, uint8_t tag) {
        constexpr uint64_t kLowBytes = 0x0101010101010101ull;
        constexpr uint64_t kHighBits = 0x8080808080808080ull;
        constexpr uint64_t kLowSevens = 0x7F7F7F7F7F7F7F7Full;
        // A used tag has its high bit set, a free one is zero.
        const uint64_t free = ~tags & kHighBits;
        // The high bit of each zero byte of tags ^ the tag in every byte,
        // exactly: no byte's sum carries into the next.
        const uint64_t x = tags ^ (kLowBytes * tag);
        const uint64_t matches = ~(((x & kLowSevens) + kLowSevens) | x | kLowSevens);
        // The bits below the lowest free one; all of them when none is free.
        return {matches & ((free & (0 - free)) - 1), free != 0};
    }

    // The used slots a probe for an index hash passes whose tag is the
    // hash's, in probe order: First() then Next() give each (its node's
    // hash may still be another), then null at the probe's end. The probe is
    // inlined whole into the map's lookup, so that its state stays in
    // registers.
    //
    // Each word of eight tags gives, without a branch per tag, the slots of
    // the word that match and whether a free slot ends the probe in it;
    // matches past that free slot are dropped. A slot so given is read only
    // once its word is worked out: a caller that wants the home's slot read
    // alongside its tag tries AtHome first. Byte k of a word is slot (word
    // start + k): the loads are little-endian.
    class Probe {
    public:
        [[gnu::always_inline]] Probe(const DsMapIndex& index, uint32_t hash)
            : m_tags(index.m_tags),
              m_slots(index.m_slots),
              m_mask(index.m_mask),
              m_tag(TagOf(hash)) {
            if (!m_tags) return;
            m_i = index.Home(hash);
            Scan();
        }
        // The probe's first slot; Next() gives the rest.
        [[gnu::always_inline]] const Slot* First() { return Next(); }
        [[gnu::always_inline]] const Slot* Next() {
            if (m_matches) return TakeMatch();
            return m_ended ? nullptr : NextWord();
        }

    private:
        // Reads the word of tags from m_i on.
        [[gnu::always_inline]] void Scan() {
            uint64_t tags;
            std::memcpy(&tags, m_tags + m_i, sizeof tags);
            const WordMatches word = MatchWord(tags, m_tag);
            m_matches = word.matches;
            m_ended = word.ended;
        }
        [[gnu::always_inline]] const Slot* TakeMatch() {
            const auto k = static_cast<uint32_t>(std::countr_zero(m_matches)) / 8;
            m_matches &= m_matches - 1;
            return &m_slots[(m_i + k) & m_mask];
        }
        // Passes the words that hold neither a match nor a free slot.
        [[gnu::always_inline]] const Slot* NextWord() {
            do {
                m_i = (m_i + kWordTags) & m_mask;
                Scan();
            } while (!m_matches && !m_ended);
            return m_matches ? TakeMatch() : nullptr;
        }

        const uint8_t* m_tags;
        const Slot* m_slots;
        uint32_t m_mask;
        uint32_t m_i = 0;
        uint64_t m_matches = 0;
        bool m_ended = true;
        uint8_t m_tag;
    };

    // The slot at an index hash's home when its tag is the hash's, else
    // null: a branch on that one tag, so that where it is foreseen the slot
    // is read alongside the tag. An absent key's probe, whose branch is
    // foreseen the other way, reads no slot at all.
    [[gnu::always_inline]] const Slot* AtHome(uint32_t hash) const {
        if (!m_tags) return nullptr;
        const uint32_t i = Home(hash);
        return m_tags[i] == TagOf(hash) ? &m_slots[i] : nullptr;
    }
    // The slot that keeps a real key of these very bits where it is the
    // first of the eight slots from an index hash's home on (one word of
    // tags) whose tag is the hash's, before any free one; else null, with
    // *absent telling whether the word shows that no slot has the hash's tag
    // (a free slot ends the probe before any match). Otherwise the key may
    // lie further on, or match a node by the full rule. Where the match lies
    // is worked out from the word without a branch: a branch on each tag was
    // mispredicted for every key that its home's neighbours had pushed along.
    // A slot counts only where its tag is the hash's: a free slot's bytes
    // are left as they were.
    [[gnu::always_inline]] const Slot* InWord(uint32_t hash, uint64_t bits, bool* absent) const {
        *absent = !m_tags;
        if (!m_tags) return nullptr;
        const uint32_t i = Home(hash);
        uint64_t tags;
        std::memcpy(&tags, m_tags + i, sizeof tags);
        const WordMatches word = MatchWord(tags, TagOf(hash));
        *absent = !word.matches && word.ended;
        if (!word.matches) return nullptr;
        const auto k = static_cast<uint32_t>(std::countr_zero(word.matches)) / 8;
        const Slot* slot = &m_slots[(i + k) & m_mask];
        return slot->KeepsReal(bits) ? slot : nullptr;
    }
    // The first node of an index hash, in bucket order; null when no node
    // has it.
    DsMapNode* First(uint32_t hash) const {
        Probe probe(*this, hash);
        for (const Slot* s = probe.First(); s; s = probe.Next())
            if (s->Node()->indexHash == hash) return s->Node();
        return nullptr;
    }
    // The node after n in the chain whose first node is first; null after
    // the last.
    static DsMapNode* Following(const DsMapNode* first, const DsMapNode* n) {
        const DsMapNode* last = first->sameHash;
        if (!last || n == last) return nullptr;
        return n == first ? last->sameHash : n->sameHash;
    }

    // The index hashes of a key's parts, under this index's key: a number's
    // double bits, a text's count bytes, a reference's payload.
    uint32_t HashBits(uint64_t bits) const { return Fold32(Fold(bits ^ m_key.a, m_key.b)); }
    uint32_t HashPayload(uint64_t payload) const {
        return Fold32(Fold(payload ^ m_key.c, m_key.b));
    }
    uint32_t HashText(const char* text, size_t count) const;

    // Chains a node that was just appended to its bucket (its indexHash set)
    // at the end of its index hash's chain. False, with nothing changed, when
    // the index cannot grow.
    bool Insert(DsMapNode* node);
    // Takes a node that is still in its bucket out of its chain.
    void Remove(DsMapNode* node);
    // Refreshes what a slot keeps of its node after that node's key or value
    // was overwritten; a node that is not its chain's first has no slot.
    void Refresh(const DsMapNode* node);
    // Forgets every node and frees the table.
    void Reset();
    void Swap(DsMapIndex& other);

private:
    static constexpr uint8_t kFree = 0;
    static constexpr uint32_t kWordTags = 8;
    static_assert(std::endian::native == std::endian::little, "a tag word's byte k is slot k");
    static constexpr uintptr_t kCopyBits = 3;

    // The process's random key, drawn on first use.
    struct Key {
        uint64_t a, b, c;
    };
    static const Key& IndexKey();
    // The xor of the halves of a 128-bit product: every bit of it depends
    // on the key, so its bits are unknown to whoever chose the operands.
    static uint64_t Fold(uint64_t x, uint64_t y) {
        const unsigned __int128 p = static_cast<unsigned __int128>(x) * y;
        return static_cast<uint64_t>(p) ^ static_cast<uint64_t>(p >> 64);
    }
    static uint32_t Fold32(uint64_t h) { return static_cast<uint32_t>(h ^ (h >> 32)); }

    // Fibonacci hashing: the top bits of hash * 2^32 / phi, which spreads
    // every bit of the index hash over the slot number.
    uint32_t Home(uint32_t hash) const { return (hash * 0x9E3779B9u) >> m_shift; }
    // The high bit marks the slot used; the hash's top seven bits, which the
    // home (the product's top bits) leaves to chance, tell hashes apart.
    static uint8_t TagOf(uint32_t hash) { return static_cast<uint8_t>(0x80u | (hash >> 25)); }
    // Writes slot i's tag, and its copy past the end for the first eight.
    void SetTag(uint32_t i, uint8_t tag) {
        m_tags[i] = tag;
        if (i < kWordTags) m_tags[m_mask + 1 + i] = tag;
    }
    bool Grow();
    // Tags the first free slot from a hash's home as the hash's and gives it.
    Slot* Claim(uint32_t hash);
    // The position of an index hash's slot, or -1.
    int64_t PositionOf(uint32_t hash) const;
    // Writes a node's address, key copy and value into a slot.
    static void WriteSlot(Slot* slot, DsMapNode* node);

    Key m_key = IndexKey();
    uint8_t* m_tags = nullptr;
    Slot* m_slots = nullptr;
    uint32_t m_mask = 0;
    uint32_t m_shift = 32;
    uint32_t m_used = 0;
};
