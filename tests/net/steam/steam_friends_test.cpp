// Overlay dialogs and the overlay flag, the screenshot key, persona names
// (known at once as an event, or still to be fetched), screenshots from
// files, and the user's ids.
#include <gtest/gtest.h>

#include <string>

#include "engine/net/steam/steam_friends.h"
#include "engine/support/async_requests.h"
#include "tests/common/fake_steam.h"

namespace {

// Runs the overlay, screenshot, persona name and user id calls against a fake Steam client that
// SetUp starts. Client news takes two steps: Notify hands the fake a notification, and the next
// Tick delivers it, after which the Steam_ getters show the change. What reaches the client is
// read back from the fake's list of calls, and what the game would receive comes from SteamEvents.
class SteamFriendsTest : public FakeSteamTest {
protected:
    // The base prepares the fake that Start needs, so it runs first. A failed ASSERT here makes
    // gtest skip the test body.
    void SetUp() override {
        FakeSteamTest::SetUp();
        ASSERT_TRUE(Start());
    }
};

TEST_F(SteamFriendsTest, OnlyTheSixDialogsOpen) {
    struct Case {
        int32_t dialog;
        int32_t answer;
        const char* opened;
    } cases[] = {{-1, 0, nullptr},
                 {6, 0, nullptr},
                 {0, 1, "Friends"},
                 {5, 1, "Achievements"},
                 {4, 1, "OfficialGameGroup"}};
    for (const Case& c : cases) {
        // Starting Steam and the previous case leave calls in the list; the comparison below is
        // with the whole list, so it must begin empty.
        fake().calls.clear();
        EXPECT_EQ(Steam_ActivateOverlay(c.dialog), c.answer) << c.dialog;
        EXPECT_EQ(fake().calls, c.opened
                                    ? std::vector<std::string>{std::string("ActivateGameOverlay(") +
                                                               c.opened + ")"}
                                    : std::vector<std::string>{})
            << c.dialog;
    }
}

TEST_F(SteamFriendsTest, TheOverlayFlagFollowsTheLastNotification) {
    EXPECT_EQ(Steam_IsOverlayActivated(), 0);
    fake().Notify(GameOverlayActivated_t{1});
    EXPECT_EQ(Logged([] { Tick(); }), "Steam overlay now active\n");
    EXPECT_EQ(Steam_IsOverlayActivated(), 1);
    // Two notifications wait for a single Tick: 1 then 0 leaves the flag at 0.
    fake().Notify(GameOverlayActivated_t{1});
    fake().Notify(GameOverlayActivated_t{0});
    Tick();
    EXPECT_EQ(Steam_IsOverlayActivated(), 0);
    fake().overlayEnabled = false;
    EXPECT_EQ(Steam_IsOverlayEnabled(), 0);
}

TEST_F(SteamFriendsTest, TheScreenshotKeyIsReportedOncePerPress) {
    EXPECT_EQ(Steam_IsScreenshotRequested(), 0);
    fake().Notify(ScreenshotRequested_t{});
    Tick();
    EXPECT_EQ(Steam_IsScreenshotRequested(), 1);
    // Reading the request clears it, so a second read without a new press answers 0.
    EXPECT_EQ(Steam_IsScreenshotRequested(), 0);
    save.Write("shot.png", "png");
    // The handle lies above the signed 32-bit range: narrowed to int32_t, 4294967280 would become
    // -16.
    EXPECT_EQ(Steam_SendScreenshot("shot.png", 640, 480), 4294967280.0);
    EXPECT_EQ(fake().Called("AddScreenshotToLibrary(" + save.File("shot.png") + ",(null),640,480)"),
              1);
    EXPECT_EQ(Logged([] { EXPECT_EQ(Steam_SendScreenshot("none.png", 1, 1), -1); }),
              "steam_send_screenshot: failed to find file none.png\n");
}

TEST_F(SteamFriendsTest, AKnownPersonaNameArrivesAsAnEventWithTheReturnedId) {
    fake().friendNames[77] = "Grace";
    const int32_t id = Steam_GetUserPersonaName(77);
    // The event's record took the counter's value before it: the id is the
    // counter's value after the posting.
    EXPECT_EQ(AsyncRequest_CurrentId(), id);
    EXPECT_EQ(fake().Called("RequestUserInformation(77,1)"), 1);
    EXPECT_EQ(SteamEvents(), (std::vector<SteamEventFields>{{{"event_type", "user_persona_name"},
                                                             {"id", std::to_string(id)},
                                                             {"persona_name", "Grace"},
                                                             {"steamid", "int64 77"}}}));
    // A name still to be fetched: the request's id, and the counter moves on.
    fake().usersToFetch.insert(78);
    // Read before the call, because a pending request is numbered with the counter's present
    // value: if it is 5, the call answers 5 and leaves 6.
    const int32_t next = AsyncRequest_CurrentId();
    EXPECT_EQ(Steam_GetUserPersonaName(78), next);
    EXPECT_EQ(AsyncRequest_CurrentId(), next + 1);
    EXPECT_TRUE(SteamEvents().empty());
}

TEST_F(SteamFriendsTest, TheUserAndTheGame) {
    EXPECT_EQ(Steam_GetPersonaName(), "Ada");
    // The low word has its top bit set, so treating it as signed would give a negative account id.
    EXPECT_EQ(Steam_GetUserSteamId(), 0x0110000180000005ull);
    EXPECT_EQ(Steam_GetUserAccountId(), 0x80000005u);  // the low word, unsigned
    EXPECT_EQ(Steam_GetAppId(), 480u);
    EXPECT_EQ(Steam_IsUserLoggedOn(), 1);
    EXPECT_EQ(Steam_CurrentGameLanguage(), "english");
    EXPECT_EQ(Steam_AvailableGameLanguages(), "english,spanish");
}

}  // namespace
