// CDS_Map: a chained hash table from value keys to values, with a fixed
// bucket count (256 unless given; never rehashed).
//
// Key hash (CRC-32 of the runtime, not inverted): strings over their text
// bytes (no text hashes as the empty text), undefined and unset 0, arrays,
// pointers, vectors, objects and accessors over their 8 payload bytes, every
// other kind over the 8 bytes of the key as a double, so the real 1 and the
// int32 1 are one key while 0.1 + 0.2 and 0.3 are two. A key matches a node
// of its bucket with the same stored hash that compares equal (ds precision);
// two numbers match only where they are the same double, also when their
// different doubles share a CRC (ds_map_index.h tells why).
//
// Iteration order, which first, last, next, previous and the text form
// follow: buckets 0 ... mask, each from head to tail (insertion order).
// Lookups go through the map's hash index (ds_map_index.h), so they cost the
// same whatever the bucket count or the keys' CRCs; the buckets only keep
// the order. Nodes
// come from the map's own pool (ds_map_nodes.h), one cache line each.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>

#include "engine/runtime/crc32.h"
#include "engine/runtime/rvalue.h"
#include "engine/support/ds_map_index.h"

class CDS_Map {
public:
    static constexpr int32_t kDefaultBuckets = 256;

    // A bucket count below 1 gives the default; others round up to a power
    // of two (at most 2^24), so that every bucket is reachable.
    explicit CDS_Map(int32_t buckets = kDefaultBuckets);
    ~CDS_Map();
    CDS_Map(const CDS_Map&) = delete;
    CDS_Map& operator=(const CDS_Map&) = delete;

    // The stored hash, which picks the bucket. A real key, the one lookups
    // meet most, is hashed here without a call.
    static uint32_t HashKey(const RValue* key) {
        return key->Kind() == VALUE_REAL ? Crc32Eight(&key->val) : HashOtherKey(key);
    }

    // Nodes are given out read-only: the index keeps a copy of each hash's
    // first value, so a value is written only through the map (SetValue).
    // Find and FindValue are inlined into their callers, so that a loop of
    // lookups keeps its registers and reads several slots at once.
    [[gnu::always_inline]] const DsMapNode* Find(const RValue* key) const {
        const Found found = Lookup(key, true);
        return found.kept ? m_index.NodeOf(found.kept) : found.node;
    }
    // The value of the entry Find gives, or null. A found key's value is
    // read from the index's slot where the slot keeps the key, without
    // reaching the node; the pointer holds until the map next changes.
    [[gnu::always_inline]] const RValue* FindValue(const RValue* key) const {
        const Found found = Lookup(key);
        return found.kept ? &found.kept->value : found.node ? &found.node->value : nullptr;
    }
    // Adds copies when the key is absent; false (nothing changed) when present.
    bool Add(const RValue* key, const RValue* value);
    // Adds or overwrites key and value; out (when given) receives the old
    // value, or the new one for an absent key.
    void Set(const RValue* key, const RValue* value, RValue* out = nullptr);
    // Overwrites only the value: true; an absent key is added: false.
    bool Replace(const RValue* key, const RValue* value);
    // Removes the entry the key matches (hash and value both compared). A
    // marked value's structure is not destroyed here.
    bool Delete(const RValue* key);
    // Overwrites the value of an entry this map gave out, keeping the
    // index's copy of it current.
    void SetValue(const DsMapNode* node, const RValue& value);
    bool Exists(const RValue* key) const {
        const Found found = Lookup(key);
        return found.kept || found.node;
    }
    int32_t Size() const { return m_count; }
    bool Empty() const { return m_count == 0; }
    int32_t BucketCount() const { return m_mask + 1; }

    const DsMapNode* First() const;
    const DsMapNode* Last() const;
    const DsMapNode* Next(const DsMapNode* node) const;
    const DsMapNode* Previous(const DsMapNode* node) const;
    // The entry after / before the first one, in iteration order, whose key
    // equals the given key; null when it is the last / first or absent.
    const DsMapNode* FindNext(const RValue* key) const;
    const DsMapNode* FindPrevious(const RValue* key) const;

    // Empties this table (nested structures kept) and appends copies of the
    // source's entries in its iteration order.
    void Copy(const CDS_Map* source);
    // Under DsMutex: destroys the structures marked values name, then frees
    // every entry.
    void Clear();
    char* Write() const;
    // Replaces the entries from a stream text (401, 402) or the older text
    // form. False with the map left empty for no text, a text of one
    // character or another structure's identifier (no reason given); false
    // with the reason in why and the map unchanged for a damaged text.
    bool Read(const char* text, std::string* why = nullptr);

    void MarkValues(void (*mark)(const RValue*, uint32_t*, int32_t), uint32_t* bitmap,
                    int32_t bitCount) const;

    bool Clearing() const { return m_clearing; }
    // Appends an entry that takes key and value whole (both left cleared),
    // without looking for the key.
    void AppendMoved(RValue* key, RValue* value);

private:
    // The map's own nodes, which it gives out read-only.
    static DsMapNode* Own(const DsMapNode* node) { return const_cast<DsMapNode*>(node); }
    static uint32_t HashOtherKey(const RValue* key);
    // The key's index hash (ds_map_index.h).
    uint32_t IndexHashOf(const RValue* key) const;
    // A lookup's answer: the slot whose key copy matched (its node the
    // entry), else the entry the nodes gave, else neither. Two words, so a
    // call gives it back in registers, not through memory.
    struct Found {
        const DsMapIndex::Slot* kept;
        DsMapNode* node;
    };
    // Find's lookup, always inlined: as a call of its own it saved and
    // restored six registers around every lookup, and a loop of lookups then
    // kept fewer of their slot reads in flight at once.
    // forNode: the caller wants the entry's node, whose address the index
    // keeps apart from the slot.
    [[gnu::always_inline]] Found Lookup(const RValue* key, bool forNode = false) const {
        // One test for the real key the loop wants inline; the rest is
        // calls, kept out of the way of its registers.
        if (key->Kind() != VALUE_REAL) [[unlikely]]
            return key->Kind() == VALUE_STRING ? FindText(key) : FindFrom(key, IndexHashOf(key));
        // A real key with the very bits of the real key a slot keeps has that
        // slot's hash and matches its first node (equal reals are within any
        // tolerance, and a NaN matches its own bits as the full match does).
        // The first slot of the hash's real tag in the group of tags from the
        // home is tried, and a group that ends the probe without a slot of
        // the hash's tags ends the lookup.
        uint64_t bits;
        std::memcpy(&bits, &key->val, sizeof bits);
        const uint32_t hash = m_index.HashBits(bits);
        bool absent;
        if (const DsMapIndex::Slot* kept = m_index.FindReal(hash, bits, &absent, forNode))
            return {kept, nullptr};
        if (absent) return {nullptr, nullptr};
        return FindFrom(key, hash);
    }
    // The lookup of a key by its index hash.
    Found FindFrom(const RValue* key, uint32_t hash) const;
    // FindFrom with a text key's bytes before its zero byte (null for
    // other keys) and their count.
    Found FindFrom(const RValue* key, uint32_t hash, const char* text, size_t count) const;
    // Lookup of a text key, its index hash in *hash: its bytes are counted
    // once, for the hash and for the slots' copies.
    Found FindText(const RValue* key, uint32_t* hash) const;
    Found FindText(const RValue* key) const;
    // The entry FindFrom gives, as a node.
    DsMapNode* NodeFrom(const RValue* key, uint32_t hash) const {
        const Found found = FindFrom(key, hash);
        return found.kept ? m_index.NodeOf(found.kept) : found.node;
    }
    // Links a node at its bucket's tail and into the index; false (the node
    // not linked) when the index cannot grow.
    bool Append(DsMapNode* node);
    void Unlink(DsMapNode* node);
    // Frees every node; nested structures are left alone.
    void FreeNodes();
    void SwapEntries(CDS_Map& other);
    bool ReadOlderForm(const char* text);
    // A node for the key (not yet stored), with both its hashes.
    DsMapNode* NewNode(const RValue* key, uint32_t indexHash);
    DsMapNode* NewNode(const RValue* key) { return NewNode(key, IndexHashOf(key)); }
    void FreeNode(DsMapNode* node);

    struct Bucket {
        DsMapNode* head;
        DsMapNode* tail;
    };
    Bucket* m_buckets = nullptr;
    DsMapIndex m_index;
    DsMapNodePool m_nodes;
    int32_t m_mask = 0;
    int32_t m_count = 0;
    bool m_clearing = false;
};

// Native entry points: engine code and extensions build and fill maps here.
// CreateDsMapFromPairs and the ...ByHandle / ...ForExtension forms lock
// DsMutex and may be called from any thread.
struct DsMapPair {
    const char* key;
    double real;
    const char* text;  // null: the value is the real
};
// A new default map of the pairs in order (a repeated key keeps its first
// value), stored in a new handle; -1 when no handle can be had.
int32_t CreateDsMapFromPairs(const DsMapPair* pairs, int32_t count);
// key -> text (when not null) or key -> real; true when added.
bool DsMapAddKeyValue(CDS_Map* map, const char* key, const char* text, double real);
// The map of a handle, read under DsMutex; null when it names none.
CDS_Map* GetDsMapLocked(int32_t handle);
// False for a null key or a handle naming no map; else adds and is true
// (also when the key was present).
bool DsMapAddRealByHandle(int32_t handle, const char* key, double real);
// The handle must name a map: 1 when added, 0 when the key was present.
int32_t DsMapAddRealForExtension(int32_t handle, const char* key, double real);
int32_t DsMapAddStringForExtension(int32_t handle, const char* key, const char* text);
