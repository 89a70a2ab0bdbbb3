// Internal header of the memory manager.
//
// The pages of the manager's mapped blocks: heap blocks large enough to have
// a mapping of their own, so that growing one moves its pages to a new
// address instead of copying its bytes. Pages of freed mappings are kept in
// a reserve (up to kMaxReserveBytes) and handed to the next mappings, since
// a page the system maps afresh costs a fault and a clearing by the kernel
// on its first touch, more than clearing a kept page. Kept pages hold old
// bytes: callers clear what they hand out, up to the point where pages are
// fresh (zero).
//
// Not thread-safe: the manager calls it under its mutex. Storage is fixed;
// it never allocates.
#pragma once

#include <cstddef>

class CMappedPages {
public:
    constexpr CMappedPages() = default;

    // The system's page size, and bytes rounded up to whole pages.
    static size_t PageBytes();
    static size_t WholePages(size_t bytes);

    // A mapping of bytes (whole pages): the front of a kept run that holds
    // it, else new pages, with kept pages moved in where the reserve has
    // some. *freshFrom: the offset from which its bytes are zero. Null when
    // the system refuses.
    unsigned char* Map(size_t bytes, size_t* freshFrom);

    // The mapping at old (oldBytes) grown to bytes at a new address: its
    // pages moved there, followed by kept pages where the reserve has some,
    // then new ones. Where the system will not move the pages, the first
    // usedBytes are copied into new pages and the old mapping is given back.
    // *freshFrom: the offset from which the grown mapping reads zero. Null,
    // with the old mapping untouched, when the system refuses.
    unsigned char* Grow(unsigned char* old, size_t oldBytes, size_t bytes, size_t usedBytes,
                        size_t* freshFrom);

    // Gives a mapping (or an unused range) back: kept while the reserve has
    // room, otherwise returned to the system.
    void Unmap(unsigned char* mapping, size_t bytes);

    size_t ReserveBytes() const { return m_bytes; }

    // Most bytes kept, and most separate runs of them.
    static constexpr size_t kMaxReserveBytes = size_t{64} << 20;
    static constexpr int kMaxRuns = 8;

private:
    struct Run {
        unsigned char* at;
        size_t bytes;
    };

    // Moves kept pages into [at, at + bytes) from its start; the bytes filled.
    size_t FillFromReserve(unsigned char* at, size_t bytes);
    void DropRun(int index);

    Run m_runs[kMaxRuns] = {};
    int m_count = 0;
    size_t m_bytes = 0;
};
