// Fixed-size block pools. A pool hands out elements of one size from large
// pages and takes them back onto a free list; pages are never returned while
// the pool is in use. The memory manager runs seven registered pools (their
// pages are entered in its page table, so Free can find a block's pool); other
// owners run unregistered pools and give elements back to the pool directly.
//
// Page layout (one system allocation of page size + element size + 16 bytes):
//   [0, 8)   the page that was the pool's newest before this one
//   [8, 16)  the owning pool
//   [16, ..) filled with 0x78 when made; the elements start at the first
//            multiple of the element size at or above page + 16 and follow one
//            another without gaps, page size / element size - 1 of them.
// A free element's first 8 bytes link to the next free element.
//
// Besides the free list a pool keeps batches: null-terminated runs of free
// elements handed over whole, so that moving a run between the pool and a
// thread's cache touches none of its elements. A batch's first element holds,
// after its link, the next batch and the batch's element count; batches are
// only made of elements of at least kBatchElementBytes. Batches count as
// free, and the free list takes the newest batch whole when it runs empty.
//
// Pools do no locking: the memory manager's pools run under its mutex, other
// owners use theirs from one thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

class CBucketBase {
public:
    static constexpr size_t kPageHeaderBytes = 16;
    static constexpr unsigned char kPageFill = 0x78;

    // Forgets every page and free element: the pool starts empty again.
    virtual void Init() = 0;
    // Stops the process when a free-list entry lies outside every page's
    // element area (a corrupted list).
    virtual void Validate() const = 0;
    virtual size_t ElementSize() const = 0;
    // Puts block back on the free list; false (and nothing changes) when the
    // pool can tell the block is not one of its elements.
    virtual bool Free(void* block) = 0;

    int32_t UsedCount() const { return m_used; }
    int32_t FreeCount() const { return m_free; }

    // The fast paths, shared by every pool so callers holding only the base
    // need no virtual call. PopFree: the first free element, or null when the
    // list is empty (the pool's Alloc then makes a page). PushFree: block must
    // be an element of this pool that is handed out.
    void* PopFree() {
        void* element = m_freeList;
        if (element == nullptr && m_batches != nullptr) element = m_freeList = TakeBatchAsList();
        if (element != nullptr) {
            m_freeList = Link(element);
            ++m_used;
            --m_free;
        }
        return element;
    }
    void PushFree(void* block) {
        SetLink(block, m_freeList);
        m_freeList = block;
        ++m_free;
        --m_used;
    }
    size_t ElementBytes() const { return m_elementBytes; }

    // Batches. PushBatch: head starts a null-terminated run of count handed
    // out elements of this pool, of at least kBatchElementBytes each; they
    // become free. PopBatch: the newest batch, its elements handed out and
    // their count in *count, or null when there is none.
    static constexpr size_t kBatchElementBytes = 3 * sizeof(void*);
    void PushBatch(void* head, int32_t count) {
        SetWord(head, 1, reinterpret_cast<uintptr_t>(m_batches));
        SetWord(head, 2, static_cast<uintptr_t>(count));
        m_batches = head;
        m_free += count;
        m_used -= count;
    }
    void* PopBatch(int32_t* count) {
        if (m_batches == nullptr) return nullptr;
        *count = static_cast<int32_t>(Word(m_batches, 2));
        m_free -= *count;
        m_used += *count;
        return TakeBatchAsList();
    }

    // True when block is the start of an element of page, a page of this pool.
    bool IsElementOf(const void* page, const void* block) const {
        const uintptr_t first = FirstElementAddress(page, m_elementBytes);
        const auto at = reinterpret_cast<uintptr_t>(block);
        return at - first < m_elementBytes * m_elementsPerPage && (at & (m_elementBytes - 1)) == 0;
    }

    // The pool that made page (stored in its header).
    static CBucketBase* OwnerOfPage(const void* page) {
        CBucketBase* owner;
        std::memcpy(&owner, static_cast<const unsigned char*>(page) + 8, sizeof owner);
        return owner;
    }

protected:
    constexpr CBucketBase(uint32_t elementBytes, uint32_t elementsPerPage)
        : m_elementBytes(elementBytes), m_elementsPerPage(elementsPerPage) {}
    ~CBucketBase() = default;

    // The first multiple of the element size at or above page + 16.
    static uintptr_t FirstElementAddress(const void* page, size_t elementBytes) {
        const auto start = reinterpret_cast<uintptr_t>(page) + kPageHeaderBytes;
        return (start + elementBytes - 1) & ~uintptr_t{elementBytes - 1};
    }

    // Enters [page, page + bytes), a page of elementBytes elements, in the
    // memory manager's page table; false when the table cannot grow.
    static bool EnterPage(void* page, size_t bytes, size_t elementBytes);

public:
    // Validate's verdict on a stray free element: a message, then abort.
    [[noreturn]] static void ReportStrayElement(const void* element, size_t elementSize);
    // Validate's verdict on a run whose recorded count is not its length.
    [[noreturn]] static void ReportMiscountedRun(const void* first, size_t elementSize,
                                                 int64_t counted, int64_t linked);
    static void* Link(const void* at) {
        void* next;
        std::memcpy(&next, at, sizeof next);
        return next;
    }
    static void SetLink(void* at, const void* next) { std::memcpy(at, &next, sizeof next); }

protected:
    // The index-th pointer-sized word of a free element.
    static uintptr_t Word(const void* element, int index) {
        uintptr_t w;
        std::memcpy(&w, static_cast<const unsigned char*>(element) + index * sizeof w, sizeof w);
        return w;
    }
    static void SetWord(void* element, int index, uintptr_t w) {
        std::memcpy(static_cast<unsigned char*>(element) + index * sizeof w, &w, sizeof w);
    }
    // The newest batch, off the batch stack; its elements stay free.
    void* TakeBatchAsList() {
        void* head = m_batches;
        m_batches = reinterpret_cast<void*>(Word(head, 1));
        return head;
    }

    void* m_pages = nullptr;     // newest page
    void* m_freeList = nullptr;  // first free element
    void* m_batches = nullptr;   // newest batch
    int32_t m_used = 0;          // elements handed out
    int32_t m_free = 0;          // elements on the free list
    uint32_t m_elementBytes;     // the template's constants, for the shared paths
    uint32_t m_elementsPerPage;
};

template <uint32_t kElement, uint32_t kPage, bool kRegistered>
class CBucket final : public CBucketBase {
    static_assert(kElement >= sizeof(void*) && (kElement & (kElement - 1)) == 0,
                  "elements hold a link and are aligned to their power-of-two size");
    static_assert(kPage % kElement == 0 && kPage / kElement >= 2, "a page holds elements");

public:
    static constexpr size_t kElementsPerPage = kPage / kElement - 1;
    static constexpr size_t kPageBytes = size_t{kPage} + kElement + kPageHeaderBytes;

    constexpr CBucket() : CBucketBase(kElement, static_cast<uint32_t>(kElementsPerPage)) {}

    void Init() override {
        m_pages = nullptr;
        m_freeList = nullptr;
        m_batches = nullptr;
        m_used = 0;
        m_free = 0;
    }

    size_t ElementSize() const override { return kElement; }

    // The first free element (making a page when none is free), or null when
    // the system cannot supply a page.
    void* Alloc() {
        if (void* element = PopFree()) return element;
        return AllocPage() ? PopFree() : nullptr;
    }

    bool Free(void* block) override {
        // Registered pools are reached through the page table, which has
        // already placed the block on an element of this pool.
        if constexpr (!kRegistered) {
            if (!Owns(block)) return false;
        }
        PushFree(block);
        return true;
    }

    // Makes a page and puts its elements on the free list so that the
    // highest-addressed element comes out first.
    bool AllocPage() {
        auto* page = static_cast<unsigned char*>(std::malloc(kPageBytes));
        if (page == nullptr) return false;
        if constexpr (kRegistered) {
            if (!EnterPage(page, kPageBytes, kElement)) {
                std::free(page);
                return false;
            }
        }
        std::memset(page + kPageHeaderBytes, kPageFill, kPageBytes - kPageHeaderBytes);
        SetLink(page, m_pages);
        m_pages = page;
        CBucketBase* self = this;
        std::memcpy(page + 8, &self, sizeof self);
        unsigned char* element = FirstElement(page);
        for (size_t i = 0; i < kElementsPerPage; ++i, element += kElement) {
            SetLink(element, m_freeList);
            m_freeList = element;
        }
        m_free += static_cast<int32_t>(kElementsPerPage);
        return true;
    }

    // True when block is the start of an element of one of this pool's pages.
    bool Owns(const void* block) const {
        for (const void* page = m_pages; page != nullptr; page = Link(page)) {
            if (IsElementOf(page, block)) return true;
        }
        return false;
    }

    void Validate() const override {
        ValidateRun(m_freeList);
        for (const void* batch = m_batches; batch != nullptr;
             batch = reinterpret_cast<const void*>(Word(batch, 1))) {
            if (!Owns(batch)) ReportStrayElement(batch, kElement);
            const auto counted = static_cast<int64_t>(Word(batch, 2));
            const int64_t linked = ValidateRun(batch);
            if (linked != counted) ReportMiscountedRun(batch, kElement, counted, linked);
        }
    }

    // Gives every page back to the system. Only for unregistered pools whose
    // owner is done with all elements (the manager's pools live for the run).
    void ReleasePages() {
        static_assert(!kRegistered, "registered pages stay in the page table");
        while (m_pages != nullptr) {
            void* next = Link(m_pages);
            std::free(m_pages);
            m_pages = next;
        }
        Init();
    }

    static unsigned char* FirstElement(const void* page) {
        return reinterpret_cast<unsigned char*>(FirstElementAddress(page, kElement));
    }

private:
    // Stops the process at the first element of the run outside the pages;
    // the run's length.
    int64_t ValidateRun(const void* element) const {
        int64_t length = 0;
        for (; element != nullptr; element = Link(element), ++length) {
            if (!Owns(element)) ReportStrayElement(element, kElement);
        }
        return length;
    }
};
