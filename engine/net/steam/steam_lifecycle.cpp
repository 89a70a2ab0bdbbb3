// Starting, ticking and shutting down the Steam layer.
#include <dlfcn.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include "engine/data/runner_load.h"
#include "engine/net/steam/steam.h"
#include "engine/net/steam/steam_friends.h"
#include "engine/net/steam/steam_handlers.h"
#include "engine/net/steam/steam_leaderboards.h"
#include "engine/net/steam/steam_remote_storage.h"
#include "engine/net/steam/steam_ugc.h"
#include "engine/net/steam/steam_user_stats.h"
#include "engine/runtime/console.h"
#include "engine/support/file_paths.h"
#include "engine/support/save_area.h"

// Brings the Steam client library up and down around one shared state object, Steam, which the
// other Steam sources read too. Steam_Init goes from the application id to an opened library,
// resolved entry points, a started client and fetched interfaces, and only then starts the
// services. Steam_Tick drives the client's callbacks while the layer is up. Steam_Shutdown lets
// the services and waiting handlers go before it stops the client, and Steam_Forget also closes
// the library and clears what earlier starts left behind. Opening the library and looking up its
// symbols go through the function table in Steam.loader.
CSteam Steam;

namespace {

constexpr const char* kLoadError = "Error loading libsteam_api.so";

void* SystemOpen(const char* path) {
    // RTLD_LAZY binds the library's functions at their first call, so a function it cannot resolve
    // does not fail the open.
    return dlopen(path, RTLD_LAZY);
}
void* SystemSymbol(void* handle, const char* name) {
    return dlsym(handle, name);
}
const char* SystemError() {
    // Reading the error also clears it: a second call with no new failure in between returns null.
    return dlerror();
}
void SystemClose(void* handle) {
    dlclose(handle);
}
std::string SystemExecutablePath() {
    return GetExecutablePath();
}
std::string SystemGameFilePath() {
    return LoadGame_FileName();
}

// The library file beside a path: everything after its last '/' replaced by
// the library's name. A path without a folder names a file of the current
// folder, and so does the library: a bare name would send the loader
// searching the system's folders.
std::string LibraryBeside(const std::string& path) {
    const size_t slash = path.rfind('/');
    // slash + 1 keeps the slash: "/opt/game/runner" gives "/opt/game/" plus the library's name,
    // and "runner" gives "./" plus the name.
    return (slash == std::string::npos ? std::string("./") : path.substr(0, slash + 1)) +
           kSteamLibraryName;
}

// True when the file, its links followed, lies inside the save area.
bool InsideSaveArea(const std::string& file) {
    char real[PATH_MAX];
    char area[PATH_MAX];
    const std::string save = SaveArea_GetDirectory();
    // realpath needs an existing file, so a path that names nothing counts as outside the area.
    if (!realpath(file.c_str(), real)) return false;
    if (!realpath(save.c_str(), area)) return false;
    // The closing slash keeps a sibling folder from matching: with the area "/home/u/save", the
    // file "/home/u/save2/x.so" does not start with "/home/u/save/".
    const std::string root = std::string(area) + "/";
    return std::string(real).compare(0, root.size(), root) == 0;
}

bool TryOpen(const std::string& path) {
    CSteam& s = Steam;
    // The handle goes straight into the shared state. A failed attempt leaves it null, which
    // CloseLibrary accepts.
    s.library = s.loader.open(path.c_str());
    if (s.library) return true;
    ReleaseConsole.Output("Error: Failed to load libsteam_api.so from  %s\n", path.c_str());
    if (const char* why = s.loader.error()) ReleaseConsole.Output("dlerror:%s\n", why);
    return false;
}

// Each name in resolution order; every one must be found.
bool ResolveEntryPoints() {
    CSteam& s = Steam;
    SteamEntryPoints& api = s.api;
    // Ties a symbol's name to the field of Steam.api that receives its address, so the loop fills
    // the table in place.
    struct Entry {
        const char* name;
        void** slot;
    };
    const Entry entries[] = {
        {"SteamAPI_Init", reinterpret_cast<void**>(&api.init)},
        {"SteamAPI_InitSafe", reinterpret_cast<void**>(&api.initSafe)},
        {"SteamClient", reinterpret_cast<void**>(&api.client)},
        {"SteamAPI_RunCallbacks", reinterpret_cast<void**>(&api.runCallbacks)},
        {"SteamAPI_Shutdown", reinterpret_cast<void**>(&api.shutdown)},
        {"SteamAPI_GetHSteamUser", reinterpret_cast<void**>(&api.getUser)},
        {"SteamAPI_GetHSteamPipe", reinterpret_cast<void**>(&api.getPipe)},
        {"SteamAPI_RegisterCallback", reinterpret_cast<void**>(&api.registerCallback)},
        {"SteamAPI_UnregisterCallback", reinterpret_cast<void**>(&api.unregisterCallback)},
        {"SteamAPI_RegisterCallResult", reinterpret_cast<void**>(&api.registerCallResult)},
        {"SteamAPI_UnregisterCallResult", reinterpret_cast<void**>(&api.unregisterCallResult)},
    };
    // Holds the first name that was not found. The loop still goes on to the end, so the console
    // lists each missing name while errorText names one.
    const char* missing = nullptr;
    for (const Entry& e : entries) {
        // Clears any error left from before, so that the one read after the lookup belongs to this
        // name.
        s.loader.error();
        *e.slot = s.loader.symbol(s.library, e.name);
        if (const char* why = s.loader.error())
            ReleaseConsole.Output("ERROR: Failed to find function %s :error %s\n", e.name, why);
        // The null address decides, not the error text, since a null here would be called later.
        if (!*e.slot && !missing) missing = e.name;
    }
    if (missing) {
        s.errorText = std::string("The Steam library has no entry point ") + missing;
        return false;
    }
    return true;
}

// Clears the entry points together with the handle, because they point into the library just
// closed. Nothing may be called through Steam.api until ResolveEntryPoints has filled it again.
void CloseLibrary() {
    CSteam& s = Steam;
    if (s.library) s.loader.close(s.library);
    s.library = nullptr;
    s.api = SteamEntryPoints();
}

// Fills the context in fetch order; false at the first interface missing,
// the fields after it left null.
bool FetchInterfaces(SteamInterfaceContext* c) {
    ISteamClient* client = Steam.api.client();
    // Without a client the whole context stays null, and MissingUsedInterface then reports
    // ISteamUser.
    if (!client) return false;
    const HSteamUser user = Steam.api.getUser();
    const HSteamPipe pipe = Steam.api.getPipe();
    // Each step assigns a field and tests the value assigned, and && stops the chain at a null: if
    // apps comes back null, networking and the rest are not asked for. The version texts choose
    // the interface layout the client returns, so they have to agree with the declarations the
    // engine calls through.
    return (c->user = client->GetISteamUser(user, pipe, "SteamUser018")) &&
           (c->friends = client->GetISteamFriends(user, pipe, "SteamFriends015")) &&
           (c->utils = client->GetISteamUtils(pipe, "SteamUtils007")) &&
           (c->matchmaking = client->GetISteamMatchmaking(user, pipe, "SteamMatchMaking009")) &&
           (c->matchmakingServers =
                client->GetISteamMatchmakingServers(user, pipe, "SteamMatchMakingServers002")) &&
           (c->userStats =
                client->GetISteamUserStats(user, pipe, "STEAMUSERSTATS_INTERFACE_VERSION011")) &&
           (c->apps = client->GetISteamApps(user, pipe, "STEAMAPPS_INTERFACE_VERSION007")) &&
           (c->networking = client->GetISteamNetworking(user, pipe, "SteamNetworking005")) &&
           (c->remoteStorage = client->GetISteamRemoteStorage(
                user, pipe, "STEAMREMOTESTORAGE_INTERFACE_VERSION013")) &&
           (c->screenshots = client->GetISteamScreenshots(
                user, pipe, "STEAMSCREENSHOTS_INTERFACE_VERSION002")) &&
           (c->http = client->GetISteamHTTP(user, pipe, "STEAMHTTP_INTERFACE_VERSION002")) &&
           (c->unifiedMessages = client->GetISteamUnifiedMessages(
                user, pipe, "STEAMUNIFIEDMESSAGES_INTERFACE_VERSION001")) &&
           (c->controller = client->GetISteamController(user, pipe, "SteamController003")) &&
           (c->ugc = client->GetISteamUGC(user, pipe, "STEAMUGC_INTERFACE_VERSION007")) &&
           (c->appList =
                client->GetISteamAppList(user, pipe, "STEAMAPPLIST_INTERFACE_VERSION001")) &&
           (c->music = client->GetISteamMusic(user, pipe, "STEAMMUSIC_INTERFACE_VERSION001")) &&
           (c->musicRemote = client->GetISteamMusicRemote(
                user, pipe, "STEAMMUSICREMOTE_INTERFACE_VERSION001")) &&
           (c->htmlSurface = client->GetISteamHTMLSurface(
                user, pipe, "STEAMHTMLSURFACE_INTERFACE_VERSION_003")) &&
           (c->inventory =
                client->GetISteamInventory(user, pipe, "STEAMINVENTORY_INTERFACE_V001")) &&
           (c->video = client->GetISteamVideo(user, pipe, "STEAMVIDEO_INTERFACE_V001"));
}

// The name of the first interface the services call that the client did not
// give, or null when it gave them all.
const char* MissingUsedInterface(const SteamInterfaceContext& c) {
    // Eight of the fetched interfaces are required; others, such as music or video, may be null. A
    // service that starts calling another interface needs a test for it here, or it may meet a
    // null pointer.
    if (!c.user) return "ISteamUser";
    if (!c.friends) return "ISteamFriends";
    if (!c.utils) return "ISteamUtils";
    if (!c.userStats) return "ISteamUserStats";
    if (!c.apps) return "ISteamApps";
    if (!c.remoteStorage) return "ISteamRemoteStorage";
    if (!c.screenshots) return "ISteamScreenshots";
    if (!c.ugc) return "ISteamUGC";
    return nullptr;
}

void WriteAppIdFile(const std::string& path, int32_t id) {
    // fopen creates no folders, so the save area has to exist first. If the file still cannot be
    // opened, this is logged and the start goes on without it.
    SaveArea_Create();
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) {
        ReleaseConsole.Output("Failed to open %s\n", path.c_str());
        return;
    }
    std::fprintf(f, "%d", id);
    std::fclose(f);
}

// Makes the failure last: with initFailed set, Steam_Init returns at once until Steam_Forget
// clears the flag.
void Fail() {
    CSteam& s = Steam;
    s.initFailed = true;
    if (!s.errorText.empty())
        ReleaseConsole.Output("SteamInit failed: %s\n", s.errorText.c_str());
    else
        ReleaseConsole.Output("SteamInit failed with no msg\n");
}

}  // namespace

CSteamLoader SteamLoader_System() {
    // The entries are matched by position, so they have to follow the member order of
    // CSteamLoader.
    return {SystemOpen,  SystemSymbol,         SystemError,
            SystemClose, SystemExecutablePath, SystemGameFilePath};
}

std::string Steam_AppIdFilePath() {
    // No separator is added, so the directory text has to end with its own slash.
    return SaveArea_GetDirectory() + "steam_appid.txt";
}

// Takes effect at the next Steam_Init. The sign carries meaning there: a positive id is written to
// the id file, a negative one starts Steam without writing it, and 0 asks for nothing.
void Steam_SetApplicationId(int32_t id) {
    Steam.applicationId = id;
}

void MacAppSteamInit(const char* text) {
    // The leading decimal integer, 0 when there is none; kept in 32 bits.
    long long value = text ? std::strtoll(text, nullptr, 10) : 0;
    // The clamp runs on the 64-bit value, before the cast. "1200 apps" reads as 1200 and is stored
    // as -1200; "-1200" is stored as it is; "9999999999" becomes 2147483647 and is stored negated.
    value = value < INT32_MIN ? INT32_MIN : value > INT32_MAX ? INT32_MAX : value;
    ReleaseConsole.Output("MacAppSteamInit %d\n", static_cast<int32_t>(value));
    if (value == 0) return;
    // Stored negative: no id file is written for a host setting's id.
    Steam.applicationId = static_cast<int32_t>(value < 0 ? value : -value);
    Steam_Init();
}

// Tries the folder of the executable, then the folder of the game file, and resolves the entry
// points of whichever library opened. On false, no library is left open and errorText holds the
// reason.
bool LoadSteamLib() {
    CSteam& s = Steam;
    CloseLibrary();  // a start after a shutdown opens it afresh
    const std::string first = LibraryBeside(s.loader.executablePath());
    if (!TryOpen(first)) {
        const std::string game = s.loader.gameFilePath();
        if (game.empty()) {
            ReleaseConsole.Output("GameName not set at this point\n");
            s.errorText = kLoadError;
            return false;
        }
        const std::string second = LibraryBeside(game);
        // Tested before the open, because opening a library already runs its initialisers.
        if (InsideSaveArea(second)) {
            ReleaseConsole.Output(
                "Error: Failed to load libsteam_api.so: %s lies in the save area, native code is "
                "never loaded from there\n",
                second.c_str());
            s.errorText = kLoadError;
            return false;
        }
        if (!TryOpen(second)) {
            const char* why = s.loader.error();
            ReleaseConsole.Output("Error: Failed to load libsteam_api.so: %s\n",
                                  why ? why : "not found");
            s.errorText = kLoadError;
            return false;
        }
    }
    if (!ResolveEntryPoints()) {
        // A library with an incomplete table is closed again, so no partly filled set of entry
        // points stays behind.
        CloseLibrary();
        return false;
    }
    return true;
}

void Steam_Init() {
    CSteam& s = Steam;
    // A failed start is refused here as well as a running one; after Steam_Shutdown both flags are
    // false and a new start goes through.
    if (s.initialised || s.initFailed) {
        ReleaseConsole.Output("Steam already initialised\n");
        return;
    }
    if (s.applicationId != 0) {
        const std::string path = Steam_AppIdFilePath();
        ReleaseConsole.Output("steamfile:%s\n", path.c_str());
        s.wanted = true;
        // The id is widened before it is negated, because the positive form of INT32_MIN does not
        // fit in 32 bits.
        if (s.applicationId < 0)
            ReleaseConsole.Output("Steam being initialised with appId %lld\n",
                                  -static_cast<long long>(s.applicationId));
        else
            WriteAppIdFile(path, s.applicationId);
    }
    // When nothing asked for Steam this is no failure: initFailed stays false, and a later call
    // may still start it.
    if (!s.wanted) return;

    ReleaseConsole.Output("Steam_Init\n");
    s.errorText.clear();
    if (!LoadSteamLib()) {
        ReleaseConsole.Output("Failed LoadSteamLib() call: %s\n", s.errorText.c_str());
        Fail();
        return;
    }
    ReleaseConsole.Output("Steam - SteamAPI_InitSafe\n");
    // From here on a failure leaves the library open; Steam_Forget closes it.
    if (!s.api.initSafe()) {
        ReleaseConsole.Output("SteamAPI_InitSafe() failed\n");
        s.errorText = "Steam must be running to play this game (SteamAPI_InitSafe() failed)";
        ReleaseConsole.Output("Steam_Init\n");
        Fail();
        return;
    }
    // The fetch stops at the first interface missing; only the ones the
    // services call have to be there.
    s.context = new SteamInterfaceContext();
    FetchInterfaces(s.context);
    if (const char* missing = MissingUsedInterface(*s.context)) {
        s.errorText = std::string("The Steam client gave no ") + missing + " interface";
        // Steam_Shutdown does nothing while initialised is false, so the context and the started
        // client have to be undone here.
        delete s.context;
        s.context = nullptr;
        s.api.shutdown();
        Fail();
        return;
    }
    ReleaseConsole.Output("Steam - SteamClient()->SetWarningMessageHook()\n");
    // Set before the services start, so that warnings raised during their start reach the console
    // too.
    s.api.client()->SetWarningMessageHook(Steam_WarningMessageHook);

    ReleaseConsole.Output("Steam - Steam_UserStats_Init()\n");
    Steam_UserStats_Init();
    ReleaseConsole.Output("Steam - Steam_RemoteStorage_Init()\n");
    Steam_RemoteStorage_Init();
    ReleaseConsole.Output("Steam - Steam_Screenshots_Init()\n");
    Steam_Screenshots_Init();
    ReleaseConsole.Output("Steam - Steam_Friends_Init()\n");
    Steam_Friends_Init();
    ReleaseConsole.Output("Steam - Steam_UGC_Init()\n");
    Steam_UGC_Init();
    // Set after the services are up; until then Steam_Tick and Steam_Shutdown return at once.
    s.initialised = true;
    ReleaseConsole.Output("g_bSteamInitialised being set to true");
    ReleaseConsole.Output("Steam_Init\n");
    ReleaseConsole.Output("LoadSteamLib and _steamInit both ok\n");
}

bool Steam_IsInitialised() {
    return Steam.initialised;
}

void Steam_WarningMessageHook(int32_t, const char* text) {
    // The text is passed as an argument, not as the format, so a percent sign in it prints as it
    // stands.
    ReleaseConsole.Output("%s", text ? text : "");
}

void Steam_Tick() {
    if (!Steam.initialised) return;
    // Lookups whose wait is over are asked again first, so that an answer
    // the client already has arrives in this step's callbacks.
    Steam_Leaderboards_Tick();
    // Answers and notifications reach their handlers from inside this call, among them the share
    // and publish answers and the workshop notifications.
    Steam.api.runCallbacks();
    // Runs after the callbacks, so it works on the state they left in this same tick.
    Steam_StoreStatsIfDirty();
}

// The services and handlers go first, while the client and Steam.context still exist. The library
// stays open, and applicationId and wanted are kept, so Steam_Init can start the layer again.
void Steam_Shutdown() {
    CSteam& s = Steam;
    if (!s.initialised) return;
    ReleaseConsole.Output("Steam_Shutdown\n");
    Steam_UserStats_Shutdown();
    Steam_RemoteStorage_Shutdown();
    Steam_Screenshots_Shutdown();
    Steam_Friends_Shutdown();
    Steam_UGC_Shutdown();
    // Handlers whose answer never came: each disarms itself as it goes.
    const std::vector<CSteamCallHandler*> waiting(s.handlers.begin(), s.handlers.end());
    // The loop walks a copy because s.handlers may change while the handlers in it are deleted.
    for (CSteamCallHandler* h : waiting) delete h;
    s.api.shutdown();
    delete s.context;
    s.context = nullptr;
    s.initialised = false;
}

void Steam_Forget() {
    Steam_Shutdown();
    // Has to follow Steam_Shutdown, which still calls through Steam.api. It also closes a library
    // left open by a failed start, where Steam_Shutdown returned early.
    CloseLibrary();
    CSteam& s = Steam;
    s.applicationId = 0;
    s.initFailed = false;
    s.wanted = false;
    s.errorText.clear();
    SteamLeaderboards.nextPostId = 1;
}
