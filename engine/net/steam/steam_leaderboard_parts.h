// Internal header of the Steam leaderboards: what the table and queue
// (steam_leaderboards.cpp) and the downloads (steam_leaderboard_download.cpp)
// ask of each other.
#pragma once

#include <cstdint>
#include <string>

#include "engine/net/steam/steam_leaderboards.h"

// False (after a log line) for a name longer than kLeaderboardNameMax.
bool Steam_LeaderboardNameAllowed(const char* name);
// True with the handle when the board is found; otherwise asks the client
// for it (once: a board already in the table is on its way) and is false.
bool Steam_LookupLeaderboard(const std::string& name, SteamLeaderboard_t* handle);
// Sends, in queue order, every queued request whose board is found.
void Steam_SendQueuedLeaderboardRequests();
void Steam_SendLeaderboardRequest(const LeaderboardRequest& request, SteamLeaderboard_t board);
// Drops every queued request for the board; downloads end with status -1.
void Steam_DropLeaderboardRequests(const std::string& name);

// Asks the client for the entries of the download whose pending operation
// has that id, and waits for them.
void Steam_SendLeaderboardDownload(SteamLeaderboard_t board, int32_t asyncId, int32_t requestType,
                                   int32_t rangeStart, int32_t rangeEnd);
// Completes the download's pending operation with failure (status -1).
void Steam_FailLeaderboardDownload(int32_t asyncId);
