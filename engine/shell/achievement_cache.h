// The achievement cache: posts of achievements and scores still to be
// delivered to the platform's achievement service, kept in the save area so
// that they survive a restart. This platform has no such service: the file is
// read into memory at start-up and written back at shutdown.
//
// File "playerachievementcache.dat" (the player name, then
// "achievementcache.dat"): records back to back, no header, no count:
//   0      int32 LE  kind
//   4      n + 1     text, n bytes and a terminating zero
//   n + 5  int32 LE  value (its four bytes as stored)
// A final record whose text has no zero, or whose value runs past the end,
// is not read. At most 2049 entries are kept: one is appended only while the
// list holds 2048 or fewer.
//
// Main thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct AchievementCacheEntry {
    int32_t kind = 0;
    std::string text;
    uint8_t value[4] = {};
};

struct CAchievementCache {
    std::vector<AchievementCacheEntry> entries;
    // Whether the platform offers an achievement service (never here).
    bool available = false;
};
extern CAchievementCache AchievementCache;

constexpr const char kAchievementPlayerName[] = "player";
// An entry is appended only while the list holds this many or fewer.
constexpr size_t kAchievementCacheLimit = 2048;

// The cache file's name in the save area.
std::string AchievementCache_FileName();
// Start-up: nothing when the list has entries; otherwise the file's records
// are appended (within the limit) and, when any was, the file is written back
// with them. A missing file leaves the list empty.
void AchievementCache_Load();
// The whole list as the file's bytes.
std::vector<uint8_t> AchievementCache_Image();
// Writes the list as the whole file; an empty list leaves the file as it is.
void AchievementCache_Write();
// The per-step service: delivers nothing without an achievement service.
void AchievementCache_Service();
// The list emptied (shutdown, tests).
void AchievementCache_Clear();
