// The leaderboard table, the request queue, lookups with their retries, and
// uploads.
#include "engine/net/steam/steam_leaderboards.h"

#include <algorithm>
#include <cstring>

#include "engine/net/steam/steam.h"
#include "engine/net/steam/steam_events.h"
#include "engine/net/steam/steam_handlers.h"
#include "engine/net/steam/steam_leaderboard_parts.h"
#include "engine/runtime/console.h"
#include "engine/support/buffer.h"
#include "engine/support/buffer_table.h"

// Finds leaderboards by name, holds back requests for boards whose handle is not known yet, and
// uploads scores. A request first consults the table: a found board is used at once, while an
// unknown one gets a table entry and a find handler, and the request joins the queue. The
// handler's answer either stores the handle and sends the queue, or drops the board's requests and
// removes the entry. Lookups that fail for I/O wait in the retrying list, which the tick counts
// down. The table, queue and list are shared through SteamLeaderboards and are used here without a
// lock.
CSteamLeaderboards SteamLeaderboards;

namespace {

// Reads the context on each use, so it must be called only while Steam.context is set.
ISteamUserStats* Stats() {
    return Steam.context->userStats;
}

// The first entry of that name, or -1.
int32_t FindEntry(const std::string& name) {
    // Callers get an index and not a pointer, because adding an entry can move the whole table in
    // memory. The index itself holds only until the next RemoveEntry.
    const auto& table = SteamLeaderboards.table;
    for (size_t i = 0; i < table.size(); ++i)
        if (table[i].name == name) return static_cast<int32_t>(i);
    return -1;
}

// The last entry takes the removed one's place.
void RemoveEntry(int32_t index) {
    // Constant time, at the price of order: removing index 0 from A, B, C leaves C, B. Indexes
    // taken earlier may then name another board or lie past the end.
    auto& table = SteamLeaderboards.table;
    table[static_cast<size_t>(index)] = std::move(table.back());
    table.pop_back();
}

}  // namespace

// A lookup (find, or find-or-create in create mode) of one board.
class CLeaderboardFindHandler : public CSteamCallHandler {
public:
    CLeaderboardFindHandler(std::string name, bool createMode, int32_t sortMethod,
                            int32_t displayType)
        : m_name(std::move(name)),
          m_createMode(createMode),
          m_sortMethod(sortMethod),
          m_displayType(displayType) {}

    // Serves the first request and each retry alike: the name, mode and retry count stay in the
    // object, and Set arms the same receiver for the new call. The sort and display values matter
    // in create mode only.
    void Send() {
        m_call.Set(m_createMode ? Stats()->FindOrCreateLeaderboard(m_name.c_str(), m_sortMethod,
                                                                   m_displayType)
                                : Stats()->FindLeaderboard(m_name.c_str()));
    }
    // One step of the wait before asking again; true when it is over.
    bool WaitedOneStep() { return --m_wait <= 0; }

private:
    // Settles the lookup. The object deletes itself on each path except the retry, where it lives
    // on in the retrying list until the tick sends it again.
    void OnFound(const LeaderboardFindResult_t* r, bool ioFailure) {
        const int32_t index = FindEntry(m_name);
        if (index < 0) {
            ReleaseConsole.Output("ERROR: failed to find entry for leaderboard: %s\n",
                                  m_name.c_str());
            delete this;
            return;
        }
        if (ioFailure) {
            if (m_retries < kLeaderboardFindRetries) {
                ReleaseConsole.Output("IO Error finding leaderboard \"%s\" - retrying\n",
                                      m_name.c_str());
                // The shift doubles the wait with each retry: 4, 8, 16, 32 and 64 steps for
                // m_retries 0 to 4. It has to come before the increment, or the first wait would
                // be 8.
                m_wait = kLeaderboardRetryFirstWait << m_retries;
                ++m_retries;
                SteamLeaderboards.retrying.push_back(this);
                return;
            }
            // Reached with m_retries at 5, so the log speaks of 6 tries: the first request and
            // five retries.
            ReleaseConsole.Output(
                "IO Error finding leaderboard \"%s\" - giving up after %d tries\n", m_name.c_str(),
                m_retries + 1);
            // Dropping requests changes the queue but not the table, so the index is still right
            // for the removal that follows.
            Steam_DropLeaderboardRequests(m_name);
            RemoveEntry(index);
            delete this;
            return;
        }
        if (r->m_bLeaderboardFound) {
            ReleaseConsole.Output("found leaderboard: %s\n", m_name.c_str());
            LeaderboardTableEntry& e = SteamLeaderboards.table[static_cast<size_t>(index)];
            // The entry must be complete before the queue is sent, because the sending walk looks
            // up each board's found flag and handle in the table.
            e.found = true;
            e.handle = r->m_hSteamLeaderboard;
            Steam_SendQueuedLeaderboardRequests();
        } else {
            ReleaseConsole.Output("Failed to find leaderboard \"%s\"\n", m_name.c_str());
            Steam_DropLeaderboardRequests(m_name);
            RemoveEntry(index);
        }
        delete this;
    }

    std::string m_name;
    bool m_createMode;
    int32_t m_sortMethod;
    int32_t m_displayType;
    // Retries already scheduled; it selects the length of the next wait and decides when to give
    // up.
    int32_t m_retries = 0;
    // Tick steps left before asking again. It is set on an I/O failure and counted down while the
    // object is in the retrying list.
    int32_t m_wait = 0;
    SteamCallResult<CLeaderboardFindHandler, LeaderboardFindResult_t> m_call{
        this, &CLeaderboardFindHandler::OnFound};
};

namespace {

// Waits for one upload's answer and turns it into the "leaderboard_upload" event. The post id is
// carried along so that a script can match the event to the value Steam_UploadScore returned.
class CLeaderboardUploadHandler : public CSteamCallHandler {
public:
    explicit CLeaderboardUploadHandler(int32_t postId) : m_postId(postId) {}
    void Arm(SteamAPICall_t call) { m_call.Set(call); }

private:
    void OnUploaded(const LeaderboardScoreUploaded_t* r, bool ioFailure) {
        const char* name = Stats()->GetLeaderboardName(r->m_hSteamLeaderboard);
        // The name goes to a %s in the log and into the event map, so a missing one becomes an
        // empty string.
        if (!name) name = "";
        bool success = false;
        bool updated = false;
        if (ioFailure) {
            ReleaseConsole.Output("IO Error uploading score %d to \"%s\"\n", r->m_nScore, name);
        } else if (r->m_bSuccess) {
            // Success and updated are separate answers: an upload that keeps the best score can
            // succeed with updated 0 when the stored score was better.
            updated = r->m_bScoreChanged != 0;
            success = true;
            ReleaseConsole.Output(updated ? "uploaded score %d to lb %s - score was updated\n"
                                          : "uploaded score %d to lb %s - score was not updated\n",
                                  r->m_nScore, name);
        } else {
            ReleaseConsole.Output("Failed to upload score %d to \"%s\"\n", r->m_nScore, name);
        }
        const DsMapPair pairs[] = {
            {"event_type", 0, "leaderboard_upload"},
            {"lb_name", 0, name},
            {"success", success ? 1.0 : 0.0, nullptr},
            {"updated", updated ? 1.0 : 0.0, nullptr},
            {"post_id", static_cast<double>(m_postId), nullptr},
            {"score", static_cast<double>(r->m_nScore), nullptr},
        };
        SteamEvent_Post(SteamMap_Create(pairs));
        delete this;
    }

    int32_t m_postId;
    SteamCallResult<CLeaderboardUploadHandler, LeaderboardScoreUploaded_t> m_call{
        this, &CLeaderboardUploadHandler::OnUploaded};
};

// Sends one score straight to a board whose handle is known. Without details the client gets a
// null pointer and a count of 0.
void Upload(SteamLeaderboard_t board, int32_t method, int32_t score,
            const std::vector<int32_t>& details, int32_t postId) {
    const SteamAPICall_t call = Stats()->UploadLeaderboardScore(
        board, method, score, details.empty() ? nullptr : details.data(),
        static_cast<int32_t>(details.size()));
    (new CLeaderboardUploadHandler(postId))->Arm(call);
}

// The detail words of a buffer's written bytes: at most 256 bytes, the last
// word padded with zero bytes.
std::vector<int32_t> DetailsOf(int32_t bufferIndex) {
    // An empty result means no details, and the score is still uploaded: this covers a negative
    // index, a missing buffer and a buffer with nothing written.
    std::vector<int32_t> words;
    if (bufferIndex < 0) return words;
    const IBuffer* buffer = GetBuffer(bufferIndex);
    if (!buffer) {
        ReleaseConsole.Output("buffer index %d does not exist - no data will be uploaded\n",
                              bufferIndex);
        return words;
    }
    // The position marks how far the buffer has been written; the smaller of the two keeps the
    // copy inside the buffer's memory.
    int32_t n = std::min(buffer->m_Position, buffer->m_Size);
    if (n <= 0 || !buffer->m_pData) return words;
    if (n > kLeaderboardDetailBytesMax) {
        ReleaseConsole.Output(
            "steam_upload_score_buffer: requested upload of %d bytes was truncated to max of 256 "
            "bytes\n",
            n);
        n = kLeaderboardDetailBytesMax;
    }
    // Rounds up to whole words: 5 bytes give (5 + 3) / 4 = 2 words with the last three bytes left
    // zero, and the full 256 bytes give 64 words. The zero fill must come before the copy, since
    // the copy may end inside the last word.
    words.assign(static_cast<size_t>((n + 3) / 4), 0);
    std::memcpy(words.data(), buffer->m_pData, static_cast<size_t>(n));
    return words;
}

}  // namespace

// Counts bytes, not characters: 127 pass and 128 are refused. The name must not be null.
bool Steam_LeaderboardNameAllowed(const char* name) {
    if (std::strlen(name) <= kLeaderboardNameMax) return true;
    ReleaseConsole.Output("Leaderboard name of %zu bytes refused: at most %zu bytes\n",
                          std::strlen(name), kLeaderboardNameMax);
    return false;
}

// Has three outcomes: a found board yields its handle, a board still being looked up yields false
// without a new request, and an unknown one is added and asked for. On false the handle is left
// unchanged, and the caller is expected to queue its request.
bool Steam_LookupLeaderboard(const std::string& name, SteamLeaderboard_t* handle) {
    const int32_t index = FindEntry(name);
    if (index >= 0) {
        const LeaderboardTableEntry& e = SteamLeaderboards.table[static_cast<size_t>(index)];
        if (e.found) *handle = e.handle;
        return e.found;
    }
    // The entry goes in before the request is sent: it stops a second lookup of the same name, and
    // OnFound needs it to store the answer.
    SteamLeaderboards.table.push_back({0, name, false, false});
    (new CLeaderboardFindHandler(name, false, 0, 0))->Send();
    return false;
}

// Goes through the whole queue and sends requests for any board found by now, not just the latest
// one. Sending does not touch the table, so the entry pointer stays good during each pass.
void Steam_SendQueuedLeaderboardRequests() {
    auto& queue = SteamLeaderboards.queue;
    for (size_t i = 0; i < queue.size();) {
        const int32_t index = FindEntry(queue[i]->name);
        const LeaderboardTableEntry* e =
            index >= 0 ? &SteamLeaderboards.table[static_cast<size_t>(index)] : nullptr;
        if (!e || !e->found) {
            ++i;
            continue;
        }
        // Ownership moves to a local before the erase, so the request outlives its queue slot
        // while it is sent. The index stays put, as the next request has moved into position i.
        const std::unique_ptr<LeaderboardRequest> request = std::move(queue[i]);
        queue.erase(queue.begin() + static_cast<std::ptrdiff_t>(i));
        Steam_SendLeaderboardRequest(*request, e->handle);
    }
}

void Steam_SendLeaderboardRequest(const LeaderboardRequest& request, SteamLeaderboard_t board) {
    const char* name = Stats()->GetLeaderboardName(board);
    if (!name) name = "";
    if (request.isPost) {
        ReleaseConsole.Output("Sending queued LB post: %s, %d \n", name, request.score);
        // A queued upload keeps the best score even when a forced update
        // was asked for.
        Upload(board, k_ELeaderboardUploadScoreMethodKeepBest, request.score, request.details,
               request.postId);
    } else {
        ReleaseConsole.Output("Sending queued LB get: %s, %d, %d, %d, %d \n", name, request.asyncId,
                              request.requestType, request.rangeStart, request.rangeEnd);
        Steam_SendLeaderboardDownload(board, request.asyncId, request.requestType,
                                      request.rangeStart, request.rangeEnd);
    }
}

void Steam_DropLeaderboardRequests(const std::string& name) {
    auto& queue = SteamLeaderboards.queue;
    for (size_t i = 0; i < queue.size();) {
        if (queue[i]->name != name) {
            ++i;
            continue;
        }
        // Only downloads have a pending operation to complete. The id has to be read before the
        // erase frees the request.
        if (!queue[i]->isPost) Steam_FailLeaderboardDownload(queue[i]->asyncId);
        queue.erase(queue.begin() + static_cast<std::ptrdiff_t>(i));
    }
}

// Starts with empty lists but leaves nextPostId alone, so post ids go on counting if the layer is
// started again. The reserve only saves reallocations; it is no limit on the number of boards.
void Steam_Leaderboards_Init() {
    CSteamLeaderboards& s = SteamLeaderboards;
    s.table.clear();
    s.table.reserve(64);
    s.queue.clear();
    s.retrying.clear();
}

void Steam_Leaderboards_Shutdown() {
    CSteamLeaderboards& s = SteamLeaderboards;
    s.table.clear();
    s.queue.clear();
    // The handlers themselves go with the layer's waiting handlers.
    s.retrying.clear();
}

// Counts one step off each waiting lookup. A wait of 4 is over on the fourth tick, when the
// counter reaches 0.
void Steam_Leaderboards_Tick() {
    auto& retrying = SteamLeaderboards.retrying;
    std::vector<CLeaderboardFindHandler*> due;
    for (size_t i = 0; i < retrying.size();) {
        if (retrying[i]->WaitedOneStep()) {
            due.push_back(retrying[i]);
            retrying.erase(retrying.begin() + static_cast<std::ptrdiff_t>(i));
        } else {
            ++i;
        }
    }
    // Sent after the walk, so that nothing a new request sets off can change the retrying list
    // while it is being indexed.
    for (CLeaderboardFindHandler* h : due) h->Send();
}

// The return value tells only that the board is known or asked for; whether the client finds or
// creates it comes out later, in OnFound.
int32_t Steam_CreateLeaderboard(const char* name, int32_t sortMethod, int32_t displayType) {
    if (!Steam.context->user->BLoggedOn()) {
        ReleaseConsole.Output("Create leaderboard failed: must be logged on\n");
        return 0;
    }
    if (!Steam_LeaderboardNameAllowed(name)) return 0;
    const int32_t index = FindEntry(name);
    if (index >= 0) {
        LeaderboardTableEntry& e = SteamLeaderboards.table[static_cast<size_t>(index)];
        // A plain lookup under way is not enough to stop here, since it would not create the
        // board. Marking the entry keeps a repeated call from sending a second create request.
        if (e.found || e.createRequested) return 1;
        e.createRequested = true;
    } else {
        SteamLeaderboards.table.push_back({0, name, false, true});
    }
    (new CLeaderboardFindHandler(name, true, sortMethod, displayType))->Send();
    return 1;
}

int32_t Steam_UploadScore(const char* name, int32_t bufferIndex, bool forceUpdate, int32_t score) {
    if (!Steam.context->user->BLoggedOn()) {
        ReleaseConsole.Output("Upload score failed: must be logged on\n");
        return -1;
    }
    if (!Steam_LeaderboardNameAllowed(name)) return -1;
    // The bytes are copied now, so the script may reuse or free the buffer while the upload waits
    // in the queue.
    std::vector<int32_t> details = DetailsOf(bufferIndex);
    CSteamLeaderboards& s = SteamLeaderboards;
    // Taken after the refusals, so a refused upload uses up no id; a queued upload keeps this id
    // until its event.
    const int32_t postId = s.nextPostId++;
    SteamLeaderboard_t board = 0;
    if (Steam_LookupLeaderboard(name, &board)) {
        Upload(board,
               forceUpdate ? k_ELeaderboardUploadScoreMethodForceUpdate
                           : k_ELeaderboardUploadScoreMethodKeepBest,
               score, details, postId);
    } else {
        auto request = std::make_unique<LeaderboardRequest>();
        request->name = name;
        request->isPost = true;
        request->score = score;
        request->postId = postId;
        request->details = std::move(details);
        s.queue.insert(s.queue.begin(), std::move(request));
    }
    return postId;
}
