// Steam workshop items: the subscribed items and their install folders,
// notifications of items subscribed, unsubscribed and installed, creating
// and updating an item, subscribing, install and download state, item
// details, queries, and downloading a shared file into the save area.
// Answers reach scripts as Steam events carrying the request's async id.
//
// Install folders of subscribed items join the save area's allow-list as
// folder entries, so that file functions can read item files by their
// absolute paths; a folder already covered is not added again. The list
// only grows during a run.
//
// A download's destination is a name inside the save area: a name holding
// "..", starting with "/" or too long for the path is refused.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/net/steam/steam_api.h"

struct CUGCCallbacks;

// The longest path a download's destination may make (save area included).
constexpr size_t kUGCDownloadPathMax = 2047;

struct CSteamUGC {
    CUGCCallbacks* callbacks = nullptr;
};
extern CSteamUGC SteamUGC;

void Steam_UGC_Init();
void Steam_UGC_Shutdown();

// The update status name of a status code ("unknown" outside 0 ... 5).
const char* Steam_UGCUpdateStatusName(int32_t status);
// Adds an item's details to a map, keys in their fixed order.
void Steam_AddUGCDetailsToMap(const SteamUGCDetails_t& details, int32_t map);
// Adds an installed item's folder to the allow-list (its file's folder for a
// legacy item); nothing when the item has no install info.
void Steam_WhitelistItemFolder(PublishedFileId_t item);

// The asynchronous calls: the request's async id (-1 for a refused
// download destination).
int32_t Steam_UGCDownload(UGCHandle_t file, const char* destination);
int32_t Steam_CreateItem(uint32_t consumerApp, int32_t fileType);
int32_t Steam_SubmitItemUpdate(UGCUpdateHandle_t update, const char* note);
int32_t Steam_SubscribeItem(PublishedFileId_t item);
int32_t Steam_UnsubscribeItem(PublishedFileId_t item);
int32_t Steam_RequestItemDetails(PublishedFileId_t item, uint32_t maxAgeSeconds);
int32_t Steam_SendQuery(UGCQueryHandle_t query);

UGCUpdateHandle_t Steam_StartItemUpdate(uint32_t consumerApp, PublishedFileId_t item);
int32_t Steam_SetItemTitle(UGCUpdateHandle_t update, const char* title);
int32_t Steam_SetItemDescription(UGCUpdateHandle_t update, const char* description);
int32_t Steam_SetItemVisibility(UGCUpdateHandle_t update, int32_t visibility);
int32_t Steam_SetItemTags(UGCUpdateHandle_t update, const std::vector<const char*>& tags);
// The folder (save area first, then the bundle) as the item's content.
int32_t Steam_SetItemContent(UGCUpdateHandle_t update, const char* folder);
// The file (save area first, then the bundle) as the item's preview.
int32_t Steam_SetItemPreview(UGCUpdateHandle_t update, const char* file);
// Fills the map (when 0 or more) with the update's progress; 1.
int32_t Steam_GetItemUpdateProgress(UGCUpdateHandle_t update, int32_t map);

int32_t Steam_NumSubscribedItems();
// Fills the list (when 0 or more) with the subscribed ids; their count.
int32_t Steam_GetSubscribedItems(int32_t list);
int32_t Steam_GetItemInstallInfo(PublishedFileId_t item, int32_t map);
int32_t Steam_GetItemUpdateInfo(PublishedFileId_t item, int32_t map);

UGCQueryHandle_t Steam_CreateQueryUser(uint32_t listType, uint32_t matchingType, uint32_t sortOrder,
                                       uint32_t page);
UGCQueryHandle_t Steam_CreateQueryUserEx(uint32_t listType, uint32_t matchingType,
                                         uint32_t sortOrder, uint32_t page, uint32_t account,
                                         uint32_t creatorApp, uint32_t consumerApp);
UGCQueryHandle_t Steam_CreateQueryAll(uint32_t queryType, uint32_t matchingType, uint32_t page);
// The query setters: one client setter with the query handle and a value;
// 1 when it took the value.
using SteamQueryTextSetter = bool (ISteamUGC::*)(UGCQueryHandle_t, const char*);
using SteamQueryFlagSetter = bool (ISteamUGC::*)(UGCQueryHandle_t, bool);
using SteamQueryNumberSetter = bool (ISteamUGC::*)(UGCQueryHandle_t, uint32_t);
int32_t Steam_SetQueryText(UGCQueryHandle_t query, SteamQueryTextSetter set, const char* text);
int32_t Steam_SetQueryFlag(UGCQueryHandle_t query, SteamQueryFlagSetter set, bool on);
int32_t Steam_SetQueryNumber(UGCQueryHandle_t query, SteamQueryNumberSetter set, uint32_t value);
UGCQueryHandle_t Steam_CreateQueryAllEx(uint32_t queryType, uint32_t matchingType, uint32_t page,
                                        uint32_t creatorApp, uint32_t consumerApp);
