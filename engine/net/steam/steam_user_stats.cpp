// Statistics and achievements: the three notifications, the store rule and
// the operations.
#include "engine/net/steam/steam_user_stats.h"

#include "engine/net/steam/steam.h"
#include "engine/net/steam/steam_handlers.h"
#include "engine/net/steam/steam_leaderboards.h"
#include "engine/runtime/console.h"

// Reads and changes the current user's statistics and achievements through one shared state. Init
// registers the notifications and requests the statistics, and OnReceived then sets ready, which
// opens the getters and setters. A change the client accepts passes through Changed, which sets
// dirty, and Steam_StoreStatsIfDirty later sends all waiting changes in one store. Until then a
// change exists only in the client's local copy.
CSteamUserStats SteamUserStats;

namespace {

ISteamUserStats* Stats() {
    return Steam.context->userStats;
}

bool ForThisGame(uint64_t gameId) {
    // For an ordinary Steam app the 64-bit game id has the same value as the app id, so the two
    // compare directly.
    return gameId == Steam.context->utils->GetAppID();
}

// The change's result: 1 and dirty when the client made it.
int32_t Changed(bool made) {
    // A refused change leaves dirty as it was, so an earlier change still waits for its store.
    if (made) SteamUserStats.dirty = true;
    return made ? 1 : 0;
}

}  // namespace

struct UserStatCallbacks {
    void OnStored(const UserStatsStored_t* r) {
        if (!ForThisGame(r->m_nGameID)) return;
        if (r->m_eResult == k_EResultOK)
            ReleaseConsole.Output("StoreStats - success\n");
        else if (r->m_eResult == k_EResultInvalidParam)
            ReleaseConsole.Output("StoreStats - some failed to validate\n");
        else
            ReleaseConsole.Output("Error storing stats\n");
    }
    void OnAchievementStored(const UserAchievementStored_t* r) {
        if (!ForThisGame(r->m_nGameID)) return;
        ReleaseConsole.Output("achievement store SUCCESS\n");
    }
    void OnReceived(const UserStatsReceived_t* r) {
        if (!ForThisGame(r->m_nGameID)) return;
        if (r->m_eResult == k_EResultOK) {
            ReleaseConsole.Output("Received stats and achievements from Steam\n");
            // From here on the operations reach the client. A failed answer leaves ready
            // unchanged.
            SteamUserStats.ready = true;
        } else {
            ReleaseConsole.Output("RequestStats - failed: %d\n", r->m_eResult);
        }
    }

    // These members are bound to this object's address, so it is made once on the heap and stays
    // in place until shutdown.
    SteamCallback<UserStatCallbacks, UserStatsStored_t> stored{this, &UserStatCallbacks::OnStored};
    SteamCallback<UserStatCallbacks, UserAchievementStored_t> achievementStored{
        this, &UserStatCallbacks::OnAchievementStored};
    SteamCallback<UserStatCallbacks, UserStatsReceived_t> received{this,
                                                                   &UserStatCallbacks::OnReceived};
};

void Steam_UserStats_Init() {
    CSteamUserStats& s = SteamUserStats;
    s.callbacks = new UserStatCallbacks();
    s.callbacks->stored.Register();
    s.callbacks->achievementStored.Register();
    s.callbacks->received.Register();
    Steam_Leaderboards_Init();
    s.ready = false;
    s.dirty = false;
    // The request comes last: the callbacks must be registered to hear its answer, and clearing
    // ready after that answer would lose it.
    Stats()->RequestCurrentStats();
}

void Steam_UserStats_Shutdown() {
    CSteamUserStats& s = SteamUserStats;
    delete s.callbacks;  // each callback unregisters itself
    s.callbacks = nullptr;
    Steam_Leaderboards_Shutdown();
}

void Steam_StoreStatsIfDirty() {
    CSteamUserStats& s = SteamUserStats;
    if (!s.dirty || !s.ready) return;
    ReleaseConsole.Output("StoreStats called\n");
    // StoreStats returns false when the request could not be made; dirty then stays true and the
    // next call tries again.
    s.dirty = !Stats()->StoreStats();
}

int32_t Steam_SetAchievement(const char* name) {
    return SteamUserStats.ready ? Changed(Stats()->SetAchievement(name)) : 0;
}

int32_t Steam_ClearAchievement(const char* name) {
    return SteamUserStats.ready ? Changed(Stats()->ClearAchievement(name)) : 0;
}

int32_t Steam_SetStatInt(const char* name, int32_t value) {
    return SteamUserStats.ready ? Changed(Stats()->SetStat(name, value)) : 0;
}

int32_t Steam_SetStatFloat(const char* name, double value) {
    // The cast selects the client's float overload and rounds to float precision, so 0.1 reads
    // back as about 0.100000001.
    return SteamUserStats.ready ? Changed(Stats()->SetStat(name, static_cast<float>(value))) : 0;
}

int32_t Steam_SetStatAvgRate(const char* name, double count, double duration) {
    if (!SteamUserStats.ready) return 0;
    return Changed(Stats()->UpdateAvgRateStat(name, static_cast<float>(count), duration));
}

int32_t Steam_GetAchievement(const char* name) {
    bool achieved = false;
    // The && chain binds before ?:, so 1 needs all three: statistics ready, a name the client
    // knows and the achievement earned.
    return SteamUserStats.ready && Stats()->GetAchievement(name, &achieved) && achieved ? 1 : 0;
}

int32_t Steam_GetStatInt(const char* name) {
    // The variable's type selects the client's integer overload; a float statistic needs
    // Steam_GetStatFloat.
    int32_t value = 0;
    return SteamUserStats.ready && Stats()->GetStat(name, &value) ? value : 0;
}

double Steam_GetStatFloat(const char* name) {
    float value = 0.0f;
    return SteamUserStats.ready && Stats()->GetStat(name, &value) ? value : 0.0;
}

double Steam_GetStatAvgRate(const char* name) {
    // The client works out the average from the counts and durations it was given and offers it as
    // a float statistic.
    return Steam_GetStatFloat(name);
}

int32_t Steam_ResetAllStats(bool achievementsToo) {
    if (!SteamUserStats.ready || !Stats()) return 0;
    Stats()->ResetAllStats(achievementsToo);
    SteamUserStats.dirty = true;
    return 1;
}

int32_t Steam_StatsReady() {
    return SteamUserStats.ready ? 1 : 0;
}
