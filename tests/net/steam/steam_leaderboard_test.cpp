// Leaderboards: uploads and downloads queued until their board is found and
// sent in queue order, their events, the detail words of uploads, the
// entries text of downloads (valid JSON whatever the players' names hold),
// boards that do not exist, lookups that fail for I/O, and the refusals.
#include <gtest/gtest.h>
#include <json-c/json.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "engine/net/steam/steam_leaderboards.h"
#include "engine/support/buffer.h"
#include "engine/support/buffer_table.h"
#include "tests/common/fake_steam.h"

namespace {

// Sends leaderboard requests to a fake Steam client and checks both what the client was asked and
// which events the game gets back. A request for a board not yet found starts a lookup and waits
// in a queue; Settle lets the answers arrive and returns the resulting events. Once a board is
// found, uploads reach the client during the call itself. Several tests therefore begin with a
// throwaway upload and a Settle, so that their own uploads skip the queue.
class SteamBoards : public FakeSteamTest {
protected:
    void SetUp() override {
        FakeSteamTest::SetUp();
        // Set before any request, since a board missing from this map does not exist for the
        // client, as with "nowhere" below. It starts without entries.
        fake().boards["arena"] = {77, {}};
        ASSERT_TRUE(Start());
    }
    void TearDown() override {
        // The buffers belong to the global buffer table, not to the fixture, so they would
        // otherwise outlive the test.
        FreeAllBuffers();
        FakeSteamTest::TearDown();
    }
    // A buffer whose first n bytes are 1, 2, 3 ... (position n).
    static int32_t BufferWritten(int32_t n) {
        // 512 bytes hold the largest case, 300, and exceed every written length, so an upload that
        // took the buffer's size instead of its written bytes would show.
        const int32_t index = CreateBuffer(512, buffer_fixed, 1);
        std::vector<uint8_t> bytes(static_cast<size_t>(n));
        // The values wrap at a byte: position 255 holds 0 and position 256 holds 1.
        for (int32_t i = 0; i < n; ++i) bytes[static_cast<size_t>(i)] = static_cast<uint8_t>(i + 1);
        GetBuffer(index)->WriteBytes(bytes.data(), 1, n);
        return index;
    }
    // The only event of a type among the events.
    static SteamEventFields Only(const std::vector<SteamEventFields>& events, const char* type) {
        SteamEventFields found;
        int count = 0;
        for (const SteamEventFields& e : events)
            if (e.count("event_type") && e.at("event_type") == type) {
                found = e;
                ++count;
            }
        // A wrong count does not stop the test: with several matches the last is returned, with
        // none an empty map, on which at() then throws.
        EXPECT_EQ(count, 1) << type;
        return found;
    }
    // The download's entries text, parsed (null when it is no JSON).
    static json_object* Parsed(const SteamEventFields& download) {
        // The caller owns the parsed tree and releases it with json_object_put; objects looked up
        // inside it are borrowed.
        return json_tokener_parse(download.at("entries").c_str());
    }
};

TEST_F(SteamBoards, TheFirstUploadToANewBoardIsQueuedAndSentWhenFound) {
    // Forced, yet the queued upload keeps the best score.
    EXPECT_EQ(Steam_UploadScore("arena", -1, true, 120), 1);
    EXPECT_EQ(fake().Called("FindLeaderboard(arena)"), 1);
    EXPECT_TRUE(fake().uploads.empty());
    const auto events = Settle();
    ASSERT_EQ(fake().uploads.size(), 1u);
    EXPECT_EQ(fake().uploads[0].method, k_ELeaderboardUploadScoreMethodKeepBest);
    EXPECT_EQ(Only(events, "leaderboard_upload"),
              (SteamEventFields{{"event_type", "leaderboard_upload"},
                                {"lb_name", "arena"},
                                {"post_id", "1"},
                                {"score", "120"},
                                {"success", "1"},
                                {"updated", "1"}}));
    // Found boards take the upload at once, with the method asked for.
    EXPECT_EQ(Steam_UploadScore("arena", -1, true, 130), 2);
    // No Settle is needed before this check, because the board is already known.
    ASSERT_EQ(fake().uploads.size(), 2u);
    EXPECT_EQ(fake().uploads[1].method, k_ELeaderboardUploadScoreMethodForceUpdate);
    EXPECT_EQ(fake().Called("FindLeaderboard"), 1);
}

// The upload's event: "success" when the client took the score, "updated"
// only when it also changed the board; an I/O failure is neither.
TEST_F(SteamBoards, AnUploadsEventSaysWhetherTheScoreWasTakenAndChangedTheBoard) {
    // Gets the board found, so that each case below has just its own upload to answer.
    Steam_UploadScore("arena", -1, false, 0);
    Settle();
    const struct {
        // The flags mean taken, changed and I/O failure, in that order. The third case reports a
        // change without acceptance and the fourth sets all three: both must still give "0" for
        // "updated".
        FakeSteam::UploadAnswer answer;
        const char* success;
        const char* updated;
        const char* log;
    } cases[] = {
        {{true, true, false}, "1", "1", "uploaded score 7 to lb arena - score was updated\n"},
        {{true, false, false}, "1", "0", "uploaded score 7 to lb arena - score was not updated\n"},
        {{false, true, false}, "0", "0", "Failed to upload score 7 to \"arena\"\n"},
        {{true, true, true}, "0", "0", "IO Error uploading score 7 to \"arena\"\n"},
    };
    for (const auto& c : cases) {
        fake().uploadAnswers = {c.answer};
        const int32_t post = Steam_UploadScore("arena", -1, false, 7);
        std::vector<SteamEventFields> events;
        // The log line is written when the answer arrives, so Settle runs inside the capture and
        // passes its events out through the variable.
        EXPECT_EQ(Logged([&] { events = Settle(); }), c.log);
        const SteamEventFields e = Only(events, "leaderboard_upload");
        EXPECT_EQ(e.at("success"), c.success) << c.log;
        EXPECT_EQ(e.at("updated"), c.updated) << c.log;
        EXPECT_EQ(e.at("post_id"), std::to_string(post));
        EXPECT_EQ(e.at("score"), "7");
    }
}

// Three requests wait on one lookup: score 1, score 2, then the download. They go out in reverse:
// the download, score 2, score 1.
TEST_F(SteamBoards, QueuedRequestsAreSentNewestFirst) {
    Steam_UploadScore("arena", -1, false, 1);
    Steam_UploadScore("arena", -1, false, 2);
    const int32_t download = Steam_DownloadScores("arena", 0, 1, 10);
    EXPECT_EQ(fake().Called("FindLeaderboard"), 1);  // one lookup for the board
    Settle();
    ASSERT_EQ(fake().uploads.size(), 2u);
    EXPECT_EQ(fake().uploads[0].score, 2);
    EXPECT_EQ(fake().uploads[1].score, 1);
    const std::string sent = "DownloadLeaderboardEntries(arena,0,1,10)";
    // Compares positions in the call list. If the download was never sent, find gives end() and
    // the check fails.
    EXPECT_LT(std::find(fake().calls.begin(), fake().calls.end(), sent),
              std::find_if(fake().calls.begin(), fake().calls.end(),
                           [](const std::string& c) { return c.find("Upload") == 0; }));
    EXPECT_GE(download, 0);
}

TEST_F(SteamBoards, UploadDetailsAreTheBuffersWrittenBytesInWholeWords) {
    // Bytes are rounded up to words of four: 5 bytes make 2 words, 256 make 64. The limit is 256
    // bytes, so 300 are cut to 64 words, and an empty buffer gives none.
    struct Case {
        int32_t written;
        size_t words;
        bool truncated;
    } cases[] = {{5, 2, false}, {256, 64, false}, {300, 64, true}, {0, 0, false}};
    Steam_UploadScore("arena", -1, false, 0);
    Settle();
    for (const Case& c : cases) {
        fake().uploads.clear();
        const int32_t buffer = BufferWritten(c.written);
        const std::string log =
            Logged([&] { Steam_UploadScore("arena", buffer, false, c.written); });
        EXPECT_EQ(log.find("was truncated to max of 256 bytes") != std::string::npos, c.truncated)
            << log;
        ASSERT_EQ(fake().uploads.size(), 1u);
        const std::vector<int32_t>& details = fake().uploads[0].details;
        ASSERT_EQ(details.size(), c.words) << c.written;
        if (c.written == 5) {
            uint8_t bytes[8];
            // Copied back to bytes to check their order in memory and the zeros that fill the last
            // word.
            std::memcpy(bytes, details.data(), 8);
            EXPECT_EQ(std::vector<uint8_t>(bytes, bytes + 8),
                      (std::vector<uint8_t>{1, 2, 3, 4, 5, 0, 0, 0}));
        }
    }
    fake().uploads.clear();
    // A buffer that does not exist costs the upload its details, not its score: the upload still
    // goes out.
    EXPECT_NE(Logged([] {
                  Steam_UploadScore("arena", 99, false, 1);
              }).find("buffer index 99 does not exist - no data will be uploaded\n"),
              std::string::npos);
    ASSERT_EQ(fake().uploads.size(), 1u);
    EXPECT_TRUE(fake().uploads[0].details.empty());
}

TEST_F(SteamBoards, ADownloadHandsAtMostAHundredEntriesAsValidJson) {
    std::vector<FakeSteam::Entry>& entries = fake().boards["arena"].entries;
    // The fields are user id, rank, score and details, so the second entry is user 1001, rank 2,
    // score 499. The board holds 150 entries, of which 100 may be handed over.
    for (int32_t i = 0; i < 150; ++i) entries.push_back({1000u + i, i + 1, 500 - i, {}});
    entries[0].details.assign(70, 0x41414141);  // only 64 words are fetched
    // In little-endian memory this word is the bytes "abcd", whose Base64 is the "YWJjZA=="
    // expected below.
    entries[1].details = {0x64636261};
    // A quote, a backslash, a newline and a control character each need escaping in JSON; parsing
    // must give back the same name.
    fake().friendNames[1000] = "Q\"uote\\back\nline\x01";
    fake().friendNames[1001] = "plain";
    const int32_t id = Steam_DownloadScores("arena", 1, -5, 5);
    const SteamEventFields e = Only(Settle(), "leaderboard_download");
    EXPECT_EQ(e.at("id"), std::to_string(id));
    EXPECT_EQ(e.at("status"), "0");
    EXPECT_EQ(e.at("lb_name"), "arena");
    EXPECT_EQ(e.at("num_entries"), "100");
    json_object* doc = Parsed(e);
    ASSERT_NE(doc, nullptr) << e.at("entries");
    json_object* list = nullptr;
    ASSERT_TRUE(json_object_object_get_ex(doc, "entries", &list));
    ASSERT_EQ(json_object_array_length(list), 100u);
    json_object* first = json_object_array_get_idx(list, 0);
    json_object* field = nullptr;
    ASSERT_TRUE(json_object_object_get_ex(first, "name", &field));
    EXPECT_STREQ(json_object_get_string(field), "Q\"uote\\back\nline\x01");
    ASSERT_TRUE(json_object_object_get_ex(first, "data", &field));
    // The 70 words are cut to 64, which is 256 bytes; Base64 turns each started group of 3 bytes
    // into 4 characters, so 86 groups make 344.
    EXPECT_EQ(std::strlen(json_object_get_string(field)), 344u);  // 256 bytes in Base64
    ASSERT_TRUE(json_object_object_get_ex(json_object_array_get_idx(list, 1), "data", &field));
    EXPECT_STREQ(json_object_get_string(field), "YWJjZA==");
    // An entry without details has no "data" key at all, rather than an empty one. The null
    // argument asks just whether the key exists.
    EXPECT_FALSE(json_object_object_get_ex(json_object_array_get_idx(list, 2), "data", nullptr));
    // Frees the whole tree, so list, first and field must not be used after this.
    json_object_put(doc);
    // From here the exact layout of the text is checked, which parsing alone would not notice.
    EXPECT_EQ(e.at("entries").substr(0, 16), "{\n\"entries\": [\n{");
    EXPECT_NE(e.at("entries").find("{ \"name\":\"plain\" , \"score\":499 , \"rank\":2, \"data\":"),
              std::string::npos);
}

TEST_F(SteamBoards, AnEmptyDownloadAndAFailedOneGiveTheirEvents) {
    Steam_DownloadScores("arena", 2, 0, 0);
    SteamEventFields e = Only(Settle(), "leaderboard_download");
    EXPECT_EQ(e.at("num_entries"), "0");
    EXPECT_EQ(e.at("entries"), "{\n\"entries\": [\n]}");
    fake().downloadIoFailure = true;
    Steam_DownloadScores("arena", 2, 0, 0);
    e = Only(Settle(), "leaderboard_download");
    EXPECT_EQ(e.at("status"), "-1");
    // A failed download carries "0" instead of the entries object, so a reader must look at the
    // status first.
    EXPECT_EQ(e.at("entries"), "0");
}

TEST_F(SteamBoards, ABoardThatDoesNotExistDropsItsQueueAndIsAskedForAgain) {
    // The upload still gets an id, since the board's absence is known only once the lookup
    // answers.
    EXPECT_EQ(Steam_UploadScore("nowhere", -1, false, 5), 1);
    const int32_t id = Steam_DownloadScores("nowhere", 0, 1, 3);
    const auto events = Settle();
    EXPECT_TRUE(fake().uploads.empty());
    ASSERT_EQ(events.size(), 1u);  // the download's event; the upload vanishes
    // The board's name is "0" here too, so the id is what ties the failure to its request.
    EXPECT_EQ(events[0], (SteamEventFields{{"entries", "0"},
                                           {"event_type", "leaderboard_download"},
                                           {"id", std::to_string(id)},
                                           {"lb_name", "0"},
                                           {"num_entries", "0"},
                                           {"status", "-1"}}));
    // The missing board is not remembered as missing: a new request starts a second lookup.
    Steam_UploadScore("nowhere", -1, false, 6);
    EXPECT_EQ(fake().Called("FindLeaderboard(nowhere)"), 2);
}

TEST_F(SteamBoards, ALookupFailingForIOIsAskedAgainAfterGrowingWaitsThenGivenUp) {
    // Far more failures than there are retries, so this lookup cannot recover.
    fake().findIoFailures = 1000;
    const int32_t id = Steam_DownloadScores("arena", 0, 1, 3);
    Tick();                  // the first answer: I/O failure
    std::vector<int> asked;  // lookups made by each later step
    std::vector<SteamEventFields> events;
    // The bound ends the loop even if the request is never given up.
    for (int step = 0; step < 200 && events.empty(); ++step) {
        const int before = fake().Called("FindLeaderboard");
        Tick();
        asked.push_back(fake().Called("FindLeaderboard") - before);
        events = SteamEvents();
    }
    EXPECT_EQ(fake().Called("FindLeaderboard"), 1 + kLeaderboardFindRetries);
    // No step asks twice, and the waits grow.
    std::vector<int> gaps;
    // Step -1 stands for the Tick before the loop, which brought the first failure. Retries at
    // steps 0, 2 and 6, for instance, would give gaps of 1, 2 and 4.
    int last = -1;
    for (size_t i = 0; i < asked.size(); ++i) {
        EXPECT_LE(asked[i], 1);
        if (asked[i]) {
            gaps.push_back(static_cast<int>(i) - last);
            last = static_cast<int>(i);
        }
    }
    // Without this count, the loop below would pass on an empty list.
    ASSERT_EQ(gaps.size(), static_cast<size_t>(kLeaderboardFindRetries));
    for (size_t i = 1; i < gaps.size(); ++i) EXPECT_GT(gaps[i], gaps[i - 1]);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].at("id"), std::to_string(id));
    EXPECT_EQ(events[0].at("status"), "-1");
    // A lookup that recovers sends what waited.
    fake().findIoFailures = 2;
    Steam_UploadScore("arena", -1, false, 9);
    Tick(40);
    EXPECT_EQ(fake().uploads.size(), 1u);
}

TEST_F(SteamBoards, RequestsAreRefusedWhenNotLoggedOnOrTheNameIsTooLong) {
    const std::string longest(kLeaderboardNameMax, 'b');
    const std::string tooLong(kLeaderboardNameMax + 1, 'b');
    EXPECT_EQ(Steam_UploadScore(longest.c_str(), -1, false, 1), 1);
    std::string log = Logged([&] {
        // A refusal is -1 for uploads and downloads, where other values are ids, but 0 for
        // creation, which answers 1 when accepted.
        EXPECT_EQ(Steam_UploadScore(tooLong.c_str(), -1, false, 1), -1);
        EXPECT_EQ(Steam_DownloadScores(tooLong.c_str(), 0, 1, 2), -1);
        EXPECT_EQ(Steam_CreateLeaderboard(tooLong.c_str(), 1, 1), 0);
    });
    // The longest allowed name has 127 bytes, so one more makes the 128 reported here.
    EXPECT_NE(log.find("Leaderboard name of 128 bytes refused"), std::string::npos) << log;
    fake().loggedOn = false;
    log = Logged([] {
        EXPECT_EQ(Steam_UploadScore("arena", -1, false, 1), -1);
        EXPECT_EQ(Steam_DownloadScores("arena", 0, 1, 2), -1);
        EXPECT_EQ(Steam_CreateLeaderboard("arena", 1, 1), 0);
    });
    EXPECT_EQ(log,
              "Upload score failed: must be logged on\nDownload scores failed: must be logged "
              "on\nCreate leaderboard failed: must be logged on\n");
    fake().loggedOn = true;
    EXPECT_EQ(Steam_UploadScore("arena", -1, false, 1), 2);  // the counter did not move
    EXPECT_EQ(fake().Called("FindLeaderboard"), 2);          // the two allowed names
}

TEST_F(SteamBoards, CreatingABoardAsksOnceAndQueuedRequestsFollowIt) {
    EXPECT_EQ(Steam_CreateLeaderboard("fresh", 2, 1), 1);
    // The first creation is still unanswered; the repeat is accepted without asking the client
    // again.
    EXPECT_EQ(Steam_CreateLeaderboard("fresh", 2, 1), 1);
    // The upload waits on the pending creation instead of starting a lookup of its own, hence no
    // FindLeaderboard call below.
    Steam_UploadScore("fresh", -1, false, 40);
    EXPECT_EQ(fake().Called("FindOrCreateLeaderboard(fresh,2,1)"), 1);
    EXPECT_EQ(fake().Called("FindLeaderboard"), 0);
    Settle();
    ASSERT_EQ(fake().uploads.size(), 1u);
    EXPECT_EQ(fake().uploads[0].board, "fresh");
    // Creating a board that is already found also succeeds without another call to the client.
    EXPECT_EQ(Steam_CreateLeaderboard("fresh", 2, 1), 1);
    EXPECT_EQ(fake().Called("FindOrCreateLeaderboard"), 1);
}

}  // namespace
