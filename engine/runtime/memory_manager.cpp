// The pooled memory manager: seven pools for small and 16384-byte requests,
// heap blocks with a 32-byte header for the rest, heap statistics, and the
// no-op hooks other modules call. Depends on the pools (bucket.h), the page
// table, the heap-block set, Mutex and the consoles.
#include "engine/runtime/memory_manager.h"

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

    // Read and written only under the manager's mutex, like the pools.
    bool poolsOn = false;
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

// --- heap blocks ----------------------------------------------------------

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

// --- pools ----------------------------------------------------------------

void* AllocFromPool(int index, bool clear) {
    CBucketBase* pool = kPools[index];
    void* element = pool->PopFree();
    if (element == nullptr) {
        if (!g_state.poolsMade) {
            if (!g_state.pageTable.Create()) return nullptr;
            for (CBucketBase* p : kPools) p->Init();
            g_state.poolsMade = true;
        }
        element = WithPool(index, [](auto& p) { return p.Alloc(); });
        if (element == nullptr) return nullptr;
    }
    if (clear) std::memset(element, 0, pool->ElementBytes());
    return element;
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

}  // namespace

bool CBucketBase::EnterPage(void* page, size_t bytes) {
    // Called from a manager pool's AllocPage, under the manager's mutex.
    return g_state.pageTable.Insert(page, bytes);
}

void MemoryManager::Init() {
    MutexLock lock(ManagerMutex());
    if (!kPassthrough) g_state.poolsOn = true;
}

void MemoryManager::SetPoolsOn(bool on) {
    MutexLock lock(ManagerMutex());
    g_state.poolsOn = on && !kPassthrough;
}

bool MemoryManager::PoolsOn() {
    MutexLock lock(ManagerMutex());
    return g_state.poolsOn;
}

void* MemoryManager::Alloc(size_t size, const char* source, int line, bool clear) {
    if (size == 0) return nullptr;
    if (size > kMaxBlockBytes) {
        ReportRefusedSize("Alloc", size, source, line);
        return nullptr;
    }
    void* block;
    bool heap = true;
    {
        MutexLock lock(ManagerMutex());
        const int index = g_state.poolsOn ? PoolIndexForSize(size) : -1;
        if (index >= 0) {
            heap = false;
            block = AllocFromPool(index, clear);
        } else {
            block = AllocHeapBlock(size);
        }
    }
    // Heap blocks are cleared outside the lock: no other thread knows them yet.
    if (heap && clear && block != nullptr) std::memset(block, 0, size);
    return block;
}

void MemoryManager::Free(void* block) {
    if (block == nullptr) return;
    MutexLock lock(ManagerMutex());
    if (const void* page = g_state.pageTable.Find(block)) {
        CBucketBase* pool = PoolOfElement(page, block);
        if (pool == nullptr) {
            // Inside a pool page but not an element start (a page header or a
            // pointer into an element): taking it would corrupt the pool.
            ErrorConsole.Output("MemoryManager::Free: %p is not a block of a pool\n", block);
            return;
        }
        pool->PushFree(block);
        return;
    }
    if (g_state.heapBlocks.Erase(block)) {
        FreeHeapBlock(block);
        return;
    }
    // Memory the system allocator handed out directly.
    std::free(block);
}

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
    void* grown = Alloc(size, source, line, true);
    if (grown == nullptr) return nullptr;
    std::memcpy(grown, block, capacity);
    Free(block);
    return grown;
}

void MemoryManager::Resize(void** block, size_t size, const char* source, int line) {
    *block = Realloc(*block, size, source, line);
}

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
    return kPools[index]->FreeCount();
}

size_t MemoryManager::SizeOf(const void* block) {
    if (block == nullptr) return 0;
    MutexLock lock(ManagerMutex());
    return CapacityLocked(block);
}

void MemoryManager::ValidateBuckets() {
    MutexLock lock(ManagerMutex());
    for (const CBucketBase* pool : kPools) pool->Validate();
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
