// CHashMap: open addressing with Robin Hood displacement.
//
// Capacity is a power of two; the map grows (doubles) before an insert once
// the count exceeds 60 % of the capacity. Every entry keeps a 31-bit hash of
// its key; stored hash 0 marks an empty entry, so a key whose 31-bit hash is 0
// is stored with hash 1 instead (it would otherwise be lost).
//
// Key hashes: int32 k -> k + 1; pointer p -> (p >> 8) + 1; text -> StringHash.
// Lookups compare the key as well as the hash. Text keys are compared with
// StringEqual on lookup and delete, but Insert replaces only an entry holding
// the same text pointer: owners of name maps keep their own copies, and a
// second copy of an equal text is a second entry.
//
// Deletion shifts the following run back by one (backward shift), so no
// tombstones exist and a lookup stops at the first empty entry or at an
// entry closer to its home than the probe is.
#pragma once

#include <cstdint>
#include <cstring>
#include <type_traits>
#include <utility>

#include "engine/runtime/memory_manager.h"

// MurmurHash3, x86 32-bit variant: four-byte blocks read little-endian.
uint32_t MurmurHash3_x86_32(const void* key, int length, uint32_t seed);
// MurmurHash3 of a NUL-terminated text without its NUL, seed 0. Null gives 0.
uint32_t StringHash(const char* text);
inline bool StringEqual(const char* a, const char* b) {
    return std::strcmp(a, b) == 0;
}

template <typename K, typename V>
class CHashMap {
    static_assert(std::is_same_v<K, int32_t> || std::is_same_v<K, const char*> ||
                      std::is_pointer_v<K>,
                  "CHashMap keys are int32, text or pointers");
    static_assert(std::is_trivially_copyable_v<V>, "CHashMap values are plain data");

public:
    // Key, hash and value; the two 32-bit words come first so that an int32
    // key with a pointer value packs into 16 bytes.
    struct Entry {
        K key;
        uint32_t hash;  // 0 = empty
        V value;
    };

    explicit CHashMap(int32_t capacity = 8) { Create(capacity); }
    ~CHashMap() { MemoryManager::Free(m_entries); }
    CHashMap(const CHashMap&) = delete;
    CHashMap& operator=(const CHashMap&) = delete;

    static uint32_t HashInt(int32_t key) { return static_cast<uint32_t>(key) + 1u; }

    static uint32_t HashKey(K key) {
        uint32_t h;
        if constexpr (std::is_same_v<K, int32_t>) {
            h = HashInt(key);
        } else if constexpr (std::is_same_v<K, const char*>) {
            h = StringHash(key);
        } else {
            h = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(key) >> 8) + 1u;
        }
        h &= 0x7fffffffu;
        return h != 0 ? h : 1u;
    }

    int32_t Capacity() const { return m_capacity; }
    int32_t Count() const { return m_count; }
    int32_t GrowThreshold() const { return m_growThreshold; }
    // The entry block, Capacity() entries; used entries have a non-zero hash.
    const Entry* Entries() const { return m_entries; }
    Entry* Entries() { return m_entries; }

    // The value stored for key, or null.
    V* Find(K key) {
        const int32_t i = FindIndex(key, HashKey(key));
        return i >= 0 ? &m_entries[i].value : nullptr;
    }
    const V* Find(K key) const { return const_cast<CHashMap*>(this)->Find(key); }

    // Inserts key, or replaces the value of the entry holding the same key.
    void Insert(K key, V value) {
        if (m_count > m_growThreshold) Grow();
        InsertHashed(key, value, HashKey(key));
    }
    void InsertName(const char* key, V value) { Insert(key, value); }

    // Removes the entry of key; false when absent.
    bool Delete(K key) {
        int32_t j = FindIndex(key, HashKey(key));
        if (j < 0) return false;
        for (;;) {
            const int32_t n = (j + 1) & m_mask;
            if (m_entries[n].hash == 0 || ProbeDistance(n) == 0) break;
            m_entries[j] = m_entries[n];
            j = n;
        }
        m_entries[j].hash = 0;
        --m_count;
        return true;
    }
    bool DeleteName(const char* key) { return Delete(key); }

    // Doubles the capacity and inserts every used entry again, in index order.
    void Grow() {
        Entry* old = m_entries;
        const int32_t oldCapacity = m_capacity;
        Create(oldCapacity * 2);
        for (int32_t i = 0; i < oldCapacity; ++i) {
            if (old[i].hash != 0) InsertHashed(old[i].key, old[i].value, old[i].hash);
        }
        MemoryManager::Free(old);
    }

    // Probe distance of the used entry at position i from its home position.
    int32_t ProbeDistance(int32_t i) const {
        return (m_capacity + i - static_cast<int32_t>(m_entries[i].hash & m_mask)) & m_mask;
    }

private:
    void Create(int32_t capacity) {
        int32_t c = 1;
        while (c < capacity) c <<= 1;
        m_capacity = c;
        m_count = 0;
        m_mask = c - 1;
        m_growThreshold = static_cast<int32_t>(static_cast<float>(c) * 0.6f);
        m_entries = static_cast<Entry*>(
            MemoryManager::Alloc(sizeof(Entry) * static_cast<size_t>(c), __FILE__, __LINE__, true));
    }

    static bool KeysEqual(K a, K b) {
        if constexpr (std::is_same_v<K, const char*>) {
            return a == b || StringEqual(a, b);
        } else {
            return a == b;
        }
    }

    int32_t FindIndex(K key, uint32_t h) const {
        int32_t i = static_cast<int32_t>(h & m_mask);
        for (int32_t steps = 0;; ++steps) {
            const Entry& e = m_entries[i];
            if (e.hash == 0) return -1;
            if (e.hash == h && KeysEqual(e.key, key)) return i;
            if (steps > ProbeDistance(i)) return -1;
            i = (i + 1) & m_mask;
        }
    }

    void InsertHashed(K key, V value, uint32_t h) {
        ++m_count;
        Entry carried{key, h, value};
        int32_t d = 0;
        int32_t i = static_cast<int32_t>(h & m_mask);
        while (m_entries[i].hash != 0) {
            const int32_t e = ProbeDistance(i);
            if (e < d) {
                std::swap(carried, m_entries[i]);
                d = e;
            } else if (m_entries[i].hash == carried.hash && e == d &&
                       m_entries[i].key == carried.key) {
                m_entries[i].value = carried.value;
                --m_count;
                return;
            }
            i = (i + 1) & m_mask;
            ++d;
        }
        m_entries[i] = carried;
    }

    int32_t m_capacity = 0;
    int32_t m_count = 0;
    int32_t m_mask = 0;
    int32_t m_growThreshold = 0;
    Entry* m_entries = nullptr;
};
