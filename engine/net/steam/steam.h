// The Steam layer's start and lifecycle: where the application id comes
// from, "steam_appid.txt", loading the client library by name and resolving
// its entry points, starting the client, fetching its interfaces, starting
// the five services (statistics and leaderboards, cloud files, screenshots,
// friends and overlay, workshop items), the per-step tick and the shutdown.
//
// States: off (no application id) -> wanted (an id is known) -> loaded ->
// client started -> running (Steam_IsInitialised) -> shut down. A failure
// while loading or starting the client is final for the process: later
// starts only log "Steam already initialised". Off and shut down are not
// final: a start with an application id can still follow.
//
// The library is native code, so it is loaded only from the install
// directory: beside the executable, else beside the game data file unless
// that folder lies inside the save area (which games and downloads write
// into). Every entry point and every interface the services call must be
// present, or the start fails with a text naming the missing one: nothing
// is ever called through a null pointer.
//
// Main thread only: the start (from the data file's header scan), the tick
// inside the game step, the shutdown. Callbacks reach the services only
// inside the tick.
#pragma once

#include <cstdint>
#include <set>
#include <string>

#include "engine/net/steam/steam_api.h"

// The library's file name.
constexpr const char* kSteamLibraryName = "libsteam_api.so";

// The entry points resolved from the library, in resolution order.
struct SteamEntryPoints {
    SteamAPI_Init_t init = nullptr;  // resolved, never called
    SteamAPI_InitSafe_t initSafe = nullptr;
    SteamClient_t client = nullptr;
    SteamAPI_RunCallbacks_t runCallbacks = nullptr;
    SteamAPI_Shutdown_t shutdown = nullptr;
    SteamAPI_GetHSteamUser_t getUser = nullptr;
    SteamAPI_GetHSteamPipe_t getPipe = nullptr;
    SteamAPI_RegisterCallback_t registerCallback = nullptr;
    SteamAPI_UnregisterCallback_t unregisterCallback = nullptr;
    SteamAPI_RegisterCallResult_t registerCallResult = nullptr;
    SteamAPI_UnregisterCallResult_t unregisterCallResult = nullptr;
};

// The client's interfaces, in field order (the fetch order differs: the
// matchmaking servers come right after matchmaking).
struct SteamInterfaceContext {
    ISteamUser* user = nullptr;
    ISteamFriends* friends = nullptr;
    ISteamUtils* utils = nullptr;
    ISteamMatchmaking* matchmaking = nullptr;
    ISteamUserStats* userStats = nullptr;
    ISteamApps* apps = nullptr;
    ISteamMatchmakingServers* matchmakingServers = nullptr;
    ISteamNetworking* networking = nullptr;
    ISteamRemoteStorage* remoteStorage = nullptr;
    ISteamScreenshots* screenshots = nullptr;
    ISteamHTTP* http = nullptr;
    ISteamUnifiedMessages* unifiedMessages = nullptr;
    ISteamController* controller = nullptr;
    ISteamUGC* ugc = nullptr;
    ISteamAppList* appList = nullptr;
    ISteamMusic* music = nullptr;
    ISteamMusicRemote* musicRemote = nullptr;
    ISteamHTMLSurface* htmlSurface = nullptr;
    ISteamInventory* inventory = nullptr;
    ISteamVideo* video = nullptr;
};

// What the layer asks of the platform to find the library: the dynamic
// loader and the two places it looks. Tests replace it with an in-memory
// client.
struct CSteamLoader {
    void* (*open)(const char* path);  // null when not loaded
    void* (*symbol)(void* handle, const char* name);
    // The loader's pending error text (null when none), cleared by reading.
    const char* (*error)();
    void (*close)(void* handle);
    std::string (*executablePath)();
    std::string (*gameFilePath)();  // "" while no data file is chosen
};
// The dynamic loader (dlopen ...), the running executable and the data file
// the loader chose.
CSteamLoader SteamLoader_System();

class CSteamCallHandler;

struct CSteam {
    CSteamLoader loader = SteamLoader_System();
    void* library = nullptr;
    SteamEntryPoints api;
    // 0: no application; positive: from the data file; negative: the
    // negated id a host setting gave (no file is written for it).
    int32_t applicationId = 0;
    bool initialised = false;
    bool initFailed = false;
    bool wanted = false;
    std::string errorText;  // why the last start failed ("" when none given)
    SteamInterfaceContext* context = nullptr;
    // Call-result handlers still waiting for their answer; the shutdown
    // deletes the ones that never got it.
    std::set<CSteamCallHandler*> handlers;
};
extern CSteam Steam;

// The data file's application id (its header's word), stored before the
// built-in families register and start Steam.
void Steam_SetApplicationId(int32_t id);
// Takes an application id from a decimal text (a host setting) and starts
// Steam; 0 or no number only logs.
void MacAppSteamInit(const char* text);
void Steam_Init();
bool LoadSteamLib();
bool Steam_IsInitialised();
// Once per game step, right after the network service.
void Steam_Tick();
void Steam_Shutdown();
// The function the client gets for its warning messages.
void Steam_WarningMessageHook(int32_t severity, const char* text);
// Tests: shuts down, closes the library and forgets the id and the failure
// marker, as in a fresh process (the loader is kept).
void Steam_Forget();

// The save area's "steam_appid.txt".
std::string Steam_AppIdFilePath();
