// The platform family through the built-in registry: the console platforms'
// -1, the fixed answers and their argument checks, virtual keys, achievements
// and cloud saves, url_open's errors, os_get_info, Base64 and the digests.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/builtins/platform/platform_builtins.h"
#include "engine/run/input_state.h"
#include "engine/run/keyboard_mouse.h"
#include "engine/runtime/command_line.h"
#include "engine/runtime/console.h"
#include "engine/runtime/rvalue.h"
#include "engine/script/builtin_args.h"
#include "engine/script/builtin_functions.h"
#include "engine/shell/achievement_cache.h"
#include "engine/shell/os_info.h"
#include "engine/shell/url_open.h"
#include "engine/support/async_requests.h"
#include "engine/support/device_id.h"
#include "engine/support/ds_handles.h"
#include "engine/support/ds_map.h"
#include "engine/support/save_area.h"
#include "tests/common/builtin_call.h"
#include "tests/common/engine_clock.h"
#include "tests/common/error_recording.h"
#include "tests/common/file_areas.h"

namespace {

// Takes the place of the function that starts the browser: it accepts the argument list, starts
// nothing and reports success, so a well-formed address can go through url_open_full in a test
// run.
bool RecordNothing(const std::vector<std::string>&) {
    return true;
}

// The built-in table, the input state, the opener and the device id are shared by the whole
// process, so SetUp builds what the tests need and TearDown puts it back. A test that changes
// further global state, such as the clock or the environment, has to restore that itself.
class PlatformBuiltins : public RecordErrorsTest {
protected:
    void SetUp() override {
        RecordErrorsTest::SetUp();
        // Empties the table first, so that it holds just what RegisterOSFunctions adds. The walk
        // over the registry in ConsolePlatformsAnswerMinusOne counts entries and would be thrown
        // off by leftovers.
        FreeBuiltinFunctions();
        RegisterOSFunctions();
        CommandLine_ResetAll();
        IO_Init();
        UrlOpener.launch = RecordNothing;
    }
    void TearDown() override {
        UrlOpener.launch = nullptr;
        IO_End();
        ViewInput_Reset();
        AchievementCache_Clear();
        // Frees the maps made by os_get_info, which the test calling it does not destroy.
        DS_FreeAll();
        FreeBuiltinFunctions();
        // Drops the id set by the os_get_info test, so that it does not reach later tests.
        DeviceId_Set(nullptr);
        RecordErrorsTest::TearDown();
    }

    // Runs a built-in with its result preset to a marker text. A function that writes no result
    // leaves the marker in place, which Untouched detects; one that answers a number replaces both
    // kind and value.
    static RValue Call(const char* name, std::vector<RValue> args) {
        return CallBuiltin(name, std::move(args), RValue::Text("untouched"));
    }
    static RValue N(double d) { return RValue::Real(d); }
    static RValue S(const char* t) { return RValue::Text(t); }
    // Gives a marker instead of failing when the value is not a string or has no text. Comparing
    // with "" therefore also proves that the result really is a string.
    static std::string Str(const RValue& v) {
        return v.Kind() == VALUE_STRING && v.pString ? v.pString->Text() : "<not a string>";
    }
    // Works only on results that come from Call, which presets this very text.
    static bool Untouched(const RValue& v) { return Str(v) == "untouched"; }
    // The key's state after each input step with the left button held at the
    // window position: p pressed, d held, r released, - none.
    static std::string VirtualKeyStates(int32_t key, std::vector<std::pair<int, int>> positions) {
        // Gets one letter for each position, so {{12, 12}, {15, 12}} gives a text of two letters.
        std::string states;
        for (const auto& [x, y] : positions) {
            // The button stays down from one position to the next; only the position changes. A
            // key can thus be released by sliding off it, without letting the button go.
            ViewInput_MouseButton(1, true, false, x, y);
            // The order matters: the button state is set first, then turned into mouse events,
            // then taken over by the input step. The key queries below read what that step left.
            ViewInput_UpdateMouseEvents();
            IO_Update();
            // The first match wins, so a step in which the key is both pressed and held reads p,
            // and d means held without being newly pressed.
            states += IO_KeyPressed(key)    ? 'p'
                      : IO_KeyCheck(key)    ? 'd'
                      : IO_KeyReleased(key) ? 'r'
                                            : '-';
        }
        // Lets the button go and runs one more full step, so that the next call starts with the
        // button up and can see a fresh press.
        ViewInput_MouseButton(1, false, false, 0, 0);
        ViewInput_UpdateMouseEvents();
        IO_Update();
        return states;
    }
};

TEST_F(PlatformBuiltins, ConsolePlatformsAnswerMinusOne) {
    int checked = 0;
    // Walks the registry itself rather than a list of names, so a newly registered function with
    // one of these prefixes is tested too.
    for (int32_t i = 0; i < BuiltinFunctionCount(); ++i) {
        const std::string name = GetBuiltinFunctionEntry(i)->name;
        // Searching backwards from position 0 can match only at the start of the name, so this is
        // a prefix test: a name with "video_" in the middle does not count.
        const bool console = name.rfind("xbox", 0) == 0 || name.rfind("psn_", 0) == 0 ||
                             name.rfind("switch_", 0) == 0 || name.rfind("ps4_", 0) == 0 ||
                             name.rfind("uwp_", 0) == 0 || name.rfind("matchmaking_", 0) == 0 ||
                             name.rfind("video_", 0) == 0;
        if (!console) continue;
        // Every function gets the same three numbers, whatever arguments it would take elsewhere.
        std::vector<RValue> args(3, N(1));
        EXPECT_EQ(Call(name.c_str(), args).val, -1.0) << name;
        ++checked;
    }
    // Without the exact count the loop would also pass when nothing matched. Adding or removing a
    // function with one of the prefixes means changing this number.
    EXPECT_EQ(checked, 276);
    // This name has none of the prefixes above, so the loop skips it and it needs its own check.
    EXPECT_EQ(Call("Zeko_GetDevice", {}).val, -1.0);
}

TEST_F(PlatformBuiltins, FixedAnswers) {
    // Every name of the family that answers with a fixed value here.
    const struct {
        double value;
        std::vector<const char*> names;
    } reals[] = {
        {1, {"Zeko_GetPlatform", "code_is_compiled", "window_has_focus"}},
        {0,
         {"achievement_available", "Zeko_AchievementsAvailable", "achievement_get_info",
          "achievement_load_leaderboard", "achievement_load_progress",
          "achievement_send_challenge", "ads_get_display_width", "ads_get_display_height",
          "ads_interstitial_available", "ads_interstitial_display", "ads_engagement_available",
          "ads_engagement_active", "Zeko_GetCPUDetails", "Zeko_GetSessionKey",
          "os_request_permission", "os_check_permission", "Zeko_OF_IsOnline",
          "achievement_login_status", "Zeko_GetTiltX", "Zeko_GetTiltY", "Zeko_GetTiltZ",
          "Zeko_IsKeypadOpen", "device_get_tilt_x", "device_get_tilt_y", "device_get_tilt_z",
          "device_is_keypad_open", "facebook_init", "facebook_login", "facebook_graph_request",
          "facebook_dialog", "facebook_logout", "facebook_launch_offerwall",
          "facebook_post_message", "facebook_send_invite", "facebook_check_permission",
          "facebook_request_read_permissions", "facebook_request_publish_permissions",
          "os_lock_orientation", "extension_stubfunc_real", "os_is_paused", "Zeko_OSPauseEvent"}},
    };
    for (const auto& group : reals)
        for (const char* name : group.names) {
            // Two zeros suit the whole list, including the functions that check an advertising
            // slot, for which 0 is a legal number.
            const RValue r = Call(name, {N(0), N(0)});
            // The kind is checked as well as the value, because the result starts as a text and
            // must have been replaced by a number.
            EXPECT_EQ(r.Kind(), VALUE_REAL) << name;
            EXPECT_EQ(r.val, group.value) << name;
        }
    EXPECT_EQ(Str(Call("url_get_domain", {})), "localhost");
    EXPECT_EQ(Str(Call("facebook_status", {})), "IDLE");
    for (const char* empty : {"facebook_user_id", "facebook_accesstoken", "Zeko_OF_AcceptChallenge",
                              "openfeint_accept_challenge", "extension_stubfunc_string"})
        EXPECT_EQ(Str(Call(empty, {})), "") << empty;
    // These functions write no result at all, which differs from answering 0: the caller keeps
    // whatever the result held before.
    for (const char* nothing :
         {"Zeko_LoginAchievements", "Zeko_LogoutAchievements", "achievement_login",
          "achievement_logout", "achievement_reset", "achievement_show_achievements",
          "achievement_show", "achievement_show_leaderboards", "achievement_load_friends",
          "achievement_get_pic", "achievement_get_challenges",
          "achievement_show_challenge_notifications", "Zeko_EnableAds", "Zeko_DisableAds",
          "Zeko_LeaveRating", "ads_enable", "ads_disable", "ads_event", "ads_event_preload",
          "ads_move", "ads_engagement_launch", "ads_setup", "ads_set_reward_callback",
          "clickable_add", "clickable_add_ext", "clickable_change", "clickable_change_ext",
          "clickable_delete", "clickable_exists", "clickable_set_style", "shop_leave_rating",
          "Zeko_OF_StartDashboard", "Zeko_OF_AddAchievement", "Zeko_OF_AddLeaderboard",
          "Zeko_OF_SendChallenge", "Zeko_OF_SendInvite", "Zeko_OF_SendSocial", "Zeko_OF_SetURL",
          "Zeko_OF_SendChallengeResult", "openfeint_start", "achievement_map_achievement",
          "achievement_map_leaderboard", "openfeint_send_challenge", "openfeint_send_invite",
          "openfeint_send_social", "openfeint_set_url", "openfeint_send_result",
          "os_powersave_enable", "analytics_event"})
        EXPECT_TRUE(Untouched(Call(nothing, {N(1), N(1), N(1)}))) << nothing;
    // The empty text matches whatever error was recorded, so this one line covers the calls of the
    // whole test.
    EXPECT_FALSE(Raised(""));
}

TEST_F(PlatformBuiltins, TimerCountsMicrosecondsFromTheTimeBase) {
    // With a clock that moves only when told to, the timer can be compared exactly: 1500 and then
    // 250 more must read 1750, with no scaling in between.
    VirtualClock& clock = UseClock();
    clock.Advance(1500);
    EXPECT_EQ(Call("get_timer", {}).val, 1500.0);
    clock.Advance(250);
    EXPECT_EQ(Call("Zeko_GetTimer", {}).val, 1750.0);
    // Goes back to the real clock, so that later tests do not run on one that stands still.
    UseSystemClock();
}

TEST_F(PlatformBuiltins, AdvertisingSlotsAnalyticsAndTiles) {
    // Slot 5 is the first number above the range and slot 4 the last one inside it; -1 below tests
    // the lower end.
    Call("ads_disable", {N(5)});
    EXPECT_TRUE(Raised("Illegal advertising slot number"));
    Call("ads_disable", {N(4)});
    // Expecting no error here, just after one was seen, relies on Raised clearing what it has
    // reported.
    EXPECT_FALSE(Raised(""));
    // An illegal slot raises the error and the answer is still 0, so the caller gets a number in
    // either case.
    EXPECT_EQ(Call("ads_get_display_width", {N(-1)}).val, 0.0);
    EXPECT_TRUE(Raised("Illegal advertising slot number"));
    // The slot is the third argument of ads_move; the two zeros before it are not the ones
    // refused.
    Call("ads_move", {N(0), N(0), N(7)});
    EXPECT_TRUE(Raised("Illegal advertising slot number"));

    // After the event name the parameters go in pairs of string and number. Here "k" and 1 make a
    // pair, and the single string left over is accepted without an error.
    Call("analytics_event_ext", {S("e"), S("k"), N(1), S("odd")});
    EXPECT_FALSE(Raised(""));
    // The same pair the wrong way round, number before string, is refused.
    Call("analytics_event_ext", {S("e"), N(1), S("k")});
    EXPECT_TRUE(Raised("malformed analytics parameter must be string, number pair"));

    RValue tile;
    // A title that is not a string prints the usage line and answers 0; no script error is
    // expected.
    EXPECT_EQ(Logged([&] { tile = Call("winphone_tile_title", {N(3)}); }),
              "incorrect arguments to winphone_tile_title( title )\n");
    EXPECT_EQ(tile.Kind(), VALUE_REAL);
    EXPECT_EQ(tile.val, 0.0);
    EXPECT_EQ(Logged([] { Call("winphone_tile_front_image", {S("a.png")}); }),
              "Windows Phone functionality not supported on this platform\n");
    RValue kept;
    // Given a number, the count prints the platform line and leaves its result alone, unlike the
    // refused title above, which writes 0.
    EXPECT_EQ(Logged([&] { kept = Call("winphone_tile_count", {N(3)}); }),
              "Windows Phone functionality not supported on this platform\n");
    EXPECT_TRUE(Untouched(kept));
    // With no arguments the function both prints its usage and raises a script error, so the two
    // are checked separately.
    EXPECT_NE(Logged([] { Call("winphone_tile_cycle_images", {}); }).find("up to filename9"),
              std::string::npos);
    EXPECT_TRUE(Raised("Illegal argument count"));
    // One to nine arguments, the first a string; ten is one too many.
    const std::vector<RValue> nine(9, S("a.png")), ten(10, S("a.png"));
    EXPECT_EQ(Logged([&] { Call("winphone_tile_cycle_images", nine); }),
              "Windows Phone functionality not supported on this platform\n");
    EXPECT_FALSE(Raised(""));
    RValue refused;
    EXPECT_NE(
        Logged([&] { refused = Call("winphone_tile_cycle_images", ten); }).find("up to filename9"),
        std::string::npos);
    EXPECT_TRUE(Raised("Illegal argument count"));
    EXPECT_EQ(refused.Kind(), VALUE_REAL);
    EXPECT_EQ(refused.val, 0.0);
    // The count is right here but the argument is a number, and that is reported as a wrong
    // argument count too.
    Logged([] { Call("winphone_tile_cycle_images", {N(1)}); });
    EXPECT_TRUE(Raised("Illegal argument count"));
    // The wide content always prints the first line.
    EXPECT_EQ(Logged([] {
                  Call("winphone_tile_wide_content", {N(1), N(2)});
              }),
              "Windows Phone functionality not supported on this platform\n");
}

TEST_F(PlatformBuiltins, VirtualKeys) {
    // Handles start at 1. This key and the 127 added by the loop fill the table of 128, so the
    // next one gets -1.
    EXPECT_EQ(Call("virtual_key_add", {N(0), N(0), N(10), N(10), N(65)}).val, 1.0);
    for (int i = 2; i <= 128; ++i)
        ASSERT_EQ(Call("Zeko_AddVirtualKey", {N(i), N(0), N(1), N(1), N(65)}).val, i);
    EXPECT_EQ(Call("virtual_key_add", {N(0), N(0), N(1), N(1), N(65)}).val, -1.0);
    // Deleting 5 opens the only gap in the full table, and the next key must take that handle.
    Call("virtual_key_delete", {N(5)});
    EXPECT_EQ(Call("virtual_key_add", {N(0), N(0), N(1), N(1), N(65)}).val, 5.0);
    // The two values just outside the legal handles 1 to 128.
    for (double bad : {0.0, 129.0}) {
        Call("virtual_key_delete", {N(bad)});
        EXPECT_TRUE(Raised("Illegal virtual key handle"));
        Call("virtual_key_show", {N(bad)});
        EXPECT_TRUE(Raised("Illegal virtual key handle"));
    }
    // Showing a deleted key takes its record again, drawn but never hit.
    IO_FreeAllVirtualButtons();
    Call("virtual_key_add", {N(10), N(10), N(5), N(5), N(65)});
    // A new key is in use and hidden; show and hide set and clear the
    // visible bit; deleting frees the record whole.
    // Show, hide and delete leave their result untouched.
    EXPECT_EQ(Input.slots[0].flags, 1);
    EXPECT_TRUE(Untouched(Call("virtual_key_show", {N(1)})));
    EXPECT_EQ(Input.slots[0].flags, 3);
    EXPECT_TRUE(Untouched(Call("Zeko_HideVirtualKey", {N(1)})));
    EXPECT_EQ(Input.slots[0].flags, 1);
    Call("virtual_key_show", {N(1)});
    EXPECT_TRUE(Untouched(Call("virtual_key_delete", {N(1)})));
    EXPECT_EQ(Input.slots[0].flags, 0);
    Call("virtual_key_add", {N(10), N(10), N(5), N(5), N(65)});
    // The key covers x from 10 up to but not including 15. At 12 it is pressed; at 15 the pointer
    // has left it, so the second step reads released although the button is still down.
    EXPECT_EQ(VirtualKeyStates(65, {{12, 12}, {15, 12}}), "pr");  // right edge excluded
    Call("virtual_key_delete", {N(1)});
    Call("virtual_key_show", {N(1)});
    EXPECT_EQ(VirtualKeyStates(65, {{12, 12}}), "-");
    // The shown record 1 counts as taken, so the new key gets handle 2. Hiding it clears its last
    // bit, which is why the key after that gets 1 again.
    EXPECT_EQ(Call("virtual_key_add", {N(0), N(0), N(1), N(1), N(66)}).val, 2.0);
    Call("virtual_key_hide", {N(1)});
    EXPECT_EQ(Call("virtual_key_add", {N(0), N(0), N(0), N(9), N(67)}).val, 1.0);
    EXPECT_EQ(VirtualKeyStates(67, {{0, 0}}), "-");  // width 0 is never hit
    // The 33rd key reacts too: every record is hit-tested.
    IO_FreeAllVirtualButtons();
    // Handles 1 to 33 get the key codes 2 to 34. Once the first 32 are deleted, only handle 33
    // with code 34 is left to react at this place.
    for (int i = 0; i < 33; ++i) Call("virtual_key_add", {N(100), N(100), N(5), N(5), N(i + 2)});
    for (int i = 1; i <= 32; ++i) Call("virtual_key_delete", {N(i)});
    EXPECT_EQ(VirtualKeyStates(34, {{101, 101}}), "p");
}

TEST_F(PlatformBuiltins, AchievementsCheckTheirArgumentsAndPostNothing) {
    Call("achievement_post", {S("a")});
    EXPECT_TRUE(Raised("Illegal argument count"));
    // A name and a number, for each of the three posts.
    for (const char* post : {"achievement_post", "achievement_increment", "achievement_post_score"}) {
        // Each post is tried with a wrong first argument, then a wrong second one, then one
        // argument too many.
        Call(post, {N(1), N(2)});
        EXPECT_TRUE(Raised("Illegal argument type")) << post;
        Call(post, {S("a"), S("2")});
        EXPECT_TRUE(Raised("Illegal argument type")) << post;
        Call(post, {S("a"), N(2), N(3)});
        EXPECT_TRUE(Raised("Illegal argument count")) << post;
    }
    // A well-formed score is accepted, answers 0 and raises nothing.
    EXPECT_EQ(Call("Zeko_PostScore", {S("board"), N(100)}).val, 0.0);
    EXPECT_FALSE(Raised(""));
    RValue event;
    EXPECT_EQ(Logged([&] { event = Call("achievement_event", {S("x")}); }),
              "Calling F_Zeko_AchievementEvent\n");
    EXPECT_EQ(event.Kind(), VALUE_REAL);
    EXPECT_EQ(event.val, 0.0);
}

TEST_F(PlatformBuiltins, CloudSavesAnswerTheRequestCounter) {
    ScopedFileAreas areas;
    // The id is not a fixed number, so the first answer is kept and the later ones are compared
    // with it. Saving again must give the same id: these calls report the counter without moving
    // it on.
    const double first = Call("cloud_string_save", {S("text"), S("d")}).val;
    EXPECT_EQ(first, AsyncRequest_CurrentId());
    EXPECT_EQ(Call("cloud_string_save", {S("text"), S("d")}).val, first);
    EXPECT_EQ(Call("cloud_synchronise", {}).val, first);
    Call("cloud_string_save", {N(1), N(2)});
    EXPECT_TRUE(Raised("Illegal argument type"));
    // One string of the two is enough.
    EXPECT_EQ(Call("cloud_string_save", {S("text"), N(2)}).val, first);
    EXPECT_EQ(Call("cloud_string_save", {N(1), S("d")}).val, first);
    EXPECT_FALSE(Raised(""));
    RValue r;
    EXPECT_EQ(Logged([&] {
                  // A file found in neither area prints a line and answers 0 instead of raising an
                  // error.
                  r = Call("cloud_file_save", {S("none.txt"), S("d")});
              }),
              "ERROR!!! :: Failed to open file: none.txt\n");
    EXPECT_EQ(r.val, 0.0);
    ASSERT_TRUE(WriteSaveFile("save.txt", "abc", 3));
    EXPECT_EQ(Call("cloud_file_save", {S("save.txt"), S("d")}).val, first);
    // This file exists only in the bundle, and it is accepted just like the one in the save area.
    areas.bundle.Write("shipped.txt", "abc");
    EXPECT_EQ(Call("cloud_file_save", {S("shipped.txt"), S("d")}).val, first);
    // Only two numbers are refused; a number names the file of its text.
    Call("cloud_file_save", {N(1), N(2)});
    EXPECT_TRUE(Raised("Illegal argument type"));
    // The file is named "7" because the number 7 passed below is turned into that text.
    ASSERT_TRUE(WriteSaveFile("7", "x", 1));
    EXPECT_EQ(Call("cloud_file_save", {N(7), S("d")}).val, first);
    EXPECT_FALSE(Raised(""));
    Call("cloud_file_save", {S("save.txt")});
    EXPECT_TRUE(Raised("Illegal argument count"));
}

TEST_F(PlatformBuiltins, UrlOpenErrors) {
    ScopedFileAreas areas;
    // The text has no protocol and names no existing file, so both ways of reading it fail.
    Call("url_open", {S("nothing-here.txt")});
    EXPECT_TRUE(
        Raised("Protocol missing from URL. Should start with http, https, mailto etc or "
               "reference a saved or included file."));
    // The single letter before the colon is not accepted as a protocol, so this gives the same
    // error as having none.
    Call("url_open", {S("d:stuff")});
    EXPECT_TRUE(Raised("Protocol missing from URL."));
    // Written in capitals, the protocol is still recognised as a file address and refused.
    Call("url_open_ext", {S("FILE:/x"), S("_blank")});
    EXPECT_TRUE(Raised("file URI protocol not support."));
    Call("url_open", {N(3)});
    EXPECT_TRUE(Raised("Illegal argument type"));
    Call("url_open", {S("https://a"), S("b")});
    EXPECT_TRUE(Raised("Illegal argument count"));
    // A complete address passes the checks, reaches the opener set in SetUp and answers 0 without
    // an error.
    EXPECT_EQ(Call("url_open_full", {S("https://example.org"), S("_blank"), S("")}).val, 0.0);
    EXPECT_FALSE(Raised(""));
}

TEST_F(PlatformBuiltins, LanguageAndRegionOfTheUser) {
    const char* names[] = {"LC_ALL", "LC_MESSAGES", "LANG"};
    std::vector<std::pair<bool, std::string>> saved;
    // Remembers whether each variable was set as well as its text, because an unset variable and
    // an empty one are different and must be restored differently.
    for (const char* n : names) {
        const char* v = std::getenv(n);
        saved.emplace_back(v != nullptr, v ? v : "");
    }
    // LC_ALL overrides the other two variables, so setting it alone decides the locale. From
    // "pt_BR.UTF-8" come the language "pt" and the region "BR"; the encoding after the dot is
    // dropped.
    setenv("LC_ALL", "pt_BR.UTF-8", 1);
    // The locale is remembered once read, so it must be forgotten before the changed environment
    // can take effect.
    OS_ForgetLocale();
    EXPECT_EQ(Str(Call("os_get_language", {})), "pt");
    EXPECT_EQ(Str(Call("os_get_region", {})), "BR");
    for (size_t i = 0; i < saved.size(); ++i) {
        if (saved[i].first)
            setenv(names[i], saved[i].second.c_str(), 1);
        else
            unsetenv(names[i]);
    }
    // Forgets the locale again after the variables are restored; otherwise later tests would still
    // get the Portuguese one.
    OS_ForgetLocale();
}

TEST_F(PlatformBuiltins, OsGetInfoGivesANewMapEachCall) {
    DeviceId_Set("0123456789abcdef0123456789abcdef01234567");
    const int32_t a = static_cast<int32_t>(Call("os_get_info", {}).val);
    const int32_t b = static_cast<int32_t>(Call("os_get_info", {}).val);
    // The caller owns each map, so a second call must not hand out the first one again.
    EXPECT_NE(a, b);
    const CDS_Map* map = GetDsMapLocked(a);
    ASSERT_NE(map, nullptr);
    std::vector<std::string> keys;
    for (const DsMapNode* n = map->First(); n; n = map->Next(n))
        keys.push_back(n->key.pString->Text());
    for (const char* key : {"gl_vendor_string", "gl_renderer_string", "gl_version_string", "udid"})
        EXPECT_NE(std::find(keys.begin(), keys.end(), key), keys.end()) << key;
    const RValue udid = RValue::Text("udid");
    EXPECT_EQ(Str(map->Find(&udid)->value), "0123456789abcdef0123456789abcdef01234567");
    // A longer id is cut to 2047 characters.
    const std::string longId(3000, 'a');
    DeviceId_Set(longId.c_str());
    const int32_t cut = static_cast<int32_t>(Call("os_get_info", {}).val);
    EXPECT_EQ(Str(GetDsMapLocked(cut)->Find(&udid)->value), longId.substr(0, 2047));
    // This text stands for having no id: the map then lacks the key altogether instead of holding
    // the text.
    DeviceId_Set("NOT YET SUPPORTED");
    const int32_t c = static_cast<int32_t>(Call("os_get_info", {}).val);
    EXPECT_FALSE(GetDsMapLocked(c)->Exists(&udid));
}

TEST_F(PlatformBuiltins, Base64AndDigests) {
    // The decoder cases show where the output ends. "YQBi" decodes to the bytes 61 00 62, of which
    // only "a" is left. "YWJjZGU" ends in a group of three characters, which still gives the two
    // bytes "de".
    struct Case {
        const char* name;
        const char* argument;
        const char* expected;
    } cases[] = {
        {"base64_encode", "abc", "YWJj"},
        {"base64_decode", "YWJj", "abc"},
        {"base64_encode", "", ""},
        {"base64_decode", "YQBi", "a"},  // stops at the decoded zero byte
        {"base64_decode", "YWJjZA==", "abcd"},
        {"base64_decode", "YWJjZGU", "abcde"},  // a cut last group
        {"base64_decode", "YWJj!ZGVm", "abc"},  // stops at a byte outside the alphabet
        {"base64_decode", "", ""},
        {"md5_string_utf8", "", "d41d8cd98f00b204e9800998ecf8427e"},
        {"md5_string_utf8", "abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"sha1_string_utf8", "abc", "a9993e364706816aba3e25717850c26c9cd0d89d"},
        {"sha1_string_utf8", "", "da39a3ee5e6b4b0d3255bfef95601890afd80709"},
        // The six bytes 61 00 62 00 63 00.
        {"md5_string_unicode", "abc", "ce1473cf80c6b3fda8e3dfc006adc315"},
        {"sha1_string_unicode", "abc", "9f04f41a848514162050e3d68c1a7abb441dc2b5"},
        // Two two-byte characters: four bytes e9 00 e8 00.
        {"md5_string_unicode", "\xc3\xa9\xc3\xa8", "73e0414c513448b0b12947a2df15e80f"},
    };
    // Name and argument are printed on failure, since several cases share a function and differ
    // only in the argument.
    for (const Case& c : cases)
        EXPECT_EQ(Str(Call(c.name, {S(c.argument)})), c.expected) << c.name << " " << c.argument;
}

TEST_F(PlatformBuiltins, FileDigestsPreferTheSaveArea) {
    ScopedFileAreas areas;
    // A missing file gives an empty string, not an error and not the digest of empty input.
    EXPECT_EQ(Str(Call("md5_file", {S("data.bin")})), "");
    EXPECT_EQ(Str(Call("sha1_file", {S("data.bin")})), "");
    areas.bundle.Write("data.bin", "abc");
    // The same digest as md5_string_utf8 gives for "abc", so the file's bytes are hashed as they
    // are.
    EXPECT_EQ(Str(Call("md5_file", {S("data.bin")})), "900150983cd24fb0d6963f7d28e17f72");
    // A save-area file of several pieces wins over the bundle's.
    const std::string big(5000, 'q');
    ASSERT_TRUE(WriteSaveFile("data.bin", big.data(), big.size()));
    // The expected digest comes from the string function rather than a constant. This works
    // because the text has no zero byte, so all 5000 characters reach both functions.
    RValue expected = RValue::Text(big.c_str());
    EXPECT_EQ(Str(Call("sha1_file", {S("data.bin")})), Str(Call("sha1_string_utf8", {expected})));
}

}  // namespace
