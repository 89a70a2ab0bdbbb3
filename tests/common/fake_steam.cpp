// The fake client's loader, entry points, delivery and interfaces, and the
// fixture that starts the layer on it.
#include "tests/common/fake_steam.h"

#include <algorithm>
#include <cstring>

#include "engine/support/async_requests.h"
#include "engine/support/ds_handles.h"
#include "engine/support/ds_list.h"
#include "engine/support/ds_map.h"
#include "engine/support/ds_values.h"
#include "engine/support/save_area.h"
#include "tests/common/builtin_call.h"

namespace {

std::unique_ptr<FakeSteam> g_fake;
std::string g_loaderError;
bool g_loaderErrorPending = false;

void SetLoaderError(const std::string& text) {
    g_loaderError = text;
    g_loaderErrorPending = true;
}

// --- Entry points --------------------------------------------------------------

bool EntryInit() {
    return true;
}
bool EntryInitSafe() {
    TheFakeSteam().running = TheFakeSteam().initSafe;
    return TheFakeSteam().initSafe;
}
ISteamClient* EntryClient() {
    return &TheFakeSteam();
}
void EntryRunCallbacks() {
    TheFakeSteam().RunCallbacks();
}
void EntryShutdown() {
    TheFakeSteam().running = false;
    ++TheFakeSteam().shutdowns;
}
HSteamUser EntryGetUser() {
    return 1;
}
HSteamPipe EntryGetPipe() {
    return 2;
}
void EntryRegisterCallback(CSteamReceiver* r, int32_t id) {
    TheFakeSteam().RegisterCallback(r, id);
}
void EntryUnregisterCallback(CSteamReceiver* r) {
    TheFakeSteam().UnregisterCallback(r);
}
void EntryRegisterCallResult(CSteamReceiver* r, SteamAPICall_t call) {
    TheFakeSteam().RegisterCallResult(r, call);
}
void EntryUnregisterCallResult(CSteamReceiver* r, SteamAPICall_t call) {
    TheFakeSteam().UnregisterCallResult(r, call);
}

// --- Loader ----------------------------------------------------------------------

void* FakeOpen(const char* path) {
    FakeSteam& f = TheFakeSteam();
    f.opened.push_back(path);
    if (f.libraryPaths.count(path)) return &f;
    SetLoaderError(std::string(path) + ": cannot open shared object file");
    return nullptr;
}

void* FakeSymbol(void*, const char* name) {
    const std::map<std::string, void*> table = {
        {"SteamAPI_Init", reinterpret_cast<void*>(&EntryInit)},
        {"SteamAPI_InitSafe", reinterpret_cast<void*>(&EntryInitSafe)},
        {"SteamClient", reinterpret_cast<void*>(&EntryClient)},
        {"SteamAPI_RunCallbacks", reinterpret_cast<void*>(&EntryRunCallbacks)},
        {"SteamAPI_Shutdown", reinterpret_cast<void*>(&EntryShutdown)},
        {"SteamAPI_GetHSteamUser", reinterpret_cast<void*>(&EntryGetUser)},
        {"SteamAPI_GetHSteamPipe", reinterpret_cast<void*>(&EntryGetPipe)},
        {"SteamAPI_RegisterCallback", reinterpret_cast<void*>(&EntryRegisterCallback)},
        {"SteamAPI_UnregisterCallback", reinterpret_cast<void*>(&EntryUnregisterCallback)},
        {"SteamAPI_RegisterCallResult", reinterpret_cast<void*>(&EntryRegisterCallResult)},
        {"SteamAPI_UnregisterCallResult", reinterpret_cast<void*>(&EntryUnregisterCallResult)},
    };
    const auto found = table.find(name);
    if (found == table.end() || TheFakeSteam().missingEntryPoints.count(name)) {
        SetLoaderError(std::string("undefined symbol: ") + name);
        return nullptr;
    }
    return found->second;
}

const char* FakeError() {
    if (!g_loaderErrorPending) return nullptr;
    g_loaderErrorPending = false;
    return g_loaderError.c_str();
}

void FakeClose(void*) {}

std::string FakeExecutablePath() {
    return TheFakeSteam().executablePath;
}
std::string FakeGameFilePath() {
    return TheFakeSteam().gameFilePath;
}

std::string Text(const char* text) {
    return text ? text : "(null)";
}

}  // namespace

FakeSteam& TheFakeSteam() {
    return *g_fake;
}

CSteamLoader FakeSteamLoader() {
    return {FakeOpen, FakeSymbol, FakeError, FakeClose, FakeExecutablePath, FakeGameFilePath};
}

// --- Delivery --------------------------------------------------------------------------

void FakeSteam::RunCallbacks() {
    Log("RunCallbacks()");
    std::vector<Pending> now;
    now.swap(m_pending);
    for (const Pending& p : now) {
        if (p.callResult) {
            const auto found = m_callResults.find(p.call);
            if (found == m_callResults.end()) continue;
            CSteamReceiver* receiver = found->second;
            m_callResults.erase(found);
            receiver->OnCallResult(p.result.get(), p.ioFailure, p.call);
        } else {
            std::vector<CSteamReceiver*> receivers;
            for (const auto& [r, id] : m_callbacks)
                if (id == p.id) receivers.push_back(r);
            for (CSteamReceiver* r : receivers) r->OnCallback(p.result.get());
        }
    }
}

void FakeSteam::RegisterCallback(CSteamReceiver* receiver, int32_t id) {
    Log("RegisterCallback(" + std::to_string(id) + ")");
    m_callbacks.emplace_back(receiver, id);
}

void FakeSteam::UnregisterCallback(CSteamReceiver* receiver) {
    std::erase_if(m_callbacks, [receiver](const auto& c) { return c.first == receiver; });
}

void FakeSteam::RegisterCallResult(CSteamReceiver* receiver, SteamAPICall_t call) {
    m_callResults[call] = receiver;
}

void FakeSteam::UnregisterCallResult(CSteamReceiver* receiver, SteamAPICall_t call) {
    const auto found = m_callResults.find(call);
    if (found != m_callResults.end() && found->second == receiver) m_callResults.erase(found);
}

int FakeSteam::Called(const std::string& prefix) const {
    return static_cast<int>(std::count_if(calls.begin(), calls.end(), [&](const std::string& c) {
        return c.compare(0, prefix.size(), prefix) == 0;
    }));
}

// --- ISteamClient ------------------------------------------------------------------------

template <class I>
I* FakeSteam::Offer(I* object, const char* version) {
    return missingInterfaces.count(version) ? nullptr : object;
}

ISteamUser* FakeSteam::GetISteamUser(HSteamUser, HSteamPipe, const char* v) {
    return Offer<ISteamUser>(this, v);
}
ISteamFriends* FakeSteam::GetISteamFriends(HSteamUser, HSteamPipe, const char* v) {
    return Offer<ISteamFriends>(this, v);
}
ISteamUtils* FakeSteam::GetISteamUtils(HSteamPipe, const char* v) {
    return Offer<ISteamUtils>(this, v);
}
ISteamMatchmaking* FakeSteam::GetISteamMatchmaking(HSteamUser, HSteamPipe, const char* v) {
    return Offer(&m_matchmaking, v);
}
ISteamMatchmakingServers* FakeSteam::GetISteamMatchmakingServers(HSteamUser, HSteamPipe,
                                                                 const char* v) {
    return Offer(&m_matchmakingServers, v);
}
ISteamUserStats* FakeSteam::GetISteamUserStats(HSteamUser, HSteamPipe, const char* v) {
    return Offer<ISteamUserStats>(this, v);
}
ISteamApps* FakeSteam::GetISteamApps(HSteamUser, HSteamPipe, const char* v) {
    return Offer<ISteamApps>(this, v);
}
ISteamNetworking* FakeSteam::GetISteamNetworking(HSteamUser, HSteamPipe, const char* v) {
    return Offer(&m_networking, v);
}
ISteamRemoteStorage* FakeSteam::GetISteamRemoteStorage(HSteamUser, HSteamPipe, const char* v) {
    return Offer<ISteamRemoteStorage>(this, v);
}
ISteamScreenshots* FakeSteam::GetISteamScreenshots(HSteamUser, HSteamPipe, const char* v) {
    return Offer<ISteamScreenshots>(this, v);
}
ISteamHTTP* FakeSteam::GetISteamHTTP(HSteamUser, HSteamPipe, const char* v) {
    return Offer(&m_http, v);
}
ISteamUnifiedMessages* FakeSteam::GetISteamUnifiedMessages(HSteamUser, HSteamPipe, const char* v) {
    return Offer(&m_unifiedMessages, v);
}
ISteamController* FakeSteam::GetISteamController(HSteamUser, HSteamPipe, const char* v) {
    return Offer(&m_controller, v);
}
ISteamUGC* FakeSteam::GetISteamUGC(HSteamUser, HSteamPipe, const char* v) {
    return Offer<ISteamUGC>(this, v);
}
ISteamAppList* FakeSteam::GetISteamAppList(HSteamUser, HSteamPipe, const char* v) {
    return Offer(&m_appList, v);
}
ISteamMusic* FakeSteam::GetISteamMusic(HSteamUser, HSteamPipe, const char* v) {
    return Offer(&m_music, v);
}
ISteamMusicRemote* FakeSteam::GetISteamMusicRemote(HSteamUser, HSteamPipe, const char* v) {
    return Offer(&m_musicRemote, v);
}
ISteamHTMLSurface* FakeSteam::GetISteamHTMLSurface(HSteamUser, HSteamPipe, const char* v) {
    return Offer(&m_htmlSurface, v);
}
ISteamInventory* FakeSteam::GetISteamInventory(HSteamUser, HSteamPipe, const char* v) {
    return Offer(&m_inventory, v);
}
ISteamVideo* FakeSteam::GetISteamVideo(HSteamUser, HSteamPipe, const char* v) {
    return Offer(&m_video, v);
}

// --- Friends, overlay, screenshots ----------------------------------------------------------

const char* FakeSteam::GetFriendPersonaName(SteamID_t user) {
    const auto found = friendNames.find(user);
    return found == friendNames.end() ? "[unknown]" : found->second.c_str();
}
bool FakeSteam::RequestUserInformation(SteamID_t user, bool namesOnly) {
    Log("RequestUserInformation(" + std::to_string(user) + "," + std::to_string(namesOnly) + ")");
    return usersToFetch.count(user) != 0;
}
void FakeSteam::ActivateGameOverlay(const char* dialog) {
    Log("ActivateGameOverlay(" + Text(dialog) + ")");
}
void FakeSteam::ActivateGameOverlayToWebPage(const char* url) {
    Log("ActivateGameOverlayToWebPage(" + Text(url) + ")");
}
void FakeSteam::ActivateGameOverlayToUser(const char* dialog, SteamID_t user) {
    Log("ActivateGameOverlayToUser(" + Text(dialog) + "," + std::to_string(user) + ")");
}
void FakeSteam::ActivateGameOverlayToStore(AppId_t app, int32_t flag) {
    Log("ActivateGameOverlayToStore(" + std::to_string(app) + "," + std::to_string(flag) + ")");
}
ScreenshotHandle FakeSteam::AddScreenshotToLibrary(const char* file, const char* thumbnail,
                                                   int32_t width, int32_t height) {
    Log("AddScreenshotToLibrary(" + Text(file) + "," + Text(thumbnail) + "," +
        std::to_string(width) + "," + std::to_string(height) + ")");
    return 0xFFFFFFF0u;
}
void FakeSteam::HookScreenshots(bool hook) {
    Log("HookScreenshots(" + std::to_string(hook) + ")");
}

// --- Statistics and leaderboards ----------------------------------------------------------------

bool FakeSteam::RequestCurrentStats() {
    Log("RequestCurrentStats()");
    return true;
}
bool FakeSteam::GetStat(const char* name, int32_t* value) {
    const auto found = intStats.find(name);
    if (found == intStats.end()) return false;
    *value = found->second;
    return true;
}
bool FakeSteam::GetStat(const char* name, float* value) {
    const auto found = floatStats.find(name);
    if (found == floatStats.end()) return false;
    *value = found->second;
    return true;
}
bool FakeSteam::SetStat(const char* name, int32_t value) {
    Log("SetStat(" + Text(name) + "," + std::to_string(value) + ")");
    if (!intStats.count(name)) return false;
    intStats[name] = value;
    return true;
}
bool FakeSteam::SetStat(const char* name, float value) {
    Log("SetStat(" + Text(name) + "," + std::to_string(value) + ")");
    if (!floatStats.count(name)) return false;
    floatStats[name] = value;
    return true;
}
bool FakeSteam::UpdateAvgRateStat(const char* name, float count, double length) {
    Log("UpdateAvgRateStat(" + Text(name) + ")");
    if (!floatStats.count(name) || length <= 0) return false;
    floatStats[name] = static_cast<float>(count / length);
    return true;
}
bool FakeSteam::GetAchievement(const char* name, bool* achieved) {
    const auto found = achievements.find(name);
    if (found == achievements.end()) return false;
    *achieved = found->second;
    return true;
}
bool FakeSteam::SetAchievement(const char* name) {
    Log("SetAchievement(" + Text(name) + ")");
    if (!achievements.count(name)) return false;
    achievements[name] = true;
    return true;
}
bool FakeSteam::ClearAchievement(const char* name) {
    Log("ClearAchievement(" + Text(name) + ")");
    if (!achievements.count(name)) return false;
    achievements[name] = false;
    return true;
}
bool FakeSteam::StoreStats() {
    Log("StoreStats()");
    ++stores;
    if (storeFailures > 0) {
        --storeFailures;
        return false;
    }
    return true;
}
bool FakeSteam::ResetAllStats(bool achievementsToo) {
    Log("ResetAllStats(" + std::to_string(achievementsToo) + ")");
    return true;
}

SteamAPICall_t FakeSteam::FindOrCreateLeaderboard(const char* name, int32_t sort, int32_t display) {
    Log("FindOrCreateLeaderboard(" + Text(name) + "," + std::to_string(sort) + "," +
        std::to_string(display) + ")");
    if (!boards.count(name)) boards[name] = {m_nextHandle++, {}};
    return Answer(LeaderboardFindResult_t{boards[name].handle, 1});
}
SteamAPICall_t FakeSteam::FindLeaderboard(const char* name) {
    Log("FindLeaderboard(" + Text(name) + ")");
    const bool io = findIoFailures > 0;
    if (io) --findIoFailures;
    const auto found = boards.find(name);
    return Answer(LeaderboardFindResult_t{found == boards.end() ? 0 : found->second.handle,
                                          found == boards.end() ? uint8_t{0} : uint8_t{1}},
                  io);
}
const char* FakeSteam::GetLeaderboardName(SteamLeaderboard_t board) {
    for (const auto& [name, b] : boards)
        if (b.handle == board) return name.c_str();
    return "";
}
SteamAPICall_t FakeSteam::DownloadLeaderboardEntries(SteamLeaderboard_t board, int32_t type,
                                                     int32_t start, int32_t end) {
    Log("DownloadLeaderboardEntries(" + std::string(GetLeaderboardName(board)) + "," +
        std::to_string(type) + "," + std::to_string(start) + "," + std::to_string(end) + ")");
    int32_t count = 0;
    for (const auto& [name, b] : boards)
        if (b.handle == board) count = static_cast<int32_t>(b.entries.size());
    return Answer(LeaderboardScoresDownloaded_t{board, board, count}, downloadIoFailure);
}
bool FakeSteam::GetDownloadedLeaderboardEntry(SteamLeaderboardEntries_t entries, int32_t index,
                                              LeaderboardEntry_t* entry, int32_t* details,
                                              int32_t detailsMax) {
    for (const auto& [name, b] : boards) {
        if (b.handle != entries || index < 0 || index >= static_cast<int32_t>(b.entries.size()))
            continue;
        const Entry& e = b.entries[static_cast<size_t>(index)];
        *entry = {e.user, e.rank, e.score, static_cast<int32_t>(e.details.size()), 0};
        const size_t n = std::min(e.details.size(), static_cast<size_t>(detailsMax));
        std::copy_n(e.details.begin(), n, details);
        return true;
    }
    return false;
}
SteamAPICall_t FakeSteam::UploadLeaderboardScore(SteamLeaderboard_t board, int32_t method,
                                                 int32_t score, const int32_t* details,
                                                 int32_t count) {
    const std::string name = GetLeaderboardName(board);
    uploads.push_back({name, method, score, std::vector<int32_t>(details, details + count)});
    Log("UploadLeaderboardScore(" + name + "," + std::to_string(method) + "," +
        std::to_string(score) + "," + std::to_string(count) + ")");
    return Answer(LeaderboardScoreUploaded_t{1, board, score, 1});
}

// --- Cloud files -----------------------------------------------------------------------------

bool FakeSteam::FileWrite(const char* name, const void* data, int32_t size) {
    Log("FileWrite(" + Text(name) + "," + std::to_string(size) + ")");
    files[name] = std::string(static_cast<const char*>(data), static_cast<size_t>(size));
    return true;
}
int32_t FakeSteam::FileRead(const char* name, void* data, int32_t size) {
    const auto found = files.find(name);
    if (found == files.end()) return 0;
    const size_t n = std::min(found->second.size(), static_cast<size_t>(size));
    std::memcpy(data, found->second.data(), n);
    return static_cast<int32_t>(n);
}
bool FakeSteam::FileForget(const char* name) {
    Log("FileForget(" + Text(name) + ")");
    return true;
}
bool FakeSteam::FileDelete(const char* name) {
    Log("FileDelete(" + Text(name) + ")");
    return files.erase(name) != 0;
}
SteamAPICall_t FakeSteam::FileShare(const char* name) {
    Log("FileShare(" + Text(name) + ")");
    EResult result = k_EResultOK;
    if (!shareResults.empty()) {
        result = shareResults.front();
        shareResults.erase(shareResults.begin());
    }
    return Answer(RemoteStorageFileShareResult_t{result, m_nextHandle++});
}
bool FakeSteam::SetSyncPlatforms(const char* name, uint32_t platforms) {
    Log("SetSyncPlatforms(" + Text(name) + "," + std::to_string(platforms) + ")");
    return true;
}
int32_t FakeSteam::GetFileSize(const char* name) {
    const auto found = files.find(name);
    return found == files.end() ? 0 : static_cast<int32_t>(found->second.size());
}
bool FakeSteam::GetQuota(int32_t* total, int32_t* available) {
    *total = quotaTotal;
    *available = quotaFree;
    return true;
}
SteamAPICall_t FakeSteam::UGCDownloadToLocation(UGCHandle_t file, const char* location,
                                                uint32_t priority) {
    Log("UGCDownloadToLocation(" + std::to_string(file) + "," + Text(location) + "," +
        std::to_string(priority) + ")");
    RemoteStorageDownloadUGCResult_t r = {};
    r.m_eResult = k_EResultOK;
    r.m_hFile = file;
    r.m_nAppID = appId;
    std::strcpy(r.m_pchFileName, "level.dat");
    return Answer(r);
}
SteamAPICall_t FakeSteam::PublishWorkshopFile(const char* file, const char* preview, AppId_t app,
                                              const char* title, const char* description,
                                              int32_t visibility,
                                              const SteamParamStringArray_t* tags, int32_t type) {
    Log("PublishWorkshopFile(" + Text(file) + "," + Text(preview) + "," + std::to_string(app) +
        "," + Text(title) + "," + Text(description) + "," + std::to_string(visibility) + "," +
        (tags ? "tags" : "no tags") + "," + std::to_string(type) + ")");
    return Answer(RemoteStoragePublishFileResult_t{publishResult, 4242});
}

// --- Workshop items ---------------------------------------------------------------------------

UGCQueryHandle_t FakeSteam::CreateQueryUserUGCRequest(AccountID_t account, uint32_t list,
                                                      uint32_t matching, uint32_t sort,
                                                      AppId_t creator, AppId_t consumer,
                                                      uint32_t page) {
    Log("CreateQueryUserUGCRequest(" + std::to_string(account) + "," + std::to_string(list) + "," +
        std::to_string(matching) + "," + std::to_string(sort) + "," + std::to_string(creator) +
        "," + std::to_string(consumer) + "," + std::to_string(page) + ")");
    return m_nextQuery++;
}
UGCQueryHandle_t FakeSteam::CreateQueryAllUGCRequest(uint32_t type, uint32_t matching,
                                                     AppId_t creator, AppId_t consumer,
                                                     uint32_t page) {
    Log("CreateQueryAllUGCRequest(" + std::to_string(type) + "," + std::to_string(matching) + "," +
        std::to_string(creator) + "," + std::to_string(consumer) + "," + std::to_string(page) +
        ")");
    return m_nextQuery++;
}
SteamAPICall_t FakeSteam::SendQueryUGCRequest(UGCQueryHandle_t query) {
    Log("SendQueryUGCRequest(" + std::to_string(query) + ")");
    return Answer(
        SteamUGCQueryCompleted_t{query, queryResult, static_cast<uint32_t>(queryResults.size()),
                                 queryTotal, false},
        queryIoFailure);
}
bool FakeSteam::GetQueryUGCResult(UGCQueryHandle_t, uint32_t index, SteamUGCDetails_t* out) {
    if (index >= queryResults.size()) return false;
    *out = queryResults[index];
    return true;
}
bool FakeSteam::ReleaseQueryUGCRequest(UGCQueryHandle_t query) {
    Log("ReleaseQueryUGCRequest(" + std::to_string(query) + ")");
    return true;
}
bool FakeSteam::AddRequiredTag(UGCQueryHandle_t q, const char* t) {
    Log("AddRequiredTag(" + std::to_string(q) + "," + Text(t) + ")");
    return true;
}
bool FakeSteam::AddExcludedTag(UGCQueryHandle_t q, const char* t) {
    Log("AddExcludedTag(" + std::to_string(q) + "," + Text(t) + ")");
    return true;
}
bool FakeSteam::SetReturnLongDescription(UGCQueryHandle_t q, bool on) {
    Log("SetReturnLongDescription(" + std::to_string(q) + "," + std::to_string(on) + ")");
    return true;
}
bool FakeSteam::SetReturnTotalOnly(UGCQueryHandle_t q, bool on) {
    Log("SetReturnTotalOnly(" + std::to_string(q) + "," + std::to_string(on) + ")");
    return true;
}
bool FakeSteam::SetAllowCachedResponse(UGCQueryHandle_t q, uint32_t age) {
    Log("SetAllowCachedResponse(" + std::to_string(q) + "," + std::to_string(age) + ")");
    return true;
}
bool FakeSteam::SetCloudFileNameFilter(UGCQueryHandle_t q, const char* name) {
    Log("SetCloudFileNameFilter(" + std::to_string(q) + "," + Text(name) + ")");
    return true;
}
bool FakeSteam::SetMatchAnyTag(UGCQueryHandle_t q, bool on) {
    Log("SetMatchAnyTag(" + std::to_string(q) + "," + std::to_string(on) + ")");
    return true;
}
bool FakeSteam::SetSearchText(UGCQueryHandle_t q, const char* text) {
    Log("SetSearchText(" + std::to_string(q) + "," + Text(text) + ")");
    return true;
}
bool FakeSteam::SetRankedByTrendDays(UGCQueryHandle_t q, uint32_t days) {
    Log("SetRankedByTrendDays(" + std::to_string(q) + "," + std::to_string(days) + ")");
    return true;
}
SteamAPICall_t FakeSteam::RequestUGCDetails(PublishedFileId_t item, uint32_t age) {
    Log("RequestUGCDetails(" + std::to_string(item) + "," + std::to_string(age) + ")");
    SteamUGCRequestUGCDetailsResult_t r = {};
    r.m_details = details;
    r.m_bCachedData = true;
    return Answer(r);
}
SteamAPICall_t FakeSteam::CreateItem(AppId_t app, int32_t type) {
    Log("CreateItem(" + std::to_string(app) + "," + std::to_string(type) + ")");
    return Answer(CreateItemResult_t{k_EResultOK, 0x100000000ull + 7, true});
}
UGCUpdateHandle_t FakeSteam::StartItemUpdate(AppId_t app, PublishedFileId_t item) {
    Log("StartItemUpdate(" + std::to_string(app) + "," + std::to_string(item) + ")");
    return 0x200000000ull + item;
}
bool FakeSteam::SetItemTitle(UGCUpdateHandle_t u, const char* text) {
    Log("SetItemTitle(" + std::to_string(u) + "," + Text(text) + ")");
    return true;
}
bool FakeSteam::SetItemDescription(UGCUpdateHandle_t u, const char* text) {
    Log("SetItemDescription(" + std::to_string(u) + "," + Text(text) + ")");
    return true;
}
bool FakeSteam::SetItemVisibility(UGCUpdateHandle_t u, int32_t visibility) {
    Log("SetItemVisibility(" + std::to_string(u) + "," + std::to_string(visibility) + ")");
    return true;
}
bool FakeSteam::SetItemTags(UGCUpdateHandle_t u, const SteamParamStringArray_t* tags) {
    std::string text;
    for (int32_t i = 0; i < tags->m_nNumStrings; ++i)
        text += (i ? "|" : "") + Text(tags->m_ppStrings[i]);
    Log("SetItemTags(" + std::to_string(u) + "," + text + ")");
    return true;
}
bool FakeSteam::SetItemContent(UGCUpdateHandle_t u, const char* folder) {
    Log("SetItemContent(" + std::to_string(u) + "," + Text(folder) + ")");
    return true;
}
bool FakeSteam::SetItemPreview(UGCUpdateHandle_t u, const char* file) {
    Log("SetItemPreview(" + std::to_string(u) + "," + Text(file) + ")");
    return true;
}
SteamAPICall_t FakeSteam::SubmitItemUpdate(UGCUpdateHandle_t u, const char* note) {
    Log("SubmitItemUpdate(" + std::to_string(u) + "," + Text(note) + ")");
    return Answer(SubmitItemUpdateResult_t{k_EResultOK, false});
}
int32_t FakeSteam::GetItemUpdateProgress(UGCUpdateHandle_t, uint64_t* processed, uint64_t* total) {
    *processed = 3;
    *total = 0x100000000ull;
    return 3;
}
SteamAPICall_t FakeSteam::SubscribeItem(PublishedFileId_t item) {
    Log("SubscribeItem(" + std::to_string(item) + ")");
    return Answer(RemoteStorageSubscribePublishedFileResult_t{k_EResultOK, item});
}
SteamAPICall_t FakeSteam::UnsubscribeItem(PublishedFileId_t item) {
    Log("UnsubscribeItem(" + std::to_string(item) + ")");
    return Answer(RemoteStorageUnsubscribePublishedFileResult_t{k_EResultOK, item}, true);
}
uint32_t FakeSteam::GetNumSubscribedItems() {
    return static_cast<uint32_t>(subscribed.size());
}
uint32_t FakeSteam::GetSubscribedItems(PublishedFileId_t* out, uint32_t max) {
    const uint32_t n = std::min(max, static_cast<uint32_t>(subscribed.size()));
    std::copy_n(subscribed.begin(), n, out);
    return n;
}
uint32_t FakeSteam::GetItemState(PublishedFileId_t item) {
    const auto found = items.find(item);
    return found == items.end() ? 0 : found->second.state;
}
bool FakeSteam::GetItemInstallInfo(PublishedFileId_t item, uint64_t* size, char* folder,
                                   uint32_t folderSize, uint32_t* stamp) {
    const auto found = items.find(item);
    if (found == items.end() || found->second.folder.empty() || folderSize == 0) return false;
    *size = found->second.sizeOnDisk;
    *stamp = 1700000000;
    const size_t n = std::min(found->second.folder.size(), static_cast<size_t>(folderSize) - 1);
    std::memcpy(folder, found->second.folder.data(), n);
    folder[n] = '\0';
    return true;
}
bool FakeSteam::GetItemDownloadInfo(PublishedFileId_t item, uint64_t* downloaded, uint64_t* total) {
    const auto found = items.find(item);
    if (found == items.end()) return false;
    *downloaded = found->second.downloaded;
    *total = found->second.total;
    return true;
}

// --- The fixture -------------------------------------------------------------------------------

void FakeSteamTest::SetUp() {
    RecordErrorsTest::SetUp();
    Steam_Forget();
    g_fake = std::make_unique<FakeSteam>();
    g_loaderErrorPending = false;
    Steam.loader = FakeSteamLoader();
    SaveArea_SetDirectory(save.Path().c_str());
    AsyncRequest_FreeAll();
}

void FakeSteamTest::TearDown() {
    Steam_Forget();
    Steam.loader = SteamLoader_System();
    AsyncRequest_FreeAll();
    DS_FreeAll();
    FileAreas_ClearAllowed();
    SaveArea_SetDirectory(nullptr);
    g_fake.reset();
    RecordErrorsTest::TearDown();
}

bool FakeSteamTest::Start(int32_t appId) {
    Steam_SetApplicationId(appId);
    Steam_Init();
    return Steam_IsInitialised();
}

void FakeSteamTest::Tick(int n) {
    for (int i = 0; i < n; ++i) Steam_Tick();
}

namespace {

std::string ValueText(const RValue& v);

std::string MapText(const CDS_Map* map) {
    std::string text;
    for (const DsMapNode* n = map->First(); n; n = map->Next(n))
        text += (text.empty() ? "" : " ") + ResultText(n->key) + "=" + ValueText(n->value);
    return text;
}

std::string ValueText(const RValue& v) {
    if (v.kind & DS_MARK_LIST) {
        const CDS_List* list = Ds.lists.Get(static_cast<int32_t>(v.val));
        std::string text = "[";
        for (int32_t i = 0; list && i < list->Size(); ++i) {
            const RValue* e = list->GetItem(i);
            const CDS_Map* map =
                (e->kind & DS_MARK_MAP) ? Ds.maps.Get(static_cast<int32_t>(e->val)) : nullptr;
            text += (i ? " " : "") + (map ? "{" + MapText(map) + "}" : ValueText(*e));
        }
        return text + "]";
    }
    if (v.Kind() == VALUE_INT64) return "int64 " + std::to_string(v.v64);
    return ResultText(v);
}

std::vector<SteamEventFields>& Delivered() {
    static std::vector<SteamEventFields> events;
    return events;
}

}  // namespace

std::vector<SteamEventFields> FakeSteamTest::SteamEvents() {
    Delivered().clear();
    AsyncRequests_Deliver([](int32_t subtype) {
        if (subtype != ASYNC_EVENT_STEAM) return;
        SteamEventFields fields;
        DsLock lock;
        if (const CDS_Map* map = Ds.maps.Get(AsyncRequests.loadMap))
            for (const DsMapNode* n = map->First(); n; n = map->Next(n))
                fields[ResultText(n->key)] = ValueText(n->value);
        Delivered().push_back(fields);
    });
    return std::move(Delivered());
}

std::vector<SteamEventFields> FakeSteamTest::Settle() {
    for (int i = 0; i < 100 && !fake().Idle(); ++i) Tick();
    return SteamEvents();
}
