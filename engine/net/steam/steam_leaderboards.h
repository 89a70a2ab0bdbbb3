// Steam leaderboards, addressed by name.
//
// The table keeps every board the client has been asked for: requested
// (found false) until the client answers with its handle (found) or says it
// does not exist (the entry is removed, so a later request asks again).
// Uploads and downloads for a board not yet found wait in a queue, newest
// first, and are sent in queue order when it is found; when the board does
// not exist the queued uploads are dropped and the queued downloads end with
// a "leaderboard_download" event of status -1. Every upload ends with a
// "leaderboard_upload" event carrying its post id (a counter of its own,
// from 1), every download with a "leaderboard_download" event carrying the
// entries as a JSON text.
//
// Board names are kept whole, so names of 128 bytes or more (which the
// client's 128-byte name fields cannot hold) are refused with a log line.
// A lookup that fails for I/O is asked again after a growing wait, a few
// times; then the board's queued requests are dropped as for a board that
// does not exist.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/net/steam/steam_api.h"

struct HTTP_REQ_CONTEXT;
class CLeaderboardFindHandler;

// Longest board name in bytes.
constexpr size_t kLeaderboardNameMax = 127;
// Most entries a download hands to scripts.
constexpr int32_t kLeaderboardDownloadMax = 100;
// Upload details: at most this many bytes of the buffer.
constexpr int32_t kLeaderboardDetailBytesMax = 256;
// A lookup failing for I/O is asked again at most this many times, the
// first after kLeaderboardRetryFirstWait game steps, each later wait twice
// the one before.
constexpr int32_t kLeaderboardFindRetries = 5;
constexpr int32_t kLeaderboardRetryFirstWait = 4;

struct LeaderboardTableEntry {
    SteamLeaderboard_t handle = 0;
    std::string name;
    bool found = false;
    bool createRequested = false;
};

struct LeaderboardRequest {
    std::string name;
    bool isPost = false;
    int32_t requestType = 0;  // downloads: 0 global, 1 around the user, 2 friends
    int32_t score = 0;
    int32_t rangeStart = 0;
    int32_t rangeEnd = 0;
    int32_t asyncId = -1;  // downloads: their pending operation's id
    int32_t postId = 0;
    std::vector<int32_t> details;
};

struct CSteamLeaderboards {
    std::vector<LeaderboardTableEntry> table;
    // Head first: new requests go in front.
    std::vector<std::unique_ptr<LeaderboardRequest>> queue;
    int32_t nextPostId = 1;
    // Lookups waiting to be asked again after an I/O failure.
    std::vector<CLeaderboardFindHandler*> retrying;
};
extern CSteamLeaderboards SteamLeaderboards;

void Steam_Leaderboards_Init();
void Steam_Leaderboards_Shutdown();
// From the tick: asks again the lookups whose wait is over.
void Steam_Leaderboards_Tick();

// 1 when asked for (or already known), 0 when not logged on or the name is
// too long.
int32_t Steam_CreateLeaderboard(const char* name, int32_t sortMethod, int32_t displayType);
// The post id, or -1 (not logged on, name too long). Buffer index -1: no
// details.
int32_t Steam_UploadScore(const char* name, int32_t bufferIndex, bool forceUpdate, int32_t score);
// The download's async id, or -1.
int32_t Steam_DownloadScores(const char* name, int32_t requestType, int32_t rangeStart,
                             int32_t rangeEnd);

// The download's result step (builds the "leaderboard_download" map).
int32_t Steam_LeaderboardDownloadResult(HTTP_REQ_CONTEXT* record, void* userData, int32_t* map);
// The entries text of a download's entries and their detail words.
struct LeaderboardDownloadedEntry {
    LeaderboardEntry_t entry;
    std::vector<int32_t> details;  // at most 64 words
};
std::string Steam_LeaderboardEntriesText(const std::vector<LeaderboardDownloadedEntry>& entries);
