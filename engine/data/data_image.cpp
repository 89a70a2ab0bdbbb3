#include "engine/data/data_image.h"

#include <cstring>

#include "engine/runtime/memory_manager.h"

namespace {
// The image block (a memory-manager block the module owns) and its size.
struct DataImageState {
    uint8_t* start = nullptr;
    size_t size = 0;
};
DataImageState g_image;
}  // namespace

bool DataImage_CopyFrom(const void* data, size_t size) {
    DataImage_Release();
    // At least one byte, so that an empty file still has an image.
    void* block = MemoryManager::Alloc(size ? size : 1, __FILE__, __LINE__, false);
    if (!block) return false;
    if (size) std::memcpy(block, data, size);
    DataImage_Adopt(block, size);
    return true;
}

void DataImage_Adopt(void* block, size_t size) {
    if (g_image.start && g_image.start != block) MemoryManager::Free(g_image.start);
    g_image.start = static_cast<uint8_t*>(block);
    g_image.size = block ? size : 0;
}

void DataImage_Release() {
    if (g_image.start) MemoryManager::Free(g_image.start);
    g_image.start = nullptr;
    g_image.size = 0;
}

uint8_t* DataImage_Start() {
    return g_image.start;
}

size_t DataImage_Size() {
    return g_image.size;
}

bool IsGameDataPointer(const void* p) {
    if (!g_image.start || !p) return false;
    const uintptr_t a = reinterpret_cast<uintptr_t>(p);
    const uintptr_t s = reinterpret_cast<uintptr_t>(g_image.start);
    return a >= s && a - s < g_image.size;
}
