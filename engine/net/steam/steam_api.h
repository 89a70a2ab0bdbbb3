// The store client's interface as the Steam layer uses it: the handle types,
// the result structures of the notifications and asynchronous calls it
// receives, the receiver that callbacks and call results are delivered to,
// the client's service interfaces with exactly the operations the layer
// calls, and the flat entry points the client library exports by name.
//
// This is the layer's own declaration, not the vendor's headers: a client
// library the runner loads is expected to export the entry points below
// with these signatures and to hand out interface objects laid out as these
// classes (virtual operations in the order declared). The null back end is
// no library at all (every built-in then answers its failure value); tests
// plug an in-memory client in behind the same declarations.
//
// Delivery rule: the client calls a receiver only from inside
// SteamAPI_RunCallbacks, on the thread that runs it. A call result is
// delivered once and its registration ends with the delivery, so the
// receiver may re-arm or delete itself from the handler; the client touches
// the receiver no more after calling it.
#pragma once

#include <cstdint>

using HSteamUser = int32_t;
using HSteamPipe = int32_t;
using SteamAPICall_t = uint64_t;  // 0: no call was made
using SteamLeaderboard_t = uint64_t;
using SteamLeaderboardEntries_t = uint64_t;
using UGCHandle_t = uint64_t;
using PublishedFileId_t = uint64_t;
using UGCUpdateHandle_t = uint64_t;
using UGCQueryHandle_t = uint64_t;
using ScreenshotHandle = uint32_t;
using AppId_t = uint32_t;
using AccountID_t = uint32_t;
using SteamID_t = uint64_t;  // the account id is the low 32 bits
using EResult = int32_t;

// Success is 1, not 0, so an EResult has to be compared with this constant. A plain truth test
// would also accept error codes such as 8.
constexpr EResult k_EResultOK = 1;
constexpr EResult k_EResultInvalidParam = 8;

// Item state bits (GetItemState).
constexpr uint32_t k_EItemStateLegacyItem = 2;
// These are flags that add up, so test each with a bitwise and, not with equality. A state of 12
// is 4 + 8: the item is installed, but a newer version exists.
constexpr uint32_t k_EItemStateInstalled = 4;
constexpr uint32_t k_EItemStateNeedsUpdate = 8;
constexpr uint32_t k_EItemStateDownloading = 16;
constexpr uint32_t k_EItemStateDownloadPending = 32;

// Leaderboard upload methods.
constexpr int32_t k_ELeaderboardUploadScoreMethodKeepBest = 1;
// Replaces the stored score even when the new one is worse, where KeepBest leaves the better one
// standing.
constexpr int32_t k_ELeaderboardUploadScoreMethodForceUpdate = 2;

// The most detail words a leaderboard entry carries.
constexpr int32_t k_cLeaderboardDetailsMax = 64;

using SteamAPIWarningMessageHook_t = void (*)(int32_t severity, const char* text);

// --- Result structures, each with the id it is registered under ------------

struct GameOverlayActivated_t {
    // The id is the only link between a registration and its payload type. Results reach the
    // receiver as a bare const void*, so a handler must cast to the structure whose id it
    // registered; a mismatch compiles and reads wrong fields.
    static constexpr int32_t k_iCallback = 331;
    uint8_t m_bActive;
};
// Carries no data: the arrival itself is the message, so a handler has nothing to read from the
// pointer.
struct ScreenshotRequested_t {
    static constexpr int32_t k_iCallback = 2302;
};
struct UserStatsReceived_t {
    static constexpr int32_t k_iCallback = 1101;
    // A 64-bit game id, not the 32-bit AppId_t. Widen the application id before comparing the two,
    // because narrowing this value would drop its upper half.
    uint64_t m_nGameID;
    EResult m_eResult;
};
struct UserStatsStored_t {
    static constexpr int32_t k_iCallback = 1102;
    uint64_t m_nGameID;
    EResult m_eResult;
};
struct UserAchievementStored_t {
    static constexpr int32_t k_iCallback = 1103;
    uint64_t m_nGameID;
};
struct LeaderboardFindResult_t {
    static constexpr int32_t k_iCallback = 1104;
    SteamLeaderboard_t m_hSteamLeaderboard;
    // Check this flag as well as the call's ioFailure: the call can complete normally and still
    // have found no board, and then the handle beside it must not be used.
    uint8_t m_bLeaderboardFound;
};
struct LeaderboardScoresDownloaded_t {
    static constexpr int32_t k_iCallback = 1105;
    SteamLeaderboard_t m_hSteamLeaderboard;
    SteamLeaderboardEntries_t m_hSteamLeaderboardEntries;
    // Bounds the index for GetDownloadedLeaderboardEntry: a count of 10 allows indices 0 to 9, and
    // 0 means there is nothing to read.
    int32_t m_cEntryCount;
};
struct LeaderboardScoreUploaded_t {
    static constexpr int32_t k_iCallback = 1106;
    uint8_t m_bSuccess;
    SteamLeaderboard_t m_hSteamLeaderboard;
    int32_t m_nScore;
    // Separate from m_bSuccess: with the KeepBest method, uploading 50 over a stored 80 succeeds
    // but changes nothing, so success is set and this is 0.
    uint8_t m_bScoreChanged;
};
struct RemoteStorageFileShareResult_t {
    static constexpr int32_t k_iCallback = 1307;
    EResult m_eResult;
    // Meaningful only when m_eResult is k_EResultOK.
    UGCHandle_t m_hFile;
};
struct RemoteStoragePublishFileResult_t {
    static constexpr int32_t k_iCallback = 1309;
    EResult m_eResult;
    PublishedFileId_t m_nPublishedFileId;
};
// The answer to a SubscribeItem call made by this process, delivered through OnCallResult. The
// similarly named RemoteStoragePublishedFileSubscribed_t (1321) is a notification that needs no
// call from here.
struct RemoteStorageSubscribePublishedFileResult_t {
    static constexpr int32_t k_iCallback = 1313;
    EResult m_eResult;
    PublishedFileId_t m_nPublishedFileId;
};
struct RemoteStorageUnsubscribePublishedFileResult_t {
    static constexpr int32_t k_iCallback = 1315;
    EResult m_eResult;
    PublishedFileId_t m_nPublishedFileId;
};
struct RemoteStorageDownloadUGCResult_t {
    static constexpr int32_t k_iCallback = 1317;
    EResult m_eResult;
    UGCHandle_t m_hFile;
    AppId_t m_nAppID;
    int32_t m_nSizeInBytes;
    // The text lies inside the structure and the 260 bytes include the terminator, leaving 259 for
    // the name. Copy it if it is needed after the handler returns.
    char m_pchFileName[260];
    SteamID_t m_ulSteamIDOwner;
};
// A notification, so it has no EResult to check. Use m_nAppID to tell whether the item belongs to
// this application.
struct RemoteStoragePublishedFileSubscribed_t {
    static constexpr int32_t k_iCallback = 1321;
    PublishedFileId_t m_nPublishedFileId;
    AppId_t m_nAppID;
};
struct RemoteStoragePublishedFileUnsubscribed_t {
    static constexpr int32_t k_iCallback = 1322;
    PublishedFileId_t m_nPublishedFileId;
    AppId_t m_nAppID;
};
// The application id comes first here, while the subscribe and unsubscribe notifications put the
// item id first. Positional initialisation copied from one to the other would swap the two values.
struct ItemInstalled_t {
    static constexpr int32_t k_iCallback = 3405;
    AppId_t m_unAppID;
    PublishedFileId_t m_nPublishedFileId;
};

// A workshop item's details (queries and detail requests).
struct SteamUGCDetails_t {
    PublishedFileId_t m_nPublishedFileId;
    // The result for this one item. A query can succeed as a whole while a single item in it
    // reports an error, so check it for each item before using the rest.
    EResult m_eResult;
    int32_t m_eFileType;
    AppId_t m_nCreatorAppID;
    AppId_t m_nConsumerAppID;
    // The text arrays take 129 + 8000 + 1025 + 260 + 256 = 9670 bytes, so think twice before
    // putting arrays of this structure on the stack. Each size includes the terminator: the title
    // holds 128 bytes of text.
    char m_rgchTitle[129];
    char m_rgchDescription[8000];
    SteamID_t m_ulSteamIDOwner;
    uint32_t m_rtimeCreated;
    uint32_t m_rtimeUpdated;
    uint32_t m_rtimeAddedToUserList;
    int32_t m_eVisibility;
    bool m_bBanned;
    bool m_bAcceptedForUse;
    // Set when the tag list did not fit into m_rgchTags, so the last tags are missing there.
    bool m_bTagsTruncated;
    char m_rgchTags[1025];
    // Names the item's content for UGCDownloadToLocation, and is not the item's id. Both types are
    // aliases of uint64_t, so the compiler does not notice when one is passed for the other.
    UGCHandle_t m_hFile;
    UGCHandle_t m_hPreviewFile;
    char m_pchFileName[260];
    int32_t m_nFileSize;
    int32_t m_nPreviewFileSize;
    char m_rgchURL[256];
    uint32_t m_unVotesUp;
    uint32_t m_unVotesDown;
    float m_flScore;
    uint32_t m_unNumChildren;
};
struct SteamUGCQueryCompleted_t {
    static constexpr int32_t k_iCallback = 3401;
    // The query this answers. Read the items with GetQueryUGCResult first and pass the handle to
    // ReleaseQueryUGCRequest afterwards, since releasing it ends access to the results.
    UGCQueryHandle_t m_handle;
    EResult m_eResult;
    // Counts this page only, while m_unTotalMatchingResults covers all pages. With 120 matches and
    // 50 to a page, page 3 returns 20 and still reports a total of 120. This count, not the total,
    // bounds the index of GetQueryUGCResult.
    uint32_t m_unNumResultsReturned;
    uint32_t m_unTotalMatchingResults;
    bool m_bCachedData;
};
struct SteamUGCRequestUGCDetailsResult_t {
    static constexpr int32_t k_iCallback = 3402;
    // Held by value, so unlike a query's answer it leaves no handle to release.
    SteamUGCDetails_t m_details;
    bool m_bCachedData;
};
struct CreateItemResult_t {
    static constexpr int32_t k_iCallback = 3403;
    EResult m_eResult;
    // The id to pass to StartItemUpdate. The new item has no title or content until an update for
    // it has been submitted.
    PublishedFileId_t m_nPublishedFileId;
    // Can be set together with k_EResultOK, so test it separately and not just on failure.
    bool m_bUserNeedsToAcceptWorkshopLegalAgreement;
};
struct SubmitItemUpdateResult_t {
    static constexpr int32_t k_iCallback = 3404;
    EResult m_eResult;
    bool m_bUserNeedsToAcceptWorkshopLegalAgreement;
};

// Filled by GetDownloadedLeaderboardEntry. Read only the smaller of m_cDetails and the detailsMax
// passed in: an entry with 10 detail words fetched with detailsMax 4 leaves 4 valid words.
struct LeaderboardEntry_t {
    SteamID_t m_steamIDUser;
    int32_t m_nGlobalRank;
    int32_t m_nScore;
    int32_t m_cDetails;  // detail words the entry has (may exceed what was fetched)
    UGCHandle_t m_hUGC;
};

// Borrows its strings and owns none of them. The pointer array and each string must stay alive for
// the whole call that takes it. The count gives the length, so the array needs no closing null.
struct SteamParamStringArray_t {
    const char** m_ppStrings;
    int32_t m_nNumStrings;
};

// --- The receiver of callbacks and call results -----------------------------

class CSteamReceiver {
public:
    // A notification of the id the receiver was registered for.
    virtual void OnCallback(const void* result) = 0;
    // The answer to the call the receiver was armed with.
    virtual void OnCallResult(const void* result, bool ioFailure, SteamAPICall_t call) = 0;

protected:
    // Protected and not virtual, so deleting through a CSteamReceiver pointer does not compile: a
    // receiver is destroyed through its own type, and the table holds just the two delivery
    // operations. The service interfaces below use the same pattern, since their objects belong to
    // the client.
    ~CSteamReceiver() = default;
};

// --- Service interfaces ------------------------------------------------------

class ISteamUser {
public:
    virtual bool BLoggedOn() = 0;
    virtual SteamID_t GetSteamID() = 0;

protected:
    ~ISteamUser() = default;
};

// Calls go through the virtual table by position. Inserting, removing or reordering an operation
// shifts the ones after it, and a loaded library would then run the wrong function without any
// error at compile time.
class ISteamFriends {
public:
    // The text belongs to the client, so copy it rather than keep the pointer.
    virtual const char* GetPersonaName() = 0;
    virtual const char* GetFriendPersonaName(SteamID_t user) = 0;
    // True when the client must still fetch the user's data.
    virtual bool RequestUserInformation(SteamID_t user, bool namesOnly) = 0;
    virtual void ActivateGameOverlay(const char* dialog) = 0;
    virtual void ActivateGameOverlayToWebPage(const char* url) = 0;
    virtual void ActivateGameOverlayToUser(const char* dialog, SteamID_t user) = 0;
    virtual void ActivateGameOverlayToStore(AppId_t app, int32_t flag) = 0;

protected:
    ~ISteamFriends() = default;
};

class ISteamUtils {
public:
    virtual AppId_t GetAppID() = 0;
    virtual bool IsOverlayEnabled() = 0;

protected:
    ~ISteamUtils() = default;
};

class ISteamUserStats {
public:
    virtual bool RequestCurrentStats() = 0;
    // The pointer's type picks the overload, and it has to match the type the statistic was
    // defined with; otherwise the call returns false.
    virtual bool GetStat(const char* name, int32_t* value) = 0;
    virtual bool GetStat(const char* name, float* value) = 0;
    // An argument of type double fits neither overload better and does not compile as ambiguous,
    // so cast it to float or int32_t first.
    virtual bool SetStat(const char* name, int32_t value) = 0;
    virtual bool SetStat(const char* name, float value) = 0;
    // Takes what was counted since the last update and the time it took, not running totals; the
    // client does the averaging. A count of 30 over 60 seconds feeds in a rate of 0.5 per second.
    virtual bool UpdateAvgRateStat(const char* name, float countThisSession,
                                   double sessionLength) = 0;
    virtual bool GetAchievement(const char* name, bool* achieved) = 0;
    virtual bool SetAchievement(const char* name) = 0;
    virtual bool ClearAchievement(const char* name) = 0;
    // Set, clear and update calls change the client's local copy; this sends the changes to the
    // server. UserStatsStored_t later brings the outcome, so true means only that the sending
    // began.
    virtual bool StoreStats() = 0;
    virtual bool ResetAllStats(bool achievementsToo) = 0;
    // Answered by LeaderboardFindResult_t, as is FindLeaderboard. The board handle in that answer
    // is needed before any download or upload, so those have to wait for it.
    virtual SteamAPICall_t FindOrCreateLeaderboard(const char* name, int32_t sortMethod,
                                                   int32_t displayType) = 0;
    virtual SteamAPICall_t FindLeaderboard(const char* name) = 0;
    virtual const char* GetLeaderboardName(SteamLeaderboard_t board) = 0;
    // The range is signed because a request around the user counts from the user's own rank: -4 to
    // 5 asks for ten entries, four above, the user's own and five below.
    virtual SteamAPICall_t DownloadLeaderboardEntries(SteamLeaderboard_t board, int32_t requestType,
                                                      int32_t rangeStart, int32_t rangeEnd) = 0;
    // Entry index of a download; up to detailsMax detail words into details.
    virtual bool GetDownloadedLeaderboardEntry(SteamLeaderboardEntries_t entries, int32_t index,
                                               LeaderboardEntry_t* entry, int32_t* details,
                                               int32_t detailsMax) = 0;
    // The score is int32_t, and detailsCount must not exceed k_cLeaderboardDetailsMax.
    virtual SteamAPICall_t UploadLeaderboardScore(SteamLeaderboard_t board, int32_t method,
                                                  int32_t score, const int32_t* details,
                                                  int32_t detailsCount) = 0;

protected:
    ~ISteamUserStats() = default;
};

class ISteamApps {
public:
    virtual const char* GetCurrentGameLanguage() = 0;
    // One string with the languages separated by commas.
    virtual const char* GetAvailableGameLanguages() = 0;

protected:
    ~ISteamApps() = default;
};

class ISteamRemoteStorage {
public:
    virtual bool FileWrite(const char* name, const void* data, int32_t size) = 0;
    // The bytes read.
    virtual int32_t FileRead(const char* name, void* data, int32_t size) = 0;
    // Drops the file from the cloud but keeps the local copy, whereas FileDelete removes both.
    virtual bool FileForget(const char* name) = 0;
    virtual bool FileDelete(const char* name) = 0;
    virtual SteamAPICall_t FileShare(const char* name) = 0;
    virtual bool SetSyncPlatforms(const char* name, uint32_t platforms) = 0;
    virtual bool FileExists(const char* name) = 0;
    // Tells whether the file is in the cloud, while FileExists is also true for one that is only
    // stored locally.
    virtual bool FilePersisted(const char* name) = 0;
    virtual int32_t GetFileSize(const char* name) = 0;
    virtual bool GetQuota(int32_t* total, int32_t* available) = 0;
    // The user's setting for the whole account. Files synchronise only when IsCloudEnabledForApp
    // is true too.
    virtual bool IsCloudEnabledForAccount() = 0;
    virtual bool IsCloudEnabledForApp() = 0;
    // Answered by RemoteStorageDownloadUGCResult_t.
    virtual SteamAPICall_t UGCDownloadToLocation(UGCHandle_t file, const char* location,
                                                 uint32_t priority) = 0;
    virtual SteamAPICall_t PublishWorkshopFile(const char* file, const char* previewFile,
                                               AppId_t consumerApp, const char* title,
                                               const char* description, int32_t visibility,
                                               const SteamParamStringArray_t* tags,
                                               int32_t fileType) = 0;

protected:
    ~ISteamRemoteStorage() = default;
};

class ISteamScreenshots {
public:
    // The thumbnail may be null, which is what Steam_SendScreenshot passes.
    virtual ScreenshotHandle AddScreenshotToLibrary(const char* file, const char* thumbnail,
                                                    int32_t width, int32_t height) = 0;
    // While hooked, the client takes no picture itself and sends ScreenshotRequested_t instead.
    virtual void HookScreenshots(bool hook) = 0;

protected:
    ~ISteamScreenshots() = default;
};

class ISteamUGC {
public:
    // Wants the 32-bit account id. A full SteamID_t would be narrowed implicitly to its low half,
    // which happens to be the account id, but make the cast explicit. Pages count from 1.
    virtual UGCQueryHandle_t CreateQueryUserUGCRequest(AccountID_t account, uint32_t listType,
                                                       uint32_t matchingType, uint32_t sortOrder,
                                                       AppId_t creatorApp, AppId_t consumerApp,
                                                       uint32_t page) = 0;
    virtual UGCQueryHandle_t CreateQueryAllUGCRequest(uint32_t queryType, uint32_t matchingType,
                                                      AppId_t creatorApp, AppId_t consumerApp,
                                                      uint32_t page) = 0;
    // Set tags, filters and other options before this call, as they shape the request being sent.
    // The answer is SteamUGCQueryCompleted_t.
    virtual SteamAPICall_t SendQueryUGCRequest(UGCQueryHandle_t query) = 0;
    virtual bool GetQueryUGCResult(UGCQueryHandle_t query, uint32_t index,
                                   SteamUGCDetails_t* details) = 0;
    // Needed once for each created query, including one that was never sent or whose call failed;
    // otherwise the client keeps its memory.
    virtual bool ReleaseQueryUGCRequest(UGCQueryHandle_t query) = 0;
    virtual bool AddRequiredTag(UGCQueryHandle_t query, const char* tag) = 0;
    virtual bool AddExcludedTag(UGCQueryHandle_t query, const char* tag) = 0;
    virtual bool SetReturnLongDescription(UGCQueryHandle_t query, bool on) = 0;
    // When on, the answer carries m_unTotalMatchingResults but no items.
    virtual bool SetReturnTotalOnly(UGCQueryHandle_t query, bool on) = 0;
    virtual bool SetAllowCachedResponse(UGCQueryHandle_t query, uint32_t maxAgeSeconds) = 0;
    virtual bool SetCloudFileNameFilter(UGCQueryHandle_t query, const char* fileName) = 0;
    // By default an item must have all the required tags; when on, one of them is enough.
    virtual bool SetMatchAnyTag(UGCQueryHandle_t query, bool on) = 0;
    virtual bool SetSearchText(UGCQueryHandle_t query, const char* text) = 0;
    virtual bool SetRankedByTrendDays(UGCQueryHandle_t query, uint32_t days) = 0;
    virtual SteamAPICall_t RequestUGCDetails(PublishedFileId_t item, uint32_t maxAgeSeconds) = 0;
    virtual SteamAPICall_t CreateItem(AppId_t consumerApp, int32_t fileType) = 0;
    // Opens an update whose handle the SetItem calls below fill in. Nothing reaches the workshop
    // before SubmitItemUpdate, and fields that were not set keep their present value.
    virtual UGCUpdateHandle_t StartItemUpdate(AppId_t consumerApp, PublishedFileId_t item) = 0;
    virtual bool SetItemTitle(UGCUpdateHandle_t update, const char* title) = 0;
    virtual bool SetItemDescription(UGCUpdateHandle_t update, const char* description) = 0;
    virtual bool SetItemVisibility(UGCUpdateHandle_t update, int32_t visibility) = 0;
    virtual bool SetItemTags(UGCUpdateHandle_t update, const SteamParamStringArray_t* tags) = 0;
    virtual bool SetItemContent(UGCUpdateHandle_t update, const char* folder) = 0;
    virtual bool SetItemPreview(UGCUpdateHandle_t update, const char* file) = 0;
    virtual SteamAPICall_t SubmitItemUpdate(UGCUpdateHandle_t update, const char* note) = 0;
    // The total can be 0 while no size is known yet, so guard a percentage against dividing by it.
    virtual int32_t GetItemUpdateProgress(UGCUpdateHandle_t update, uint64_t* processed,
                                          uint64_t* total) = 0;
    virtual SteamAPICall_t SubscribeItem(PublishedFileId_t item) = 0;
    virtual SteamAPICall_t UnsubscribeItem(PublishedFileId_t item) = 0;
    virtual uint32_t GetNumSubscribedItems() = 0;
    // Size the array with GetNumSubscribedItems, pass that size as max, and then use the returned
    // count, which is the number of ids written.
    virtual uint32_t GetSubscribedItems(PublishedFileId_t* items, uint32_t max) = 0;
    virtual uint32_t GetItemState(PublishedFileId_t item) = 0;
    // folderSize is the capacity of the folder buffer in bytes, terminator included. Use the
    // outputs only after a true return.
    virtual bool GetItemInstallInfo(PublishedFileId_t item, uint64_t* sizeOnDisk, char* folder,
                                    uint32_t folderSize, uint32_t* timeStamp) = 0;
    virtual bool GetItemDownloadInfo(PublishedFileId_t item, uint64_t* downloaded,
                                     uint64_t* total) = 0;

protected:
    ~ISteamUGC() = default;
};

// Interfaces the layer fetches but never calls.
class ISteamMatchmaking {};
// Separate empty types instead of void* let the compiler reject a getter's result stored in the
// wrong field of SteamInterfaceContext. They declare no operations, so such a pointer is good only
// for a null check.
class ISteamMatchmakingServers {};
class ISteamNetworking {};
class ISteamHTTP {};
class ISteamUnifiedMessages {};
class ISteamController {};
class ISteamAppList {};
class ISteamMusic {};
class ISteamMusicRemote {};
class ISteamHTMLSurface {};
class ISteamInventory {};
class ISteamVideo {};

// The client object: one getter per interface, by version string.
class ISteamClient {
public:
    virtual ISteamUser* GetISteamUser(HSteamUser user, HSteamPipe pipe, const char* version) = 0;
    virtual ISteamFriends* GetISteamFriends(HSteamUser user, HSteamPipe pipe,
                                            const char* version) = 0;
    // Takes only the pipe, since these utilities do not depend on a user. Passing a user here
    // would not compile.
    virtual ISteamUtils* GetISteamUtils(HSteamPipe pipe, const char* version) = 0;
    virtual ISteamMatchmaking* GetISteamMatchmaking(HSteamUser user, HSteamPipe pipe,
                                                    const char* version) = 0;
    // Sits right after matchmaking, unlike its place in SteamInterfaceContext. Do not reorder
    // either one to match the other: the position here is a table slot.
    virtual ISteamMatchmakingServers* GetISteamMatchmakingServers(HSteamUser user, HSteamPipe pipe,
                                                                  const char* version) = 0;
    virtual ISteamUserStats* GetISteamUserStats(HSteamUser user, HSteamPipe pipe,
                                                const char* version) = 0;
    virtual ISteamApps* GetISteamApps(HSteamUser user, HSteamPipe pipe, const char* version) = 0;
    virtual ISteamNetworking* GetISteamNetworking(HSteamUser user, HSteamPipe pipe,
                                                  const char* version) = 0;
    virtual ISteamRemoteStorage* GetISteamRemoteStorage(HSteamUser user, HSteamPipe pipe,
                                                        const char* version) = 0;
    virtual ISteamScreenshots* GetISteamScreenshots(HSteamUser user, HSteamPipe pipe,
                                                    const char* version) = 0;
    virtual ISteamHTTP* GetISteamHTTP(HSteamUser user, HSteamPipe pipe, const char* version) = 0;
    virtual ISteamUnifiedMessages* GetISteamUnifiedMessages(HSteamUser user, HSteamPipe pipe,
                                                            const char* version) = 0;
    virtual ISteamController* GetISteamController(HSteamUser user, HSteamPipe pipe,
                                                  const char* version) = 0;
    virtual ISteamUGC* GetISteamUGC(HSteamUser user, HSteamPipe pipe, const char* version) = 0;
    virtual ISteamAppList* GetISteamAppList(HSteamUser user, HSteamPipe pipe,
                                            const char* version) = 0;
    virtual ISteamMusic* GetISteamMusic(HSteamUser user, HSteamPipe pipe, const char* version) = 0;
    virtual ISteamMusicRemote* GetISteamMusicRemote(HSteamUser user, HSteamPipe pipe,
                                                    const char* version) = 0;
    virtual ISteamHTMLSurface* GetISteamHTMLSurface(HSteamUser user, HSteamPipe pipe,
                                                    const char* version) = 0;
    virtual ISteamInventory* GetISteamInventory(HSteamUser user, HSteamPipe pipe,
                                                const char* version) = 0;
    virtual ISteamVideo* GetISteamVideo(HSteamUser user, HSteamPipe pipe, const char* version) = 0;
    // The client keeps the pointer and calls it later, so the function must stay valid until the
    // client is shut down.
    virtual void SetWarningMessageHook(SteamAPIWarningMessageHook_t hook) = 0;

protected:
    ~ISteamClient() = default;
};

// --- The flat entry points, by the symbol names the library exports ---------

using SteamAPI_Init_t = bool (*)();
using SteamAPI_InitSafe_t = bool (*)();
using SteamClient_t = ISteamClient* (*)();
using SteamAPI_RunCallbacks_t = void (*)();
using SteamAPI_Shutdown_t = void (*)();
using SteamAPI_GetHSteamUser_t = HSteamUser (*)();
using SteamAPI_GetHSteamPipe_t = HSteamPipe (*)();
using SteamAPI_RegisterCallback_t = void (*)(CSteamReceiver* receiver, int32_t callbackId);
using SteamAPI_UnregisterCallback_t = void (*)(CSteamReceiver* receiver);
using SteamAPI_RegisterCallResult_t = void (*)(CSteamReceiver* receiver, SteamAPICall_t call);
using SteamAPI_UnregisterCallResult_t = void (*)(CSteamReceiver* receiver, SteamAPICall_t call);
