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
// The index is three arrays of one entry a slot: a tag byte, the slot proper
// (24 bytes: what it keeps of its first node's key, and that node's value bit
// for bit) and the first node's address. A found real or text key is
// answered from the tags and the slot alone, so the arrays a lookup reads
// are the size of a flat table of keys and values; the addresses are read
// only where the slot's copy does not decide.
//
// A tag is 0 for a free slot, else seven bits of the index hash that do not
// choose the slot's home (so an index hash of 0 has a tag like any other),
// with the high bit telling what the slot keeps: set for a real key, whose
// double's bits are keyBits; clear for any other key (the seven bits 0 there
// count as 1, so that no used tag is 0), whose keyBits is the address of its
// text's bytes with the count of them before the first zero byte above it,
// or 0 where it keeps nothing. A text is a key up to that byte, so a key of
// that count and those bytes is found with neither the node nor its string
// record read. The array ends with a copy of its first sixteen tags, so that
// the sixteen tags from any slot on, a run that wraps past the table's end
// included, are read as one group. A probe tells from a group alone which of
// its slots hold the hash's tags before the first free one: it reads a slot
// only where a tag matches, and a lookup whose hash no node has reads
// nothing but tags, but for about one used slot in 128 that it passes. The
// index notes whether it has held another key since it was last built, so
// that a real key's lookup in an index of reals only looks for the one tag.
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
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "engine/support/ds_map_nodes.h"

class DsMapIndex {
public:
    DsMapIndex() = default;
    ~DsMapIndex();
    DsMapIndex(const DsMapIndex&) = delete;
    DsMapIndex& operator=(const DsMapIndex&) = delete;

    // A text's keyBits: the bytes' address in the low 48 bits (a user-space
    // address), the count before the first zero byte in the top 16. A text
    // whose address or count does not fit keeps no copy.
    static constexpr uint32_t kTextCountShift = 48;
    static constexpr uint64_t kTextAddressBits = (uint64_t{1} << kTextCountShift) - 1;
    struct Slot {
        uint64_t keyBits;  // a real's bits, a text's address and count, or 0
        RValue value;      // the first node's value, bit for bit (no reference of its own)
    };

    // The tags a slot of an index hash may have: where it keeps a real key,
    // and where it keeps another.
    static uint8_t RealTag(uint32_t hash) { return static_cast<uint8_t>(0x80u | (hash >> 25)); }
    static uint8_t OtherTag(uint32_t hash) {
        const auto bits = static_cast<uint8_t>(hash >> 25);
        return bits ? bits : 1;
    }
    static bool IsRealTag(uint8_t tag) { return tag >= 0x80; }
    static constexpr uint32_t kGroupTags = 16;

    // Sixteen tags from a slot on, bit k of each mask standing for slot
    // (start + k).
    class Group {
    public:
        [[gnu::always_inline]] explicit Group(const uint8_t* tags) {
#if defined(__SSE2__)
            m_tags = _mm_loadu_si128(reinterpret_cast<const __m128i*>(tags));
#else
            std::memcpy(m_tags, tags, kGroupTags);
#endif
        }
        // The slots whose tag is this one.
        [[gnu::always_inline]] uint32_t Of(uint8_t tag) const {
#if defined(__SSE2__)
            // The tag in every byte of a word, then of the group: fewer
            // steps than SSE2's byte broadcast.
            const __m128i every = _mm_shuffle_epi32(
                _mm_cvtsi32_si128(static_cast<int>(uint32_t{tag} * 0x01010101u)), 0);
            const __m128i same = _mm_cmpeq_epi8(m_tags, every);
            return static_cast<uint32_t>(_mm_movemask_epi8(same));
#else
            uint32_t mask = 0;
            for (uint32_t k = 0; k < kGroupTags; ++k) mask |= uint32_t{m_tags[k] == tag} << k;
            return mask;
#endif
        }
        // A mask of the used slots before the group's first free one (all
        // of them when none is free) for a mask of tag matches: it also
        // keeps the free slots after the first, which no used slot's tag
        // matches. ~0 exactly when no slot is free.
        [[gnu::always_inline]] uint32_t BeforeFree() const { return Of(0) - 1; }
        [[gnu::always_inline]] static bool Ends(uint32_t beforeFree) { return beforeFree != ~0u; }

    private:
#if defined(__SSE2__)
        __m128i m_tags;
#else
        uint8_t m_tags[kGroupTags];
#endif
    };

    // The used slots a probe for an index hash passes whose tag is one of
    // the hash's, in probe order: First() then Next() give each slot's
    // position (its node's hash may still be another), then -1 at the
    // probe's end. The probe is inlined whole into the map's lookup, so
    // that its state stays in registers.
    class Probe {
    public:
        [[gnu::always_inline]] Probe(const DsMapIndex& index, uint32_t hash)
            : m_tags(index.m_tags),
              m_mask(index.m_mask),
              m_real(RealTag(hash)),
              m_other(OtherTag(hash)) {
            if (!m_tags) return;
            m_i = index.Home(hash);
            Scan();
        }
        // The probe's first slot; Next() gives the rest.
        [[gnu::always_inline]] int64_t First() { return Next(); }
        [[gnu::always_inline]] int64_t Next() {
            if (m_matches) return TakeMatch();
            return m_ended ? -1 : NextGroup();
        }

    private:
        [[gnu::always_inline]] void Scan() {
            const Group group(m_tags + m_i);
            const uint32_t before = group.BeforeFree();
            m_matches = (group.Of(m_real) | group.Of(m_other)) & before;
            m_ended = Group::Ends(before);
        }
        [[gnu::always_inline]] int64_t TakeMatch() {
            const auto k = static_cast<uint32_t>(std::countr_zero(m_matches));
            m_matches &= m_matches - 1;
            return (m_i + k) & m_mask;
        }
        // Passes the groups that hold neither a match nor a free slot.
        [[gnu::always_inline]] int64_t NextGroup() {
            do {
                m_i = (m_i + kGroupTags) & m_mask;
                Scan();
            } while (!m_matches && !m_ended);
            return m_matches ? TakeMatch() : -1;
        }

        const uint8_t* m_tags;
        uint32_t m_mask;
        uint32_t m_i = 0;
        uint32_t m_matches = 0;
        bool m_ended = true;
        uint8_t m_real;
        uint8_t m_other;
    };

    // The slot that keeps a real key of these very bits where it is the
    // first of the sixteen slots from an index hash's home on whose tag is
    // the hash's real tag, before any free one; else null, with *absent
    // telling whether the group shows that no slot has either of the hash's
    // tags (a free slot ends the probe before any match). Otherwise the key
    // may lie further on, or match a node by the full rule. Where the match
    // lies is worked out from the group without a branch, and the home's
    // slot, where most keys lie, is reached while the tags are read: in a
    // table of up to kFetchedHomeSlots slots it is fetched outright, as a
    // fetch that proves of no use (the key is absent or elsewhere) costs
    // little while the slots fit in the caches; in a larger one such a fetch
    // costs a memory access, so the home is tried first on its tag alone,
    // and the slot is read alongside the tag where that branch is foreseen.
    // (In a small table, that branch foreseen wrongly for each key pushed
    // along from its home held up the lookups after it for longer than the
    // fetch takes.) A slot counts only where its tag is the hash's: a free
    // slot's bytes are left as they were.
    static constexpr uint32_t kFetchedHomeSlots = uint32_t{1} << 18;
    // forNode: the home's node address is fetched along with its slot.
    [[gnu::always_inline]] const Slot* FindReal(uint32_t hash, uint64_t bits, bool* absent,
                                                bool forNode = false) const {
        *absent = !m_tags;
        if (!m_tags) return nullptr;
        const uint32_t i = Home(hash);
        if (m_mask < kFetchedHomeSlots) {
            __builtin_prefetch(&m_slots[i]);
            if (forNode) __builtin_prefetch(&m_nodes[i]);
        } else if (m_tags[i] == RealTag(hash) && m_slots[i].keyBits == bits) {
            return &m_slots[i];
        }
        const Group group(m_tags + i);
        const uint32_t before = group.BeforeFree();
        const uint32_t reals = group.Of(RealTag(hash)) & before;
        if (reals) {
            const Slot* slot =
                &m_slots[(i + static_cast<uint32_t>(std::countr_zero(reals))) & m_mask];
            if (slot->keyBits == bits) return slot;
            *absent = false;
            return nullptr;
        }
        *absent = Group::Ends(before) && !(m_mixed && (group.Of(OtherTag(hash)) & before));
        return nullptr;
    }
    // The home of an index hash where its tag is the hash's tag for a real
    // key (real) or for another, else -1: a branch on that one tag, so that
    // where it is foreseen the home's slot is read alongside its tag.
    [[gnu::always_inline]] int64_t TaggedHome(uint32_t hash, bool real) const {
        if (!m_tags) return -1;
        const uint32_t i = Home(hash);
        return m_tags[i] == (real ? RealTag(hash) : OtherTag(hash)) ? int64_t{i} : -1;
    }
    // Whether slot i keeps a real key of these very bits.
    bool KeepsReal(int64_t i, uint64_t bits) const {
        return IsRealTag(m_tags[i]) && m_slots[i].keyBits == bits;
    }
    // Whether slot i keeps a real key whose index hash is not this one.
    bool KeepsRealOfAnotherHash(int64_t i, uint32_t hash) const {
        return IsRealTag(m_tags[i]) && HashBits(m_slots[i].keyBits) != hash;
    }
    // Whether slot i keeps a text of these count bytes before its zero byte
    // (text[count] is zero): both texts are read no further than that.
    bool KeepsText(int64_t i, const char* text, uint64_t count) const {
        const uint64_t keyBits = m_slots[i].keyBits;
        if (IsRealTag(m_tags[i]) || keyBits == 0 || keyBits >> kTextCountShift != count) return false;
        const auto* bytes = reinterpret_cast<const char*>(keyBits & kTextAddressBits);
        return bytes == text || std::memcmp(bytes, text, count) == 0;
    }
    const Slot* SlotAt(int64_t i) const {
        return &m_slots[i];
    }
    DsMapNode* NodeAt(int64_t i) const {
        return m_nodes[i];
    }
    // The first node of the slot a lookup gave.
    DsMapNode* NodeOf(const Slot* slot) const {
        return m_nodes[slot - m_slots];
    }

    // The first node of an index hash, in bucket order; null when no node
    // has it.
    DsMapNode* First(uint32_t hash) const {
        const int64_t at = PositionOf(hash);
        return at < 0 ? nullptr : m_nodes[at];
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
    // Writes slot i's tag, and its copy past the end for the first sixteen.
    void SetTag(uint32_t i, uint8_t tag) {
        m_mixed |= tag != kFree && !IsRealTag(tag);
        m_tags[i] = tag;
        if (i < kGroupTags) m_tags[m_mask + 1 + i] = tag;
    }
    bool Grow();
    // The first free slot from a hash's home.
    uint32_t FreeFrom(uint32_t hash) const;
    // The position of an index hash's slot, or -1.
    int64_t PositionOf(uint32_t hash) const;
    // Writes a node's tag, key copy, value and address into slot i.
    void WriteSlot(uint32_t i, DsMapNode* node);
    // Moves slot from's tag, slot and address to slot to.
    void MoveSlot(uint32_t to, uint32_t from);

    Key m_key = IndexKey();
    uint8_t* m_tags = nullptr;
    Slot* m_slots = nullptr;
    DsMapNode** m_nodes = nullptr;
    uint32_t m_mask = 0;
    uint32_t m_shift = 32;
    uint32_t m_used = 0;
    // Whether a slot has had another key's tag since the table was built.
    bool m_mixed = false;
};
