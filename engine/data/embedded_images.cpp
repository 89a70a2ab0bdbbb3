#include "engine/data/embedded_images.h"

#include "engine/graphics/texture_table.h"
#include "engine/runtime/data_view.h"

namespace {

// The table in use (not owned; null when none was accepted), its entry count
// and the sum of its entry sizes; or, until the first look at it, the
// function that makes it (this runner's table is made only when an image is
// wanted).
struct EmbeddedImagesState {
    const uint8_t* table = nullptr;
    int32_t count = 0;
    int64_t totalSize = 0;
    const uint8_t* (*make)(size_t* size) = nullptr;
};
EmbeddedImagesState g_embedded;

// The state, with a table still to be made made first.
const EmbeddedImagesState& Current() {
    if (g_embedded.make) {
        size_t size = 0;
        const uint8_t* table = g_embedded.make(&size);
        EmbeddedImages_Init(table, size);
    }
    return g_embedded;
}

}  // namespace

void EmbeddedImages_Init(const uint8_t* table, size_t size) {
    g_embedded.make = nullptr;
    g_embedded.table = nullptr;
    g_embedded.count = 0;
    g_embedded.totalSize = 0;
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
    g_embedded.table = table;
    g_embedded.count = count;
    g_embedded.totalSize = total;
}

void EmbeddedImages_InitWhenWanted(const uint8_t* (*make)(size_t* size)) {
    EmbeddedImages_Init(nullptr, 0);
    g_embedded.make = make;
}

const uint8_t* EmbeddedImage_GetData(int32_t n) {
    const EmbeddedImagesState& e = Current();
    if (!e.table || n < 0 || n >= e.count) return nullptr;
    CDataView v(e.table, 8 + 8 * static_cast<size_t>(e.count));
    return e.table + v.U32(8 + 8 * static_cast<size_t>(n), "offset");
}

int32_t EmbeddedImage_GetSize(int32_t n) {
    const EmbeddedImagesState& e = Current();
    if (!e.table || n < 0 || n >= e.count) return 0;
    CDataView v(e.table, 8 + 8 * static_cast<size_t>(e.count));
    return v.I32(4 + 8 * static_cast<size_t>(n), "size");
}

int32_t EmbeddedImage_CreateTexture(int32_t n) {
    return GR_Texture_Create_From_Data(EmbeddedImage_GetData(n), EmbeddedImage_GetSize(n));
}

bool EmbeddedImages_Contains(const void* p) {
    // A table not made yet holds nothing anyone could point into.
    if (g_embedded.make || !g_embedded.table || !p) return false;
    const uint8_t* b = static_cast<const uint8_t*>(p);
    return b >= g_embedded.table && b - g_embedded.table < g_embedded.totalSize;
}
