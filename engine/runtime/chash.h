// CHash: a chained hash table from int32 keys to pointers, with a doubly
// linked list per bucket (the instance-id map). The bucket of key k is
// k & mask; nodes are appended at the bucket's tail and lookups return the
// first node with the key.
#pragma once

#include <cstdint>

#include "engine/runtime/memory_manager.h"

template <typename T>
class CHash {
public:
    struct Node {
        Node* prev;
        Node* next;
        int32_t key;
        T* value;
    };
    struct Bucket {
        Node* head;
        Node* tail;
    };

    // bucketCount is rounded up to a power of two.
    explicit CHash(int32_t bucketCount = 512) {
        int32_t n = 1;
        while (n < bucketCount) n <<= 1;
        m_mask = n - 1;
        m_buckets = static_cast<Bucket*>(MemoryManager::Alloc(
            sizeof(Bucket) * static_cast<size_t>(n), __FILE__, __LINE__, true));
    }
    // Frees the nodes; the values belong to the caller (see DeleteAllValues).
    ~CHash() {
        Clear();
        MemoryManager::Free(m_buckets);
    }
    CHash(const CHash&) = delete;
    CHash& operator=(const CHash&) = delete;

    int32_t Count() const { return m_count; }

    void Insert(int32_t key, T* value) {
        auto* node =
            static_cast<Node*>(MemoryManager::Alloc(sizeof(Node), __FILE__, __LINE__, true));
        Bucket& b = m_buckets[key & m_mask];
        node->prev = b.tail;
        node->next = nullptr;
        node->key = key;
        node->value = value;
        if (b.tail) {
            b.tail->next = node;
        } else {
            b.head = node;
        }
        b.tail = node;
        ++m_count;
    }

    T* Find(int32_t key) const {
        for (Node* n = m_buckets[key & m_mask].head; n; n = n->next) {
            if (n->key == key) return n->value;
        }
        return nullptr;
    }

    // Unlinks the first node with the key; false when there is none.
    bool Delete(int32_t key) {
        return DeleteFirst(key, [](const Node*) { return true; });
    }

    // Unlinks the node that holds exactly this value under the key (two
    // values may share a key); false when there is none. Searched from the
    // bucket's tail: the value deleted is most often one inserted lately
    // (an instance made and destroyed within a few steps), and nodes of the
    // same key and value are alike whichever goes.
    bool Delete(int32_t key, const T* value) {
        Bucket& b = m_buckets[key & m_mask];
        for (Node* n = b.tail; n; n = n->prev) {
            if (n->key != key || n->value != value) continue;
            Unlink(b, n);
            return true;
        }
        return false;
    }

    // Calls f(key, value) for every node, bucket by bucket, each bucket from
    // its head; f must not change the table.
    template <typename F>
    void ForEach(F f) const {
        for (int32_t i = 0; i <= m_mask; ++i) {
            for (Node* n = m_buckets[i].head; n; n = n->next) f(n->key, n->value);
        }
    }

    // Deletes every value still held, then frees the nodes.
    void DeleteAllValues() {
        for (int32_t i = 0; i <= m_mask; ++i) {
            for (Node* n = m_buckets[i].head; n; n = n->next) delete n->value;
        }
        Clear();
    }

    void Clear() {
        for (int32_t i = 0; i <= m_mask; ++i) {
            Node* n = m_buckets[i].head;
            while (n) {
                Node* next = n->next;
                MemoryManager::Free(n);
                n = next;
            }
            m_buckets[i] = Bucket{nullptr, nullptr};
        }
        m_count = 0;
    }

private:
    template <typename Match>
    bool DeleteFirst(int32_t key, Match match) {
        Bucket& b = m_buckets[key & m_mask];
        for (Node* n = b.head; n; n = n->next) {
            if (n->key != key || !match(n)) continue;
            Unlink(b, n);
            return true;
        }
        return false;
    }

    void Unlink(Bucket& b, Node* n) {
        (n->prev ? n->prev->next : b.head) = n->next;
        (n->next ? n->next->prev : b.tail) = n->prev;
        MemoryManager::Free(n);
        --m_count;
    }

    Bucket* m_buckets = nullptr;
    int32_t m_mask = 0;
    int32_t m_count = 0;
};
