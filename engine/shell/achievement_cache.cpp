#include "engine/shell/achievement_cache.h"

#include <cstring>

#include "engine/runtime/memory_manager.h"
#include "engine/support/save_area.h"

CAchievementCache AchievementCache;

namespace {

int32_t ReadLE32(const uint8_t* p) {
    return static_cast<int32_t>(static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
                                static_cast<uint32_t>(p[2]) << 16 |
                                static_cast<uint32_t>(p[3]) << 24);
}

void PutLE32(std::vector<uint8_t>& out, int32_t v) {
    const uint32_t u = static_cast<uint32_t>(v);
    for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<uint8_t>(u >> shift));
}

// Parses the records of the file image into the list; true when any was added.
bool ReadRecords(const uint8_t* data, size_t size) {
    bool added = false;
    size_t p = 0;
    while (p < size) {
        if (size - p < 4) break;
        const int32_t kind = ReadLE32(data + p);
        const uint8_t* text = data + p + 4;
        const void* zero = std::memchr(text, 0, size - p - 4);
        if (!zero) break;
        const size_t n = static_cast<size_t>(static_cast<const uint8_t*>(zero) - text);
        // kind, text, zero and value: n + 9 bytes.
        if (size - p < n + 9) break;
        if (AchievementCache.entries.size() <= kAchievementCacheLimit) {
            AchievementCacheEntry entry;
            entry.kind = kind;
            entry.text.assign(reinterpret_cast<const char*>(text), n);
            std::memcpy(entry.value, text + n + 1, 4);
            AchievementCache.entries.push_back(std::move(entry));
            added = true;
        }
        p += n + 9;
    }
    return added;
}

}  // namespace

std::string AchievementCache_FileName() {
    return std::string(kAchievementPlayerName) + "achievementcache.dat";
}

void AchievementCache_Load() {
    if (!AchievementCache.entries.empty()) return;
    const std::string name = AchievementCache_FileName();
    if (!SaveFileExists(name.c_str())) return;
    int64_t length = 0;
    void* data = ReadSaveFile(name.c_str(), &length);
    if (!data) return;
    const bool added = ReadRecords(static_cast<const uint8_t*>(data), static_cast<size_t>(length));
    MemoryManager::Free(data);
    // Each appended entry is on file again, so a file cut at the limit stays cut.
    if (added) AchievementCache_Write();
}

std::vector<uint8_t> AchievementCache_Image() {
    std::vector<uint8_t> out;
    for (const AchievementCacheEntry& e : AchievementCache.entries) {
        PutLE32(out, e.kind);
        out.insert(out.end(), e.text.begin(), e.text.end());
        out.push_back(0);
        out.insert(out.end(), e.value, e.value + 4);
    }
    return out;
}

void AchievementCache_Write() {
    const std::vector<uint8_t> image = AchievementCache_Image();
    if (image.empty()) return;
    WriteSaveFile(AchievementCache_FileName().c_str(), image.data(), image.size());
}

void AchievementCache_Service() {
    // Posts go out only through an achievement service, which this platform
    // lacks (available stays false): the list is kept as it is.
}

void AchievementCache_Clear() {
    AchievementCache.entries.clear();
}
