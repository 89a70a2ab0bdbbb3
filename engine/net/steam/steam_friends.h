// The small Steam services: the overlay (opened on a dialog, a web page, a
// user or a store page; whether it is enabled or showing), persona names
// (the user's own, and another user's delivered as a "user_persona_name"
// event), screenshots (the client's screenshot key is hooked so that the
// game supplies the picture; a file can be added to the user's library),
// the game's languages, and the user's logged-on state and ids.
#pragma once

#include <cstdint>
#include <string>

struct CSteamFriendsCallbacks;
struct ScreenshotCallbacks;

struct CSteamFriends {
    CSteamFriendsCallbacks* friendsCallbacks = nullptr;
    ScreenshotCallbacks* screenshotCallbacks = nullptr;
    bool overlayActive = false;
    bool screenshotRequested = false;
};
extern CSteamFriends SteamFriends;

// The overlay dialogs by index.
constexpr const char* kSteamOverlayDialogs[] = {"Friends",  "Community",         "Players",
                                                "Settings", "OfficialGameGroup", "Achievements"};

void Steam_Friends_Init();
void Steam_Friends_Shutdown();
void Steam_Screenshots_Init();
void Steam_Screenshots_Shutdown();

// 1 when the dialog of that index (0 ... 5) was opened.
int32_t Steam_ActivateOverlay(int32_t dialog);
int32_t Steam_IsOverlayEnabled();
int32_t Steam_IsOverlayActivated();
std::string Steam_GetPersonaName();
int32_t Steam_ActivateOverlayBrowser(const char* url);
int32_t Steam_ActivateOverlayUser(const char* dialog, uint64_t steamId);
int32_t Steam_ActivateOverlayStore(int32_t appId);
// The request id; the name arrives as an event when the client knows it.
int32_t Steam_GetUserPersonaName(uint64_t steamId);
// 1 once per screenshot key press.
int32_t Steam_IsScreenshotRequested();
// The screenshot's handle, or -1 when the file is not found.
double Steam_SendScreenshot(const char* file, int32_t width, int32_t height);
std::string Steam_CurrentGameLanguage();
std::string Steam_AvailableGameLanguages();
int32_t Steam_IsUserLoggedOn();
uint64_t Steam_GetUserSteamId();
uint32_t Steam_GetUserAccountId();
uint32_t Steam_GetAppId();
