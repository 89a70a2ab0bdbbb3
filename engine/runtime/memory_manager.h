// The process-wide memory manager: every engine allocation goes through it.
// Requests of 1-256 bytes and of exactly 16384 bytes come from seven
// fixed-size block pools (bucket.h); every other size is a heap block: a
// system allocation of size + 32 bytes whose first 32 bytes are a header.
//
// Heap block header (the caller's bytes follow it directly):
//   [0, 4)    int32 requested size
//   [4, 8)    0xDEADC0DE
//   [8, 12)   0xBAADB00B
//   [12, 16)  not written
//   [16, 24)  zero
//   [24, 32)  not written
//
// One recursive mutex ("MemoryManagerMutex") guards the pools, the heap
// blocks and the statistics, so any thread may allocate; Realloc re-enters
// it through Alloc and Free. Each thread keeps a few free elements of every
// pool for itself (taken and given back in batches under the mutex, and
// returned when the thread ends), so most small allocations and frees take
// no lock; a block's pool is found in constant time without it.
// FreeInPool counts the calling thread's kept elements as free.
// Built with VT_MM_PASSTHROUGH the pools stay off and every request is a heap
// block, so address sanitizers see each block as its own system allocation.
#pragma once

#include <cstddef>
#include <cstdint>

class MemoryManager {
public:
    // Larger requests are refused (null and a log line): block sizes are
    // 32-bit in the header and in every caller's arithmetic.
    static constexpr size_t kMaxBlockBytes = INT32_MAX;
    static constexpr uint32_t kFirstMarker = 0xDEADC0DE;
    static constexpr uint32_t kSecondMarker = 0xBAADB00B;
    static constexpr size_t kHeaderBytes = 32;

    // Switches the pools on; until then every request is a heap block, and
    // such blocks stay valid afterwards. Calling it again changes nothing.
    static void Init();
    // The pools-on switch itself (start-up sets it directly). Switching the
    // pools off sends new requests to the heap; pool elements already handed
    // out stay valid. Ignored in the passthrough build.
    static void SetPoolsOn(bool on);
    static bool PoolsOn();

    // A block of at least size bytes, or null for size 0, for a size above
    // kMaxBlockBytes, or when the system has no memory. clear zeroes the first
    // size bytes (a pool element is zeroed whole). source/line label the caller.
    static void* Alloc(size_t size, const char* source, int line, bool clear);
    // Gives a block back; null is ignored. Memory the manager did not hand out
    // goes to the system allocator's free, so callers guard pointers into
    // loaded data with IsAllocated or their own range test.
    static void Free(void* block);
    // A block of at least size bytes holding the old contents; bytes beyond
    // them are zero. A block never shrinks: when its capacity (element size,
    // or requested size of a heap block) holds size, the same block comes
    // back, and size 0 returns it without freeing it. A null block gives a
    // cleared new one. Null, with the old block untouched, when the size is
    // above kMaxBlockBytes or the system cannot supply the larger block. A
    // block the manager never handed out aborts the process.
    static void* Realloc(void* block, size_t size, const char* source, int line);
    // *block = Realloc(*block, size, ...): on failure *block becomes null.
    static void Resize(void** block, size_t size, const char* source, int line);
    // True when block is a live heap block (not for null, pool elements or
    // anything the manager did not hand out). Only addresses the manager knows
    // as heap blocks have their header read.
    static bool IsAllocated(const void* block);

    // Lookups. PoolElementSize: the element size of the pool a request of
    // size bytes goes to when the pools are on, 0 when it goes to the heap.
    // FreeInPool: the free-list length of that pool with the elements the
    // calling thread keeps (0 for heap sizes).
    // SizeOf: a block's capacity (element size or requested size), 0 for
    // memory the manager did not hand out.
    static size_t PoolElementSize(size_t size);
    static int32_t FreeInPool(size_t size);
    static size_t SizeOf(const void* block);
    // Checks every pool's free list (CBucket::Validate).
    static void ValidateBuckets();

    // Heap statistics (pool elements are not counted).
    static int64_t BytesInUse();
    static int32_t HeapBlockCount();
    // "Total memory used = %d(0x%08lx) bytes\n" on the ErrorConsole.
    static void DumpTotal();

    // Hooks that only label or count; kept so callers read as intended.
    static void PushContext(const char* label);
    static void PopContext();
    static void DumpStats(int level, const char* title);
    static void Tick();
    static void* CurrentContext() { return nullptr; }
    static void NotePageAlloc(size_t pageSize, size_t elementSize);
    static void LogEvent(const char* fmt, ...) __attribute__((format(printf, 1, 2)));

    // Test switch: the heap-block request that comes after `count` more
    // successful ones fails as if the system had no memory; a negative count
    // switches it off.
    static void FailHeapAfter(int64_t count);
};

// Shorthands that pass the calling file and line.
#define VT_ALLOC(size) MemoryManager::Alloc((size), __FILE__, __LINE__, true)
#define VT_REALLOC(block, size) MemoryManager::Realloc((block), (size), __FILE__, __LINE__)
#define VT_FREE(block) MemoryManager::Free(block)
