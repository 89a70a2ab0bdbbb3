#include "engine/data/embedded_images.h"

#include "engine/graphics/graphics_stub.h"
#include "engine/runtime/data_view.h"

namespace {

const uint8_t* g_table = nullptr;
int32_t g_count = 0;
int64_t g_totalSize = 0;

}  // namespace

void EmbeddedImages_Init(const uint8_t* table, size_t size) {
    g_table = nullptr;
    g_count = 0;
    g_totalSize = 0;
    if (!table) return;
    CDataView v(table, size);
    const int32_t count = v.I32(0, "count");
    if (v.Failed() || count < 0 || static_cast<uint64_t>(count) > (size - 4) / 8) return;
    int64_t total = 0;
    for (int32_t i = 0; i < count; ++i) {
        const int32_t entrySize = v.I32(4 + 8 * static_cast<size_t>(i), "size");
        const int32_t offset = v.I32(8 + 8 * static_cast<size_t>(i), "offset");
        if (entrySize < 0 || offset < 0 ||
            !v.InImage(static_cast<size_t>(offset), static_cast<size_t>(entrySize)))
            return;
        total += entrySize;
    }
    g_table = table;
    g_count = count;
    g_totalSize = total;
}

const uint8_t* EmbeddedImage_GetData(int32_t n) {
    if (!g_table || n < 0 || n >= g_count) return nullptr;
    CDataView v(g_table, 8 + 8 * static_cast<size_t>(g_count));
    return g_table + v.U32(8 + 8 * static_cast<size_t>(n), "offset");
}

int32_t EmbeddedImage_GetSize(int32_t n) {
    if (!g_table || n < 0 || n >= g_count) return 0;
    CDataView v(g_table, 8 + 8 * static_cast<size_t>(g_count));
    return v.I32(4 + 8 * static_cast<size_t>(n), "size");
}

int32_t EmbeddedImage_CreateTexture(int32_t n) {
    return GR_Texture_Create_From_Data(EmbeddedImage_GetData(n), EmbeddedImage_GetSize(n));
}

bool EmbeddedImages_Contains(const void* p) {
    if (!g_table || !p) return false;
    const uint8_t* b = static_cast<const uint8_t*>(p);
    return b >= g_table && b - g_table < g_totalSize;
}
