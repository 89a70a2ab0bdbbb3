// Sections: [state] [heap blocks] [pools and the threads' caches]
// [allocation and free] [lookups and statistics]
//
// The pooled memory manager: seven pools for small and 16384-byte requests,
// each thread's cache of free pool elements, heap blocks with a 32-byte
// header for the rest, heap statistics, and the no-op hooks other modules
// call. Init also fixes the C library's thresholds for giving freed memory
// back to the system and for mapping blocks of their own. Depends on the
// pools (bucket.h), the page table, the heap-block set, Mutex and the
// consoles.
#include "engine/runtime/memory_manager.h"

#include <pthread.h>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <type_traits>

#include "engine/runtime/bucket.h"
#include "engine/runtime/console.h"
#include "engine/runtime/heap_block_set.h"
#include "engine/runtime/mutex.h"
#include "engine/runtime/page_table.h"

// [state] ---------------------------------------------------------------------

namespace {

#ifdef VT_MM_PASSTHROUGH
constexpr bool kPassthrough = true;
#else
constexpr bool kPassthrough = false;
#endif

// The seven pools; a request goes to the first that holds it.
using Pool8 = CBucket<8u, 131072u, true>;
using Pool16 = CBucket<16u, 262144u, true>;
using Pool32 = CBucket<32u, 262144u, true>;
using Pool64 = CBucket<64u, 524288u, true>;
using Pool128 = CBucket<128u, 524288u, true>;
using Pool256 = CBucket<256u, 1048576u, true>;
using Pool16384 = CBucket<16384u, 262144u, true>;

struct ManagerPools {
    Pool8 pool8;
    Pool16 pool16;
    Pool32 pool32;
    Pool64 pool64;
    Pool128 pool128;
    Pool256 pool256;
    Pool16384 pool16384;
};

// Counted for heap blocks only. The two 64-bit totals move together; the
// 32-bit total wraps like the int32 it is printed as.
struct HeapStats {
    int64_t bytesInUse = 0;
    int64_t bytesTotal = 0;
    int32_t liveBlocks = 0;
    uint32_t bytesInUse32 = 0;
};

// Constant initialised, so it exists before any static constructor
// allocates, and never destroyed, so blocks stay valid through static
// destruction.
struct ManagerState {
    // One object, so a pool pointer read from a page header can be checked
    // with a single range test.
    ManagerPools pools;

    // Written under the manager's mutex; read by the lock-free paths.
    std::atomic<bool> poolsOn{false};
    // Read and written only under the manager's mutex, like the pools.
    bool poolsMade = false;  // page table made and pools emptied
    CPageTable pageTable;
    CHeapBlockSet heapBlocks;
    HeapStats stats;
    int64_t failHeapAfter = -1;

    uint64_t frames = 0;  // counted by Tick, outside the lock; nothing reads it

    // Made on first use in this storage and never destroyed, so allocations
    // during static construction and destruction still lock a live mutex.
    alignas(Mutex) unsigned char mutexStorage[sizeof(Mutex)] = {};
    std::atomic<Mutex*> mutex{nullptr};
    std::once_flag mutexMade;
};
static_assert(std::is_trivially_destructible_v<ManagerState>);

constinit ManagerState g_state;

constexpr int kPoolCount = 7;

// Each pool's geometry by index, for the paths that find a block's pool by
// its page's tag (the pool index + 1) instead of reading the page header.
constexpr size_t kElementBytes[kPoolCount] = {8, 16, 32, 64, 128, 256, 16384};
constexpr size_t kElementsPerPage[kPoolCount] = {
    Pool8::kElementsPerPage,    Pool16::kElementsPerPage,  Pool32::kElementsPerPage,
    Pool64::kElementsPerPage,   Pool128::kElementsPerPage, Pool256::kElementsPerPage,
    Pool16384::kElementsPerPage};

// Each thread keeps a few free elements of every pool for itself, so that
// most allocations and frees of small blocks touch neither the lock nor the
// shared free lists: an empty cache takes a batch from its pool under the
// lock, an overfull one gives a batch back. A cache is a stack linked through
// the elements like a free list. Pools of elements big enough keep the
// batches given back whole and hand the newest out whole, so a thread that
// frees and allocates in turn gets back what it freed last; the others give
// and take element by element in the free list's order. The caches of a
// thread that ends go back to their pools.
struct ThreadCache {
    void* head[kPoolCount];
    int32_t count[kPoolCount];
    bool registered;  // its return at thread exit is arranged
};
constinit thread_local ThreadCache t_cache = {};

// Elements taken from a pool at once, and the most a cache keeps (beyond it,
// half goes back).
constexpr int32_t kRefill[kPoolCount] = {32, 32, 32, 32, 16, 16, 2};
constexpr int32_t kKeep[kPoolCount] = {128, 128, 128, 128, 64, 64, 4};
constexpr int kLargePool = 6;  // the 16384-byte pool
constexpr size_t kLargestSmallRequest = 256;
constexpr size_t kLargeRequest = 16384;

CBucketBase* const kPools[kPoolCount] = {
    &g_state.pools.pool8,   &g_state.pools.pool16,  &g_state.pools.pool32,   &g_state.pools.pool64,
    &g_state.pools.pool128, &g_state.pools.pool256, &g_state.pools.pool16384};

// Calls f with the concrete pool of an index (for the paths that make pages).
template <class F>
decltype(auto) WithPool(int index, F&& f) {
    switch (index) {
        case 0:
            return f(g_state.pools.pool8);
        case 1:
            return f(g_state.pools.pool16);
        case 2:
            return f(g_state.pools.pool32);
        case 3:
            return f(g_state.pools.pool64);
        case 4:
            return f(g_state.pools.pool128);
        case 5:
            return f(g_state.pools.pool256);
        default:
            return f(g_state.pools.pool16384);
    }
}

// The pool for a request size, or -1 for a heap block: 1-8 bytes pool 0,
// 9-16 pool 1, ... 129-256 pool 5, exactly 16384 pool 6.
int PoolIndexForSize(size_t size) {
    if (size == 0) return -1;
    if (size <= 8) return 0;
    if (size <= kLargestSmallRequest) return 64 - __builtin_clzll(size - 1) - 3;
    if (size == kLargeRequest) return kLargePool;
    return -1;
}

// Every request comes through here: once made, the mutex is reached by one
// load, without the once flag.
Mutex& ManagerMutex() {
    if (Mutex* made = g_state.mutex.load(std::memory_order_acquire)) return *made;
    std::call_once(g_state.mutexMade, [] {
        g_state.mutex.store(new (g_state.mutexStorage) Mutex("MemoryManagerMutex"),
                            std::memory_order_release);
    });
    return *g_state.mutex.load(std::memory_order_acquire);
}

void ReportRefusedSize(const char* what, size_t size, const char* source, int line) {
    ErrorConsole.Output("MemoryManager::%s: refused %zu bytes (limit %zu) for %s:%d\n", what, size,
                        MemoryManager::kMaxBlockBytes, source ? source : "?", line);
}

// [heap blocks] -------------------------------------------------------------

unsigned char* HeaderOf(const void* block) {
    return static_cast<unsigned char*>(const_cast<void*>(block)) - MemoryManager::kHeaderBytes;
}

int32_t HeapBlockSize(const void* block) {
    int32_t size;
    std::memcpy(&size, HeaderOf(block), sizeof size);
    return size;
}

bool MarkersInPlace(const void* block) {
    uint32_t first, second;
    std::memcpy(&first, HeaderOf(block) + 4, sizeof first);
    std::memcpy(&second, HeaderOf(block) + 8, sizeof second);
    return first == MemoryManager::kFirstMarker && second == MemoryManager::kSecondMarker;
}

void* AllocHeapBlock(size_t size) {
    if (g_state.failHeapAfter == 0) {
        g_state.failHeapAfter = -1;
        return nullptr;
    }
    if (g_state.failHeapAfter > 0) --g_state.failHeapAfter;

    auto* header = static_cast<unsigned char*>(std::malloc(size + MemoryManager::kHeaderBytes));
    if (header == nullptr) return nullptr;
    const auto size32 = static_cast<int32_t>(size);
    const uint64_t zero = 0;
    std::memcpy(header, &size32, 4);
    std::memcpy(header + 4, &MemoryManager::kFirstMarker, 4);
    std::memcpy(header + 8, &MemoryManager::kSecondMarker, 4);
    std::memcpy(header + 16, &zero, 8);
    void* block = header + MemoryManager::kHeaderBytes;
    if (!g_state.heapBlocks.Insert(block)) {
        std::free(header);
        return nullptr;
    }
    HeapStats& s = g_state.stats;
    s.bytesInUse += size32;
    s.bytesTotal += size32;
    s.bytesInUse32 += static_cast<uint32_t>(size32);
    ++s.liveBlocks;
    return block;
}

// block must just have left the heap-block set.
void FreeHeapBlock(void* block) {
    const int32_t size = HeapBlockSize(block);
    HeapStats& s = g_state.stats;
    s.bytesInUse -= size;
    s.bytesTotal -= size;
    s.bytesInUse32 -= static_cast<uint32_t>(size);
    --s.liveBlocks;
    std::free(HeaderOf(block));
}

// [pools and the threads' caches] ---------------------------------------------

// One element of the pool (a page made when none is free), or null when the
// system cannot supply a page. Under the lock.
void* TakeFromPool(int index) {
    if (void* element = kPools[index]->PopFree()) return element;
    if (!g_state.poolsMade) {
        if (!g_state.pageTable.Create()) return nullptr;
        for (CBucketBase* p : kPools) p->Init();
        g_state.poolsMade = true;
    }
    return WithPool(index, [](auto& p) { return p.Alloc(); });
}

// Gives the cache's top count elements back to their pool. Under the lock.
void ReturnFromCache(ThreadCache& cache, int index, int32_t count) {
    for (; count > 0 && cache.head[index] != nullptr; --count) {
        void* element = cache.head[index];
        cache.head[index] = CBucketBase::Link(element);
        --cache.count[index];
        kPools[index]->PushFree(element);
    }
}

// Thread exit: every element the thread kept goes back to its pool.
void ReturnThreadCache(void*) {
    MutexLock lock(ManagerMutex());
    for (int index = 0; index < kPoolCount; ++index)
        ReturnFromCache(t_cache, index, t_cache.count[index]);
}

// Arranges the return of the calling thread's cache when it ends.
void RegisterThreadCache() {
    static pthread_key_t key;
    static const bool made = pthread_key_create(&key, ReturnThreadCache) == 0;
    if (made) pthread_setspecific(key, &t_cache);
    t_cache.registered = true;
}

// Pools whose elements hold a batch's bookkeeping hand batches over whole.
constexpr bool Batched(int index) {
    return kElementBytes[index] >= CBucketBase::kBatchElementBytes;
}

// Gives half of an overfull cache back to its pool: as one batch where the
// pool takes batches (the run is cut off the cache's top outside the lock;
// its elements were just freed by this thread, so the walk meets them in the
// cache), else element by element.
__attribute__((noinline)) void ShrinkCache(int index) {
    const int32_t count = kKeep[index] / 2;
    if (Batched(index)) {
        void* head = t_cache.head[index];
        void* last = head;
        for (int32_t i = 1; i < count; ++i) last = CBucketBase::Link(last);
        t_cache.head[index] = CBucketBase::Link(last);
        t_cache.count[index] -= count;
        CBucketBase::SetLink(last, nullptr);
        MutexLock lock(ManagerMutex());
        if (!t_cache.registered) RegisterThreadCache();
        kPools[index]->PushBatch(head, count);
        return;
    }
    MutexLock lock(ManagerMutex());
    if (!t_cache.registered) RegisterThreadCache();
    ReturnFromCache(t_cache, index, count);
}

// Fills the calling thread's cache, which is empty (only the allocation path
// that found it empty calls this): with the pool's newest batch whole when
// it has one (no element is read under the lock), else with up to kRefill
// elements in the free list's order; false when not one element could be had.
__attribute__((noinline)) bool RefillCache(int index) {
    MutexLock lock(ManagerMutex());
    if (!t_cache.registered) RegisterThreadCache();
    int32_t taken = 0;
    if (void* batch = kPools[index]->PopBatch(&taken)) {
        // The cache is empty: the batch's null-terminated run becomes it.
        t_cache.head[index] = batch;
        t_cache.count[index] = taken;
        return true;
    }
    void* first = nullptr;
    void* last = nullptr;
    for (; taken < kRefill[index]; ++taken) {
        // A page is made only when the pool has nothing free at all.
        void* element = taken == 0 ? TakeFromPool(index) : kPools[index]->PopFree();
        if (element == nullptr) break;
        if (last)
            CBucketBase::SetLink(last, element);
        else
            first = element;
        last = element;
    }
    if (taken == 0) return false;
    CBucketBase::SetLink(last, t_cache.head[index]);
    t_cache.head[index] = first;
    t_cache.count[index] += taken;
    return true;
}

// Takes the top element of the calling thread's cache of the pool; the
// element size comes from the index, so no pool is read.
inline __attribute__((always_inline)) void* PopCached(ThreadCache& cache, int index, bool clear) {
    void* element = cache.head[index];
    cache.head[index] = CBucketBase::Link(element);
    --cache.count[index];
    if (clear) std::memset(element, 0, kElementBytes[index]);
    return element;
}

// The empty-cache path, kept out of line so the cached path needs no frame.
__attribute__((noinline)) void* AllocAfterRefill(int index, bool clear) {
    if (!RefillCache(index)) return nullptr;
    return PopCached(t_cache, index, clear);
}

inline __attribute__((always_inline)) void* AllocFromPool(int index, bool clear) {
    ThreadCache& cache = t_cache;
    if (__builtin_expect(cache.head[index] == nullptr, 0)) return AllocAfterRefill(index, clear);
    return PopCached(cache, index, clear);
}

int PoolIndexOf(const CBucketBase* pool) {
    const size_t bytes = pool->ElementBytes();
    return bytes == kLargeRequest ? kLargePool : __builtin_ctzll(bytes) - 3;
}

inline __attribute__((always_inline)) void FreeToPool(int index, void* block) {
    ThreadCache& cache = t_cache;
    CBucketBase::SetLink(block, cache.head[index]);
    cache.head[index] = block;
    if (__builtin_expect(++cache.count[index] > kKeep[index], 0)) ShrinkCache(index);
}

// The pool owning the element at block inside page, or null when block is
// not the start of one of the page's elements (or the page header is damaged).
CBucketBase* PoolOfElement(const void* page, const void* block) {
    CBucketBase* pool = CBucketBase::OwnerOfPage(page);
    const auto offset =
        reinterpret_cast<uintptr_t>(pool) - reinterpret_cast<uintptr_t>(&g_state.pools);
    if (offset >= sizeof g_state.pools) return nullptr;
    return pool->IsElementOf(page, block) ? pool : nullptr;
}

// A block's capacity: its element size or its requested size; 0 when the
// manager did not hand it out.
size_t CapacityLocked(const void* block) {
    if (const void* page = g_state.pageTable.Find(block)) {
        const CBucketBase* pool = PoolOfElement(page, block);
        return pool == nullptr ? 0 : pool->ElementBytes();
    }
    if (g_state.heapBlocks.Contains(block)) return static_cast<size_t>(HeapBlockSize(block));
    return 0;
}

// A block inside a pool page goes back to its pool, unless it is not the
// start of an element (a page header or a pointer into an element): taking
// that would corrupt the pool.
__attribute__((noinline, cold)) void ReportNotAnElement(const void* block) {
    ErrorConsole.Output("MemoryManager::Free: %p is not a block of a pool\n", block);
}

void FreeElement(const void* page, void* block) {
    const CBucketBase* pool = PoolOfElement(page, block);
    if (pool == nullptr) return ReportNotAnElement(block);
    FreeToPool(PoolIndexOf(pool), block);
}

// The same for a page found with its tag: the geometry comes from the pool
// index, so nothing of the page is read.
inline __attribute__((always_inline)) void FreeTaggedElement(const void* page, uint32_t tag,
                                                             void* block) {
    const int index = static_cast<int>(tag) - 1;
    const size_t bytes = kElementBytes[index];
    const uintptr_t first =
        (reinterpret_cast<uintptr_t>(page) + CBucketBase::kPageHeaderBytes + bytes - 1) &
        ~uintptr_t{bytes - 1};
    const auto at = reinterpret_cast<uintptr_t>(block);
    if (at - first >= bytes * kElementsPerPage[index] || (at & (bytes - 1)) != 0)
        return ReportNotAnElement(block);
    FreeToPool(index, block);
}

}  // namespace

bool CBucketBase::EnterPage(void* page, size_t bytes, size_t elementBytes) {
    // Called from a manager pool's AllocPage, under the manager's mutex.
    const size_t index =
        elementBytes == kLargeRequest ? kLargePool : __builtin_ctzll(elementBytes) - 3;
    static_assert(kPoolCount + 1 <= 8, "the tags fit in three bits");
    return g_state.pageTable.Insert(page, bytes, static_cast<uint32_t>(index + 1));
}

// [allocation and free] -------------------------------------------------------

void MemoryManager::Init() {
    MutexLock lock(ManagerMutex());
    if (kPassthrough) return;
    g_state.poolsOn.store(true, std::memory_order_relaxed);
#if defined(__GLIBC__)
    // The C library's own thresholds, fixed at the highest values its
    // adaptive ones reach: freed heap memory stays for the next blocks
    // instead of going back to the system and returning as fresh pages (a
    // growing block frees its old place at every step), and blocks of up to
    // 32 MiB come from the heap rather than from a mapping each.
    mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
    mallopt(M_TRIM_THRESHOLD, 64 * 1024 * 1024);
#endif
}

void MemoryManager::SetPoolsOn(bool on) {
    MutexLock lock(ManagerMutex());
    g_state.poolsOn.store(on && !kPassthrough, std::memory_order_relaxed);
}

bool MemoryManager::PoolsOn() {
    return g_state.poolsOn.load(std::memory_order_relaxed);
}

namespace {

// A heap block, or null for a refused size or when the system has no memory.
__attribute__((noinline)) void* AllocFromHeap(size_t size, const char* source, int line,
                                              bool clear) {
    if (size == 0) return nullptr;
    if (size > MemoryManager::kMaxBlockBytes) {
        ReportRefusedSize("Alloc", size, source, line);
        return nullptr;
    }
    void* block;
    {
        MutexLock lock(ManagerMutex());
        block = AllocHeapBlock(size);
    }
    // Heap blocks are cleared outside the lock: no other thread knows them yet.
    if (clear && block != nullptr) std::memset(block, 0, size);
    return block;
}

}  // namespace

void* MemoryManager::Alloc(size_t size, const char* source, int line, bool clear) {
    // Sizes 1-256 and 16384 go to the pools while they are on.
    if ((size - 1 < kLargestSmallRequest || size == kLargeRequest) &&
        g_state.poolsOn.load(std::memory_order_relaxed))
        return AllocFromPool(PoolIndexForSize(size), clear);
    return AllocFromHeap(size, source, line, clear);
}

namespace {

// Everything but a pool element the index knows: under the lock, out of line
// so the pool path needs no frame.
__attribute__((noinline)) void FreeLocked(void* block, bool unknown) {
    MutexLock lock(ManagerMutex());
    if (unknown) {
        if (const void* page = g_state.pageTable.Find(block)) {
            FreeElement(page, block);
            return;
        }
    }
    if (g_state.heapBlocks.Erase(block)) {
        FreeHeapBlock(block);
        return;
    }
    // Memory the system allocator handed out directly.
    std::free(block);
}

}  // namespace

void MemoryManager::Free(void* block) {
    if (block == nullptr) return;
    // A pool element is found without the lock: pages and their headers
    // never change once entered.
    const CPageTable::FastResult fast = g_state.pageTable.FindFast(block);
    if (__builtin_expect(fast.page != nullptr, 1))
        return FreeTaggedElement(fast.page, fast.tag, block);
    FreeLocked(block, fast.unknown);
}

namespace {

// Grows a block of capacity bytes to size bytes: a new block takes the old
// bytes and is zero beyond them; the old block is freed. A pool element is
// cleared whole as it is taken, a heap block only past the old bytes. Under
// the lock.
void* GrowLocked(void* block, size_t capacity, size_t size, const char* source, int line) {
    const bool pooled =
        g_state.poolsOn.load(std::memory_order_relaxed) && PoolIndexForSize(size) >= 0;
    auto* grown = static_cast<unsigned char*>(MemoryManager::Alloc(size, source, line, pooled));
    if (grown == nullptr) return nullptr;
    std::memcpy(grown, block, capacity);
    if (!pooled) std::memset(grown + capacity, 0, size - capacity);
    MemoryManager::Free(block);
    return grown;
}

}  // namespace

void* MemoryManager::Realloc(void* block, size_t size, const char* source, int line) {
    if (block == nullptr) return size == 0 ? nullptr : Alloc(size, source, line, true);
    if (size > kMaxBlockBytes) {
        ReportRefusedSize("Realloc", size, source, line);
        return nullptr;
    }
    MutexLock lock(ManagerMutex());
    const size_t capacity = CapacityLocked(block);
    if (capacity == 0) {
        ReleaseConsole.Output("Why are we reallocing a block that we didn't alloc?!\n");
        std::abort();
    }
    if (capacity >= size) return block;
    return GrowLocked(block, capacity, size, source, line);
}

void MemoryManager::Resize(void** block, size_t size, const char* source, int line) {
    *block = Realloc(*block, size, source, line);
}

// [lookups and statistics] ----------------------------------------------------

bool MemoryManager::IsAllocated(const void* block) {
    if (block == nullptr) return false;
    MutexLock lock(ManagerMutex());
    // The set proves the header exists before it is read; the markers then
    // catch a header that the caller has overwritten.
    return g_state.heapBlocks.Contains(block) && MarkersInPlace(block);
}

size_t MemoryManager::PoolElementSize(size_t size) {
    const int index = PoolIndexForSize(size);
    return index < 0 ? 0 : kPools[index]->ElementBytes();
}

int32_t MemoryManager::FreeInPool(size_t size) {
    const int index = PoolIndexForSize(size);
    if (index < 0) return 0;
    MutexLock lock(ManagerMutex());
    return kPools[index]->FreeCount() + t_cache.count[index];
}

size_t MemoryManager::SizeOf(const void* block) {
    if (block == nullptr) return 0;
    MutexLock lock(ManagerMutex());
    return CapacityLocked(block);
}

void MemoryManager::ValidateBuckets() {
    MutexLock lock(ManagerMutex());
    for (const CBucketBase* pool : kPools) pool->Validate();
    for (int index = 0; index < kPoolCount; ++index) {
        int64_t linked = 0;
        for (void* e = t_cache.head[index]; e != nullptr; e = CBucketBase::Link(e), ++linked) {
            const void* page = g_state.pageTable.Find(e);
            if (page == nullptr || PoolOfElement(page, e) != kPools[index])
                CBucketBase::ReportStrayElement(e, kPools[index]->ElementBytes());
        }
        if (linked != t_cache.count[index])
            CBucketBase::ReportMiscountedRun(t_cache.head[index], kPools[index]->ElementBytes(),
                                             t_cache.count[index], linked);
    }
}

int64_t MemoryManager::BytesInUse() {
    MutexLock lock(ManagerMutex());
    return g_state.stats.bytesInUse;
}

int32_t MemoryManager::HeapBlockCount() {
    MutexLock lock(ManagerMutex());
    return g_state.stats.liveBlocks;
}

void MemoryManager::DumpTotal() {
    int32_t bytes32;
    int64_t bytes;
    {
        MutexLock lock(ManagerMutex());
        bytes32 = static_cast<int32_t>(g_state.stats.bytesInUse32);
        bytes = g_state.stats.bytesInUse;
    }
    ErrorConsole.Output("Total memory used = %d(0x%08lx) bytes\n", bytes32,
                        static_cast<unsigned long>(bytes));
}

void MemoryManager::FailHeapAfter(int64_t count) {
    MutexLock lock(ManagerMutex());
    g_state.failHeapAfter = count < 0 ? -1 : count;
}

void MemoryManager::PushContext(const char*) {}
void MemoryManager::PopContext() {}
void MemoryManager::DumpStats(int, const char*) {}
void MemoryManager::Tick() {
    ++g_state.frames;
}
void MemoryManager::NotePageAlloc(size_t, size_t) {}
void MemoryManager::LogEvent(const char*, ...) {}
