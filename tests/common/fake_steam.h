// An in-memory Steam client behind the layer's own interface: statistics,
// achievements, leaderboards, cloud files, workshop items, the overlay and
// the user, each a plain field a test sets or reads, with every call the
// layer makes written to a call log. Asynchronous calls and notifications
// are queued and delivered by SteamAPI_RunCallbacks (the layer's tick), the
// ones queued during a delivery at the next run, as a real client does.
//
// The fake loader (FakeSteamLoader) stands for the dynamic loader: the
// library "exists" at the paths in libraryPaths, entry points named in
// missingEntryPoints are not found, and interfaces whose version string is
// in missingInterfaces are not handed out. FakeSteamTest starts the layer on
// the fake with a fresh save area and leaves everything as it found it.
#pragma once

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "engine/net/steam/steam.h"
#include "engine/net/steam/steam_api.h"
#include "tests/common/error_recording.h"
#include "tests/common/temp_dir.h"

class FakeSteam final : public ISteamClient,
                        public ISteamUser,
                        public ISteamFriends,
                        public ISteamUtils,
                        public ISteamUserStats,
                        public ISteamApps,
                        public ISteamRemoteStorage,
                        public ISteamScreenshots,
                        public ISteamUGC {
public:
    // --- Loading and the client -----------------------------------------------
    std::string executablePath = "/opt/tessrift/tessrift";
    std::string gameFilePath;
    std::set<std::string> libraryPaths = {"/opt/tessrift/libsteam_api.so"};
    std::vector<std::string> opened;  // every path the loader was asked for
    std::set<std::string> missingEntryPoints;
    std::set<std::string> missingInterfaces;  // version strings
    bool initSafe = true;
    bool running = false;  // between a successful SteamAPI_InitSafe and SteamAPI_Shutdown
    int shutdowns = 0;
    SteamAPIWarningMessageHook_t warningHook = nullptr;
    std::vector<std::string> calls;  // "Name(arguments)" of every call the layer made

    // --- User, friends, overlay, screenshots, languages ------------------------
    bool loggedOn = true;
    SteamID_t steamId = 0x0110000180000005ull;  // account id 0x80000005
    AppId_t appId = 480;
    std::string personaName = "Ada";
    std::map<SteamID_t, std::string> friendNames;
    std::set<SteamID_t> usersToFetch;  // RequestUserInformation answers true
    bool overlayEnabled = true;
    std::string language = "english";
    std::string languages = "english,spanish";

    // --- Statistics and achievements --------------------------------------------
    std::map<std::string, int32_t> intStats;
    std::map<std::string, float> floatStats;
    std::map<std::string, bool> achievements;
    int storeFailures = 0;  // the next StoreStats calls that fail
    int stores = 0;

    // --- Leaderboards -----------------------------------------------------------
    struct Entry {
        SteamID_t user;
        int32_t rank;
        int32_t score;
        std::vector<int32_t> details;
    };
    struct Board {
        SteamLeaderboard_t handle;
        std::vector<Entry> entries;
    };
    std::map<std::string, Board> boards;
    int findIoFailures = 0;  // the next lookups answered with an I/O failure
    bool downloadIoFailure = false;
    struct Upload {
        std::string board;
        int32_t method;
        int32_t score;
        std::vector<int32_t> details;
    };
    std::vector<Upload> uploads;
    // The answers to the next uploads (else accepted, the score changed).
    struct UploadAnswer {
        bool success;
        bool changed;
        bool ioFailure;
    };
    std::vector<UploadAnswer> uploadAnswers;

    // --- Cloud files ---------------------------------------------------------------
    std::map<std::string, std::string> files;
    int32_t readsShortBy = 0;  // FileRead gives this many bytes fewer
    int32_t quotaTotal = 1000000;
    int32_t quotaFree = 250000;
    std::vector<EResult> shareResults;  // answers of the next shares (else OK)
    EResult publishResult = k_EResultOK;

    // --- Workshop items ---------------------------------------------------------------
    struct Item {
        uint32_t state = 0;
        std::string folder;  // empty: no install info
        uint64_t sizeOnDisk = 0;
        uint64_t downloaded = 0;
        uint64_t total = 0;
    };
    std::map<PublishedFileId_t, Item> items;
    std::vector<PublishedFileId_t> subscribed;
    std::vector<SteamUGCDetails_t> queryResults;
    EResult queryResult = k_EResultOK;
    uint32_t queryTotal = 0;
    bool queryIoFailure = false;
    SteamUGCDetails_t details = {};  // RequestUGCDetails answers these

    // --- Delivery -------------------------------------------------------------------
    // Queues a notification for the callbacks registered for its id.
    template <class P>
    void Notify(const P& result) {
        m_pending.push_back({false, P::k_iCallback, 0, std::make_shared<P>(result), false});
    }
    // Queues the answer to a new call; its call handle.
    template <class P>
    SteamAPICall_t Answer(const P& result, bool ioFailure = false) {
        const SteamAPICall_t call = m_nextCall++;
        m_pending.push_back({true, P::k_iCallback, call, std::make_shared<P>(result), ioFailure});
        return call;
    }
    // SteamAPI_RunCallbacks: delivers what was queued before it began.
    void RunCallbacks();
    void RegisterCallback(CSteamReceiver* receiver, int32_t id);
    void UnregisterCallback(CSteamReceiver* receiver);
    void RegisterCallResult(CSteamReceiver* receiver, SteamAPICall_t call);
    void UnregisterCallResult(CSteamReceiver* receiver, SteamAPICall_t call);
    // Nothing queued for the next run.
    bool Idle() const { return m_pending.empty(); }
    // Receivers registered now (callbacks and armed call results).
    size_t Registrations() const { return m_callbacks.size() + m_callResults.size(); }
    // How many logged calls begin with the text.
    int Called(const std::string& prefix) const;
    void Log(const std::string& call) { calls.push_back(call); }

    // --- ISteamClient -----------------------------------------------------------
    ISteamUser* GetISteamUser(HSteamUser, HSteamPipe, const char* v) override;
    ISteamFriends* GetISteamFriends(HSteamUser, HSteamPipe, const char* v) override;
    ISteamUtils* GetISteamUtils(HSteamPipe, const char* v) override;
    ISteamMatchmaking* GetISteamMatchmaking(HSteamUser, HSteamPipe, const char* v) override;
    ISteamMatchmakingServers* GetISteamMatchmakingServers(HSteamUser, HSteamPipe,
                                                          const char* v) override;
    ISteamUserStats* GetISteamUserStats(HSteamUser, HSteamPipe, const char* v) override;
    ISteamApps* GetISteamApps(HSteamUser, HSteamPipe, const char* v) override;
    ISteamNetworking* GetISteamNetworking(HSteamUser, HSteamPipe, const char* v) override;
    ISteamRemoteStorage* GetISteamRemoteStorage(HSteamUser, HSteamPipe, const char* v) override;
    ISteamScreenshots* GetISteamScreenshots(HSteamUser, HSteamPipe, const char* v) override;
    ISteamHTTP* GetISteamHTTP(HSteamUser, HSteamPipe, const char* v) override;
    ISteamUnifiedMessages* GetISteamUnifiedMessages(HSteamUser, HSteamPipe, const char* v) override;
    ISteamController* GetISteamController(HSteamUser, HSteamPipe, const char* v) override;
    ISteamUGC* GetISteamUGC(HSteamUser, HSteamPipe, const char* v) override;
    ISteamAppList* GetISteamAppList(HSteamUser, HSteamPipe, const char* v) override;
    ISteamMusic* GetISteamMusic(HSteamUser, HSteamPipe, const char* v) override;
    ISteamMusicRemote* GetISteamMusicRemote(HSteamUser, HSteamPipe, const char* v) override;
    ISteamHTMLSurface* GetISteamHTMLSurface(HSteamUser, HSteamPipe, const char* v) override;
    ISteamInventory* GetISteamInventory(HSteamUser, HSteamPipe, const char* v) override;
    ISteamVideo* GetISteamVideo(HSteamUser, HSteamPipe, const char* v) override;
    void SetWarningMessageHook(SteamAPIWarningMessageHook_t hook) override { warningHook = hook; }

    // --- ISteamUser, ISteamFriends, ISteamUtils, ISteamApps, ISteamScreenshots ---------
    bool BLoggedOn() override { return loggedOn; }
    SteamID_t GetSteamID() override { return steamId; }
    const char* GetPersonaName() override { return personaName.c_str(); }
    const char* GetFriendPersonaName(SteamID_t user) override;
    bool RequestUserInformation(SteamID_t user, bool namesOnly) override;
    void ActivateGameOverlay(const char* dialog) override;
    void ActivateGameOverlayToWebPage(const char* url) override;
    void ActivateGameOverlayToUser(const char* dialog, SteamID_t user) override;
    void ActivateGameOverlayToStore(AppId_t app, int32_t flag) override;
    AppId_t GetAppID() override { return appId; }
    bool IsOverlayEnabled() override { return overlayEnabled; }
    const char* GetCurrentGameLanguage() override { return language.c_str(); }
    const char* GetAvailableGameLanguages() override { return languages.c_str(); }
    ScreenshotHandle AddScreenshotToLibrary(const char* file, const char* thumbnail, int32_t width,
                                            int32_t height) override;
    void HookScreenshots(bool hook) override;

    // --- ISteamUserStats ------------------------------------------------------------
    bool RequestCurrentStats() override;
    bool GetStat(const char* name, int32_t* value) override;
    bool GetStat(const char* name, float* value) override;
    bool SetStat(const char* name, int32_t value) override;
    bool SetStat(const char* name, float value) override;
    bool UpdateAvgRateStat(const char* name, float count, double length) override;
    bool GetAchievement(const char* name, bool* achieved) override;
    bool SetAchievement(const char* name) override;
    bool ClearAchievement(const char* name) override;
    bool StoreStats() override;
    bool ResetAllStats(bool achievementsToo) override;
    SteamAPICall_t FindOrCreateLeaderboard(const char* name, int32_t sort,
                                           int32_t display) override;
    SteamAPICall_t FindLeaderboard(const char* name) override;
    const char* GetLeaderboardName(SteamLeaderboard_t board) override;
    SteamAPICall_t DownloadLeaderboardEntries(SteamLeaderboard_t board, int32_t type, int32_t start,
                                              int32_t end) override;
    bool GetDownloadedLeaderboardEntry(SteamLeaderboardEntries_t entries, int32_t index,
                                       LeaderboardEntry_t* entry, int32_t* details,
                                       int32_t detailsMax) override;
    SteamAPICall_t UploadLeaderboardScore(SteamLeaderboard_t board, int32_t method, int32_t score,
                                          const int32_t* details, int32_t count) override;

    // --- ISteamRemoteStorage ----------------------------------------------------------
    bool FileWrite(const char* name, const void* data, int32_t size) override;
    int32_t FileRead(const char* name, void* data, int32_t size) override;
    bool FileForget(const char* name) override;
    bool FileDelete(const char* name) override;
    SteamAPICall_t FileShare(const char* name) override;
    bool SetSyncPlatforms(const char* name, uint32_t platforms) override;
    bool FileExists(const char* name) override { return files.count(name) != 0; }
    bool FilePersisted(const char* name) override { return files.count(name) != 0; }
    int32_t GetFileSize(const char* name) override;
    bool GetQuota(int32_t* total, int32_t* available) override;
    bool IsCloudEnabledForAccount() override { return true; }
    bool IsCloudEnabledForApp() override { return false; }
    SteamAPICall_t UGCDownloadToLocation(UGCHandle_t file, const char* location,
                                         uint32_t priority) override;
    SteamAPICall_t PublishWorkshopFile(const char* file, const char* preview, AppId_t app,
                                       const char* title, const char* description,
                                       int32_t visibility, const SteamParamStringArray_t* tags,
                                       int32_t type) override;

    // --- ISteamUGC ------------------------------------------------------------------------
    UGCQueryHandle_t CreateQueryUserUGCRequest(AccountID_t account, uint32_t list,
                                               uint32_t matching, uint32_t sort, AppId_t creator,
                                               AppId_t consumer, uint32_t page) override;
    UGCQueryHandle_t CreateQueryAllUGCRequest(uint32_t type, uint32_t matching, AppId_t creator,
                                              AppId_t consumer, uint32_t page) override;
    SteamAPICall_t SendQueryUGCRequest(UGCQueryHandle_t query) override;
    bool GetQueryUGCResult(UGCQueryHandle_t query, uint32_t index, SteamUGCDetails_t* out) override;
    bool ReleaseQueryUGCRequest(UGCQueryHandle_t query) override;
    bool AddRequiredTag(UGCQueryHandle_t q, const char* t) override;
    bool AddExcludedTag(UGCQueryHandle_t q, const char* t) override;
    bool SetReturnLongDescription(UGCQueryHandle_t q, bool on) override;
    bool SetReturnTotalOnly(UGCQueryHandle_t q, bool on) override;
    bool SetAllowCachedResponse(UGCQueryHandle_t q, uint32_t age) override;
    bool SetCloudFileNameFilter(UGCQueryHandle_t q, const char* name) override;
    bool SetMatchAnyTag(UGCQueryHandle_t q, bool on) override;
    bool SetSearchText(UGCQueryHandle_t q, const char* text) override;
    bool SetRankedByTrendDays(UGCQueryHandle_t q, uint32_t days) override;
    SteamAPICall_t RequestUGCDetails(PublishedFileId_t item, uint32_t age) override;
    SteamAPICall_t CreateItem(AppId_t app, int32_t type) override;
    UGCUpdateHandle_t StartItemUpdate(AppId_t app, PublishedFileId_t item) override;
    bool SetItemTitle(UGCUpdateHandle_t u, const char* text) override;
    bool SetItemDescription(UGCUpdateHandle_t u, const char* text) override;
    bool SetItemVisibility(UGCUpdateHandle_t u, int32_t visibility) override;
    bool SetItemTags(UGCUpdateHandle_t u, const SteamParamStringArray_t* tags) override;
    bool SetItemContent(UGCUpdateHandle_t u, const char* folder) override;
    bool SetItemPreview(UGCUpdateHandle_t u, const char* file) override;
    SteamAPICall_t SubmitItemUpdate(UGCUpdateHandle_t u, const char* note) override;
    int32_t GetItemUpdateProgress(UGCUpdateHandle_t u, uint64_t* processed,
                                  uint64_t* total) override;
    SteamAPICall_t SubscribeItem(PublishedFileId_t item) override;
    SteamAPICall_t UnsubscribeItem(PublishedFileId_t item) override;
    uint32_t GetNumSubscribedItems() override;
    uint32_t GetSubscribedItems(PublishedFileId_t* out, uint32_t max) override;
    uint32_t GetItemState(PublishedFileId_t item) override;
    bool GetItemInstallInfo(PublishedFileId_t item, uint64_t* size, char* folder,
                            uint32_t folderSize, uint32_t* stamp) override;
    bool GetItemDownloadInfo(PublishedFileId_t item, uint64_t* downloaded,
                             uint64_t* total) override;

private:
    struct Pending {
        bool callResult;
        int32_t id;
        SteamAPICall_t call;
        std::shared_ptr<const void> result;
        bool ioFailure;
    };
    // The interface only when its version string is not missing.
    template <class I>
    I* Offer(I* object, const char* version);
    std::vector<Pending> m_pending;
    std::vector<std::pair<CSteamReceiver*, int32_t>> m_callbacks;
    std::map<SteamAPICall_t, CSteamReceiver*> m_callResults;
    SteamAPICall_t m_nextCall = 1;
    uint64_t m_nextHandle = 1000;
    UGCQueryHandle_t m_nextQuery = 5000;
    // Interfaces the layer fetches but never calls.
    ISteamMatchmaking m_matchmaking;
    ISteamMatchmakingServers m_matchmakingServers;
    ISteamNetworking m_networking;
    ISteamHTTP m_http;
    ISteamUnifiedMessages m_unifiedMessages;
    ISteamController m_controller;
    ISteamAppList m_appList;
    ISteamMusic m_music;
    ISteamMusicRemote m_musicRemote;
    ISteamHTMLSurface m_htmlSurface;
    ISteamInventory m_inventory;
    ISteamVideo m_video;
};

using SteamEventFields = std::map<std::string, std::string>;

// The fake the loader hands out (one per test, made by FakeSteamTest).
FakeSteam& TheFakeSteam();
// A loader over the fake: its paths, entry points and client.
CSteamLoader FakeSteamLoader();

// The layer on a fresh fake and a fresh save area, forgotten again after the
// test. Start() starts it as the data file's application id would.
class FakeSteamTest : public RecordErrorsTest {
protected:
    void SetUp() override;
    void TearDown() override;
    // Starts Steam with the application id; true when it is running.
    bool Start(int32_t appId = 480);
    // Runs the tick n times.
    static void Tick(int n = 1);
    // Delivers the pending asynchronous events: each Steam event's map, key
    // to value as text ("int64 N" for a 64-bit integer, "[{k=v ...} ...]"
    // for a list of maps).
    static std::vector<SteamEventFields> SteamEvents();
    // Ticks until the fake has nothing left to deliver, then takes the events.
    std::vector<SteamEventFields> Settle();

    FakeSteam& fake() { return TheFakeSteam(); }
    TempDir save;
};
