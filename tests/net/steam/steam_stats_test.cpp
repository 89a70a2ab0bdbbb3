// Statistics and achievements: nothing changes before they have arrived, a
// change makes them dirty, and a dirty store is tried again at every step
// until it succeeds; notifications about other games are ignored.
#include <gtest/gtest.h>

#include <string>

#include "engine/net/steam/steam_user_stats.h"
#include "tests/common/fake_steam.h"

namespace {

class SteamStats : public FakeSteamTest {
protected:
    void SetUp() override {
        FakeSteamTest::SetUp();
        fake().intStats = {{"kills", 3}};
        fake().floatStats = {{"accuracy", 0.25f}};
        fake().achievements = {{"first_blood", false}};
        ASSERT_TRUE(Start());
    }
    // The notification that the statistics arrived (or did not).
    std::string Receive(EResult result, uint64_t game = 480) {
        fake().Notify(UserStatsReceived_t{game, result});
        return Logged([] { Tick(); });
    }
    // Every operation that changes or reads, with its answer.
    static std::string Operations() {
        return std::to_string(Steam_SetAchievement("first_blood")) +
               std::to_string(Steam_ClearAchievement("first_blood")) +
               std::to_string(Steam_SetStatInt("kills", 9)) +
               std::to_string(Steam_SetStatFloat("accuracy", 0.5)) +
               std::to_string(Steam_SetStatAvgRate("accuracy", 3, 2)) +
               std::to_string(Steam_GetStatInt("kills")) +
               std::to_string(Steam_GetStatFloat("accuracy")) +
               std::to_string(Steam_GetAchievement("first_blood")) +
               std::to_string(Steam_ResetAllStats(true)) + std::to_string(Steam_StatsReady());
    }
};

TEST_F(SteamStats, NothingChangesBeforeTheStatisticsHaveArrived) {
    const size_t calls = fake().calls.size();
    EXPECT_EQ(Operations(), "0000000.000000000");
    EXPECT_EQ(fake().calls.size(), calls);
    // Another game's statistics, and a failed request, leave them not ready.
    EXPECT_EQ(Receive(k_EResultOK, 481), "");
    EXPECT_EQ(Receive(2), "RequestStats - failed: 2\n");
    EXPECT_EQ(Steam_StatsReady(), 0);
    Tick(3);
    EXPECT_EQ(fake().stores, 0);

    EXPECT_EQ(Receive(k_EResultOK), "Received stats and achievements from Steam\n");
    EXPECT_EQ(Steam_StatsReady(), 1);
    EXPECT_EQ(Steam_GetStatInt("kills"), 3);
    EXPECT_EQ(Steam_SetAchievement("first_blood"), 1);
    EXPECT_EQ(Steam_GetAchievement("first_blood"), 1);
    EXPECT_EQ(Steam_SetStatInt("unknown", 1), 0);
    EXPECT_EQ(Steam_GetStatInt("unknown"), 0);
}

TEST_F(SteamStats, AnAverageRateReadsAsTheFloatStatistic) {
    Receive(k_EResultOK);
    EXPECT_EQ(Steam_SetStatAvgRate("accuracy", 3, 4), 1);
    EXPECT_DOUBLE_EQ(Steam_GetStatAvgRate("accuracy"), 0.75);
    EXPECT_DOUBLE_EQ(Steam_GetStatFloat("accuracy"), Steam_GetStatAvgRate("accuracy"));
}

TEST_F(SteamStats, ADirtyStoreIsTriedAgainAtEveryStepUntilItSucceeds) {
    Receive(k_EResultOK);
    Tick();
    EXPECT_EQ(fake().stores, 0);  // nothing changed yet
    EXPECT_EQ(Steam_SetStatInt("kills", 4), 1);
    fake().storeFailures = 2;
    EXPECT_EQ(Logged([] { Tick(); }), "StoreStats called\n");
    Tick(4);
    EXPECT_EQ(fake().stores, 3);  // two failures, then the success
    // A failed change does not make them dirty.
    EXPECT_EQ(Steam_SetStatInt("missing", 4), 0);
    Tick();
    EXPECT_EQ(fake().stores, 3);
    EXPECT_EQ(Steam_ResetAllStats(false), 1);
    Tick();
    EXPECT_EQ(fake().stores, 4);
}

TEST_F(SteamStats, StoreNotificationsAreLoggedByResult) {
    struct Case {
        EResult result;
        uint64_t game;
        const char* log;
    } cases[] = {
        {k_EResultOK, 480, "StoreStats - success\n"},
        {k_EResultInvalidParam, 480, "StoreStats - some failed to validate\n"},
        {2, 480, "Error storing stats\n"},
        {k_EResultOK, 7, ""},
    };
    for (const Case& c : cases) {
        fake().Notify(UserStatsStored_t{c.game, c.result});
        EXPECT_EQ(Logged([] { Tick(); }), c.log) << c.result;
    }
    fake().Notify(UserAchievementStored_t{480});
    EXPECT_EQ(Logged([] { Tick(); }), "achievement store SUCCESS\n");
}

}  // namespace
