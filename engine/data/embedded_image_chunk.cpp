// The "EMBI" chunk: images of the data file found by name (particle shape
// replacements).
#include <cstring>
#include <vector>

#include "engine/data/embedded_images.h"
#include "engine/graphics/page_entry.h"
#include "engine/runtime/console.h"
#include "engine/runtime/data_view.h"

namespace {

struct EmbeddedImageChunkState {
    std::vector<EmbeddedImage> images;
};
EmbeddedImageChunkState g_embi;

constexpr uint32_t kVersion = 1;

}  // namespace

// Returning true means loading may go on, not that images were found: an unknown version also
// returns true, with an empty list. False is kept for data the view rejects.
bool GR_Texture_Load_Embedded_Images(CDataView& v) {
    // Cleared before anything is read, so every early return leaves the list empty instead of
    // holding pointers from an earlier load.
    g_embi.images.clear();
    const size_t body = v.ChunkBegin();
    const uint32_t version = v.U32(body, "embedded image version");
    if (v.Failed()) return false;
    if (version != kVersion) {
        DebugConsole.Output("EMBI: version %u is not read\n", version);
        return true;
    }
    const uint32_t count = v.ListCount(body + 4, 8, "embedded image count");
    if (v.Failed()) return false;
    // Records are gathered in a local list and moved over only when all have passed, so one bad
    // record means that none is kept.
    std::vector<EmbeddedImage> images(count);
    for (uint32_t i = 0; i < count; ++i) {
        // Two words, version and count, come before the records, and each record is two words:
        // record 0 is at body + 8, record 2 at body + 24.
        const size_t at = body + 8 + 8 * size_t{i};
        images[i].name = v.String(v.U32(at, "embedded image name"), "embedded image name");
        const uint32_t entry = v.RecordAt(v.U32(at + 4, "embedded image entry"),
                                          sizeof(ZKTPageEntry), "embedded image entry");
        images[i].entry =
            entry ? reinterpret_cast<const ZKTPageEntry*>(v.Image() + entry) : nullptr;
        if (v.Failed()) return false;
    }
    g_embi.images = std::move(images);
    return true;
}

// The first match in file order wins, so among duplicate names the later ones are never returned.
// With bySubstring an empty name matches the first named image. The result points into the list
// and is stale after the next load or clear.
const EmbeddedImage* GR_Texture_Find_Embedded_Image(const char* name, bool bySubstring) {
    if (!name) return nullptr;
    for (const EmbeddedImage& image : g_embi.images) {
        if (!image.name) continue;
        if (bySubstring ? std::strstr(image.name, name) != nullptr
                        : std::strcmp(image.name, name) == 0)
            return &image;
    }
    return nullptr;
}

int32_t GR_Texture_Embedded_Image_Count() {
    return static_cast<int32_t>(g_embi.images.size());
}

void GR_Texture_Clear_Embedded_Images() {
    g_embi.images.clear();
}
