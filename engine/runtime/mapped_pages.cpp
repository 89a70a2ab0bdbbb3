// The memory manager's mapped-block pages: new mappings, page moves and the
// reserve of kept pages (see mapped_pages.h). Depends on the system's mmap,
// mremap and munmap only.
#include "engine/runtime/mapped_pages.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

namespace {

// Moving a run costs a system call and a page-table update; fresh pages cost
// a fault each. Runs shorter than this are not worth a move of their own.
constexpr size_t kSmallestMovedRun = size_t{64} << 10;

unsigned char* MapFresh(size_t bytes) {
    void* at = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    return at == MAP_FAILED ? nullptr : static_cast<unsigned char*>(at);
}

// Moves bytes of pages from `from` to `to`, replacing what was mapped there.
bool MovePages(unsigned char* from, size_t bytes, unsigned char* to) {
    return mremap(from, bytes, bytes, MREMAP_MAYMOVE | MREMAP_FIXED, to) != MAP_FAILED;
}

}  // namespace

size_t CMappedPages::PageBytes() {
    static const size_t bytes = [] {
        const long page = sysconf(_SC_PAGESIZE);
        return page > 0 ? static_cast<size_t>(page) : size_t{4096};
    }();
    return bytes;
}

size_t CMappedPages::WholePages(size_t bytes) {
    const size_t page = PageBytes();
    return (bytes + page - 1) / page * page;
}

void CMappedPages::DropRun(int index) {
    m_bytes -= m_runs[index].bytes;
    m_runs[index] = m_runs[--m_count];
}

size_t CMappedPages::FillFromReserve(unsigned char* at, size_t bytes) {
    size_t filled = 0;
    int index = m_count - 1;
    while (filled < bytes && index >= 0) {
        Run& run = m_runs[index];
        const size_t take = std::min(run.bytes, bytes - filled);
        if (take < kSmallestMovedRun && take < bytes - filled) {
            --index;
            continue;
        }
        if (!MovePages(run.at, take, at + filled)) {
            // A run the system will not move (pieces of different origins
            // that stayed apart) would refuse every time: it goes back.
            munmap(run.at, run.bytes);
            DropRun(index);
            index = std::min(index, m_count) - 1;
            continue;
        }
        run.at += take;
        run.bytes -= take;
        m_bytes -= take;
        filled += take;
        if (run.bytes == 0) DropRun(index);
        index = std::min(index, m_count) - 1;
    }
    return filled;
}

unsigned char* CMappedPages::Map(size_t bytes, size_t* freshFrom) {
    // The smallest kept run that holds the mapping gives its front: no
    // system call.
    int best = -1;
    for (int i = 0; i < m_count; ++i) {
        if (m_runs[i].bytes >= bytes && (best < 0 || m_runs[i].bytes < m_runs[best].bytes))
            best = i;
    }
    if (best >= 0) {
        Run& run = m_runs[best];
        unsigned char* mapping = run.at;
        run.at += bytes;
        run.bytes -= bytes;
        m_bytes -= bytes;
        if (run.bytes == 0) DropRun(best);
        *freshFrom = bytes;
        return mapping;
    }
    unsigned char* mapping = MapFresh(bytes);
    if (mapping != nullptr) *freshFrom = FillFromReserve(mapping, bytes);
    return mapping;
}

unsigned char* CMappedPages::Grow(unsigned char* old, size_t oldBytes, size_t bytes,
                                  size_t usedBytes, size_t* freshFrom) {
    // One call moves the pages and adds the new ones; where the range after
    // the mapping was free the system grows it in place instead, and the
    // grown mapping is then moved whole.
    void* moved = mremap(old, oldBytes, bytes, MREMAP_MAYMOVE);
    auto* grown = static_cast<unsigned char*>(moved);
    if (moved != MAP_FAILED && grown == old) {
        grown = MapFresh(bytes);
        if (grown != nullptr && !MovePages(old, bytes, grown)) {
            munmap(grown, bytes);
            grown = nullptr;
        }
        if (grown == nullptr) {
            // Back to the old length: a shrink in place always succeeds.
            mremap(old, bytes, oldBytes, 0);
            return nullptr;
        }
    } else if (moved == MAP_FAILED) {
        // Pages the system will not move together (older systems move only
        // what one mapping call made): copied instead.
        grown = MapFresh(bytes);
        if (grown == nullptr) return nullptr;
        std::memcpy(grown, old, usedBytes);
        Unmap(old, oldBytes);
        *freshFrom = usedBytes;
        return grown;
    }
    *freshFrom = oldBytes + FillFromReserve(grown + oldBytes, bytes - oldBytes);
    return grown;
}

void CMappedPages::Unmap(unsigned char* mapping, size_t bytes) {
    if (bytes <= kMaxReserveBytes) {
        // A run it continues or that continues it takes it in.
        for (int i = 0; i < m_count; ++i) {
            Run& run = m_runs[i];
            if (run.at + run.bytes != mapping && mapping + bytes != run.at) continue;
            if (m_bytes + bytes > kMaxReserveBytes) break;
            if (mapping < run.at) run.at = mapping;
            run.bytes += bytes;
            m_bytes += bytes;
            return;
        }
        // Otherwise it takes a place of its own, making room by returning
        // smaller runs to the system; a mapping smaller than every run in
        // the way goes back itself.
        while (m_count == kMaxRuns || m_bytes + bytes > kMaxReserveBytes) {
            int smallest = 0;
            for (int i = 1; i < m_count; ++i)
                if (m_runs[i].bytes < m_runs[smallest].bytes) smallest = i;
            if (m_count == 0 || m_runs[smallest].bytes >= bytes) break;
            munmap(m_runs[smallest].at, m_runs[smallest].bytes);
            DropRun(smallest);
        }
        if (m_count < kMaxRuns && m_bytes + bytes <= kMaxReserveBytes) {
            m_runs[m_count++] = {mapping, bytes};
            m_bytes += bytes;
            return;
        }
    }
    munmap(mapping, bytes);
}
