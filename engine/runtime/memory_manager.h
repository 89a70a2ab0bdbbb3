// The process-wide memory manager: every engine allocation goes through it.
// Small requests (1-256 bytes) and exactly 16384 bytes come from fixed-size
// block pools; everything else from the system heap behind a 32-byte header.
#pragma once

#include <cstddef>
#include <cstdint>

class MemoryManager {
public:
    // Switches the pools on. Before this every request is a heap block.
    static void Init();

    // A block of at least size bytes, or null for size 0 or above INT32_MAX.
    // clear zeroes the first size bytes. source/line label the caller.
    static void* Alloc(size_t size, const char* source, int line, bool clear);
    static void Free(void* block);
    // Grows a block, keeping its contents; never shrinks. Null block allocates
    // a cleared one.
    static void* Realloc(void* block, size_t size, const char* source, int line);
    static void Resize(void** block, size_t size, const char* source, int line);
    // True when block carries a heap-block header (not for pool elements).
    static bool IsAllocated(const void* block);

    // Heap statistics (pool elements are not counted).
    static int64_t BytesInUse();
    static int32_t HeapBlockCount();
    static void DumpTotal();

    // Hooks that only label or count; kept so callers read as intended.
    static void PushContext(const char* label);
    static void PopContext();
    static void DumpStats(int level, const char* title);
    static void Tick();
    static void* CurrentContext() { return nullptr; }
    static void NotePageAlloc(size_t pageSize, size_t elementSize);
    static void LogEvent(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
};

// Shorthands that pass the calling file and line.
#define VT_ALLOC(size) MemoryManager::Alloc((size), __FILE__, __LINE__, true)
#define VT_REALLOC(block, size) MemoryManager::Realloc((block), (size), __FILE__, __LINE__)
#define VT_FREE(block) MemoryManager::Free(block)
