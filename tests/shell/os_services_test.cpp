// The OS services: the pause event after a focus loss, the achievement cache
// file, the language and region of the locale, the device id, the platform
// constants per data generation, and how url_open hands texts to the opener.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "engine/net/debugger_hooks.h"
#include "engine/runtime/console.h"
#include "engine/runtime/header_flags.h"
#include "engine/runtime/rvalue.h"
#include "engine/script/constants.h"
#include "engine/shell/achievement_cache.h"
#include "engine/shell/os_functions.h"
#include "engine/shell/os_info.h"
#include "engine/shell/shell_events.h"
#include "engine/shell/url_open.h"
#include "engine/shell/window_delegate.h"
#include "engine/support/device_id.h"
#include "engine/support/save_area.h"
#include "tests/common/file_areas.h"

namespace {

// Drives the services through their public functions and compares what they leave behind: global
// state, printed lines, a file on disk or a recorded command. Many subjects are process-wide
// objects, such as OSFunctions, AchievementCache, the constant table and UrlOpener, so tests put
// them back to a known state at their start or end. Focus events enter by Shell_HandleEvent and
// show at the next OSFunctions_Tick, whose printed line Capture returns. The cache tests build the
// file's bytes by hand, load them and read the file back. Tests that touch files hold a
// ScopedFileAreas while they run.
std::string Capture(void (*f)()) {
    testing::internal::CaptureStdout();
    f();
    // The capture works on the file descriptor, so text still in the stdio buffer is pushed out
    // before it is read back.
    fflush(stdout);
    return testing::internal::GetCapturedStdout();
}

// The ticks after the loss go: registered and paused, unregistered and not paused, then no text
// and not paused. The texts are compared whole, newline included, so a changed message fails here
// too.
TEST(PauseEvent, PausedOnExactlyOneStepAfterTheFocusIsLost) {
    OSFunctions_Reset();
    OSFunctions_Tick();
    EXPECT_FALSE(OSFunctions.paused);
    VideoEvent lost;
    lost.kind = VideoEventKind::FocusLost;
    Shell_HandleEvent(lost);
    // Capture runs the tick itself, so the check of the paused flag has to follow this line.
    EXPECT_EQ(Capture(OSFunctions_Tick), "Pause event has been registered for this frame\n");
    EXPECT_TRUE(OSFunctions.paused);
    // Still in the background, yet the next step is not paused.
    EXPECT_EQ(Capture(OSFunctions_Tick), "Pause event has been unregistered\n");
    EXPECT_FALSE(OSFunctions.paused);
    EXPECT_EQ(Capture(OSFunctions_Tick), "");
    EXPECT_FALSE(OSFunctions.paused);
    // Lost and regained before the step: no pause.
    Shell_HandleEvent(lost);
    VideoEvent gained;
    gained.kind = VideoEventKind::FocusGained;
    Shell_HandleEvent(gained);
    OSFunctions_Tick();
    EXPECT_FALSE(OSFunctions.paused);
    OSFunctions_Reset();
    WindowDelegate_Reset();
}

// A connected debugger holds back just the pause: WindowDelegate still records the loss, while the
// tick prints nothing and leaves the flag false.
TEST(PauseEvent, AFocusLossWhileADebuggerIsConnectedPausesNothing) {
    OSFunctions_Reset();
    WindowDelegate_Reset();
    Debugger.connected = true;
    VideoEvent lost;
    lost.kind = VideoEventKind::FocusLost;
    Shell_HandleEvent(lost);
    // The window is unfocused all the same.
    EXPECT_TRUE(WindowDelegate.focusLost);
    EXPECT_EQ(Capture(OSFunctions_Tick), "");
    EXPECT_FALSE(OSFunctions.paused);
    // The tool gone, a focus loss pauses again.
    Debugger.connected = false;
    // No FocusGained came in between, so a second loss in a row has to count as well.
    Shell_HandleEvent(lost);
    EXPECT_EQ(Capture(OSFunctions_Tick), "Pause event has been registered for this frame\n");
    EXPECT_TRUE(OSFunctions.paused);
    OSFunctions_Reset();
    // Both objects outlive the test; without the resets the next one would start unfocused and
    // paused.
    WindowDelegate_Reset();
}

// Gives each test an empty entry list and a cache file it can write and read as raw bytes, so the
// file format is checked apart from the code that loads it.
class AchievementCacheTest : public testing::Test {
protected:
    // AchievementCache_Load reads nothing while the list holds entries, so a leftover entry would
    // make the next test's load do nothing.
    void SetUp() override { AchievementCache_Clear(); }
    void TearDown() override { AchievementCache_Clear(); }

    std::string FilePath() const { return areas.save.File(AchievementCache_FileName()); }
    // Replaces the whole file. The stream is a temporary that closes at the end of the statement,
    // so the bytes are on disk before a following load.
    void WriteFile(const std::vector<uint8_t>& bytes) const {
        std::ofstream(FilePath(), std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()),
                   static_cast<std::streamsize>(bytes.size()));
    }
    // A file that is missing or cannot be opened comes back as an empty vector, the same as an
    // empty file.
    std::vector<uint8_t> ReadFile() const {
        std::ifstream in(FilePath(), std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    // Appends one record: the kind in four bytes, lowest first, the text with a closing zero, then
    // the value in four bytes, lowest first. That is 9 bytes plus the text, so "ach_a" takes 14.
    static void Record(std::vector<uint8_t>& out, int32_t kind, const std::string& text,
                       int32_t value) {
        for (int s = 0; s < 32; s += 8) out.push_back(static_cast<uint8_t>(kind >> s));
        out.insert(out.end(), text.begin(), text.end());
        out.push_back(0);
        for (int s = 0; s < 32; s += 8) out.push_back(static_cast<uint8_t>(value >> s));
    }

    // As a member it exists before SetUp and until after TearDown, so FilePath stays valid for the
    // whole test.
    ScopedFileAreas areas;
};

TEST_F(AchievementCacheTest, TheFileIsTheSameAfterStartAndShutdown) {
    std::vector<uint8_t> bytes;
    Record(bytes, 1, "ach_a", 5);
    Record(bytes, 2, "board", 100);
    // Two records with texts of five letters: 2 x (4 + 5 + 1 + 4) = 28.
    ASSERT_EQ(bytes.size(), 28u);
    WriteFile(bytes);
    AchievementCache_Load();
    ASSERT_EQ(AchievementCache.entries.size(), 2u);
    EXPECT_EQ(AchievementCache.entries[1].text, "board");
    EXPECT_EQ(AchievementCache.entries[1].value[0], 100);
    // Loading again while the list holds entries reads nothing more.
    AchievementCache_Load();
    EXPECT_EQ(AchievementCache.entries.size(), 2u);
    // Quitting writes the list out, and the comparison after it is byte for byte, so order, kinds
    // and closing zeros must survive too.
    OSFunctions_Quit();
    EXPECT_EQ(ReadFile(), bytes);
    // A second start finds the same two.
    AchievementCache_Load();
    EXPECT_EQ(AchievementCache.entries.size(), 2u);
}

// The list takes at most 2049 entries from a file, the first ones in file order. A record that
// ends early is dropped, while the complete ones before it are kept.
TEST_F(AchievementCacheTest, TooManyRecordsAreCutAndBrokenTailsDropped) {
    std::vector<uint8_t> bytes;
    // The number is cut to one digit so that each text has two characters and each record 4 + 2 +
    // 1 + 4 = 11 bytes, which makes the file sizes below simple products.
    for (int i = 0; i < 3000; ++i) Record(bytes, i, std::string("a").append(std::to_string(i % 10)), i);
    WriteFile(bytes);
    AchievementCache_Load();
    ASSERT_EQ(AchievementCache.entries.size(), 2049u);
    // Kinds count up from 0, so 2048 in the last entry shows that the records after the 2049th
    // were cut and not the earlier ones.
    EXPECT_EQ(AchievementCache.entries.back().kind, 2048);
    // The load itself writes back what it kept.
    EXPECT_EQ(ReadFile().size(), 2049u * 11u);
    OSFunctions_Quit();
    EXPECT_EQ(ReadFile().size(), 2049u * 11u);

    // A tail without its value, and one without its zero, are not read.
    struct Case {
        // How many bytes of the 28 are written. The second record starts at 14, its text at 18,
        // its zero is at 23 and its value at 24. So 27 lacks one value byte, 20 ends inside the
        // text, 16 inside the kind, and 14 is exactly one record.
        size_t cut;
        size_t kept;
    } cases[] = {{28, 2}, {27, 1}, {20, 1}, {16, 1}, {14, 1}, {3, 0}, {0, 0}};
    std::vector<uint8_t> two;
    Record(two, 1, "ach_a", 5);
    Record(two, 2, "board", 100);
    for (const Case& c : cases) {
        // The list must be empty before each load, or the load would skip the file and the count
        // would be the previous row's.
        AchievementCache_Clear();
        WriteFile(std::vector<uint8_t>(two.begin(), two.begin() + static_cast<long>(c.cut)));
        AchievementCache_Load();
        EXPECT_EQ(AchievementCache.entries.size(), c.kept) << c.cut;
    }
    // An empty list leaves the file alone.
    AchievementCache_Clear();
    // Three bytes are too few for a record, so writing even an empty list over them would show.
    WriteFile({1, 2, 3});
    AchievementCache_Write();
    EXPECT_EQ(ReadFile(), (std::vector<uint8_t>{1, 2, 3}));
}

// The text is cut at the dot or the at sign, then split at the first underscore. So
// "zh_Hans_CN.UTF-8" gives "zh" and "Hans_CN": later underscores stay in the region. "C" and the
// empty text fall back to "en" with no region.
TEST(OsLocale, LanguageAndRegionOfTheLocale) {
    struct Case {
        const char* locale;
        const char* language;
        const char* region;
    } cases[] = {{"es_ES.UTF-8", "es", "ES"},
                 {"en_GB", "en", "GB"},
                 {"de_AT@euro", "de", "AT"},
                 {"fr", "fr", ""},
                 {"C", "en", ""},
                 {"", "en", ""},
                 {"zh_Hans_CN.UTF-8", "zh", "Hans_CN"}};
    for (const Case& c : cases) {
        std::string language, region;
        OS_ParseLocale(c.locale, &language, &region);
        EXPECT_EQ(language, c.language) << c.locale;
        EXPECT_EQ(region, c.region) << c.locale;
    }
}

// Adds the variables from weakest to strongest, LANG, LC_MESSAGES, LC_ALL, leaving the weaker ones
// set, so each answer shows which one wins. OS_ForgetLocale has to come before each new answer, as
// the first one is kept.
TEST(OsLocale, TheEnvironmentDecidesOnceAndLcAllWins) {
    const char* names[] = {"LC_ALL", "LC_MESSAGES", "LANG"};
    std::string saved[3];
    bool had[3];
    for (int i = 0; i < 3; ++i) {
        const char* v = std::getenv(names[i]);
        // Unset and set to empty are different states, so this flag remembers which one to put
        // back; the saved text is empty for both.
        had[i] = v != nullptr;
        saved[i] = v ? v : "";
        unsetenv(names[i]);
    }
    setenv("LANG", "es_ES.UTF-8", 1);
    OS_ForgetLocale();
    EXPECT_EQ(OS_GetLanguage(), "es");
    EXPECT_EQ(OS_GetRegion(), "ES");
    // Kept for the process: a later change is not seen.
    setenv("LANG", "de_DE.UTF-8", 1);
    EXPECT_EQ(OS_GetLanguage(), "es");
    OS_ForgetLocale();
    setenv("LC_MESSAGES", "pt_BR.UTF-8", 1);
    // LANG holds de_DE by now, so BR can only come from LC_MESSAGES.
    EXPECT_EQ(OS_GetRegion(), "BR");
    OS_ForgetLocale();
    setenv("LC_ALL", "it_IT.UTF-8", 1);
    EXPECT_EQ(OS_GetLanguage(), "it");
    for (int i = 0; i < 3; ++i) {
        if (had[i])
            setenv(names[i], saved[i].c_str(), 1);
        else
            unsetenv(names[i]);
    }
    // Drops the kept it_IT, so code that runs later reads the restored environment.
    OS_ForgetLocale();
}

TEST(OsInfo, VersionAndDeviceId) {
    EXPECT_EQ(GetOSVersion(), 167833607.0);
    // The parts are packed as major << 24, minor << 12 and patch: 11 x 16777216 + 2 x 4096 + 3 =
    // 184557571.
    EXPECT_EQ(OS_VersionNumber(11, 2, 3), 184557571);
    EXPECT_EQ(OS_GetType(), 1.0);
    DeviceId_Set(nullptr);
    const std::string id = DeviceId();
    EXPECT_EQ(DeviceId(), id);
    // A machine may give no id; then this fixed text stands in for it. Otherwise the id is 40
    // lower-case hexadecimal digits.
    if (id != "NOT YET SUPPORTED") {
        ASSERT_EQ(id.size(), 40u);
        EXPECT_EQ(id.find_first_not_of("0123456789abcdef"), std::string::npos);
    }
}

// Every platform constant in its order, os_psp of the first generation only
// and the kbv_ values of later ones only.
const std::pair<const char*, double> kOsConstants[] = {
    {"os_unknown", -1}, {"os_win32", 0}, {"os_windows", 0}, {"os_macosx", 1}, {"os_psp", 2},
    {"os_ios", 3}, {"os_android", 4}, {"os_symbian", 5}, {"os_linux", 6}, {"os_winphone", 7},
    {"os_tizen", 8}, {"os_win8native", 9}, {"os_wiiu", 10}, {"os_3ds", 11}, {"os_psvita", 12},
    {"os_bb10", 13}, {"os_ps4", 14}, {"os_xboxone", 15}, {"os_ps3", 16}, {"os_xbox360", 17},
    {"os_uwp", 18}, {"os_amazon", 19}, {"os_llvm_win32", 65536}, {"os_llvm_macosx", 65537},
    {"os_llvm_psp", 65538}, {"os_llvm_ios", 65539}, {"os_llvm_android", 65540},
    {"os_llvm_symbian", 65541}, {"os_llvm_linux", 65542}, {"os_llvm_winphone", 65543},
    {"device_ios_unknown", -1}, {"device_ios_iphone", 0}, {"device_ios_iphone_retina", 1},
    {"device_ios_ipad", 2}, {"device_ios_ipad_retina", 3}, {"device_ios_iphone5", 4},
    {"device_emulator", 256}, {"device_tablet", 2}, {"browser_not_a_browser", -1},
    {"browser_unknown", 0}, {"browser_ie", 1}, {"browser_firefox", 2}, {"browser_chrome", 3},
    {"browser_safari", 4}, {"browser_safari_mobile", 5}, {"browser_opera", 6},
    {"browser_android_default", 7}, {"browser_windows_store", 8}, {"browser_tizen", 9},
    {"browser_ie_mobile", 10}, {"of_challenge_win", 0}, {"of_challenge_lose", 1},
    {"of_challenge_tie", 2}, {"leaderboard_type_number", 0},
    {"leaderboard_type_time_mins_secs", 1}, {"achievement_our_info", 1002},
    {"achievement_friends_info", 1003}, {"achievement_leaderboard_info", 1004},
    {"achievement_achievement_info", 1005}, {"achievement_pic_loaded", 1006},
    {"achievement_challenge_completed", 1007},
    {"achievement_challenge_completed_by_remote", 1008}, {"achievement_challenge_received", 1009},
    {"achievement_challenge_list_received", 1010}, {"achievement_challenge_launched", 1011},
    {"achievement_stat_event", 1015}, {"achievement_filter_all_players", 0},
    {"achievement_filter_friends_only", 1}, {"achievement_filter_favorites_only", 2},
    {"achievement_filter_friends_alt", 3}, {"achievement_type_achievement_challenge", 0},
    {"achievement_type_achievement_score", 1}, {"asset_unknown", -1}, {"asset_object", 0},
    {"asset_sprite", 1}, {"asset_sound", 2}, {"asset_room", 3}, {"asset_background", 4},
    {"asset_path", 5}, {"asset_script", 6}, {"asset_font", 7}, {"asset_timeline", 8},
    {"ds_type_map", 1}, {"ds_type_list", 2}, {"ds_type_stack", 3}, {"ds_type_queue", 4},
    {"ds_type_grid", 5}, {"ds_type_priority", 6}, {"fb_login_default", 0},
    {"fb_login_fallback_to_webview", 1}, {"fb_login_no_fallback_to_webview", 2},
    {"fb_login_forcing_webview", 3}, {"fb_login_use_system_account", 4},
    {"fb_login_forcing_safari", 5}, {"kbv_type_default", 0}, {"kbv_type_ascii", 1},
    {"kbv_type_url", 2}, {"kbv_type_email", 3}, {"kbv_type_numbers", 4}, {"kbv_type_phone", 5},
    {"kbv_type_phone_name", 6}, {"kbv_returnkey_default", 0}, {"kbv_returnkey_go", 1},
    {"kbv_returnkey_google", 2}, {"kbv_returnkey_join", 3}, {"kbv_returnkey_next", 4},
    {"kbv_returnkey_route", 5}, {"kbv_returnkey_search", 6}, {"kbv_returnkey_send", 7},
    {"kbv_returnkey_yahoo", 8}, {"kbv_returnkey_done", 9}, {"kbv_returnkey_continue", 10},
    {"kbv_returnkey_emergency", 11}, {"kbv_autocapitalize_none", 0},
    {"kbv_autocapitalize_words", 1}, {"kbv_autocapitalize_sentences", 2},
    {"kbv_autocapitalize_characters", 3}};

// Registers the constants once per generation and walks the table beside the expected list, so
// names, values and order are all checked.
TEST(OsConstants, TheDataGenerationChoosesPspOrKeyboardViews) {
    RValue v;
    for (bool later : {false, true}) {
        ClearConstants();
        Header_SetSecondGeneration(later);
        RegisterOSConstants();
        // The list has 117 rows, 23 of them kbv_ names. The first generation leaves those out, 117
        // - 23 = 94; later ones leave out just os_psp, 117 - 1 = 116.
        EXPECT_EQ(ConstantCount(), later ? 116 : 94);
        int32_t at = 0;
        for (const auto& [name, value] : kOsConstants) {
            const bool kbv = std::string(name).rfind("kbv_", 0) == 0;
            // Rows this generation lacks are skipped before the table index moves on, so the
            // remaining rows must follow each other without a gap.
            if (later ? std::string(name) == "os_psp" : kbv) continue;
            const char* got = nullptr;
            const RValue* gotValue = nullptr;
            ASSERT_TRUE(GetConstantAt(at++, &got, &gotValue)) << name;
            EXPECT_STREQ(got, name);
            EXPECT_EQ(gotValue->val, value) << name;
        }
        EXPECT_EQ(FindConstant("os_psp", &v), !later);
        EXPECT_EQ(FindConstant("kbv_autocapitalize_characters", &v), later);
        EXPECT_TRUE(FindConstant("os_macosx", &v));
        EXPECT_EQ(v.val, 1.0);
        // The result is not looked at here, but each value expected from here on differs from the
        // one before it, so a lookup that left v as it was would fail the comparison.
        FindConstant("device_tablet", &v);
        EXPECT_EQ(v.val, 2.0);
        FindConstant("browser_ie_mobile", &v);
        EXPECT_EQ(v.val, 10.0);
        FindConstant("achievement_stat_event", &v);
        EXPECT_EQ(v.val, 1015.0);
        FindConstant("os_llvm_winphone", &v);
        EXPECT_EQ(v.val, 65543.0);
        FindConstant("asset_timeline", &v);
        EXPECT_EQ(v.val, 8.0);
    }
    // The generation flag and the table are global; later tests get the first generation and an
    // empty table.
    Header_SetSecondGeneration(false);
    ClearConstants();
}

// What the opener was asked to start.
std::vector<std::vector<std::string>> g_launched;
// Takes the opener's place and starts nothing. Returning true reports a successful start, which
// UrlOpen turns into Opened.
bool RecordLaunch(const std::vector<std::string>& argv) {
    g_launched.push_back(argv);
    return true;
}

// Each text is either refused with a reason and no launch, or launched once with the text as a
// single argument.
TEST(UrlOpen, TextsReachTheOpenerAsOneArgumentOrNotAtAll) {
    ScopedFileAreas areas;
    UrlOpener.launch = RecordLaunch;
    g_launched.clear();
    // The space in the name makes the file URL need an escape.
    const char kSaved[] = "notes file.txt";
    ASSERT_TRUE(WriteSaveFile(kSaved, "x", 1));
    // The first row's spaces and shell signs must arrive unchanged. FILE: shows that the scheme is
    // matched without regard to case. A single letter before the colon, as in c:, is taken as a
    // file path, and a leading dash makes no URL.
    struct Case {
        const char* text;
        UrlOpenResult result;
        // Empty when nothing may be launched. A file that exists is handed over as its file URL,
        // not as the name given.
        std::string argument;
    } cases[] = {
        {"https://example.org/a b;$(rm -rf ~)", UrlOpenResult::Opened,
         "https://example.org/a b;$(rm -rf ~)"},
        {"mailto:someone@example.org", UrlOpenResult::Opened, "mailto:someone@example.org"},
        {"FILE:/etc/passwd", UrlOpenResult::FileProtocol, ""},
        {"file:///etc/passwd", UrlOpenResult::FileProtocol, ""},
        {"c:\\missing.txt", UrlOpenResult::FileMissing, ""},
        {"missing.txt", UrlOpenResult::FileMissing, ""},
        {"-x:--help", UrlOpenResult::NotAUrl, ""},
        {kSaved, UrlOpenResult::Opened, UrlOpen_FileUrl(areas.save.File(kSaved))},
    };
    for (const Case& c : cases) {
        g_launched.clear();
        EXPECT_EQ(UrlOpen(c.text), c.result) << c.text;
        if (c.argument.empty()) {
            EXPECT_TRUE(g_launched.empty()) << c.text;
            continue;
        }
        ASSERT_EQ(g_launched.size(), 1u) << c.text;
        // Exactly two elements: the program and the whole text, with nothing split off.
        EXPECT_EQ(g_launched[0], (std::vector<std::string>{"xdg-open", c.argument}));
    }
    // The space becomes %20 and the percent sign %25, while the slashes stay as they are.
    EXPECT_EQ(UrlOpen_FileUrl("/a b/%.txt"), "file:///a%20b/%25.txt");
    UrlOpener.launch = nullptr;
}

// The first element is the program and the rest are its arguments as they stand; the result tells
// whether it could be started.
TEST(UrlOpen, TheSpawnStartsAProgramWithoutAShell) {
    // A program that does not exist is reported; a real one starts.
    EXPECT_FALSE(UrlOpen_Spawn({"/nonexistent/opener", "x"}));
    // Given without a path, the program has to be found by its name, and "a;b" is one plain
    // argument.
    EXPECT_TRUE(UrlOpen_Spawn({"true", "a;b"}));
}

}  // namespace
