// Pending asynchronous operations: delivery order, events posted while
// events run, progress reports, the life of the maps offered as async_load,
// response headers and buffers freed with their event.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/support/async_requests.h"
#include "engine/support/buffer.h"
#include "engine/support/buffer_table.h"
#include "engine/support/ds_handles.h"
#include "engine/support/ds_map.h"

namespace {

// What the "other" events saw, and what a handler does.
std::vector<std::string> g_seen;
std::function<void(int32_t)> g_handler;

std::string Value(int32_t map, const char* key) {
    const CDS_Map* m = Ds.maps.Get(map);
    const RValue k = RValue::Text(key);
    const DsMapNode* n = m ? m->Find(&k) : nullptr;
    if (!n) return "-";
    if (n->value.Kind() == VALUE_STRING) return n->value.pString->Text();
    char text[32];
    std::snprintf(text, sizeof text, "%g", n->value.val);
    return text;
}

void Perform(int32_t subtype) {
    g_seen.push_back(std::to_string(subtype) + ":" + Value(AsyncRequests.loadMap, "n"));
    if (g_handler) g_handler(subtype);
}

int32_t Post(int32_t subtype, double n) {
    const DsMapPair pair{"n", n, nullptr};
    const int32_t map = CreateDsMapFromPairs(&pair, 1);
    PostDsMapAsyncEvent(map, subtype);
    return map;
}

class AsyncRequestsTest : public ::testing::Test {
protected:
    void SetUp() override {
        g_seen.clear();
        g_handler = nullptr;
    }
    void TearDown() override {
        g_handler = nullptr;
        AsyncRequest_FreeAll();
        FreeAllBuffers();
        DS_FreeAll();
    }
};

TEST_F(AsyncRequestsTest, PostedEventsArriveInOrderIncludingThosePostedByHandlers) {
    Post(72, 1);
    Post(75, 2);
    g_handler = [](int32_t subtype) {
        if (subtype == 72) Post(63, 3);
    };
    EXPECT_EQ(AsyncRequests.loadMap, -1);
    AsyncRequests_Deliver(Perform);
    EXPECT_EQ(g_seen, (std::vector<std::string>{"72:1", "75:2", "63:3"}));
    EXPECT_EQ(AsyncRequests.loadMap, -1);
    EXPECT_EQ(AsyncRequests.head, nullptr);
}

TEST_F(AsyncRequestsTest, MapsLiveOnlyWhileTheirEventRuns) {
    const int32_t kept = Post(62, 1);
    const int32_t destroyedByHandler = Post(62, 2);
    g_handler = [destroyedByHandler](int32_t) {
        if (AsyncRequests.loadMap == destroyedByHandler) DS_DestroyMap(destroyedByHandler);
    };
    AsyncRequests_Deliver(Perform);
    EXPECT_EQ(g_seen.size(), 2u);
    EXPECT_EQ(Ds.maps.Get(kept), nullptr);
    EXPECT_EQ(Ds.maps.Get(destroyedByHandler), nullptr);
    // Sub-types below 60 deliver nothing; their map goes all the same.
    const int32_t quiet = Post(12, 3);
    AsyncRequests_Deliver(Perform);
    EXPECT_EQ(g_seen.size(), 2u);
    EXPECT_EQ(Ds.maps.Get(quiet), nullptr);
}

// A handler that destroys the map it was given and makes one of its own
// (which takes the freed handle) keeps its map: after the event only the
// map the event brought is destroyed. The same for a request's headers map
// and for the map a result callback builds.
TEST_F(AsyncRequestsTest, AMapMadeInAFreedHandleOutlivesTheEvent) {
    int32_t made = -1;
    g_handler = [&made](int32_t) {
        DS_DestroyMap(AsyncRequests.loadMap);
        made = Ds.maps.Store(new CDS_Map());
    };
    const int32_t posted = Post(62, 1);
    AsyncRequests_Deliver(Perform);
    ASSERT_EQ(made, posted);
    EXPECT_NE(Ds.maps.Get(made), nullptr);

    auto result = [](HTTP_REQ_CONTEXT*, void*, int32_t* map) {
        const DsMapPair pair{"n", 2, nullptr};
        *map = CreateDsMapFromPairs(&pair, 1);
        return int32_t{62};
    };
    auto* request = new HTTP_REQ_CONTEXT("http://a/", 0, result, nullptr, nullptr, false);
    const int32_t headers = request->headerMap;
    ASSERT_TRUE(DS_DestroyMap(headers));
    const int32_t mine = Ds.maps.Store(new CDS_Map());
    ASSERT_EQ(mine, headers);
    request->status = ASYNC_STATUS_COMPLETE;
    AsyncRequests_Deliver(Perform);
    EXPECT_NE(Ds.maps.Get(mine), nullptr);   // not taken for the headers
    EXPECT_NE(Ds.maps.Get(made), nullptr);   // the handler's second map too
    EXPECT_EQ(g_seen, (std::vector<std::string>{"62:1", "62:2"}));
}

TEST_F(AsyncRequestsTest, IdsFormOneSequenceAndReceivingRecordsReportProgressEveryPass) {
    auto result = [](HTTP_REQ_CONTEXT* r, void*, int32_t* map) {
        const DsMapPair pair{"n", 9, nullptr};
        *map = CreateDsMapFromPairs(&pair, 1);
        return int32_t{62};
    };
    auto* first = new HTTP_REQ_CONTEXT("http://a/", 16, result, nullptr, nullptr, false);
    EXPECT_EQ(first->data, std::vector<uint8_t>(16, 0xFF));  // a new block reads 0xFF
    EXPECT_EQ(first->httpStatus, 200);
    EXPECT_EQ(first->contentLength, -1);
    Post(70, 1);
    auto* second = new HTTP_REQ_CONTEXT("http://b/", 16, result, nullptr, nullptr, false);
    EXPECT_EQ(second->id, first->id + 2);
    // New records of requests go first.
    EXPECT_EQ(AsyncRequests.head, second);

    first->status = ASYNC_STATUS_RECEIVING;
    first->received = 5;
    std::vector<std::string> progress;
    g_handler = [&progress](int32_t subtype) {
        if (subtype == 62 && Value(AsyncRequests.loadMap, "status") == "1")
            progress.push_back(Value(AsyncRequests.loadMap, "url") + " " +
                               Value(AsyncRequests.loadMap, "sizeDownloaded") + " " +
                               Value(AsyncRequests.loadMap, "contentLength"));
    };
    AsyncRequests_Deliver(Perform);
    AsyncRequests_Deliver(Perform);
    // The walk starts again after each delivery, so the receiving record
    // reports once before and once after the posted event in the first pass.
    EXPECT_EQ(progress, (std::vector<std::string>{"http://a/ 5 -1", "http://a/ 5 -1",
                                                  "http://a/ 5 -1"}));
    first->status = ASYNC_STATUS_COMPLETE;
    second->status = ASYNC_STATUS_COMPLETE;
    g_seen.clear();
    AsyncRequests_Deliver(Perform);
    EXPECT_EQ(g_seen, (std::vector<std::string>{"62:9", "62:9"}));
}

TEST_F(AsyncRequestsTest, ResponseHeadersFillTheRecordsMapAndDieWithIt) {
    auto* r = new HTTP_REQ_CONTEXT("http://a/", 0, nullptr, nullptr, nullptr, false);
    ParseResponseHeaders(r, "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\n\r\nX-A: 1: 2\n"
                            "Content-Type: later\r\nbroken line\r\nOdd:value\r\nA:b: c\r\n: bare\r\n");
    const int32_t headers = r->headerMap;
    EXPECT_EQ(Ds.maps.Get(headers)->Size(), 4);
    EXPECT_EQ(Value(headers, ""), "bare");  // nothing before the first ": "
    EXPECT_EQ(Value(headers, "Odd"), "-");  // a colon without a blank is no separator
    EXPECT_EQ(Value(headers, "A:b"), "c");
    EXPECT_EQ(Value(headers, "Content-Type"), "text/plain");
    EXPECT_EQ(Value(headers, "X-A"), "1: 2");
    r->status = ASYNC_STATUS_COMPLETE;
    AsyncRequests_Deliver(Perform);
    EXPECT_TRUE(g_seen.empty());
    EXPECT_EQ(Ds.maps.Get(headers), nullptr);
}

// The phase acts on active records only: one that is not stays in the list,
// complete but neither delivered nor found by its id.
TEST_F(AsyncRequestsTest, ARecordThatIsNotActiveIsLeftAlone) {
    const int32_t map = Post(72, 1);
    HTTP_REQ_CONTEXT* record = AsyncRequests.head;
    ASSERT_NE(record, nullptr);
    record->active = false;
    EXPECT_EQ(AsyncRequest_Find(record->id), nullptr);
    AsyncRequests_Deliver(Perform);
    EXPECT_TRUE(g_seen.empty());
    EXPECT_EQ(AsyncRequests.head, record);
    EXPECT_NE(Ds.maps.Get(map), nullptr);
    record->active = true;
    EXPECT_EQ(AsyncRequest_Find(record->id), record);
    AsyncRequests_Deliver(Perform);
    EXPECT_EQ(g_seen, (std::vector<std::string>{"72:1"}));
}

// A record without a result callback is dropped without an event, its
// receiving state reports no progress, and it takes no map with it: not
// the one at handle 0 either. A result map is destroyed after its event.
TEST_F(AsyncRequestsTest, RecordsWithoutAResultAndResultMapsOfRequests) {
    const int32_t first = Ds.maps.Store(new CDS_Map());
    ASSERT_EQ(first, 0);
    auto* silent = new HTTP_REQ_CONTEXT("http://s/", 0, nullptr, nullptr, nullptr, false);
    silent->status = ASYNC_STATUS_RECEIVING;
    AsyncRequests_Deliver(Perform);
    EXPECT_TRUE(g_seen.empty());
    silent->status = ASYNC_STATUS_COMPLETE;
    AsyncRequests_Deliver(Perform);
    EXPECT_TRUE(g_seen.empty());
    EXPECT_EQ(AsyncRequests.head, nullptr);
    EXPECT_NE(Ds.maps.Get(first), nullptr);

    static int32_t made = -1;
    auto result = [](HTTP_REQ_CONTEXT*, void*, int32_t* map) {
        const DsMapPair pair{"n", 4, nullptr};
        made = *map = CreateDsMapFromPairs(&pair, 1);
        return int32_t{62};
    };
    auto* request = new HTTP_REQ_CONTEXT("http://r/", 0, result, nullptr, nullptr, false);
    request->status = ASYNC_STATUS_COMPLETE;
    AsyncRequests_Deliver(Perform);
    EXPECT_EQ(g_seen, (std::vector<std::string>{"62:4"}));
    ASSERT_GE(made, 0);
    EXPECT_EQ(Ds.maps.Get(made), nullptr);
    EXPECT_NE(Ds.maps.Get(first), nullptr);
}

TEST_F(AsyncRequestsTest, AnEventPostedWithABufferFreesItsSlot) {
    const int32_t buffer = CreateBuffer(4, buffer_fixed, 1);
    const DsMapPair pair{"n", 1, nullptr};
    PostDsMapAsyncEventWithBuffer(CreateDsMapFromPairs(&pair, 1), buffer, 73);
    // An event never delivered still gives its map and buffer back.
    const int32_t undelivered = CreateBuffer(4, buffer_fixed, 1);
    AsyncRequests_Deliver(Perform);
    EXPECT_EQ(GetBuffer(buffer), nullptr);
    const int32_t map = CreateDsMapFromPairs(&pair, 1);
    PostDsMapAsyncEventWithBuffer(map, undelivered, 73);
    AsyncRequest_FreeAll();
    EXPECT_EQ(GetBuffer(undelivered), nullptr);
    EXPECT_EQ(Ds.maps.Get(map), nullptr);
}

}  // namespace
