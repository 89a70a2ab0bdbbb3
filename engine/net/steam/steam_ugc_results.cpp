// Workshop calls answered later: each takes an async id, arms a handler with
// the client's call, and the handler posts the answer as a Steam event
// carrying that id.
#include <cstring>

#include "engine/net/steam/steam.h"
#include "engine/net/steam/steam_events.h"
#include "engine/net/steam/steam_handlers.h"
#include "engine/net/steam/steam_ugc.h"
#include "engine/runtime/console.h"
#include "engine/support/async_requests.h"
#include "engine/support/save_area.h"

namespace {

// Starts the workshop calls that Steam answers later and turns their answers into Steam events for
// scripts. A starter takes an async id, makes the client call and gives its call handle to Call,
// which arms a handler on the heap and returns the id at once. When the answer comes, the handler
// runs the function chosen for that call, which builds a map with EventMap, adds its own fields
// and posts it; then the handler deletes itself. A details request and a query both describe items
// through Steam_AddUGCDetailsToMap, so their items have the same keys.
ISteamUGC* UGC() {
    return Steam.context->ugc;
}

const char* Text(const char* text) {
    // Null and the empty string count as the same from here on, so strstr, the path and the client
    // get a readable pointer.
    return text ? text : "";
}

// A text field of a client structure, which need not end in a zero byte.
template <size_t N>
std::string Field(const char (&text)[N]) {
    // strnlen stops at N, so a field filled to its last byte is copied whole and nothing past the
    // array is read.
    return std::string(text, strnlen(text, N));
}

// The answer to one call. Answer builds and posts its event.
template <class P>
class CUGCResultHandler : public CSteamCallHandler {
public:
    using Answer = void (*)(const CUGCResultHandler& handler, const P* result, bool ioFailure);
    // Create it with new only, since OnResult deletes the object. The destination stays empty for
    // calls other than a download.
    CUGCResultHandler(int32_t id, Answer answer, std::string destination = std::string())
        : id(id), destination(std::move(destination)), m_answer(answer) {}
    void Arm(SteamAPICall_t call) { m_call.Set(call); }

    const int32_t id;
    // An owned copy, because the answer may come after the caller's string is gone.
    const std::string destination;  // downloads: the name the script gave

private:
    void OnResult(const P* result, bool ioFailure) {
        m_answer(*this, result, ioFailure);
        // No member may be touched after this line, and an answer function must not keep the
        // reference it was given.
        delete this;
    }

    Answer m_answer;
    // Bound to this object's address, so a handler must stay where it was created.
    SteamCallResult<CUGCResultHandler, P> m_call{this, &CUGCResultHandler::OnResult};
};

// P must be the structure the client sends for this very call, since the answer is read as a P.
// Nothing here keeps the handler's pointer: it owns itself until its answer arrives.
template <class P>
int32_t Call(SteamAPICall_t call, typename CUGCResultHandler<P>::Answer answer, int32_t id,
             std::string destination = std::string()) {
    (new CUGCResultHandler<P>(id, answer, std::move(destination)))->Arm(call);
    return id;
}

// The map's first pairs: the request's id, the event's type, the result (0
// for an I/O failure), then the event's own.
template <int32_t N>
int32_t EventMap(int32_t id, const char* type, EResult result, bool ioFailure,
                 const DsMapPair (&more)[N]) {
    // A download has two pairs of its own, so N is 2, the array holds 5 and more[0] lands at index
    // 3.
    DsMapPair pairs[N + 3] = {{"id", static_cast<double>(id), nullptr},
                              {"event_type", 0, type},
                              {"result", ioFailure ? 0.0 : static_cast<double>(result), nullptr}};
    for (int32_t i = 0; i < N; ++i) pairs[i + 3] = more[i];
    return CreateDsMapFromPairs(pairs, N + 3);
}
// A separate overload for answers without pairs of their own, because C++ has no array of zero
// elements to deduce N from.
int32_t EventMap(int32_t id, const char* type, EResult result, bool ioFailure) {
    const DsMapPair pairs[] = {{"id", static_cast<double>(id), nullptr},
                               {"event_type", 0, type},
                               {"result", ioFailure ? 0.0 : static_cast<double>(result), nullptr}};
    return SteamMap_Create(pairs);
}

double Flag(bool on) {
    return on ? 1.0 : 0.0;
}

using DownloadHandler = CUGCResultHandler<RemoteStorageDownloadUGCResult_t>;
void OnDownloaded(const DownloadHandler& h, const RemoteStorageDownloadUGCResult_t* r, bool io) {
    // The pair below holds only a pointer into this string, so it has to live until EventMap has
    // used the pairs.
    const std::string original = Field(r->m_pchFileName);
    // The script gets back the name it gave, not the full path that the client was given.
    const DsMapPair more[] = {{"original_filename", 0, original.c_str()},
                              {"dest_filename", 0, h.destination.c_str()}};
    const int32_t map = EventMap(h.id, "ugc_download", r->m_eResult, io, more);
    // Handles and item ids are 64 bits wide, while a pair's number is a double, exact for whole
    // numbers only up to 2^53. They are therefore added separately as int64.
    SteamMap_AddInt64(map, "ugc_handle", r->m_hFile);
    SteamEvent_Post(map);
}

using CreateHandler = CUGCResultHandler<CreateItemResult_t>;
void OnCreated(const CreateHandler& h, const CreateItemResult_t* r, bool io) {
    const DsMapPair more[] = {
        {"legal_agreement_required", Flag(r->m_bUserNeedsToAcceptWorkshopLegalAgreement), nullptr}};
    const int32_t map = EventMap(h.id, "ugc_create_item", r->m_eResult, io, more);
    SteamMap_AddInt64(map, "published_file_id", r->m_nPublishedFileId);
    SteamEvent_Post(map);
}

using SubmitHandler = CUGCResultHandler<SubmitItemUpdateResult_t>;
void OnSubmitted(const SubmitHandler& h, const SubmitItemUpdateResult_t* r, bool io) {
    // This event carries no item id, so a script matches it to its update by the request's id.
    const DsMapPair more[] = {
        {"legal_agreement_required", Flag(r->m_bUserNeedsToAcceptWorkshopLegalAgreement), nullptr}};
    SteamEvent_Post(EventMap(h.id, "ugc_update_item", r->m_eResult, io, more));
}

using SubscribeHandler = CUGCResultHandler<RemoteStorageSubscribePublishedFileResult_t>;
void OnSubscribed(const SubscribeHandler& h, const RemoteStorageSubscribePublishedFileResult_t* r,
                  bool io) {
    const int32_t map = EventMap(h.id, "ugc_subscribe_item", r->m_eResult, io);
    SteamMap_AddInt64(map, "published_file_id", r->m_nPublishedFileId);
    SteamEvent_Post(map);
}

using UnsubscribeHandler = CUGCResultHandler<RemoteStorageUnsubscribePublishedFileResult_t>;
void OnUnsubscribed(const UnsubscribeHandler& h,
                    const RemoteStorageUnsubscribePublishedFileResult_t* r, bool io) {
    // The keys are the same as for a subscription; event_type tells the two apart.
    const int32_t map = EventMap(h.id, "ugc_unsubscribe_item", r->m_eResult, io);
    SteamMap_AddInt64(map, "published_file_id", r->m_nPublishedFileId);
    SteamEvent_Post(map);
}

using DetailsHandler = CUGCResultHandler<SteamUGCRequestUGCDetailsResult_t>;
void OnDetails(const DetailsHandler& h, const SteamUGCRequestUGCDetailsResult_t* r, bool io) {
    const DsMapPair more[] = {{"cached_data", Flag(r->m_bCachedData), nullptr}};
    // The result sits inside the details structure here, not beside it as in the other answers.
    const int32_t map = EventMap(h.id, "ugc_item_details", r->m_details.m_eResult, io, more);
    // Without a good answer the event has only the id, type, result and cached_data.
    if (!io && r->m_details.m_eResult == k_EResultOK) Steam_AddUGCDetailsToMap(r->m_details, map);
    SteamEvent_Post(map);
}

using QueryHandler = CUGCResultHandler<SteamUGCQueryCompleted_t>;
void OnQueried(const QueryHandler& h, const SteamUGCQueryCompleted_t* r, bool io) {
    // The counts come from the answer also when it failed for I/O.
    const DsMapPair more[] = {
        {"num_results", static_cast<double>(r->m_unNumResultsReturned), nullptr},
        {"total_matching", static_cast<double>(r->m_unTotalMatchingResults), nullptr}};
    const int32_t map = EventMap(h.id, "ugc_query", r->m_eResult, io, more);
    SteamMap_AddInt64(map, "ugc_query_handle", r->m_handle);
    SteamMap_AddReal(map, "cached_data", Flag(r->m_bCachedData));
    // A failed or empty query posts its event without a results_list key.
    if (!io && r->m_eResult == k_EResultOK && r->m_unNumResultsReturned > 0) {
        const int32_t list = SteamList_Create();
        SteamMap_AddList(map, "results_list", list);
        for (uint32_t i = 0; i < r->m_unNumResultsReturned; ++i) {
            SteamUGCDetails_t details = {};
            // An entry the client cannot give is left out, so the list can be shorter than
            // num_results: with 3 returned and the second unreadable, it holds 2 maps.
            if (!UGC()->GetQueryUGCResult(r->m_handle, i, &details)) continue;
            const int32_t item = CreateDsMapFromPairs(nullptr, 0);
            Steam_AddUGCDetailsToMap(details, item);
            SteamList_AddMap(list, item);
        }
    }
    // Released only after the loop, which still reads from the query, and on failure too. By the
    // time a script sees ugc_query_handle it serves to recognise the query, not to use it again.
    UGC()->ReleaseQueryUGCRequest(r->m_handle);
    SteamEvent_Post(map);
}

}  // namespace

void Steam_AddUGCDetailsToMap(const SteamUGCDetails_t& d, int32_t map) {
    const auto number = [map](const char* key, double value) { SteamMap_AddReal(map, key, value); };
    // Taking a std::string reference keeps the temporary made by Field alive until the text has
    // been added.
    const auto text = [map](const char* key, const std::string& value) {
        SteamMap_AddText(map, key, value.c_str());
    };
    SteamMap_AddInt64(map, "published_file_id", d.m_nPublishedFileId);
    number("result", d.m_eResult);
    number("file_type", d.m_eFileType);
    number("creator_app_id", d.m_nCreatorAppID);
    number("consumer_app_id", d.m_nConsumerAppID);
    text("title", Field(d.m_rgchTitle));
    text("description", Field(d.m_rgchDescription));
    SteamMap_AddInt64(map, "steam_id_owner", d.m_ulSteamIDOwner);
    number("time_created", d.m_rtimeCreated);
    number("time_updated", d.m_rtimeUpdated);
    number("time_added_to_user_list", d.m_rtimeAddedToUserList);
    number("visibility", d.m_eVisibility);
    number("banned", Flag(d.m_bBanned));
    number("accepted_for_use", Flag(d.m_bAcceptedForUse));
    number("tags_truncated", Flag(d.m_bTagsTruncated));
    text("tags", Field(d.m_rgchTags));
    SteamMap_AddInt64(map, "handle_file", d.m_hFile);
    SteamMap_AddInt64(map, "handle_preview_file", d.m_hPreviewFile);
    text("filename", Field(d.m_pchFileName));
    number("file_size", d.m_nFileSize);
    number("preview_file_size", d.m_nPreviewFileSize);
    text("url", Field(d.m_rgchURL));
    number("votes_up", d.m_unVotesUp);
    number("votes_down", d.m_unVotesDown);
    number("score", d.m_flScore);
    number("num_children", d.m_unNumChildren);
    // The low 32 bits of a Steam id are the account id: the owner 76561197960265729 is
    // 0x0110000100000001, which gives 1.
    number("account_id_owner", static_cast<int32_t>(static_cast<uint32_t>(d.m_ulSteamIDOwner)));
}

int32_t Steam_UGCDownload(UGCHandle_t file, const char* destination) {
    destination = Text(destination);
    // The name often comes from an item's details (other users' input): it
    // must stay a name inside the save area, whole.
    const std::string path = SaveArea_GetDirectory() + destination;
    // Two dots are refused anywhere, even in a name such as "a..b". The length includes the save
    // directory: with a directory of 47 characters, a name may have 2000.
    if (std::strstr(destination, "..") || destination[0] == '/' ||
        path.size() > kUGCDownloadPathMax) {
        ReleaseConsole.Output(
            "steam_ugc_download: destination \"%s\" refused: not a name inside the save area\n",
            destination);
        // No id has been taken and no handler made, so no event follows a refusal.
        return -1;
    }
    const int32_t id = AsyncRequest_TakeId();
    return Call<RemoteStorageDownloadUGCResult_t>(
        Steam.context->remoteStorage->UGCDownloadToLocation(file, path.c_str(), 0), OnDownloaded,
        id, destination);
}

int32_t Steam_CreateItem(uint32_t consumerApp, int32_t fileType) {
    const int32_t id = AsyncRequest_TakeId();
    // The new item's id is not known yet; it comes with the event as published_file_id.
    return Call<CreateItemResult_t>(UGC()->CreateItem(consumerApp, fileType), OnCreated, id);
}

int32_t Steam_SubmitItemUpdate(UGCUpdateHandle_t update, const char* note) {
    const int32_t id = AsyncRequest_TakeId();
    return Call<SubmitItemUpdateResult_t>(UGC()->SubmitItemUpdate(update, Text(note)), OnSubmitted,
                                          id);
}

int32_t Steam_SubscribeItem(PublishedFileId_t item) {
    const int32_t id = AsyncRequest_TakeId();
    // The client answers this call with a structure from its remote storage interface, so the
    // template argument must name that one.
    return Call<RemoteStorageSubscribePublishedFileResult_t>(UGC()->SubscribeItem(item),
                                                             OnSubscribed, id);
}

int32_t Steam_UnsubscribeItem(PublishedFileId_t item) {
    const int32_t id = AsyncRequest_TakeId();
    return Call<RemoteStorageUnsubscribePublishedFileResult_t>(UGC()->UnsubscribeItem(item),
                                                               OnUnsubscribed, id);
}

int32_t Steam_RequestItemDetails(PublishedFileId_t item, uint32_t maxAgeSeconds) {
    const int32_t id = AsyncRequest_TakeId();
    // The age lets the client answer from its cache; cached_data in the event tells whether it
    // did.
    return Call<SteamUGCRequestUGCDetailsResult_t>(UGC()->RequestUGCDetails(item, maxAgeSeconds),
                                                   OnDetails, id);
}

int32_t Steam_SendQuery(UGCQueryHandle_t query) {
    const int32_t id = AsyncRequest_TakeId();
    // All the query's settings must be made before this call. OnQueried releases the handle, so a
    // query can be sent once.
    return Call<SteamUGCQueryCompleted_t>(UGC()->SendQueryUGCRequest(query), OnQueried, id);
}
