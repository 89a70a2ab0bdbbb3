// The current user's Steam statistics and achievements for this game.
//
// The statistics are asked for once at the start; until they have arrived
// (ready) every operation but Steam_StatsReady answers 0 without calling the
// client. A successful change marks them dirty; the per-step tick stores
// dirty statistics and tries again at every step until a store succeeds.
// Notifications about another game are ignored.
#pragma once

#include <cstdint>

struct UserStatCallbacks;

struct CSteamUserStats {
    UserStatCallbacks* callbacks = nullptr;
    bool ready = false;
    bool dirty = false;
};
extern CSteamUserStats SteamUserStats;

// Started and shut down with the layer (the leaderboards with them).
void Steam_UserStats_Init();
void Steam_UserStats_Shutdown();
// From the tick: stores dirty statistics once they are ready.
void Steam_StoreStatsIfDirty();

// 1 when the change was made (the statistics become dirty), else 0.
int32_t Steam_SetAchievement(const char* name);
int32_t Steam_ClearAchievement(const char* name);
int32_t Steam_SetStatInt(const char* name, int32_t value);
int32_t Steam_SetStatFloat(const char* name, double value);
int32_t Steam_SetStatAvgRate(const char* name, double count, double duration);
// 1 when the achievement is known and achieved.
int32_t Steam_GetAchievement(const char* name);
// The statistic, or 0 when the client does not know it.
int32_t Steam_GetStatInt(const char* name);
double Steam_GetStatFloat(const char* name);
double Steam_GetStatAvgRate(const char* name);
// Resets every statistic (and the achievements too): 1 when asked, and the
// statistics become dirty.
int32_t Steam_ResetAllStats(bool achievementsToo);
int32_t Steam_StatsReady();
