// Placeholder back end: plain malloc with the manager's interface. The pooled
// manager replaces this file.
#include "engine/runtime/memory_manager.h"

#include <cstdlib>
#include <cstring>

#include "engine/runtime/console.h"

void MemoryManager::Init() {}

void* MemoryManager::Alloc(size_t size, const char*, int, bool clear) {
    if (size == 0 || size > INT32_MAX) return nullptr;
    void* p = std::malloc(size);
    if (p && clear) std::memset(p, 0, size);
    return p;
}

void MemoryManager::Free(void* block) { std::free(block); }

void* MemoryManager::Realloc(void* block, size_t size, const char* source, int line) {
    if (!block) return Alloc(size, source, line, true);
    if (size == 0) return block;
    if (size > INT32_MAX) return nullptr;
    return std::realloc(block, size);
}

void MemoryManager::Resize(void** block, size_t size, const char* source, int line) {
    *block = Realloc(*block, size, source, line);
}

bool MemoryManager::IsAllocated(const void*) { return false; }
int64_t MemoryManager::BytesInUse() { return 0; }
int32_t MemoryManager::HeapBlockCount() { return 0; }
void MemoryManager::DumpTotal() {}
void MemoryManager::PushContext(const char*) {}
void MemoryManager::PopContext() {}
void MemoryManager::DumpStats(int, const char*) {}
void MemoryManager::Tick() {}
void MemoryManager::NotePageAlloc(size_t, size_t) {}
void MemoryManager::LogEvent(const char*, ...) {}
