// Overlay, persona names, screenshots, languages and the user.
#include "engine/net/steam/steam_friends.h"

#include <iterator>

#include "engine/net/steam/steam.h"
#include "engine/net/steam/steam_events.h"
#include "engine/net/steam/steam_handlers.h"
#include "engine/net/steam/steam_local_files.h"
#include "engine/runtime/console.h"
#include "engine/support/async_requests.h"

CSteamFriends SteamFriends;

namespace {

// Dereferences the context without a check, so callers may run only while Steam.context is set.
SteamInterfaceContext& Client() {
    return *Steam.context;
}

// Guards against null, from which a std::string must not be built.
const char* Text(const char* text) {
    return text ? text : "";
}

}  // namespace

struct CSteamFriendsCallbacks {
    void OnOverlay(const GameOverlayActivated_t* r) {
        SteamFriends.overlayActive = r->m_bActive != 0;
        ReleaseConsole.Output(r->m_bActive ? "Steam overlay now active\n"
                                           : "Steam overlay now inactive\n");
    }
    SteamCallback<CSteamFriendsCallbacks, GameOverlayActivated_t> overlay{
        this, &CSteamFriendsCallbacks::OnOverlay};
};

struct ScreenshotCallbacks {
    // Only sets a flag; the script learns of it when it polls Steam_IsScreenshotRequested.
    void OnRequested(const ScreenshotRequested_t*) { SteamFriends.screenshotRequested = true; }
    SteamCallback<ScreenshotCallbacks, ScreenshotRequested_t> requested{
        this, &ScreenshotCallbacks::OnRequested};
};

void Steam_Friends_Init() {
    CSteamFriends& s = SteamFriends;
    s.friendsCallbacks = new CSteamFriendsCallbacks();
    s.friendsCallbacks->overlay.Register();
    // Clearing the flag after Register loses nothing, because notifications arrive only inside
    // SteamAPI_RunCallbacks.
    s.overlayActive = false;
}

void Steam_Friends_Shutdown() {
    delete SteamFriends.friendsCallbacks;
    // The null pointer also makes Steam_IsOverlayActivated answer 0, whatever overlayActive last
    // held.
    SteamFriends.friendsCallbacks = nullptr;
}

void Steam_Screenshots_Init() {
    CSteamFriends& s = SteamFriends;
    s.screenshotCallbacks = new ScreenshotCallbacks();
    s.screenshotCallbacks->requested.Register();
    s.screenshotRequested = false;
    // The client leaves taking the picture to the game.
    Client().screenshots->HookScreenshots(true);
}

void Steam_Screenshots_Shutdown() {
    delete SteamFriends.screenshotCallbacks;
    SteamFriends.screenshotCallbacks = nullptr;
}

int32_t Steam_ActivateOverlay(int32_t dialog) {
    // The cast lets one comparison reject both ends: -1 becomes 4294967295, which is past the
    // table.
    const auto index = static_cast<uint32_t>(dialog);
    if (index >= std::size(kSteamOverlayDialogs) || !Client().friends) return 0;
    Client().friends->ActivateGameOverlay(kSteamOverlayDialogs[index]);
    return 1;
}

int32_t Steam_IsOverlayEnabled() {
    return Client().utils && Client().utils->IsOverlayEnabled() ? 1 : 0;
}

int32_t Steam_IsOverlayActivated() {
    return SteamFriends.friendsCallbacks && SteamFriends.overlayActive ? 1 : 0;
}

std::string Steam_GetPersonaName() {
    // "Unknown" stands for a missing interface; a null name gives an empty string.
    return Client().friends ? Text(Client().friends->GetPersonaName()) : "Unknown";
}

int32_t Steam_ActivateOverlayBrowser(const char* url) {
    Client().friends->ActivateGameOverlayToWebPage(Text(url));
    // Reports that the request was handed over. The client's call returns nothing, so whether a
    // page opened is not known here.
    return 1;
}

int32_t Steam_ActivateOverlayUser(const char* dialog, uint64_t steamId) {
    Client().friends->ActivateGameOverlayToUser(Text(dialog), steamId);
    return 1;
}

int32_t Steam_ActivateOverlayStore(int32_t appId) {
    Client().friends->ActivateGameOverlayToStore(static_cast<AppId_t>(appId), 0);
    return 1;
}

int32_t Steam_GetUserPersonaName(uint64_t steamId) {
    ISteamFriends* friends = Client().friends;
    if (friends->RequestUserInformation(steamId, true)) return AsyncRequest_TakeId();
    // The name is known: it goes out as an event at once. Posting takes the
    // counter's current value for its record, so the event's id is the one
    // after it.
    const int32_t id = AsyncRequest_CurrentId() + 1;
    // If the counter reads 41, both the event and the caller get 42. Nothing may take an id
    // between that reading and the post, or the script could not match the two.
    const DsMapPair pairs[] = {
        {"id", static_cast<double>(id), nullptr},
        {"event_type", 0, "user_persona_name"},
        {"persona_name", 0, Text(friends->GetFriendPersonaName(steamId))},
    };
    const int32_t map = SteamMap_Create(pairs);
    // Added separately because a DsMapPair holds a double or a text. Ids of this size exceed 2^56,
    // where doubles are 16 apart, so a real would name a different user.
    SteamMap_AddInt64(map, "steamid", steamId);
    SteamEvent_Post(map);
    return id;
}

int32_t Steam_IsScreenshotRequested() {
    const bool requested = SteamFriends.screenshotRequested;
    // Reading clears the flag, so a request is reported once, and several requests between two
    // polls count as one.
    SteamFriends.screenshotRequested = false;
    return requested ? 1 : 0;
}

// The double holds each 32-bit handle exactly and keeps -1 distinct as the failure value; an
// int32_t would turn large handles negative.
double Steam_SendScreenshot(const char* file, int32_t width, int32_t height) {
    // Replaced first, as both the lookup and the %s in the message need a non-null text.
    file = Text(file);
    const std::string path = Steam_LocalFilePath(file);
    if (path.empty()) {
        ReleaseConsole.Output("steam_send_screenshot: failed to find file %s\n", file);
        return -1;
    }
    return Client().screenshots->AddScreenshotToLibrary(path.c_str(), nullptr, width, height);
}

std::string Steam_CurrentGameLanguage() {
    return Text(Client().apps->GetCurrentGameLanguage());
}

std::string Steam_AvailableGameLanguages() {
    return Text(Client().apps->GetAvailableGameLanguages());
}

int32_t Steam_IsUserLoggedOn() {
    return Client().user->BLoggedOn() ? 1 : 0;
}

uint64_t Steam_GetUserSteamId() {
    return Client().user->GetSteamID();
}

uint32_t Steam_GetUserAccountId() {
    // Keeps the low 32 bits, which are the account id: 0x0000000500000007 gives 7.
    return static_cast<uint32_t>(Client().user->GetSteamID());
}

uint32_t Steam_GetAppId() {
    // Asks the running client rather than returning Steam.applicationId, which can hold a negated
    // id.
    return Client().utils->GetAppID();
}
