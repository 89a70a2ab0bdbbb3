/*
 * Finds and reads the files that resources ask for at run time, and recognises image formats by
 * signature. The lookup turns web addresses away before it touches the disk, while the reader
 * hands back an owning block whose length is zero whenever the block is null.
 */
#include "engine/data/resource_files.h"

#include <cstring>

#include "engine/runtime/console.h"
#include "engine/support/async_requests.h"
#include "engine/support/ds_map.h"
#include "engine/support/file_paths.h"

// The match is case-sensitive and needs the prefix at the very start.
bool ResourceIsWebAddress(const char* name) {
    return name &&
           (std::strncmp(name, "http://", 7) == 0 || std::strncmp(name, "https://", 8) == 0);
}

int32_t ResourceImageLoadedEvent(const std::string& url, int32_t index, int32_t httpStatus,
                                 int32_t received, int32_t* map) {
    const DsMapPair pairs[] = {
        {"filename", 0.0, url.c_str()},
        {"id", static_cast<double>(index), nullptr},
        {"http_status", static_cast<double>(httpStatus), nullptr},
        {"status", received > 0 ? 0.0 : -1.0, nullptr},
    };
    *map = CreateDsMapFromPairs(pairs, 4);
    return ASYNC_EVENT_IMAGE_LOADED;
}

bool ResourceFileFound(const char* kind, const char* name) {
    if (!name) return false;
    if (ResourceIsWebAddress(name)) {
        DebugConsole.Output("%s: %s is not fetched by this runner\n", kind, name);
        return false;
    }
    return FileExistsSaveOrBundle(name);
}

ResourceBlock ReadResourceFile(const char* name, size_t* length) {
    *length = 0;
    if (!name) return nullptr;
    int64_t n = 0;
    // Owned from here on, so the early return for an empty file also frees the block.
    ResourceBlock data(static_cast<uint8_t*>(ReadSaveOrBundleFile(name, &n)));
    if (!data || n <= 0) return nullptr;
    *length = static_cast<size_t>(n);
    return data;
}

// The length test comes first in each signature check, so short data is never read past its end.
bool IsJpegData(const uint8_t* d, size_t n) {
    return n >= 3 && d[0] == 0xFF && d[1] == 0xD8 && d[2] == 0xFF;
}

bool IsGifData(const uint8_t* d, size_t n) {
    // The shared start of "GIF87a" and "GIF89a".
    return n >= 4 && std::memcmp(d, "GIF8", 4) == 0;
}

bool IsPngData(const uint8_t* d, size_t n) {
    return n >= 4 && d[0] == 0x89 && std::memcmp(d + 1, "PNG", 3) == 0;
}
