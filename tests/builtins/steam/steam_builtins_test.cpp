// The steam_ built-ins (their names and counts are in the golden lists):
// without Steam every one answers its failure value and reads no argument;
// with the in-memory client each hands its arguments, in order and in their
// kinds, to the client; the tag list takes only an array's texts.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "engine/builtins/steam/steam_builtins.h"
#include "engine/runtime/runtime_error.h"
#include "engine/runtime/rvalue.h"
#include "engine/support/buffer.h"
#include "engine/support/buffer_table.h"
#include "engine/script/builtin_functions.h"
#include "tests/common/builtin_call.h"
#include "tests/common/fake_steam.h"
#include "tests/common/math_builtins_fixture.h"

namespace {

// Failure values: "-1", "0", "" (empty text), "i-1" (the 64-bit -1), or
// "keep" (nothing written).
struct SteamFailureRow {
    const char* name;
    // Compared with the text from SteamAnswerText, so a row fixes the kind of the result as well
    // as its value: "-1" is a real number and "i-1" a 64-bit integer.
    const char* value;
};
// One row per registered name. The first test compares the row count with the number of distinct
// names in the function table, so a built-in added without a row, or a row entered twice, makes
// that check fail.
const SteamFailureRow kSteamFailures[] = {
    {"steam_activate_overlay", "-1"},
    {"steam_is_overlay_enabled", "-1"},
    {"steam_is_overlay_activated", "-1"},
    {"steam_get_persona_name", ""},
    {"steam_initialised", "0"},
    {"steam_is_screenshot_requested", "-1"},
    {"steam_send_screenshot", "-1"},
    {"steam_is_user_logged_on", "-1"},
    {"steam_get_user_steam_id", "i-1"},
    {"steam_current_game_language", ""},
    {"steam_available_languages", ""},
    {"steam_activate_overlay_browser", "0"},
    {"steam_activate_overlay_user", "0"},
    {"steam_activate_overlay_store", "0"},
    {"steam_get_user_persona_name", "0"},
    {"steam_get_app_id", "-1"},
    {"steam_get_user_account_id", "-1"},
    {"steam_is_cloud_enabled_for_app", "-1"},
    {"steam_is_cloud_enabled_for_account", "-1"},
    {"steam_file_persisted", "-1"},
    {"steam_get_quota_total", "-1"},
    {"steam_get_quota_free", "-1"},
    {"steam_file_write", "-1"},
    {"steam_file_write_file", "-1"},
    {"steam_file_read", ""},
    {"steam_file_delete", "-1"},
    {"steam_file_exists", "-1"},
    {"steam_file_size", "-1"},
    {"steam_file_share", "-1"},
    {"steam_publish_workshop_file", "-1"},
    {"steam_set_achievement", "-1"},
    {"steam_get_achievement", "-1"},
    {"steam_clear_achievement", "-1"},
    {"steam_set_stat_int", "-1"},
    {"steam_set_stat_float", "-1"},
    {"steam_set_stat_avg_rate", "-1"},
    {"steam_get_stat_int", "-1"},
    {"steam_get_stat_float", "-1"},
    {"steam_get_stat_avg_rate", "-1"},
    {"steam_reset_all_stats", "keep"},
    {"steam_reset_all_stats_achievements", "keep"},
    {"steam_stats_ready", "-1"},
    {"steam_create_leaderboard", "-1"},
    {"steam_upload_score", "-1"},
    {"steam_download_scores_around_user", "-1"},
    {"steam_download_scores", "-1"},
    {"steam_download_friends_scores", "-1"},
    {"steam_upload_score_buffer", "-1"},
    {"steam_upload_score_ext", "-1"},
    {"steam_upload_score_buffer_ext", "-1"},
    {"steam_ugc_download", "-1"},
    {"steam_ugc_create_item", "-1"},
    {"steam_ugc_start_item_update", "keep"},
    {"steam_ugc_set_item_title", "-1"},
    {"steam_ugc_set_item_description", "-1"},
    {"steam_ugc_set_item_visibility", "-1"},
    {"steam_ugc_set_item_tags", "-1"},
    {"steam_ugc_set_item_content", "-1"},
    {"steam_ugc_set_item_preview", "-1"},
    {"steam_ugc_submit_item_update", "-1"},
    {"steam_ugc_get_item_update_progress", "-1"},
    {"steam_ugc_subscribe_item", "-1"},
    {"steam_ugc_unsubscribe_item", "-1"},
    {"steam_ugc_num_subscribed_items", "-1"},
    {"steam_ugc_get_subscribed_items", "-1"},
    {"steam_ugc_get_item_install_info", "-1"},
    {"steam_ugc_get_item_update_info", "-1"},
    {"steam_ugc_request_item_details", "-1"},
    {"steam_ugc_create_query_user", "i-1"},
    {"steam_ugc_create_query_user_ex", "i-1"},
    {"steam_ugc_create_query_all", "i-1"},
    {"steam_ugc_create_query_all_ex", "i-1"},
    {"steam_ugc_query_set_cloud_filename_filter", "-1"},
    {"steam_ugc_query_set_match_any_tag", "-1"},
    {"steam_ugc_query_set_search_text", "-1"},
    {"steam_ugc_query_set_ranked_by_trend_days", "-1"},
    {"steam_ugc_query_add_required_tag", "-1"},
    {"steam_ugc_query_add_excluded_tag", "-1"},
    {"steam_ugc_query_set_return_long_description", "-1"},
    {"steam_ugc_query_set_return_total_only", "-1"},
    {"steam_ugc_query_set_allow_cached_response", "-1"},
    {"steam_ugc_send_query", "-1"},
};

// A result as the failure table writes it.
std::string SteamAnswerText(const RValue& v) {
    // 4242 is the value the tests place in the result before a call. Finding it again means the
    // built-in wrote nothing, so no real answer in these tests may be 4242.
    if (v.Kind() == VALUE_REAL && v.val == 4242) return "keep";
    if (v.Kind() == VALUE_INT64) return "i" + ResultText(v);
    if (v.Kind() == VALUE_STRING) return ResultText(v);
    return v.Kind() == VALUE_REAL ? ResultText(v) : "kind " + std::to_string(v.Kind());
}

// Item ids, user ids and handles go in as 64-bit integers. 0x100000002 is 4294967298; cut to 32
// bits it would become 2, and the expected call text would no longer match.
RValue SteamInt64(int64_t v) {
    return RValue::Int64(v);
}

// The function table is shared by the whole process, so it is emptied on both sides of a test.
// Tests call Start() and Register() themselves because the order differs: three of them start
// first and then register, the one about the resets does it the other way round.
class SteamBuiltins : public FakeSteamTest {
protected:
    void SetUp() override {
        FakeSteamTest::SetUp();
        FreeBuiltinFunctions();
    }
    void TearDown() override {
        FreeBuiltinFunctions();
        FakeSteamTest::TearDown();
    }
    // Registers the family (which starts Steam when an id is known).
    static void Register() { InitSteamFunctions(); }
};

TEST_F(SteamBuiltins, WithoutSteamEachAnswersItsFailureValueAndReadsNoArgument) {
    fake().libraryPaths.clear();  // no library: Steam stays off
    ASSERT_FALSE(Start());
    Register();
    std::set<std::string> registered;
    for (int32_t i = 0; i < BuiltinFunctionCount(); ++i)
        registered.insert(GetBuiltinFunctionEntry(i)->name);
    EXPECT_EQ(registered.size(), std::size(kSteamFailures));
    // An array is the wrong kind for a number or a text, so a built-in that read its arguments
    // would record an error. steam_ugc_set_item_tags does take an array, but this one holds no
    // text and would give 0 with a client running, so the expected -1 still shows that the missing
    // client was noticed first.
    const RValue wrongKind = ArrayValueOf({N(1)});
    for (const SteamFailureRow& f : kSteamFailures) {
        EXPECT_EQ(registered.count(f.name), 1u) << f.name;
        int32_t index = -1;
        ASSERT_TRUE(FindBuiltinFunction(f.name, &index)) << f.name;
        // Becomes the length of the argument list. A negative count would turn into a huge size_t,
        // so the built-ins here must declare a fixed number of arguments.
        const int32_t count = GetBuiltinFunctionEntry(index)->argumentCount;
        const std::vector<RValue> args(static_cast<size_t>(count), wrongKind);
        EXPECT_EQ(SteamAnswerText(CallBuiltin(f.name, args, N(4242))), f.value) << f.name;
        EXPECT_EQ(Errors(), "") << f.name;
    }
}

// Runs the rows in order against one client and compares both the answer and the recorded call.
// The client's parameter order can differ from the script's: steam_ugc_create_query_user_ex takes
// 0, 1, 2, 3, 44, 55, 66 and the client gets 44, 0, 1, 2, 55, 66, 3, so the page moves to the end
// and the account to the front. The short form fills in the user's own account and the ids 0 and
// 480.
TEST_F(SteamBuiltins, EachHandsItsArgumentsToTheClientInOrder) {
    ASSERT_TRUE(Start());
    Register();
    struct Case {
        const char* name;
        std::vector<RValue> args;
        const char* answer;
        std::string call;  // the client call it makes ("" for none)
    };
    // Qualified with this-> because the new local hides the fixture's member of the same name,
    // even inside its own initialiser.
    const std::string save = this->save.Path();
    // A board the client has found, so that uploads and downloads reach it
    // at once; a buffer with five bytes written (two detail words).
    fake().boards["lb"] = {77, {}};
    CallBuiltin("steam_download_scores", {S("lb"), N(0), N(0)});
    Settle();
    // Has room for 64 bytes, but the uploads report the bytes written: five of them need 5 / 4
    // rounded up, or 2 words. That is the closing 2 in UploadLeaderboardScore(lb,1,12,2); the
    // uploads without a buffer end in 0.
    const int32_t buffer = CreateBuffer(64, buffer_fixed, 1);
    const uint8_t bytes[5] = {1, 2, 3, 4, 5};
    GetBuffer(buffer)->WriteBytes(bytes, 1, 5);
    // Later rows rest on earlier ones, so the order has to stay. steam_file_write stores the first
    // 4 characters of "abcdef" and the next row reads "abcd"; the four create_query rows receive
    // handles 5000 to 5003, and the query setters after them use 5000. The boards b, c and d have
    // not been found yet, so their calls stop at finding or creating the board, while lb goes
    // straight to a download or upload. The ext uploads to lb with flag 1 send method 2, the plain
    // ones method 1.
    const Case cases[] = {
        {"steam_initialised", {}, "1", ""},
        {"steam_activate_overlay", {N(5)}, "1", "ActivateGameOverlay(Achievements)"},
        {"steam_activate_overlay_browser",
         {S("https://a")},
         "1",
         "ActivateGameOverlayToWebPage(https://a)"},
        {"steam_activate_overlay_user",
         {S("chat"), SteamInt64(0x100000002)},
         "1",
         "ActivateGameOverlayToUser(chat,4294967298)"},
        {"steam_activate_overlay_store", {N(480)}, "1", "ActivateGameOverlayToStore(480,0)"},
        {"steam_get_persona_name", {}, "Ada", ""},
        {"steam_get_user_steam_id", {}, "i76561200107749381", ""},
        {"steam_get_user_account_id", {}, "2147483653", ""},
        {"steam_current_game_language", {N(3)}, "english", ""},
        {"steam_file_write", {S("f.txt"), S("abcdef"), N(4)}, "1", "FileWrite(f.txt,4)"},
        {"steam_file_read", {S("f.txt")}, "abcd", ""},
        {"steam_set_stat_int", {S("kills"), N(2)}, "0", ""},  // not ready yet
        {"steam_create_leaderboard", {S("b"), N(1), N(2)}, "1", "FindOrCreateLeaderboard(b,1,2)"},
        {"steam_upload_score_buffer_ext", {S("c"), N(10), N(-1), N(1)}, "1", "FindLeaderboard(c)"},
        {"steam_download_friends_scores", {S("d")}, "", "FindLeaderboard(d)"},
        {"steam_download_scores", {S("lb"), N(1), N(10)}, "", "DownloadLeaderboardEntries(lb,0,1,10)"},
        {"steam_download_scores_around_user",
         {S("lb"), N(-2), N(2)},
         "",
         "DownloadLeaderboardEntries(lb,1,-2,2)"},
        {"steam_download_friends_scores", {S("lb")}, "", "DownloadLeaderboardEntries(lb,2,0,0)"},
        {"steam_upload_score", {S("lb"), N(10)}, "", "UploadLeaderboardScore(lb,1,10,0)"},
        {"steam_upload_score_ext", {S("lb"), N(11), N(1)}, "", "UploadLeaderboardScore(lb,2,11,0)"},
        {"steam_upload_score_buffer",
         {S("lb"), N(12), N(buffer)},
         "",
         "UploadLeaderboardScore(lb,1,12,2)"},
        {"steam_upload_score_buffer_ext",
         {S("lb"), N(13), N(buffer), N(1)},
         "",
         "UploadLeaderboardScore(lb,2,13,2)"},
        {"steam_ugc_download",
         {SteamInt64(7), S("x.dat")},
         "",
         "UGCDownloadToLocation(7," + save + "/x.dat,0)"},
        {"steam_ugc_create_item", {N(480), N(1)}, "", "CreateItem(480,1)"},
        {"steam_ugc_start_item_update",
         {N(480), SteamInt64(5)},
         "i8589934597",
         "StartItemUpdate(480,5)"},
        {"steam_ugc_set_item_title", {SteamInt64(9), S("T")}, "1", "SetItemTitle(9,T)"},
        {"steam_ugc_set_item_description", {SteamInt64(9), S("D")}, "1", "SetItemDescription(9,D)"},
        {"steam_ugc_set_item_visibility", {SteamInt64(9), N(2)}, "1", "SetItemVisibility(9,2)"},
        {"steam_ugc_submit_item_update", {SteamInt64(9), S("n")}, "", "SubmitItemUpdate(9,n)"},
        {"steam_ugc_subscribe_item", {SteamInt64(0x100000001)}, "", "SubscribeItem(4294967297)"},
        {"steam_ugc_request_item_details", {SteamInt64(3), N(60)}, "", "RequestUGCDetails(3,60)"},
        {"steam_ugc_create_query_user",
         {N(0), N(1), N(2), N(3)},
         "i5000",
         "CreateQueryUserUGCRequest(2147483653,0,1,2,0,480,3)"},
        {"steam_ugc_create_query_user_ex",
         {N(0), N(1), N(2), N(3), N(44), N(55), N(66)},
         "i5001",
         "CreateQueryUserUGCRequest(44,0,1,2,55,66,3)"},
        {"steam_ugc_create_query_all",
         {N(4), N(5), N(6)},
         "i5002",
         "CreateQueryAllUGCRequest(4,5,0,480,6)"},
        {"steam_ugc_create_query_all_ex",
         {N(4), N(5), N(6), N(7), N(8)},
         "i5003",
         "CreateQueryAllUGCRequest(4,5,7,8,6)"},
        {"steam_ugc_query_set_cloud_filename_filter",
         {SteamInt64(5000), S("f")},
         "1",
         "SetCloudFileNameFilter(5000,f)"},
        {"steam_ugc_query_set_match_any_tag",
         {SteamInt64(5000), N(1)},
         "1",
         "SetMatchAnyTag(5000,1)"},
        {"steam_ugc_query_set_search_text",
         {SteamInt64(5000), S("s")},
         "1",
         "SetSearchText(5000,s)"},
        {"steam_ugc_query_set_ranked_by_trend_days",
         {SteamInt64(5000), N(7)},
         "1",
         "SetRankedByTrendDays(5000,7)"},
        {"steam_ugc_query_add_required_tag",
         {SteamInt64(5000), S("r")},
         "1",
         "AddRequiredTag(5000,r)"},
        {"steam_ugc_query_add_excluded_tag",
         {SteamInt64(5000), S("e")},
         "1",
         "AddExcludedTag(5000,e)"},
        {"steam_ugc_query_set_return_long_description",
         {SteamInt64(5000), N(0)},
         "1",
         "SetReturnLongDescription(5000,0)"},
        {"steam_ugc_query_set_return_total_only",
         {SteamInt64(5000), N(1)},
         "1",
         "SetReturnTotalOnly(5000,1)"},
        {"steam_ugc_query_set_allow_cached_response",
         {SteamInt64(5000), N(30)},
         "1",
         "SetAllowCachedResponse(5000,30)"},
        {"steam_ugc_send_query", {SteamInt64(5000)}, "", "SendQueryUGCRequest(5000)"},
    };
    // Two answers guard number ranges: the account id 2147483653 lies above 2147483647 and would
    // turn negative as a signed 32-bit value, and the update handle 8589934597 needs more than 32
    // bits.
    for (const Case& c : cases) {
        fake().calls.clear();
        const std::string answer = SteamAnswerText(CallBuiltin(c.name, c.args));
        // Asynchronous calls answer an id that depends on what ran before.
        if (*c.answer) {
            EXPECT_EQ(answer, c.answer) << c.name;
        }
        if (!c.call.empty()) {
            EXPECT_EQ(fake().Called(c.call), 1) << c.name;
        }
        // Recorded errors pile up until they are cleared, so the first row that causes one makes
        // the rows after it fail here as well.
        EXPECT_EQ(Errors(), "") << c.name;
    }
    FreeAllBuffers();
}

// Registers before the test starts Steam, so that the first reset runs ahead of Start() and the
// second with the client running. Both must leave the 4242 in place.
TEST_F(SteamBuiltins, TheResetsWriteNoResultWithOrWithoutSteam) {
    Register();
    EXPECT_EQ(SteamAnswerText(CallBuiltin("steam_reset_all_stats", {}, N(4242))), "keep");
    ASSERT_TRUE(Start());
    // The stats become ready once this result for app 480 is delivered by the Tick() that follows;
    // in the table test above, steam_set_stat_int answers 0 because nothing has announced them
    // yet.
    fake().Notify(UserStatsReceived_t{480, k_EResultOK});
    Tick();
    EXPECT_EQ(SteamAnswerText(CallBuiltin("steam_reset_all_stats_achievements", {}, N(4242))),
              "keep");
    // The 1 in the call asks the client to reset the achievements along with the stats.
    EXPECT_EQ(fake().Called("ResetAllStats(1)"), 1);
}

TEST_F(SteamBuiltins, ItemTagsAreTheTextsOfAnArray) {
    ASSERT_TRUE(Start());
    Register();
    CallBuiltin("steam_ugc_set_item_tags", {SteamInt64(9), N(3)});
    EXPECT_EQ(Errors(),
              "steam_ugc_set_item_tags argument 2 incorrect type (number) expecting a "
              "Array");
    RuntimeError_ClearRecorded();
    // The 2 between the texts is skipped and the order of the others is kept, so the client
    // receives maps and hard.
    EXPECT_EQ(
        SteamAnswerText(CallBuiltin("steam_ugc_set_item_tags",
                                    {SteamInt64(9), ArrayValueOf({S("maps"), N(2), S("hard")})})),
        "1");
    EXPECT_EQ(fake().Called("SetItemTags(9,maps|hard)"), 1);
    // With no text at all there is nothing to send: the answer is 0 and the client is not called.
    EXPECT_EQ(SteamAnswerText(
                  CallBuiltin("steam_ugc_set_item_tags", {SteamInt64(9), ArrayValueOf({N(2)})})),
              "0");
    // Matches on the bare name, so the total stays 1 from the call with maps and hard; a call made
    // for the number or for the array without texts would raise it.
    EXPECT_EQ(fake().Called("SetItemTags"), 1);
}

}  // namespace
