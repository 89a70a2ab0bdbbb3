// Leaderboard downloads: each is a pending asynchronous operation whose id
// the script holds; the client's answer fills it and completes it, and the
// asynchronous phase turns it into the "leaderboard_download" event with
// the entries as a JSON text.
#include <json-c/json.h>

#include <algorithm>
#include <cstring>

#include "engine/net/steam/steam.h"
#include "engine/net/steam/steam_events.h"
#include "engine/net/steam/steam_handlers.h"
#include "engine/net/steam/steam_leaderboard_parts.h"
#include "engine/runtime/console.h"
#include "engine/runtime/mutex.h"
#include "engine/support/async_requests.h"
#include "engine/support/base64.h"

namespace {

// What a download's pending operation carries.
struct LeaderboardDownload {
    // The members keep these empty defaults until Fill runs on a good answer, so a failed download
    // still carries a valid, empty object.
    SteamLeaderboard_t board = 0;
    std::string boardName;
    std::vector<LeaderboardDownloadedEntry> entries;
};

// The record holds its data as an untyped pointer, so the delete has to cast back to the type that
// Steam_DownloadScores allocated. Clearing the pointer makes a second run harmless, as deleting
// null does nothing.
void FreeDownload(HTTP_REQ_CONTEXT* record) {
    delete static_cast<LeaderboardDownload*>(record->userData);
    record->userData = nullptr;
}

// Result codes kept in the operation's status field.
constexpr int32_t kDownloaded = 1;
// Must stay negative: Steam_LeaderboardDownloadResult takes a status of 0 or more as success.
constexpr int32_t kDownloadFailed = -1;

// Waits for one download's answer. It keeps the operation's id instead of a pointer to the record,
// so a record that is gone when the answer comes shows up as a failed search and is not touched.
class CLeaderboardDownloadHandler : public CSteamCallHandler {
public:
    explicit CLeaderboardDownloadHandler(int32_t asyncId) : m_asyncId(asyncId) {}
    void Arm(SteamAPICall_t call) { m_call.Set(call); }

private:
    void OnDownloaded(const LeaderboardScoresDownloaded_t* r, bool ioFailure) {
        // Worker threads extend the pending list: it is searched and changed
        // under its lock.
        MutexLock lock(HttpMutex());
        HTTP_REQ_CONTEXT* record = AsyncRequest_Find(m_asyncId);
        if (!record) {
            ReleaseConsole.Output(
                "ERROR: failed to identify context for leaderboard download result\n");
        } else {
            // On an I/O failure the result is not read and the entries stay empty; the status
            // alone tells the result step what happened.
            if (ioFailure) {
                record->httpStatus = kDownloadFailed;
                ReleaseConsole.Output("Download leaderboard scores: IO Failure\n");
            } else {
                record->httpStatus = kDownloaded;
                Fill(static_cast<LeaderboardDownload*>(record->userData), *r);
            }
            // Set on both outcomes, and after the status and data are in place, so that a record
            // marked complete is a finished one.
            record->status = ASYNC_STATUS_COMPLETE;
        }
        delete this;
    }

    static void Fill(LeaderboardDownload* d, const LeaderboardScoresDownloaded_t& r) {
        ISteamUserStats* stats = Steam.context->userStats;
        // Bounds both the allocation and the loop: a reported 250 entries become 100, and a
        // negative count becomes 0 and gives an empty list.
        const int32_t count = std::clamp(r.m_cEntryCount, 0, kLeaderboardDownloadMax);
        d->board = r.m_hSteamLeaderboard;
        const char* name = stats->GetLeaderboardName(d->board);
        // The board name as the client's 128-byte field holds it.
        d->boardName = name ? std::string(name, strnlen(name, 128)) : std::string();
        ReleaseConsole.Output("got scores for lb:%s %d entries\n", d->boardName.c_str(), count);
        d->entries.assign(static_cast<size_t>(count), {});
        for (int32_t i = 0; i < count; ++i) {
            LeaderboardDownloadedEntry& e = d->entries[static_cast<size_t>(i)];
            // Zeroed anew for each entry, like e.entry, so that no words of the previous entry
            // carry over and the values are defined even if the call writes nothing.
            int32_t words[k_cLeaderboardDetailsMax] = {};
            e.entry = {};
            stats->GetDownloadedLeaderboardEntry(r.m_hSteamLeaderboardEntries, i, &e.entry, words,
                                                 k_cLeaderboardDetailsMax);
            // The reported count is held to the array's size before it serves as a copy length.
            const int32_t n = std::clamp(e.entry.m_cDetails, 0, k_cLeaderboardDetailsMax);
            e.details.assign(words, words + n);
        }
    }

    int32_t m_asyncId;
    SteamCallResult<CLeaderboardDownloadHandler, LeaderboardScoresDownloaded_t> m_call{
        this, &CLeaderboardDownloadHandler::OnDownloaded};
};

// A name as a JSON string, quotes included (every character that needs it
// escaped: names are other players' input).
std::string JsonString(const char* text) {
    json_object* s = json_object_new_string(text ? text : "");
    std::string out =
        json_object_to_json_string_ext(s, JSON_C_TO_STRING_PLAIN | JSON_C_TO_STRING_NOSLASHESCAPE);
    // The serialized text belongs to the json object, so it has to be copied into out before this
    // call releases the object.
    json_object_put(s);
    return out;
}

std::string Base64(const std::vector<int32_t>& words) {
    const size_t length = words.size() * sizeof(int32_t);
    // The extra byte leaves room for a terminator. The string starts zero-filled, so the resize
    // below can find the end of the encoded text and cut the spare bytes, which would otherwise
    // land inside the JSON.
    std::string text(Base64EncodedLength(length) + 1, '\0');
    Base64Encode(reinterpret_cast<const uint8_t*>(words.data()), length, text.data());
    text.resize(std::strlen(text.c_str()));
    return text;
}

}  // namespace

// Writes the JSON by hand, one object per entry in the given order. Without a friends interface
// the names are empty strings, and an empty list still gives a valid object with an empty array.
std::string Steam_LeaderboardEntriesText(const std::vector<LeaderboardDownloadedEntry>& entries) {
    ISteamFriends* friends = Steam.context ? Steam.context->friends : nullptr;
    std::string text = "{\n\"entries\": [\n";
    for (size_t i = 0; i < entries.size(); ++i) {
        const LeaderboardDownloadedEntry& e = entries[i];
        const char* name = friends ? friends->GetFriendPersonaName(e.entry.m_steamIDUser) : "";
        text += "{ \"name\":" + JsonString(name) +
                " , \"score\":" + std::to_string(e.entry.m_nScore) +
                " , \"rank\":" + std::to_string(e.entry.m_nGlobalRank);
        // Base64 text has no quotes or backslashes, so it can go between quotes without
        // JsonString.
        if (!e.details.empty()) text += ", \"data\":\"" + Base64(e.details) + "\"";
        // JSON allows no comma after the last element, so the last entry closes without one.
        text += i + 1 < entries.size() ? " },\n" : " }\n";
    }
    return text + "]}";
}

int32_t Steam_LeaderboardDownloadResult(HTTP_REQ_CONTEXT* record, void* userData, int32_t* map) {
    const auto* d = static_cast<const LeaderboardDownload*>(userData);
    const bool ok = record->httpStatus >= 0 && d;
    const std::string entries = ok ? Steam_LeaderboardEntriesText(d->entries) : std::string();
    // The pairs borrow their strings from d and from the local entries text, so both have to
    // outlive the SteamMap_Create call.
    const DsMapPair pairs[] = {
        {"event_type", 0, "leaderboard_download"},
        {"id", static_cast<double>(record->id), nullptr},
        {"status", ok ? 0.0 : -1.0, nullptr},
        {"lb_name", 0, ok ? d->boardName.c_str() : nullptr},
        {"num_entries", ok ? static_cast<double>(d->entries.size()) : 0.0, nullptr},
        {"entries", 0, ok ? entries.c_str() : nullptr},
    };
    *map = SteamMap_Create(pairs);
    return ASYNC_EVENT_STEAM;
}

void Steam_SendLeaderboardDownload(SteamLeaderboard_t board, int32_t asyncId, int32_t requestType,
                                   int32_t rangeStart, int32_t rangeEnd) {
    const SteamAPICall_t call = Steam.context->userStats->DownloadLeaderboardEntries(
        board, requestType, rangeStart, rangeEnd);
    (new CLeaderboardDownloadHandler(asyncId))->Arm(call);
}

// Ends a download that was still queued when its board was given up. The record keeps its empty
// LeaderboardDownload, and the negative status makes the result step report -1 with no entries.
void Steam_FailLeaderboardDownload(int32_t asyncId) {
    MutexLock lock(HttpMutex());
    if (HTTP_REQ_CONTEXT* record = AsyncRequest_Find(asyncId)) {
        record->httpStatus = kDownloadFailed;
        record->status = ASYNC_STATUS_COMPLETE;
    }
}

int32_t Steam_DownloadScores(const char* name, int32_t requestType, int32_t rangeStart,
                             int32_t rangeEnd) {
    if (!Steam.context->user->BLoggedOn()) {
        ReleaseConsole.Output("Download scores failed: must be logged on\n");
        return -1;
    }
    if (!Steam_LeaderboardNameAllowed(name)) return -1;
    // Created after both refusals, so a return of -1 leaves no pending operation behind.
    auto* record = new HTTP_REQ_CONTEXT(nullptr, 0, Steam_LeaderboardDownloadResult, FreeDownload,
                                        new LeaderboardDownload(), false);
    // From here on the download is known by this id alone, whether it is sent now or queued.
    const int32_t id = record->id;
    SteamLeaderboard_t board = 0;
    if (Steam_LookupLeaderboard(name, &board)) {
        Steam_SendLeaderboardDownload(board, id, requestType, rangeStart, rangeEnd);
    } else {
        auto request = std::make_unique<LeaderboardRequest>();
        request->name = name;
        request->requestType = requestType;
        request->rangeStart = rangeStart;
        request->rangeEnd = rangeEnd;
        request->asyncId = id;
        auto& queue = SteamLeaderboards.queue;
        // Put in front, where the sending walk starts: of two queued downloads for one board, the
        // later one is sent first.
        queue.insert(queue.begin(), std::move(request));
    }
    return id;
}
