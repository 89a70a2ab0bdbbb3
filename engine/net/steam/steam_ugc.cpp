// Workshop items: the start, the three notifications, the allow-list of
// install folders and the synchronous operations.
#include "engine/net/steam/steam_ugc.h"

#include <algorithm>
#include <filesystem>
#include <iterator>

#include "engine/net/steam/steam.h"
#include "engine/net/steam/steam_events.h"
#include "engine/net/steam/steam_handlers.h"
#include "engine/net/steam/steam_local_files.h"
#include "engine/runtime/console.h"
#include "engine/support/file_paths.h"
#include "engine/support/save_area.h"

// Connects the client's workshop interface to the game's events, maps and lists. While the layer
// is up, CUGCCallbacks turns subscribe, unsubscribe and install notifications into events. An
// item's install folder becomes readable through AllowFolder, reached from the start, from the
// install notification and from Steam_GetItemInstallInfo. The remaining functions fill a script's
// map or list, or pass an update or query handle on to the client and give its result back.
CSteamUGC SteamUGC;

namespace {

// Needs a running layer, as Steam.context is null before Steam_Init and after Steam_Shutdown.
ISteamUGC* UGC() {
    return Steam.context->ugc;
}

const char* Text(const char* text) {
    return text ? text : "";
}

// The notifications carry the app they concern; those for another app are dropped by this test.
bool ForThisGame(AppId_t app) {
    return app == Steam.context->utils->GetAppID();
}

void PostItemEvent(const char* type, PublishedFileId_t item) {
    const DsMapPair pairs[] = {{"event_type", 0, type}};
    const int32_t map = SteamMap_Create(pairs);
    // A double holds whole numbers exactly only up to 2^53, so the 64-bit id goes in as an integer
    // and not through SteamMap_AddReal.
    SteamMap_AddInt64(map, "published_file_id", item);
    SteamEvent_Post(map);
}

// Steps shared by every road that learns an item's folder: a legacy item's
// text names its file, so its folder is taken; a folder no entry covers yet
// is added.
void AllowFolder(const char* folderText, uint32_t state) {
    std::string folder =
        (state & k_EItemStateLegacyItem) ? FilenamePath(folderText) : std::string(folderText);
    // Only an absolute folder is accepted. The empty test comes first because folder[0] and back()
    // need at least one character to look at.
    if (folder.empty() || folder[0] != '/') return;
    // "/ws/12" and "/ws/12/" both become "/ws/12/", so the same folder is tested and added under
    // one spelling.
    if (folder.back() != '/') folder += '/';
    // The same item comes by more than once, at the start, on install and on each install query;
    // this test keeps the list from growing with repeats.
    if (SaveArea_FolderAllowed(folder.c_str())) return;
    ReleaseConsole.Output("Adding Workshop Item to whitelist: %s\n", folder.c_str());
    SaveArea_AllowPath(folder.c_str());
}

bool DirectoryExists(const char* path) {
    // With the error_code form a missing or unreadable path gives false instead of an exception.
    // An empty path is refused before the file system is asked.
    std::error_code error;
    return *path && std::filesystem::is_directory(path, error);
}

}  // namespace

// Holds the three registrations together with the methods they call. They are built with this
// object's address, so it must not move or be copied; Steam_UGC_Init creates it with new and
// Steam_UGC_Shutdown deletes it.
struct CUGCCallbacks {
    void OnSubscribed(const RemoteStoragePublishedFileSubscribed_t* r) {
        if (!ForThisGame(r->m_nAppID)) return;
        ReleaseConsole.Output("Steam UGC - an item was subscribed (%llu)\n",
                              static_cast<unsigned long long>(r->m_nPublishedFileId));
        PostItemEvent("ugc_item_subscribed", r->m_nPublishedFileId);
    }
    void OnUnsubscribed(const RemoteStoragePublishedFileUnsubscribed_t* r) {
        if (!ForThisGame(r->m_nAppID)) return;
        ReleaseConsole.Output("Steam UGC - an item was unsubscribed (%llu)\n",
                              static_cast<unsigned long long>(r->m_nPublishedFileId));
        PostItemEvent("ugc_item_unsubscribed", r->m_nPublishedFileId);
    }
    void OnInstalled(const ItemInstalled_t* r) {
        if (!ForThisGame(r->m_unAppID)) return;
        ReleaseConsole.Output("SteamUGC - an item was installed (%llx)\n",
                              static_cast<unsigned long long>(r->m_nPublishedFileId));
        // The folder is allowed before the event is posted, so a script that reacts to the event
        // can already read the item.
        Steam_WhitelistItemFolder(r->m_nPublishedFileId);
        PostItemEvent("ugc_item_installed", r->m_nPublishedFileId);
    }

    SteamCallback<CUGCCallbacks, RemoteStoragePublishedFileSubscribed_t> subscribed{
        this, &CUGCCallbacks::OnSubscribed};
    SteamCallback<CUGCCallbacks, RemoteStoragePublishedFileUnsubscribed_t> unsubscribed{
        this, &CUGCCallbacks::OnUnsubscribed};
    SteamCallback<CUGCCallbacks, ItemInstalled_t> installed{this, &CUGCCallbacks::OnInstalled};
};

// Registers for notifications first, then walks the items the user is already subscribed to, so
// that their folders are allowed without waiting for an install notification.
void Steam_UGC_Init() {
    CSteamUGC& s = SteamUGC;
    s.callbacks = new CUGCCallbacks();
    s.callbacks->subscribed.Register();
    s.callbacks->unsubscribed.Register();
    s.callbacks->installed.Register();
    ISteamUser* user = Steam.context->user;
    if (user->BLoggedOn())
        ReleaseConsole.Output("Logged in steam user id %llu\n",
                              static_cast<unsigned long long>(user->GetSteamID()));
    if (!UGC()) {
        ReleaseConsole.Output("SteamUGC is NULL, stopping init\n");
        return;
    }
    const uint32_t n = UGC()->GetNumSubscribedItems();
    ReleaseConsole.Output("Found %d subscribed items\n", static_cast<int32_t>(n));
    if (n == 0) return;
    std::vector<PublishedFileId_t> items(n);
    // The client may hand over fewer ids than it counted a moment ago, and only those are used.
    // The min keeps the loop inside the buffer whatever count comes back.
    const uint32_t got = std::min(UGC()->GetSubscribedItems(items.data(), n), n);
    for (uint32_t i = 0; i < got; ++i) Steam_WhitelistItemFolder(items[i]);
}

// Runs before the client is shut down, while the callbacks can still be taken back; deleting a
// null pointer does nothing when the start never got this far.
void Steam_UGC_Shutdown() {
    delete SteamUGC.callbacks;
    SteamUGC.callbacks = nullptr;
}

const char* Steam_UGCUpdateStatusName(int32_t status) {
    // The position is the status number, so the order must not change: 3 gives "UploadingContent",
    // while -1 and 6 give "unknown".
    static const char* const kNames[] = {
        "Invalid",          "PreparingConfig",      "PreparingContent",
        "UploadingContent", "UploadingPreviewFile", "CommittingChanges"};
    return status >= 0 && status < static_cast<int32_t>(std::size(kNames)) ? kNames[status]
                                                                           : "unknown";
}

void Steam_WhitelistItemFolder(PublishedFileId_t item) {
    const uint32_t state = UGC()->GetItemState(item);
    uint64_t size = 0;
    uint32_t stamp = 0;
    char folder[1024] = {};
    // An item without install information, such as one not yet downloaded, is passed over; its
    // install notification brings it here again.
    if (!UGC()->GetItemInstallInfo(item, &size, folder, sizeof folder, &stamp)) return;
    // Ends the text inside the buffer even if the client filled it to the last byte.
    folder[sizeof folder - 1] = '\0';
    AllowFolder(folder, state);
}

// The handle returned is the one the Steam_SetItem functions and Steam_GetItemUpdateProgress take.
UGCUpdateHandle_t Steam_StartItemUpdate(uint32_t consumerApp, PublishedFileId_t item) {
    return UGC()->StartItemUpdate(consumerApp, item);
}

int32_t Steam_SetItemTitle(UGCUpdateHandle_t update, const char* title) {
    return UGC()->SetItemTitle(update, Text(title)) ? 1 : 0;
}

int32_t Steam_SetItemDescription(UGCUpdateHandle_t update, const char* description) {
    return UGC()->SetItemDescription(update, Text(description)) ? 1 : 0;
}

int32_t Steam_SetItemVisibility(UGCUpdateHandle_t update, int32_t visibility) {
    return UGC()->SetItemVisibility(update, visibility) ? 1 : 0;
}

int32_t Steam_SetItemTags(UGCUpdateHandle_t update, const std::vector<const char*>& tags) {
    // The client's array wants a pointer it may write through, which the const list cannot give.
    // The copied pointers, and the array made from them, live only until this function returns.
    std::vector<const char*> texts(tags);
    const SteamParamStringArray_t array{texts.data(), static_cast<int32_t>(texts.size())};
    return UGC()->SetItemTags(update, &array) ? 1 : 0;
}

int32_t Steam_SetItemContent(UGCUpdateHandle_t update, const char* name) {
    name = Text(name);
    char path[1024] = {};
    // The save area wins over the bundle. The second attempt overwrites path, so after the test it
    // holds the folder that was found. Steam_LocalFilePath is not used here because it looks for
    // files, and content is a folder.
    if (!(MakeSaveAreaPath(path, sizeof path, name) && DirectoryExists(path)) &&
        !(MakeBundlePath(path, sizeof path, name) && DirectoryExists(path))) {
        ReleaseConsole.Output("ERROR:failed to find content directory %s\n", name);
        return 0;
    }
    ReleaseConsole.Output("Found content directory: %s\n", path);
    const bool ok = UGC()->SetItemContent(update, path);
    ReleaseConsole.Output("SetItemContent result=%d\n", ok ? 1 : 0);
    return ok ? 1 : 0;
}

int32_t Steam_SetItemPreview(UGCUpdateHandle_t update, const char* name) {
    name = Text(name);
    // The client is handed a full path on disk, since the script's name means something only
    // inside the save area or the bundle.
    const std::string path = Steam_LocalFilePath(name);
    if (path.empty()) {
        ReleaseConsole.Output("ERROR:failed to find preview file %s\n", name);
        return 0;
    }
    ReleaseConsole.Output("found preview file: %s\n", path.c_str());
    const bool ok = UGC()->SetItemPreview(update, path.c_str());
    ReleaseConsole.Output("SetItemPreview result=%d\n", ok ? 1 : 0);
    return ok ? 1 : 0;
}

int32_t Steam_GetItemUpdateProgress(UGCUpdateHandle_t update, int32_t map) {
    uint64_t processed = 0, total = 0;
    const int32_t status = UGC()->GetItemUpdateProgress(update, &processed, &total);
    // A negative map means the caller wants no details. The result is 1 either way; the state of
    // the update is told only by the map's entries.
    if (map >= 0) {
        SteamMap_Clear(map);
        SteamMap_AddReal(map, "status_code", status);
        SteamMap_AddText(map, "status_string", Steam_UGCUpdateStatusName(status));
        SteamMap_AddReal(map, "bytes_processed", static_cast<double>(processed));
        SteamMap_AddReal(map, "bytes_total", static_cast<double>(total));
    }
    return 1;
}

int32_t Steam_NumSubscribedItems() {
    return static_cast<int32_t>(UGC()->GetNumSubscribedItems());
}

int32_t Steam_GetSubscribedItems(int32_t list) {
    const uint32_t n = UGC()->GetNumSubscribedItems();
    if (list < 0) return 0;
    // Cleared before the count is looked at, so a user without subscriptions ends up with an empty
    // list and not with the ids of an earlier call.
    SteamList_Clear(list);
    if (n == 0) return 0;
    std::vector<PublishedFileId_t> items(n);
    const uint32_t got = std::min(UGC()->GetSubscribedItems(items.data(), n), n);
    for (uint32_t i = 0; i < got; ++i) SteamList_AddInt64(list, items[i]);
    return static_cast<int32_t>(got);
}

int32_t Steam_GetItemInstallInfo(PublishedFileId_t item, int32_t map) {
    const uint32_t state = UGC()->GetItemState(item);
    uint64_t size = 0;
    uint32_t stamp = 0;
    char folder[512] = {};
    const bool ok = UGC()->GetItemInstallInfo(item, &size, folder, sizeof folder, &stamp);
    folder[sizeof folder - 1] = '\0';
    if (map >= 0) {
        // Cleared even when the query failed, so an empty map tells the script there is no
        // information, and no old entries remain.
        SteamMap_Clear(map);
        if (ok) {
            SteamMap_AddReal(map, "size_on_disk", static_cast<double>(size));
            SteamMap_AddReal(map, "legacy_item", (state & k_EItemStateLegacyItem) ? 1 : 0);
            SteamMap_AddText(map, "folder", folder);
        }
    }
    // Allowing the folder does not depend on the map: a call with a negative map still makes the
    // item readable.
    if (ok) AllowFolder(folder, state);
    return ok ? 1 : 0;
}

int32_t Steam_GetItemUpdateInfo(PublishedFileId_t item, int32_t map) {
    uint64_t downloaded = 0, total = 0;
    const bool ok = UGC()->GetItemDownloadInfo(item, &downloaded, &total);
    const uint32_t state = UGC()->GetItemState(item);
    if (map >= 0) {
        SteamMap_Clear(map);
        if (ok) {
            // Turns one flag of the state into 1 or 0: an item that is installed and needs an
            // update gives 1 for those two entries and 0 for a flag that is not set.
            const auto bit = [state](uint32_t b) { return (state & b) ? 1.0 : 0.0; };
            SteamMap_AddReal(map, "needs_update", bit(k_EItemStateNeedsUpdate));
            SteamMap_AddReal(map, "is_downloading", bit(k_EItemStateDownloading));
            SteamMap_AddReal(map, "bytes_downloaded", static_cast<double>(downloaded));
            SteamMap_AddReal(map, "bytes_total", static_cast<double>(total));
            SteamMap_AddReal(map, "is_legacy", bit(k_EItemStateLegacyItem));
            SteamMap_AddReal(map, "is_download_pending", bit(k_EItemStateDownloadPending));
            SteamMap_AddReal(map, "is_installed", bit(k_EItemStateInstalled));
        }
    }
    return ok ? 1 : 0;
}

UGCQueryHandle_t Steam_CreateQueryUser(uint32_t listType, uint32_t matchingType, uint32_t sortOrder,
                                       uint32_t page) {
    // The low 32 bits of a Steam id are the account number, and the cast keeps just those:
    // 0x0110000100000005 gives 5.
    const auto account = static_cast<AccountID_t>(Steam.context->user->GetSteamID());
    // The creator app is passed as 0 and this game as the consumer app; Steam_CreateQueryUserEx
    // lets the caller choose both, and the account as well.
    return UGC()->CreateQueryUserUGCRequest(account, listType, matchingType, sortOrder, 0,
                                            Steam.context->utils->GetAppID(), page);
}

UGCQueryHandle_t Steam_CreateQueryUserEx(uint32_t listType, uint32_t matchingType,
                                         uint32_t sortOrder, uint32_t page, uint32_t account,
                                         uint32_t creatorApp, uint32_t consumerApp) {
    // The client takes the page last, after both apps, while this function takes it before the
    // account. The numbers convert to each other silently, so a swap would still compile.
    return UGC()->CreateQueryUserUGCRequest(account, listType, matchingType, sortOrder, creatorApp,
                                            consumerApp, page);
}

UGCQueryHandle_t Steam_CreateQueryAll(uint32_t queryType, uint32_t matchingType, uint32_t page) {
    // As in Steam_CreateQueryUser, creator 0 and this game as consumer; Steam_CreateQueryAllEx
    // takes both from the caller.
    return UGC()->CreateQueryAllUGCRequest(queryType, matchingType, 0,
                                           Steam.context->utils->GetAppID(), page);
}

UGCQueryHandle_t Steam_CreateQueryAllEx(uint32_t queryType, uint32_t matchingType, uint32_t page,
                                        uint32_t creatorApp, uint32_t consumerApp) {
    return UGC()->CreateQueryAllUGCRequest(queryType, matchingType, creatorApp, consumerApp, page);
}

int32_t Steam_SetQueryText(UGCQueryHandle_t query, SteamQueryTextSetter set, const char* text) {
    // set is a pointer to a member function of ISteamUGC, called on the current interface, so one
    // function serves each text option with the same signature. It must not be null; a null text
    // is sent as "".
    return (UGC()->*set)(query, Text(text)) ? 1 : 0;
}

int32_t Steam_SetQueryFlag(UGCQueryHandle_t query, SteamQueryFlagSetter set, bool on) {
    // The same scheme for the on/off options: the caller picks the option by passing its setter.
    return (UGC()->*set)(query, on) ? 1 : 0;
}

int32_t Steam_SetQueryNumber(UGCQueryHandle_t query, SteamQueryNumberSetter set, uint32_t value) {
    // The value goes to the client unchecked, and a 0 result means the client refused it or the
    // handle.
    return (UGC()->*set)(query, value) ? 1 : 0;
}
