// RegisterOSFunctions: the platform family ("Zeko..") in its registration
// order. Most names answer with a fixed value on this platform. A name the
// family gives as another's alias (a lower-case name and its Zeko_ name,
// two spellings of one name) shares that name's function; every other name
// has a function of its own, also where two names answer alike, so the
// table's shared functions are exactly the aliases. The console platforms'
// names follow the rows, all on one function that answers -1.
#include "engine/builtins/platform/platform_builtins.h"

#include <cstring>

#include "engine/builtins/common/own_function.h"
#include "engine/builtins/platform/platform_builtin_parts.h"
#include "engine/objrt/js_operators.h"
#include "engine/script/builtin_functions.h"
#include "engine/shell/achievement_cache.h"

namespace {

// One built-in name to register. A row has one of two shapes: a function with no aliasOf, or a
// null function with aliasOf naming the row to copy from. The default on the last member lets rows
// of the first shape stop after three values.
struct Row {
    const char* name;
    // Written bare where one row alone uses the function, and through OWN where several names want
    // the same body, as with F_PlatformNothing or F_AchievementPost. Zeko_GetDevice also takes
    // OWN(F_ConsolePlatform), because the plain F_ConsolePlatform is given to the console names
    // after the table. A new row that reuses a body already in the table needs OWN too, or the two
    // names would look like aliases of each other.
    BuiltinFunction function;  // null for an alias
    // Goes with the name and is not taken from an alias's target, so an alias row has to state it
    // again. The value -1 stands on the two rows whose functions work through argc themselves:
    // F_AnalyticsEventExt walks its pairs and F_WinphoneCycleImages accepts one to nine names. The
    // count can also steer a body: F_UrlOpen reads it from the running built-in and turns away
    // extra arguments only when it is 1, so the same call with two arguments fails under url_open
    // and passes under url_open_ext.
    int argumentCount;
    // Must match the target's name exactly, case included, and the target must carry a function
    // itself. Aliases are followed one step only, so a row naming another alias would copy that
    // row's null and not be registered.
    const char* aliasOf = nullptr;  // an earlier row whose function this name shares
};

}  // namespace

// Registers in three stages whose order is kept: the table's rows, the console platforms' names,
// then the object runtime's operators. For each row it first settles which function the name gets,
// looking back through the table for an alias, and then hands name, function and count to
// AddBuiltinFunction. The names matter beyond lookup by scripts: PrintTileLine compares the
// running built-in's name with its own list, so renaming a winphone_tile row here without changing
// kTileArguments would lose that function's wrong-arguments line.
void RegisterOSFunctions() {
    // Comes before the flag is cleared, so that whatever the load leaves in it, the value set here
    // is the one that stands. F_AchievementAvailable reads that flag on each call and answers 0
    // while it is false.
    AchievementCache_Load();
    // No achievement service on this platform.
    AchievementCache.available = false;
    // The position of a row is its place in the registration order, so moving or inserting one
    // shifts the names after it. An alias also has to stay below its target. The table is static
    // and its names are string literals, so the name pointers passed on remain valid after this
    // function returns.
    static const Row kRows[] = {
        {"Zeko_AddVirtualKey", F_VirtualKeyAdd, 5},
        {"Zeko_DeleteVirtualKey", F_VirtualKeyDelete, 1},
        {"Zeko_ShowVirtualKey", F_VirtualKeyShow, 1},
        {"Zeko_HideVirtualKey", F_VirtualKeyHide, 1},
        {"virtual_key_add", nullptr, 5, "Zeko_AddVirtualKey"},
        {"virtual_key_delete", nullptr, 1, "Zeko_DeleteVirtualKey"},
        {"virtual_key_show", nullptr, 1, "Zeko_ShowVirtualKey"},
        {"virtual_key_hide", nullptr, 1, "Zeko_HideVirtualKey"},
        {"Zeko_LoginAchievements", OWN(F_PlatformNothing), 0},
        {"Zeko_LogoutAchievements", OWN(F_PlatformNothing), 0},
        {"Zeko_PostAchievement", OWN(F_AchievementPost), 2},
        {"Zeko_PostScore", OWN(F_AchievementPost), 2},
        {"Zeko_AchievementsAvailable", F_AchievementAvailable, 0},
        {"achievement_available", nullptr, 0, "Zeko_AchievementsAvailable"},
        {"achievement_post_score", nullptr, 2, "Zeko_PostScore"},
        {"achievement_post", nullptr, 2, "Zeko_PostAchievement"},
        {"achievement_increment", OWN(F_AchievementPost), 2},
        {"achievement_event", F_AchievementEvent, 1},
        {"achievement_login", nullptr, 0, "Zeko_LoginAchievements"},
        {"achievement_logout", nullptr, 0, "Zeko_LogoutAchievements"},
        {"achievement_reset", OWN(F_PlatformNothing), 0},
        {"achievement_show_achievements", OWN(F_PlatformNothing), 0},
        {"achievement_show", OWN(F_PlatformNothing), 2},
        {"achievement_show_leaderboards", OWN(F_PlatformNothing), 0},
        {"achievement_load_friends", OWN(F_PlatformNothing), 0},
        {"achievement_load_leaderboard", OWN(F_PlatformZero), 4},
        {"achievement_get_pic", OWN(F_PlatformNothing), 1},
        {"achievement_get_info", OWN(F_PlatformZero), 1},
        {"achievement_load_progress", OWN(F_PlatformZero), 0},
        {"achievement_send_challenge", OWN(F_PlatformZero), 5},
        {"achievement_get_challenges", OWN(F_PlatformNothing), 0},
        {"achievement_show_challenge_notifications", OWN(F_PlatformNothing), 3},
        {"cloud_file_save", F_CloudFileSave, 2},
        {"cloud_string_save", F_CloudStringSave, 2},
        {"cloud_synchronise", F_CloudSynchronise, 0},
        {"Zeko_OpenURL", OWN(F_UrlOpen), 1},
        {"Zeko_OpenURL_ext", OWN(F_UrlOpen), 2},
        {"Zeko_OpenURL_full", OWN(F_UrlOpen), 3},
        {"url_open", nullptr, 1, "Zeko_OpenURL"},
        {"url_open_ext", nullptr, 2, "Zeko_OpenURL_ext"},
        {"url_open_full", nullptr, 3, "Zeko_OpenURL_full"},
        {"url_get_domain", F_UrlGetDomain, 1},
        {"Zeko_EnableAds", OWN(F_PlatformNothing), 5},
        {"Zeko_DisableAds", OWN(F_PlatformNothing), 0},
        {"Zeko_LeaveRating", OWN(F_PlatformNothing), 4},
        {"ads_enable", OWN(F_PlatformNothing), 3},
        {"ads_disable", F_AdsDisable, 1},
        {"ads_event", OWN(F_PlatformNothing), 1},
        {"ads_event_preload", OWN(F_PlatformNothing), 1},
        {"ads_get_display_width", OWN(F_AdsDisplaySize), 1},
        {"ads_get_display_height", OWN(F_AdsDisplaySize), 1},
        {"ads_move", F_AdsMove, 3},
        {"ads_interstitial_available", OWN(F_PlatformZero), 0},
        {"ads_interstitial_display", OWN(F_PlatformZero), 0},
        {"ads_engagement_available", OWN(F_PlatformZero), 1},
        {"ads_engagement_launch", OWN(F_PlatformNothing), 1},
        {"ads_engagement_active", OWN(F_PlatformZero), 1},
        {"ads_setup", OWN(F_PlatformNothing), 2},
        {"ads_set_reward_callback", OWN(F_PlatformNothing), 1},
        {"clickable_add", OWN(F_PlatformNothing), 6},
        {"clickable_add_ext", OWN(F_PlatformNothing), 8},
        {"clickable_change", OWN(F_PlatformNothing), 4},
        {"clickable_change_ext", OWN(F_PlatformNothing), 5},
        {"clickable_delete", OWN(F_PlatformNothing), 1},
        {"clickable_exists", OWN(F_PlatformNothing), 1},
        {"clickable_set_style", OWN(F_PlatformNothing), 2},
        {"shop_leave_rating", OWN(F_PlatformNothing), 4},
        {"Zeko_GetTimer", F_GetTimer, 0},
        {"Zeko_GetPlatform", F_GetPlatform, 0},
        {"Zeko_GetDevice", OWN(F_ConsolePlatform), 0},
        {"Zeko_GetCPUDetails", OWN(F_PlatformZero), 0},
        {"Zeko_GetConfig", F_GetConfig, 0},
        {"Zeko_GetSessionKey", OWN(F_PlatformZero), 0},
        {"get_timer", nullptr, 0, "Zeko_GetTimer"},
        {"os_get_config", nullptr, 0, "Zeko_GetConfig"},
        {"os_get_info", F_OsGetInfo, 0},
        {"os_get_language", F_OsGetLanguage, 0},
        {"os_get_region", F_OsGetRegion, 0},
        {"os_request_permission", OWN(F_PlatformZero), 1},
        {"os_check_permission", OWN(F_PlatformZero), 1},
        {"code_is_compiled", OWN(F_PlatformOne), 0},
        {"display_get_dpi_x", F_DisplayGetDpiX, 0},
        {"display_get_dpi_y", F_DisplayGetDpiY, 0},
        {"display_set_gui_size", F_DisplaySetGuiSize, 2},
        {"display_get_gui_width", F_DisplayGetGuiWidth, 0},
        {"display_get_gui_height", F_DisplayGetGuiHeight, 0},
        {"display_set_gui_maximise", F_DisplaySetGuiMaximise, 2},
        {"display_set_gui_maximize", nullptr, 2, "display_set_gui_maximise"},
        {"Zeko_OF_StartDashboard", OWN(F_PlatformNothing), 0},
        {"Zeko_OF_AddAchievement", OWN(F_PlatformNothing), 2},
        {"Zeko_OF_AddLeaderboard", OWN(F_PlatformNothing), 3},
        {"Zeko_OF_SendChallenge", OWN(F_PlatformNothing), 3},
        {"Zeko_OF_SendInvite", OWN(F_PlatformNothing), 1},
        {"Zeko_OF_SendSocial", OWN(F_PlatformNothing), 3},
        {"Zeko_OF_SetURL", OWN(F_PlatformNothing), 1},
        {"Zeko_OF_AcceptChallenge", OWN(F_PlatformEmpty), 0},
        {"Zeko_OF_IsOnline", OWN(F_PlatformZero), 0},
        {"Zeko_OF_SendChallengeResult", OWN(F_PlatformNothing), 2},
        {"openfeint_start", nullptr, 0, "Zeko_OF_StartDashboard"},
        {"achievement_map_achievement", nullptr, 2, "Zeko_OF_AddAchievement"},
        {"achievement_map_leaderboard", nullptr, 3, "Zeko_OF_AddLeaderboard"},
        {"openfeint_send_challenge", nullptr, 3, "Zeko_OF_SendChallenge"},
        {"openfeint_send_invite", nullptr, 1, "Zeko_OF_SendInvite"},
        {"openfeint_send_social", nullptr, 3, "Zeko_OF_SendSocial"},
        {"openfeint_set_url", nullptr, 1, "Zeko_OF_SetURL"},
        {"openfeint_accept_challenge", nullptr, 0, "Zeko_OF_AcceptChallenge"},
        {"achievement_login_status", nullptr, 0, "Zeko_OF_IsOnline"},
        {"openfeint_send_result", nullptr, 2, "Zeko_OF_SendChallengeResult"},
        {"Zeko_MouseCheckButton", F_MouseCheckButton, 2},
        {"Zeko_MouseCheckButtonPressed", F_MouseCheckButtonPressed, 2},
        {"Zeko_MouseCheckButtonReleased", F_MouseCheckButtonReleased, 2},
        {"Zeko_MouseX", F_MouseX, 1},
        {"Zeko_MouseY", F_MouseY, 1},
        {"Zeko_MouseXRaw", F_MouseXRaw, 1},
        {"Zeko_MouseYRaw", F_MouseYRaw, 1},
        {"Zeko_GetTiltX", OWN(F_PlatformZero), 0},
        {"Zeko_GetTiltY", OWN(F_PlatformZero), 0},
        {"Zeko_GetTiltZ", OWN(F_PlatformZero), 0},
        {"Zeko_IsKeypadOpen", OWN(F_PlatformZero), 0},
        {"device_mouse_check_button", nullptr, 2, "Zeko_MouseCheckButton"},
        {"device_mouse_check_button_pressed", nullptr, 2, "Zeko_MouseCheckButtonPressed"},
        {"device_mouse_check_button_released", nullptr, 2, "Zeko_MouseCheckButtonReleased"},
        {"device_mouse_x", nullptr, 1, "Zeko_MouseX"},
        {"device_mouse_y", nullptr, 1, "Zeko_MouseY"},
        {"device_mouse_raw_x", nullptr, 1, "Zeko_MouseXRaw"},
        {"device_mouse_raw_y", nullptr, 1, "Zeko_MouseYRaw"},
        {"device_mouse_x_to_gui", F_DeviceMouseXToGui, 1},
        {"device_mouse_y_to_gui", F_DeviceMouseYToGui, 1},
        {"device_get_tilt_x", nullptr, 0, "Zeko_GetTiltX"},
        {"device_get_tilt_y", nullptr, 0, "Zeko_GetTiltY"},
        {"device_get_tilt_z", nullptr, 0, "Zeko_GetTiltZ"},
        {"device_is_keypad_open", nullptr, 0, "Zeko_IsKeypadOpen"},
        {"facebook_init", OWN(F_PlatformZero), 0},
        {"facebook_login", OWN(F_PlatformZero), 2},
        {"facebook_status", F_FacebookStatus, 0},
        {"facebook_graph_request", OWN(F_PlatformZero), 4},
        {"facebook_dialog", OWN(F_PlatformZero), 3},
        {"facebook_logout", OWN(F_PlatformZero), 0},
        {"facebook_user_id", OWN(F_PlatformEmpty), 0},
        {"facebook_accesstoken", OWN(F_PlatformEmpty), 0},
        {"facebook_launch_offerwall", OWN(F_PlatformZero), 1},
        {"facebook_post_message", OWN(F_PlatformZero), 7},
        {"facebook_send_invite", OWN(F_PlatformZero), 5},
        {"facebook_check_permission", OWN(F_PlatformZero), 1},
        {"facebook_request_read_permissions", OWN(F_PlatformZero), 1},
        {"facebook_request_publish_permissions", OWN(F_PlatformZero), 1},
        {"Zeko_OSPauseEvent", F_OsIsPaused, 0},
        {"os_is_paused", nullptr, 0, "Zeko_OSPauseEvent"},
        {"window_has_focus", OWN(F_PlatformOne), 0},
        {"base64_encode", F_Base64Encode, 1},
        {"base64_decode", F_Base64Decode, 1},
        {"md5_string_unicode", F_Md5StringUnicode, 1},
        {"md5_string_utf8", F_Md5StringUtf8, 1},
        {"md5_file", F_Md5File, 1},
        {"sha1_string_unicode", F_Sha1StringUnicode, 1},
        {"sha1_string_utf8", F_Sha1StringUtf8, 1},
        {"sha1_file", F_Sha1File, 1},
        {"os_is_network_connected", F_OsIsNetworkConnected, 0},
        {"os_powersave_enable", OWN(F_PlatformNothing), 1},
        {"os_lock_orientation", OWN(F_PlatformZero), 1},
        {"analytics_event", OWN(F_PlatformNothing), 1},
        {"analytics_event_ext", F_AnalyticsEventExt, -1},
        {"winphone_tile_title", OWN(F_WinphoneTile), 1},
        {"winphone_tile_count", OWN(F_WinphoneTileKeep), 1},
        {"winphone_tile_back_title", OWN(F_WinphoneTile), 1},
        {"winphone_tile_back_content", OWN(F_WinphoneTile), 1},
        {"winphone_tile_back_content_wide", OWN(F_WinphoneTile), 1},
        {"winphone_tile_front_image", OWN(F_WinphoneTile), 1},
        {"winphone_tile_front_image_small", OWN(F_WinphoneTile), 1},
        {"winphone_tile_front_image_wide", OWN(F_WinphoneTile), 1},
        {"winphone_tile_back_image", OWN(F_WinphoneTile), 1},
        {"winphone_tile_back_image_wide", OWN(F_WinphoneTile), 1},
        {"winphone_tile_background_color", OWN(F_WinphoneTileKeep), 1},
        {"winphone_tile_background_colour", nullptr, 1, "winphone_tile_background_color"},
        {"winphone_tile_icon_image", OWN(F_WinphoneTile), 1},
        {"winphone_tile_small_icon_image", OWN(F_WinphoneTile), 1},
        {"winphone_tile_wide_content", OWN(F_WinphoneTile), 2},
        {"winphone_tile_cycle_images", F_WinphoneCycleImages, -1},
        {"winphone_tile_small_background_image", OWN(F_WinphoneTile), 1},
        {"vtl_release_mode", F_ReleaseMode, 1},
        {"application_surface_draw_enable", F_AppSurfaceDrawEnable, 1},
        {"application_get_position", F_AppGetPosition, 0},
        {"application_surface_enable", F_AppSurfaceEnable, 1},
        {"application_surface_is_enabled", F_AppSurfaceIsEnabled, 0},
        {"zkg_player_run", F_PlayerRun, 4},
        {"zkg_player_restarted", F_PlayerRestarted, 0},
        {"zkg_player_launch_args", F_PlayerLaunchArgs, 0},
        {"extension_stubfunc_real", OWN(F_PlatformZero), 0},
        {"extension_stubfunc_string", OWN(F_PlatformEmpty), 0},
    };
    // Walks the table from top to bottom, registering at most one built-in per row. The search
    // inside makes the work grow with the square of the table's length, which is spent only when
    // the family is registered and not when a script calls a built-in.
    for (const Row& row : kRows) {
        // For an alias this starts as null and stays null unless the search below finds the
        // target; for other rows it is already the final answer.
        BuiltinFunction function = row.function;
        // Looks for the alias's target by name. For virtual_key_add the function starts as null,
        // the first row's name equals Zeko_AddVirtualKey, and the function becomes
        // F_VirtualKeyAdd, which is then registered under the alias with the alias row's own count
        // of 5.
        for (const Row& earlier : kRows) {
            // Ends the search in two cases. A row without aliasOf leaves on the first pass and
            // keeps its own function, which also keeps a null name away from strcmp. An alias
            // stops on reaching itself, so only the rows above it are searched and a target placed
            // further down is not found.
            if (!row.aliasOf || &earlier == &row) break;
            // Copies the pointer stored in the target's row, so both names end up on the very same
            // function, including one made by OWN: achievement_post gets the function of
            // Zeko_PostAchievement, while achievement_increment has a separate one with the same
            // body. The search goes on after a match, so if two earlier rows bore the target's
            // name, the lower one would win.
            if (std::strcmp(earlier.name, row.aliasOf) == 0) function = earlier.function;
        }
        // Reached with null when an alias's target is misspelt, stands below it or is an alias
        // itself. The name is then left out without any message, and the rows after it move up one
        // place in the registration order, so check a new alias by seeing that it is registered.
        if (!function) continue;
        AddBuiltinFunction(row.name, function, row.argumentCount, false);
    }
    // These names share the plain F_ConsolePlatform on purpose, unlike the table's rows with equal
    // answers. The array is declared in the header without its length, so the loop depends on
    // kConsolePlatformNameCount, which must agree with the array where both are defined. A count
    // of zero would register nothing here and go straight on to the operators.
    for (int i = 0; i < kConsolePlatformNameCount; ++i)
        AddBuiltinFunction(kConsolePlatformNames[i].name, F_ConsolePlatform,
                           kConsolePlatformNames[i].argumentCount, false);
    // The object runtime's operators come last, whether or not the data
    // file switches that runtime on.
    JS_RegisterOperators();
}
