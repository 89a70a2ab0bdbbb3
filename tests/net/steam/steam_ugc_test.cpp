// Workshop items: install folders joining the save area's allow-list (once,
// the file's folder for a legacy item), the notifications, the answers of
// asynchronous calls as events, queries with and without results, and
// download destinations kept inside the save area.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/net/steam/steam_ugc.h"
#include "engine/support/ds_handles.h"
#include "engine/support/ds_map.h"
#include "engine/support/save_area.h"
#include "tests/common/builtin_call.h"
#include "tests/common/fake_steam.h"

namespace {

// These tests drive the Steam_* workshop functions against a fake Steam whose items, query results
// and answers are set by hand and whose received calls are recorded. SetUp writes real files into
// a temporary folder and describes three items over them: 11 installed as a folder, 12 as a legacy
// file, 13 still downloading. After Start, a test makes its calls or queues notifications, then
// runs Tick or Settle so that they turn into events. Outcomes are read from event fields, log
// text, ds_map text, the fake's call list, and Readable, which shows whether a folder has joined
// the allow-list.
class SteamWorkshop : public FakeSteamTest {
protected:
    void SetUp() override {
        FakeSteamTest::SetUp();
        items.Write("11/level.dat", "L");
        items.Write("12/old_level.bin", "O");
        fake().items[11] = {k_EItemStateInstalled, items.File("11"), 5};
        // A legacy item's install path is the file itself, not a folder, so the allow-list has to
        // take the parent, items.File("12"). The 9 comes back later as size_on_disk.
        fake().items[12] = {k_EItemStateInstalled | k_EItemStateLegacyItem,
                            items.File("12/old_level.bin"), 9};
        // Not installed, so it has no folder and size 0; 10 of 40 bytes have arrived, the figures
        // Steam_GetItemUpdateInfo reports below.
        fake().items[13] = {k_EItemStateDownloading, "", 0, 10, 40};
    }
    // True when the file functions may read the path.
    static bool Readable(const std::string& path) {
        // Only the verdict matters here; the mapped path is dropped.
        char mapped[1024];
        return MakeSaveAreaPath(mapped, sizeof mapped, path.c_str());
    }
    static int32_t NewMap() { return CreateDsMapFromPairs(nullptr, 0); }
    TempDir items;
};

TEST_F(SteamWorkshop, SubscribedItemsFoldersAreAllowedOnceEach) {
    // Must be set before Start, which is what walks the subscriptions. Item 13 counts towards the
    // 3 found but contributes no folder.
    fake().subscribed = {11, 12, 13};
    const std::string log = Logged([&] { ASSERT_TRUE(Start()); });
    EXPECT_NE(log.find("Found 3 subscribed items\n"), std::string::npos) << log;
    EXPECT_NE(log.find("Adding Workshop Item to whitelist: " + items.File("11") + "/\n"),
              std::string::npos)
        << log;
    // A legacy item's text names its file: its folder is allowed.
    EXPECT_NE(log.find("Adding Workshop Item to whitelist: " + items.File("12") + "/\n"),
              std::string::npos)
        << log;
    EXPECT_TRUE(Readable(items.File("11/level.dat")));
    EXPECT_TRUE(Readable(items.File("12/old_level.bin")));
    EXPECT_FALSE(Readable(items.File("13/x")));
    // Installed again: no second entry.
    fake().Notify(ItemInstalled_t{480, 11});
    // The whole log is compared, so a second "Adding Workshop Item" line would fail the test.
    EXPECT_EQ(Logged([] { Tick(); }), "SteamUGC - an item was installed (b)\n");
    EXPECT_EQ(SteamEvents(), (std::vector<SteamEventFields>{{{"event_type", "ugc_item_installed"},
                                                             {"published_file_id", "int64 11"}}}));
}

TEST_F(SteamWorkshop, InstallInfoAllowsTheFolderEvenWithoutAMap) {
    ASSERT_TRUE(Start());
    // Nothing is subscribed in this test, so Start allows no folder, and the change seen after the
    // next call is that call's doing.
    EXPECT_FALSE(Readable(items.File("11/level.dat")));
    // The map id -1 stands for no map: the call still succeeds and still allows the folder.
    EXPECT_EQ(Steam_GetItemInstallInfo(11, -1), 1);
    EXPECT_TRUE(Readable(items.File("11/level.dat")));
    const int32_t map = NewMap();
    EXPECT_EQ(Steam_GetItemInstallInfo(12, map), 1);
    // The map gets the legacy item's path as Steam gives it, naming the file, although the
    // allow-list takes the folder.
    EXPECT_EQ(DsMapText(map),
              "folder=" + items.File("12/old_level.bin") + " legacy_item=1 size_on_disk=9");
    // A failed call also empties the map, which until now held the three keys of item 12.
    EXPECT_EQ(Steam_GetItemInstallInfo(13, map), 0);
    EXPECT_EQ(DsMapText(map), "");
    EXPECT_EQ(Steam_GetItemUpdateInfo(13, map), 1);
    EXPECT_EQ(DsMapText(map),
              "bytes_downloaded=10 bytes_total=40 is_download_pending=0 is_downloading=1 "
              "is_installed=0 is_legacy=0 needs_update=0");
    EXPECT_EQ(Steam_GetItemUpdateProgress(5, -1), 1);
    // The total 4294967296 is 2^32, so a value cut to 32 bits would show up as 0.
    EXPECT_EQ(Steam_GetItemUpdateProgress(5, map), 1);
    EXPECT_EQ(DsMapText(map),
              "bytes_processed=3 bytes_total=4294967296 status_code=3 "
              "status_string=UploadingContent");
    // Steamworks' update statuses run from 0 to 5, so 6 and -1 test both ends of the name lookup.
    EXPECT_STREQ(Steam_UGCUpdateStatusName(6), "unknown");
    EXPECT_STREQ(Steam_UGCUpdateStatusName(-1), "unknown");
}

TEST_F(SteamWorkshop, NotificationsForAnotherGameAreIgnored) {
    ASSERT_TRUE(Start());
    // The two subscription notifications hold the item id first and the game's id second, while
    // ItemInstalled_t has the game's id first. The running game is 480.
    fake().Notify(RemoteStoragePublishedFileSubscribed_t{21, 999});
    fake().Notify(RemoteStoragePublishedFileUnsubscribed_t{22, 999});
    fake().Notify(ItemInstalled_t{999, 11});
    EXPECT_EQ(Logged([] { Tick(); }), "");
    EXPECT_TRUE(SteamEvents().empty());
    // 0x100000001 is 4294967297, or 2^32 + 1; an id cut to 32 bits would arrive as 1.
    fake().Notify(RemoteStoragePublishedFileSubscribed_t{0x100000001ull, 480});
    fake().Notify(RemoteStoragePublishedFileUnsubscribed_t{22, 480});
    Tick();
    EXPECT_EQ(
        SteamEvents(),
        (std::vector<SteamEventFields>{
            {{"event_type", "ugc_item_subscribed"}, {"published_file_id", "int64 4294967297"}},
            {{"event_type", "ugc_item_unsubscribed"}, {"published_file_id", "int64 22"}}}));
}

TEST_F(SteamWorkshop, AQueryAnswersWithItsResultsOrWithoutAList) {
    ASSERT_TRUE(Start());
    SteamUGCDetails_t item = {};
    item.m_nPublishedFileId = 31;
    item.m_eResult = k_EResultOK;
    std::strcpy(item.m_rgchTitle, "Tower");
    // The low 32 bits are the account id, 0x80000009. Read as a signed 32-bit number that is
    // 2147483657 - 4294967296 = -2147483639, the value expected in the list.
    item.m_ulSteamIDOwner = 0x0110000180000009ull;
    fake().queryResults = {item, item};
    // The total of matches is separate from the results returned: 2 of 9 here.
    fake().queryTotal = 9;
    const UGCQueryHandle_t query = Steam_CreateQueryAll(0, 0, 1);
    const int32_t id = Steam_SendQuery(query);
    auto events = Settle();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].at("id"), std::to_string(id));
    EXPECT_EQ(events[0].at("num_results"), "2");
    EXPECT_EQ(events[0].at("total_matching"), "9");
    EXPECT_EQ(events[0].at("ugc_query_handle"), "int64 " + std::to_string(query));
    const std::string list = events[0].at("results_list");
    EXPECT_EQ(list.substr(0, 2), "[{");
    EXPECT_NE(list.find("title=Tower"), std::string::npos) << list;
    EXPECT_NE(list.find("account_id_owner=-2147483639"), std::string::npos) << list;
    // The closing and opening braces side by side show that the list holds two separate maps.
    EXPECT_NE(list.find("} {"), std::string::npos) << list;

    // No results: no list; an I/O failure keeps the counts, with result 0.
    struct Case {
        size_t results;
        bool ioFailure;
        const char* result;
        const char* count;
    } cases[] = {{0, false, "1", "0"}, {2, true, "0", "2"}};
    for (const Case& c : cases) {
        // Shrinks the results to none for the first case, then refills them with two copies of the
        // item for the second.
        fake().queryResults.resize(c.results, item);
        fake().queryIoFailure = c.ioFailure;
        Steam_SendQuery(query);
        events = Settle();
        ASSERT_EQ(events.size(), 1u);
        EXPECT_EQ(events[0].count("results_list"), 0u);
        EXPECT_EQ(events[0].at("result"), c.result);
        EXPECT_EQ(events[0].at("num_results"), c.count);
        EXPECT_EQ(events[0].at("total_matching"), "9");
    }
    // The handle was sent three times, once above and twice in the loop, and is released once per
    // answer, the I/O failure included.
    EXPECT_EQ(fake().Called("ReleaseQueryUGCRequest(" + std::to_string(query) + ")"), 3);
}

TEST_F(SteamWorkshop, CallAnswersArriveAsEventsWithTheirIds) {
    ASSERT_TRUE(Start());
    fake().details.m_eResult = k_EResultOK;
    fake().details.m_nPublishedFileId = 40;
    std::strcpy(fake().details.m_pchFileName, "tower.dat");
    const int32_t create = Steam_CreateItem(480, 0);
    const int32_t details = Steam_RequestItemDetails(40, 60);
    const int32_t unsubscribe = Steam_UnsubscribeItem(40);  // answered with an I/O failure
    // Ids are handed out in sequence across different kinds of call, which lets a script match
    // each event to its request.
    EXPECT_EQ(details, create + 1);
    const auto events = Settle();
    ASSERT_EQ(events.size(), 3u);
    // The new item's id, 4294967303, is 2^32 + 7, so this also checks that the id keeps all 64
    // bits.
    EXPECT_EQ(events[0], (SteamEventFields{{"event_type", "ugc_create_item"},
                                           {"id", std::to_string(create)},
                                           {"legal_agreement_required", "1"},
                                           {"published_file_id", "int64 4294967303"},
                                           {"result", "1"}}));
    EXPECT_EQ(events[1].at("cached_data"), "1");
    EXPECT_EQ(events[1].at("filename"), "tower.dat");
    EXPECT_EQ(events[1].at("published_file_id"), "int64 40");
    // The event's four keys and the details' 27, "result" being in both.
    EXPECT_EQ(events[1].size(), 30u);
    // A failed call still produces its event, naming item 40 and carrying result 0.
    EXPECT_EQ(events[2], (SteamEventFields{{"event_type", "ugc_unsubscribe_item"},
                                           {"id", std::to_string(unsubscribe)},
                                           {"published_file_id", "int64 40"},
                                           {"result", "0"}}));
}

TEST_F(SteamWorkshop, ADownloadLandsInTheSaveAreaUnderItsGivenName) {
    ASSERT_TRUE(Start());
    // The handle 0x300000001 is 3 * 2^32 + 1 = 12884901889, again too wide for 32 bits.
    const int32_t id = Steam_UGCDownload(0x300000001ull, "maps/tower.dat");
    EXPECT_EQ(
        fake().Called("UGCDownloadToLocation(12884901889," + save.Path() + "/maps/tower.dat,0)"),
        1);
    // The event repeats the name the script gave, not the full path passed to Steam; the file's
    // own name comes separately as original_filename.
    EXPECT_EQ(Settle(), (std::vector<SteamEventFields>{{{"dest_filename", "maps/tower.dat"},
                                                        {"event_type", "ugc_download"},
                                                        {"id", std::to_string(id)},
                                                        {"original_filename", "level.dat"},
                                                        {"result", "1"},
                                                        {"ugc_handle", "int64 12884901889"}}}));
    const std::string tooLong(kUGCDownloadPathMax, 'n');
    // The second name goes down one folder and then up two, so it ends above the save area
    // although it does not start with "..".
    for (const std::string& name : {std::string("../outside.dat"), std::string("maps/../../x"),
                                    std::string("/etc/x"), tooLong}) {
        EXPECT_EQ(Steam_UGCDownload(1, name.c_str()), -1) << name;
    }
    // Still the one call from the start of the test: the refused names never reached Steam.
    EXPECT_EQ(fake().Called("UGCDownloadToLocation"), 1);
}

TEST_F(SteamWorkshop, ContentAndPreviewAreFoundInTheSaveAreaOrTheBundle) {
    ASSERT_TRUE(Start());
    save.Write("mod/readme.txt", "r");
    save.Write("preview.png", "p");
    EXPECT_EQ(Steam_SetItemContent(8, "mod"), 1);
    EXPECT_EQ(fake().Called("SetItemContent(8," + save.Path() + "/mod)"), 1);
    EXPECT_EQ(Steam_SetItemPreview(8, "preview.png"), 1);
    EXPECT_EQ(fake().Called("SetItemPreview(8," + save.Path() + "/preview.png)"), 1);
    EXPECT_EQ(Logged([] { EXPECT_EQ(Steam_SetItemContent(8, "nothing"), 0); }),
              "ERROR:failed to find content directory nothing\n");
    EXPECT_EQ(Logged([] { EXPECT_EQ(Steam_SetItemPreview(8, "none.png"), 0); }),
              "ERROR:failed to find preview file none.png\n");
    // A folder in both places is the save area's; one only shipped is the
    // bundle's.
    TempDir bundle;
    bundle.Write("mod/readme.txt", "shipped");
    bundle.Write("shipped/readme.txt", "shipped");
    Bundle_SetDirectory(bundle.Path().c_str());
    // Drops the earlier calls so that the exact comparison below sees just the next two.
    fake().calls.clear();
    EXPECT_EQ(Steam_SetItemContent(8, "mod"), 1);
    EXPECT_EQ(Steam_SetItemContent(8, "shipped"), 1);
    // The bundle directory outlives this test while the temporary folder does not, so it is unset
    // before the check.
    Bundle_SetDirectory(nullptr);
    EXPECT_EQ(fake().calls, (std::vector<std::string>{"SetItemContent(8," + save.Path() + "/mod)",
                                                     "SetItemContent(8," + bundle.Path() + "/shipped)"}));
}

}  // namespace
