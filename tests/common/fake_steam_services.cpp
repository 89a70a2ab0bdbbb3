// The fake client's services: what each interface call answers and logs.
#include <algorithm>
#include <cstring>

#include "tests/common/fake_steam.h"

namespace {

// A std::string must not be built from a null pointer, so null becomes the visible text "(null)"
// before it is joined into a log line.
std::string FakeText(const char* text) {
    return text ? text : "(null)";
}

}  // namespace

// --- Friends, overlay, screenshots ----------------------------------------------------------

const char* FakeSteam::GetFriendPersonaName(SteamID_t user) {
    // The returned text belongs to the friendNames entry, so it holds only while that entry is
    // left alone. An unknown user gets a literal, not null.
    const auto found = friendNames.find(user);
    return found == friendNames.end() ? "[unknown]" : found->second.c_str();
}
bool FakeSteam::RequestUserInformation(SteamID_t user, bool namesOnly) {
    // std::to_string has no bool overload. The flag is promoted to int and logged as 1 or 0, as
    // are the other flags in these logs.
    Log("RequestUserInformation(" + std::to_string(user) + "," + std::to_string(namesOnly) + ")");
    // As in Steam, true means the data still has to be fetched and false that it is already there.
    // The entry stays in usersToFetch, so asking again gives the same answer.
    return usersToFetch.count(user) != 0;
}
void FakeSteam::ActivateGameOverlay(const char* dialog) {
    Log("ActivateGameOverlay(" + FakeText(dialog) + ")");
}
void FakeSteam::ActivateGameOverlayToWebPage(const char* url) {
    Log("ActivateGameOverlayToWebPage(" + FakeText(url) + ")");
}
void FakeSteam::ActivateGameOverlayToUser(const char* dialog, SteamID_t user) {
    Log("ActivateGameOverlayToUser(" + FakeText(dialog) + "," + std::to_string(user) + ")");
}
void FakeSteam::ActivateGameOverlayToStore(AppId_t app, int32_t flag) {
    Log("ActivateGameOverlayToStore(" + std::to_string(app) + "," + std::to_string(flag) + ")");
}
ScreenshotHandle FakeSteam::AddScreenshotToLibrary(const char* file, const char* thumbnail,
                                                   int32_t width, int32_t height) {
    Log("AddScreenshotToLibrary(" + FakeText(file) + "," + FakeText(thumbnail) + "," +
        std::to_string(width) + "," + std::to_string(height) + ")");
    // The fixed handle is 4294967280, above the signed 32-bit maximum. A caller that squeezed it
    // into an int32_t would see -16.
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
// Whole-number and float stats live in separate maps, so a name known to one overload is unknown
// to the other unless it is in both. On false, *value is left as it was. Reads are not logged.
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
    Log("SetStat(" + FakeText(name) + "," + std::to_string(value) + ")");
    // The name is checked first because operator[] would create a missing stat and make the call
    // succeed. A refused call has already been logged.
    if (!intStats.count(name)) return false;
    intStats[name] = value;
    return true;
}
bool FakeSteam::SetStat(const char* name, float value) {
    // std::to_string writes a float with six decimals, so 0.5f is logged as 0.500000. Expected log
    // lines have to use that form.
    Log("SetStat(" + FakeText(name) + "," + std::to_string(value) + ")");
    if (!floatStats.count(name)) return false;
    floatStats[name] = value;
    return true;
}
bool FakeSteam::UpdateAvgRateStat(const char* name, float count, double length) {
    Log("UpdateAvgRateStat(" + FakeText(name) + ")");
    // A length of zero or less is refused before the division below. A count of 30 over a length
    // of 60 stores 0.5, replacing the earlier value rather than blending with it.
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
    Log("SetAchievement(" + FakeText(name) + ")");
    // Achievements must be listed in the map beforehand, as stats must. An unknown name is refused
    // and not added. Setting one that is already achieved succeeds again.
    if (!achievements.count(name)) return false;
    achievements[name] = true;
    return true;
}
bool FakeSteam::ClearAchievement(const char* name) {
    Log("ClearAchievement(" + FakeText(name) + ")");
    if (!achievements.count(name)) return false;
    achievements[name] = false;
    return true;
}
bool FakeSteam::StoreStats() {
    Log("StoreStats()");
    // Failed attempts count too. With storeFailures at 2, three calls return false, false and
    // true, and stores has grown by 3.
    ++stores;
    if (storeFailures > 0) {
        --storeFailures;
        return false;
    }
    return true;
}
bool FakeSteam::ResetAllStats(bool achievementsToo) {
    // Only the request is recorded. The stat and achievement maps keep their values, so a later
    // GetStat still returns the old number.
    Log("ResetAllStats(" + std::to_string(achievementsToo) + ")");
    return true;
}

SteamAPICall_t FakeSteam::FindOrCreateLeaderboard(const char* name, int32_t sort, int32_t display) {
    Log("FindOrCreateLeaderboard(" + FakeText(name) + "," + std::to_string(sort) + "," +
        std::to_string(display) + ")");
    // A board gets its handle once, on first use, so later calls with the same name return the
    // same one. The counter is shared with FileShare, which keeps the two kinds of handle from
    // colliding. Sort and display are only logged.
    if (!boards.count(name)) boards[name] = {m_nextHandle++, {}};
    return Answer(LeaderboardFindResult_t{boards[name].handle, 1});
}
SteamAPICall_t FakeSteam::FindLeaderboard(const char* name) {
    Log("FindLeaderboard(" + FakeText(name) + ")");
    // Each planned failure is used up by one call: findIoFailures at 1 makes the first search fail
    // and the next one work. The flag goes to Answer beside the result, which is filled in either
    // way.
    const bool io = findIoFailures > 0;
    if (io) --findIoFailures;
    const auto found = boards.find(name);
    // A missing board is answered with handle 0 and found flag 0. Both flag branches are typed
    // uint8_t because a plain int chosen at run time would be a narrowing error inside the braces.
    return Answer(LeaderboardFindResult_t{found == boards.end() ? 0 : found->second.handle,
                                          found == boards.end() ? uint8_t{0} : uint8_t{1}},
                  io);
}
const char* FakeSteam::GetLeaderboardName(SteamLeaderboard_t board) {
    // Boards are keyed by name, so finding one by handle takes a walk over the map. The pointer
    // refers to the map's own key. An unknown handle gives an empty string, not null, which lets
    // callers build a std::string from it directly.
    for (const auto& [name, b] : boards)
        if (b.handle == board) return name.c_str();
    return "";
}
SteamAPICall_t FakeSteam::DownloadLeaderboardEntries(SteamLeaderboard_t board, int32_t type,
                                                     int32_t start, int32_t end) {
    Log("DownloadLeaderboardEntries(" + std::string(GetLeaderboardName(board)) + "," +
        std::to_string(type) + "," + std::to_string(start) + "," + std::to_string(end) + ")");
    // The count is the whole board, whatever range was asked for: start and end are only logged.
    // An unknown board leaves it at 0.
    int32_t count = 0;
    for (const auto& [name, b] : boards)
        if (b.handle == board) count = static_cast<int32_t>(b.entries.size());
    // The board handle is given a second time as the handle of the downloaded entries.
    // GetDownloadedLeaderboardEntry relies on this, since it looks its entries handle up among the
    // boards.
    return Answer(LeaderboardScoresDownloaded_t{board, board, count}, downloadIoFailure);
}
bool FakeSteam::GetDownloadedLeaderboardEntry(SteamLeaderboardEntries_t entries, int32_t index,
                                              LeaderboardEntry_t* entry, int32_t* details,
                                              int32_t detailsMax) {
    for (const auto& [name, b] : boards) {
        // The index counts from 0 over all entries of the board, not from the requested start. The
        // sign is tested before the cast to size_t below, where -1 would become a huge number.
        if (b.handle != entries || index < 0 || index >= static_cast<int32_t>(b.entries.size()))
            continue;
        const Entry& e = b.entries[static_cast<size_t>(index)];
        *entry = {e.user, e.rank, e.score, static_cast<int32_t>(e.details.size()), 0};
        // The entry reports its full number of details, but no more than detailsMax are copied.
        // With 5 details and room for 3, the caller sees a count of 5 and receives the first 3.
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
    // The details are copied, so the record outlives the caller's array. The score goes only into
    // uploads; the board's entries do not change, and a later download will not show it.
    uploads.push_back({name, method, score, std::vector<int32_t>(details, details + count)});
    Log("UploadLeaderboardScore(" + name + "," + std::to_string(method) + "," +
        std::to_string(score) + "," + std::to_string(count) + ")");
    // Planned answers are used in the order they were queued, one per upload. Once the queue is
    // empty, each upload gets this default. The front is copied before erase destroys it.
    UploadAnswer answer{true, true, false};
    if (!uploadAnswers.empty()) {
        answer = uploadAnswers.front();
        uploadAnswers.erase(uploadAnswers.begin());
    }
    return Answer(LeaderboardScoreUploaded_t{answer.success, board, score, answer.changed},
                  answer.ioFailure);
}

// --- Cloud files -----------------------------------------------------------------------------

bool FakeSteam::FileWrite(const char* name, const void* data, int32_t size) {
    Log("FileWrite(" + FakeText(name) + "," + std::to_string(size) + ")");
    // The explicit length keeps zero bytes inside the data, which a plain C string would cut off.
    // An existing file of that name is replaced whole.
    files[name] = std::string(static_cast<const char*>(data), static_cast<size_t>(size));
    return true;
}
int32_t FakeSteam::FileRead(const char* name, void* data, int32_t size) {
    const auto found = files.find(name);
    if (found == files.end()) return 0;
    const size_t n = std::min(found->second.size(), static_cast<size_t>(size));
    std::memcpy(data, found->second.data(), n);
    // A short read is only reported, not performed: all n bytes have been copied already. A
    // 10-byte file read into 16 bytes with readsShortBy at 3 fills 10 bytes and returns 7. The
    // lower bound of 0 covers files shorter than the shortfall.
    return std::max(static_cast<int32_t>(n) - readsShortBy, 0);
}
bool FakeSteam::FileForget(const char* name) {
    // The file stays in the map and can still be read, much as Steam's own call keeps the local
    // copy. FileDelete is the one that removes it.
    Log("FileForget(" + FakeText(name) + ")");
    return true;
}
bool FakeSteam::FileDelete(const char* name) {
    Log("FileDelete(" + FakeText(name) + ")");
    return files.erase(name) != 0;
}
SteamAPICall_t FakeSteam::FileShare(const char* name) {
    Log("FileShare(" + FakeText(name) + ")");
    // Queued results are taken first in, first out, and success is the answer once they run out.
    // The name is not looked up in files, so sharing works for a file that was never written.
    EResult result = k_EResultOK;
    if (!shareResults.empty()) {
        result = shareResults.front();
        shareResults.erase(shareResults.begin());
    }
    // A new handle is drawn even when the result is a failure, so the counter moves on by one per
    // call.
    return Answer(RemoteStorageFileShareResult_t{result, m_nextHandle++});
}
bool FakeSteam::SetSyncPlatforms(const char* name, uint32_t platforms) {
    Log("SetSyncPlatforms(" + FakeText(name) + "," + std::to_string(platforms) + ")");
    return true;
}
int32_t FakeSteam::GetFileSize(const char* name) {
    const auto found = files.find(name);
    // A missing file and an empty one both give 0, so the size alone cannot tell them apart.
    return found == files.end() ? 0 : static_cast<int32_t>(found->second.size());
}
// Both numbers come straight from the fields. Writing or deleting files does not change them, so a
// nearly full cloud has to be set up by hand.
bool FakeSteam::GetQuota(int32_t* total, int32_t* available) {
    *total = quotaTotal;
    *available = quotaFree;
    return true;
}
SteamAPICall_t FakeSteam::UGCDownloadToLocation(UGCHandle_t file, const char* location,
                                                uint32_t priority) {
    Log("UGCDownloadToLocation(" + std::to_string(file) + "," + FakeText(location) + "," +
        std::to_string(priority) + ")");
    // Zeroing the struct first gives the fields that are not set below a defined value. Nothing is
    // written to location: the answer arrives without a file on disk.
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
    // Only the presence of tags is logged, not their text, so a null tags pointer is accepted
    // here.
    Log("PublishWorkshopFile(" + FakeText(file) + "," + FakeText(preview) + "," +
        std::to_string(app) + "," + FakeText(title) + "," + FakeText(description) + "," +
        std::to_string(visibility) + "," + (tags ? "tags" : "no tags") + "," +
        std::to_string(type) + ")");
    // The id is 4242 whatever publishResult says, so an id in the answer is no sign of success.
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
    // Both create calls draw from this one counter, so handles do not repeat between user and
    // general queries. Nothing is stored per query; the arguments survive only in the log.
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
    // The number returned and the total are independent: two entries in queryResults with
    // queryTotal at 120 look like one page of a larger result.
    return Answer(
        SteamUGCQueryCompleted_t{query, queryResult, static_cast<uint32_t>(queryResults.size()),
                                 queryTotal, false},
        queryIoFailure);
}
// The handle is ignored, so each query reads the same queryResults, even after its release. An
// index past the end returns false and leaves *out untouched.
bool FakeSteam::GetQueryUGCResult(UGCQueryHandle_t, uint32_t index, SteamUGCDetails_t* out) {
    if (index >= queryResults.size()) return false;
    *out = queryResults[index];
    return true;
}
bool FakeSteam::ReleaseQueryUGCRequest(UGCQueryHandle_t query) {
    Log("ReleaseQueryUGCRequest(" + std::to_string(query) + ")");
    return true;
}
// The query setters from here to SetRankedByTrendDays log their arguments and return true. None of
// them filters queryResults, so the log is the only place where their effect can be checked.
bool FakeSteam::AddRequiredTag(UGCQueryHandle_t q, const char* t) {
    Log("AddRequiredTag(" + std::to_string(q) + "," + FakeText(t) + ")");
    return true;
}
bool FakeSteam::AddExcludedTag(UGCQueryHandle_t q, const char* t) {
    Log("AddExcludedTag(" + std::to_string(q) + "," + FakeText(t) + ")");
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
    Log("SetCloudFileNameFilter(" + std::to_string(q) + "," + FakeText(name) + ")");
    return true;
}
bool FakeSteam::SetMatchAnyTag(UGCQueryHandle_t q, bool on) {
    Log("SetMatchAnyTag(" + std::to_string(q) + "," + std::to_string(on) + ")");
    return true;
}
bool FakeSteam::SetSearchText(UGCQueryHandle_t q, const char* text) {
    Log("SetSearchText(" + std::to_string(q) + "," + FakeText(text) + ")");
    return true;
}
bool FakeSteam::SetRankedByTrendDays(UGCQueryHandle_t q, uint32_t days) {
    Log("SetRankedByTrendDays(" + std::to_string(q) + "," + std::to_string(days) + ")");
    return true;
}
SteamAPICall_t FakeSteam::RequestUGCDetails(PublishedFileId_t item, uint32_t age) {
    Log("RequestUGCDetails(" + std::to_string(item) + "," + std::to_string(age) + ")");
    SteamUGCRequestUGCDetailsResult_t r = {};
    // The same details are returned for any item, and the requested id is not written into them. A
    // test that compares ids has to set details to match.
    r.m_details = details;
    r.m_bCachedData = true;
    return Answer(r);
}
SteamAPICall_t FakeSteam::CreateItem(AppId_t app, int32_t type) {
    Log("CreateItem(" + std::to_string(app) + "," + std::to_string(type) + ")");
    // The new id is 4294967303, which needs more than 32 bits; cut to 32 it would become 7. The
    // last value is the flag that the user still has to accept the Workshop agreement.
    return Answer(CreateItemResult_t{k_EResultOK, 0x100000000ull + 7, true});
}
UGCUpdateHandle_t FakeSteam::StartItemUpdate(AppId_t app, PublishedFileId_t item) {
    Log("StartItemUpdate(" + std::to_string(app) + "," + std::to_string(item) + ")");
    // The update handle is derived from the item: item 7 gives 8589934599. The log lines of the
    // item setters carry this handle, so they can be traced back to their item.
    return 0x200000000ull + item;
}
bool FakeSteam::SetItemTitle(UGCUpdateHandle_t u, const char* text) {
    Log("SetItemTitle(" + std::to_string(u) + "," + FakeText(text) + ")");
    return true;
}
bool FakeSteam::SetItemDescription(UGCUpdateHandle_t u, const char* text) {
    Log("SetItemDescription(" + std::to_string(u) + "," + FakeText(text) + ")");
    return true;
}
bool FakeSteam::SetItemVisibility(UGCUpdateHandle_t u, int32_t visibility) {
    Log("SetItemVisibility(" + std::to_string(u) + "," + std::to_string(visibility) + ")");
    return true;
}
bool FakeSteam::SetItemTags(UGCUpdateHandle_t u, const SteamParamStringArray_t* tags) {
    std::string text;
    // The separator goes before each tag but the first, so "a" and "b" are logged as a|b and an
    // empty list as nothing. Here tags must not be null, unlike in PublishWorkshopFile.
    for (int32_t i = 0; i < tags->m_nNumStrings; ++i)
        text.append(i ? "|" : "").append(FakeText(tags->m_ppStrings[i]));
    Log("SetItemTags(" + std::to_string(u) + "," + text + ")");
    return true;
}
bool FakeSteam::SetItemContent(UGCUpdateHandle_t u, const char* folder) {
    Log("SetItemContent(" + std::to_string(u) + "," + FakeText(folder) + ")");
    return true;
}
bool FakeSteam::SetItemPreview(UGCUpdateHandle_t u, const char* file) {
    Log("SetItemPreview(" + std::to_string(u) + "," + FakeText(file) + ")");
    return true;
}
SteamAPICall_t FakeSteam::SubmitItemUpdate(UGCUpdateHandle_t u, const char* note) {
    Log("SubmitItemUpdate(" + std::to_string(u) + "," + FakeText(note) + ")");
    return Answer(SubmitItemUpdateResult_t{k_EResultOK, false});
}
// The progress is fixed and ignores the handle. The total is 4294967296, one more than 32 bits can
// hold, so a caller that narrowed it would get 0.
int32_t FakeSteam::GetItemUpdateProgress(UGCUpdateHandle_t, uint64_t* processed, uint64_t* total) {
    *processed = 3;
    *total = 0x100000000ull;
    return 3;
}
SteamAPICall_t FakeSteam::SubscribeItem(PublishedFileId_t item) {
    Log("SubscribeItem(" + std::to_string(item) + ")");
    // The subscribed list is not touched by this call or by UnsubscribeItem. GetNumSubscribedItems
    // keeps giving what the test put there.
    return Answer(RemoteStorageSubscribePublishedFileResult_t{k_EResultOK, item});
}
SteamAPICall_t FakeSteam::UnsubscribeItem(PublishedFileId_t item) {
    Log("UnsubscribeItem(" + std::to_string(item) + ")");
    // The second argument is the I/O failure flag, as in FindLeaderboard. Each unsubscribe is
    // therefore answered as a failed call, although the result inside says OK.
    return Answer(RemoteStorageUnsubscribePublishedFileResult_t{k_EResultOK, item}, true);
}
uint32_t FakeSteam::GetNumSubscribedItems() {
    return static_cast<uint32_t>(subscribed.size());
}
uint32_t FakeSteam::GetSubscribedItems(PublishedFileId_t* out, uint32_t max) {
    // No more than max ids are written, and the return value says how many: 5 subscriptions with
    // max 3 give the first 3. With max 0 nothing is written.
    const uint32_t n = std::min(max, static_cast<uint32_t>(subscribed.size()));
    std::copy_n(subscribed.begin(), n, out);
    return n;
}
uint32_t FakeSteam::GetItemState(PublishedFileId_t item) {
    const auto found = items.find(item);
    // An unknown item gives 0, the same as a listed item whose state is 0.
    return found == items.end() ? 0 : found->second.state;
}
bool FakeSteam::GetItemInstallInfo(PublishedFileId_t item, uint64_t* size, char* folder,
                                   uint32_t folderSize, uint32_t* stamp) {
    const auto found = items.find(item);
    // An item without a folder counts as not installed. The folderSize test also protects the
    // subtraction below, where an unsigned 0 minus 1 would wrap to a huge length.
    if (found == items.end() || found->second.folder.empty() || folderSize == 0) return false;
    *size = found->second.sizeOnDisk;
    *stamp = 1700000000;
    // One byte is kept for the terminator, and a longer path is cut. The folder "/tmp/item" with a
    // folderSize of 5 gives "/tmp" and the closing zero.
    const size_t n = std::min(found->second.folder.size(), static_cast<size_t>(folderSize) - 1);
    std::memcpy(folder, found->second.folder.data(), n);
    folder[n] = '\0';
    return true;
}
bool FakeSteam::GetItemDownloadInfo(PublishedFileId_t item, uint64_t* downloaded, uint64_t* total) {
    const auto found = items.find(item);
    // Both outputs stay untouched for an unknown item, so the caller must test the return value
    // first.
    if (found == items.end()) return false;
    *downloaded = found->second.downloaded;
    *total = found->second.total;
    return true;
}
