// The built-in constant table, registered in this order at start-up (before
// the data file is read). Every value is a real. Sections:
//   [targets, truth]  [primitives, colours, blending]  [audio, alignment]
//   [mouse, keys, gamepad]  [event types and sub-types]  [files, cursors]
//   [particles, effects, display, os]  [physics]  [audio again, matrices]
//   [overlay, leaderboards, workshop]  [time zones, buffers]
#include <cmath>
#include <initializer_list>

#include "engine/builtins/constants/builtin_constants.h"
#include "engine/runtime/command_line.h"
#include "engine/script/constants.h"
#include "engine/shell/os_info.h"

namespace {

// Names whose values count up from first.
void Sequence(double first, std::initializer_list<const char*> names) {
    // The post-increment gives the first name the starting value itself: Sequence(-1, ...) yields
    // -1, 0, 1 and so on. A name's position is its value, so inserting or removing one in the
    // middle shifts all those after it.
    double value = first;
    for (const char* name : names) AddRealConstant(name, value++);
}

// One explicit name and value pair, for constants that do not simply count upwards.
struct Named {
    const char* name;
    double value;
};
// Used where values have gaps, repeat or run out of order; the list order then affects only the
// registration order, not the values.
void Values(std::initializer_list<Named> constants) {
    for (const Named& c : constants) AddRealConstant(c.name, c.value);
}

// Registered twice, with the same values, in the table's order.
void AudioConstants() {
    // The falloff names run from 0 to 6. Both sections that register the audio names call this
    // function, so an edit here changes both registrations alike.
    Sequence(0, {"audio_falloff_none", "audio_falloff_inverse_distance",
                 "audio_falloff_inverse_distance_clamped", "audio_falloff_linear_distance",
                 "audio_falloff_linear_distance_clamped", "audio_falloff_exponent_distance",
                 "audio_falloff_exponent_distance_clamped"});
    // Each Sequence call starts its own numbering, so these are 0 and 1 again, not a continuation
    // of the falloff values.
    Sequence(0, {"audio_old_system", "audio_new_system"});
    Sequence(0, {"audio_mono", "audio_stereo", "audio_3d"});
}

// [targets, truth] [primitives, colours, blending] [audio, alignment]
void TargetsColoursAndBlending() {
    // The values step down from -1 to -5 and then skip -6, so "local" is -7 and the list cannot be
    // written as a plain countdown.
    Values(
        {{"self", -1}, {"other", -2}, {"all", -3}, {"noone", -4}, {"global", -5}, {"local", -7}});
    // pi at single precision, widened: 3.1415927410125732.
    Values({{"true", 1}, {"false", 0}, {"pi", static_cast<double>(static_cast<float>(M_PI))}});
    // Counting starts at 1, which makes pr_trianglefan 6 and leaves 0 without a primitive name.
    Sequence(1, {"pr_pointlist", "pr_linelist", "pr_linestrip", "pr_trianglelist",
                 "pr_trianglestrip", "pr_trianglefan"});
    // Colours are 0xBBGGRR.
    Values({{"c_aqua", 0xFFFF00},
            {"c_black", 0},
            {"c_blue", 0xFF0000},
            {"c_dkgray", 0x404040},
            {"c_fuchsia", 0xFF00FF},
            {"c_gray", 0x808080},
            {"c_green", 0x008000},
            {"c_lime", 0x00FF00},
            {"c_ltgray", 0xC0C0C0},
            {"c_maroon", 0x000080},
            {"c_navy", 0x800000},
            {"c_olive", 0x008080},
            {"c_purple", 0x800080},
            {"c_red", 0x0000FF},
            {"c_silver", 0xC0C0C0},
            {"c_teal", 0x808000},
            {"c_white", 0xFFFFFF},
            {"c_yellow", 0x00FFFF},
            {"c_orange", 0x40A0FF}});
    // These four run from 0 to 3 and overlap the blend factors below: bm_add and bm_zero are both
    // 1. A bare number therefore does not tell which of the two groups it came from.
    Sequence(0, {"bm_normal", "bm_add", "bm_max", "bm_subtract"});
    // The inverse destination colour factor exists only as bm_inv_dest_colour.
    Values({{"bm_zero", 1},
            {"bm_one", 2},
            {"bm_src_color", 3},
            {"bm_src_colour", 3},
            {"bm_inv_src_color", 4},
            {"bm_inv_src_colour", 4},
            {"bm_src_alpha", 5},
            {"bm_inv_src_alpha", 6},
            {"bm_dest_alpha", 7},
            {"bm_inv_dest_alpha", 8},
            {"bm_dest_color", 9},
            {"bm_dest_colour", 9},
            {"bm_inv_dest_colour", 10},
            {"bm_src_alpha_sat", 11}});
    AudioConstants();
    // The fa_ prefix is shared with the file attributes registered later, so fa_center and
    // fa_readonly are both 1.
    Sequence(0, {"fa_left", "fa_center", "fa_right"});
    Sequence(0, {"fa_top", "fa_middle", "fa_bottom"});
}

// [mouse, keys, gamepad]
void MouseKeysAndGamepad() {
    // Starting at -1 puts mb_none at 0 and the real buttons at 1 to 3.
    Sequence(-1, {"mb_any", "mb_none", "mb_left", "mb_right", "mb_middle"});
    // Apart from vk_nokey and vk_anykey, these are the Windows virtual-key codes. vk_enter and
    // vk_return are two names for the same key, 13.
    Values({{"vk_nokey", 0},        {"vk_anykey", 1},    {"vk_enter", 13},   {"vk_return", 13},
            {"vk_shift", 16},       {"vk_control", 17},  {"vk_alt", 18},     {"vk_escape", 27},
            {"vk_space", 32},       {"vk_backspace", 8}, {"vk_tab", 9},      {"vk_pause", 19},
            {"vk_printscreen", 44}, {"vk_left", 37},     {"vk_right", 39},   {"vk_up", 38},
            {"vk_down", 40},        {"vk_home", 36},     {"vk_end", 35},     {"vk_delete", 46},
            {"vk_insert", 45},      {"vk_pageup", 33},   {"vk_pagedown", 34}});
    // Gives 112 to 121. The list has to stop at vk_f10, because the next two keys do not continue
    // the count.
    Sequence(112, {"vk_f1", "vk_f2", "vk_f3", "vk_f4", "vk_f5", "vk_f6", "vk_f7", "vk_f8", "vk_f9",
                   "vk_f10"});
    // F11 and F12 are 128 and 129, not 122 and 123.
    Values({{"vk_f11", 128}, {"vk_f12", 129}});
    // Gives 96 to 105, so the digit on a numeric keypad key is its code minus 96. These differ
    // from the codes of the digit row, which start at 48.
    Sequence(96, {"vk_numpad0", "vk_numpad1", "vk_numpad2", "vk_numpad3", "vk_numpad4",
                  "vk_numpad5", "vk_numpad6", "vk_numpad7", "vk_numpad8", "vk_numpad9"});
    // The keypad operators cover 106 to 111 except 108, which gets no name here.
    Values({{"vk_divide", 111},
            {"vk_multiply", 106},
            {"vk_subtract", 109},
            {"vk_add", 107},
            {"vk_decimal", 110}});
    // Left keys are even and right keys odd, in pairs from 160 to 165. They are separate codes
    // from the side-neutral vk_shift, vk_control and vk_alt at 16 to 18.
    Values({{"vk_lshift", 160},
            {"vk_lcontrol", 162},
            {"vk_lalt", 164},
            {"vk_rshift", 161},
            {"vk_rcontrol", 163},
            {"vk_ralt", 165}});
    // Twenty consecutive values from 0x8001 to 0x8014, so gp_axisrv is 32788. They lie far above
    // the keyboard codes, and buttons and axes share the one run.
    Sequence(32769, {"gp_face1",     "gp_face2",      "gp_face3",      "gp_face4",  "gp_shoulderl",
                     "gp_shoulderr", "gp_shoulderlb", "gp_shoulderrb", "gp_select", "gp_start",
                     "gp_stickl",    "gp_stickr",     "gp_padu",       "gp_padd",   "gp_padl",
                     "gp_padr",      "gp_axislh",     "gp_axislv",     "gp_axisrh", "gp_axisrv"});
}

// [event types and sub-types]
void Events() {
    // The event types fill 0 to 12 without a gap but are not listed in numeric order: ev_clean_up
    // is 12 in third place, and ev_step (3) comes before ev_alarm (2).
    Values({{"ev_create", 0},
            {"ev_destroy", 1},
            {"ev_clean_up", 12},
            {"ev_step", 3},
            {"ev_alarm", 2},
            {"ev_keyboard", 5},
            {"ev_mouse", 6},
            {"ev_collision", 4},
            {"ev_other", 7},
            {"ev_draw", 8},
            {"ev_keypress", 9},
            {"ev_keyrelease", 10},
            {"ev_trigger", 11}});
    // Mouse sub-types begin here with 0 to 13. The joystick and global mouse names that follow
    // continue in the same number range, with gaps, so their starting values are written out.
    Sequence(0, {"ev_left_button", "ev_right_button", "ev_middle_button", "ev_no_button",
                 "ev_left_press", "ev_right_press", "ev_middle_press", "ev_left_release",
                 "ev_right_release", "ev_middle_release", "ev_mouse_enter", "ev_mouse_leave",
                 "ev_global_press", "ev_global_release"});
    Sequence(16,
             {"ev_joystick1_left", "ev_joystick1_right", "ev_joystick1_up", "ev_joystick1_down"});
    // The directions above end at 19, so 20 has no name and the buttons take 21 to 28.
    Sequence(21, {"ev_joystick1_button1", "ev_joystick1_button2", "ev_joystick1_button3",
                  "ev_joystick1_button4", "ev_joystick1_button5", "ev_joystick1_button6",
                  "ev_joystick1_button7", "ev_joystick1_button8"});
    // The second joystick repeats the first one's layout 15 higher: left moves from 16 to 31 and
    // button 1 from 21 to 36.
    Sequence(31,
             {"ev_joystick2_left", "ev_joystick2_right", "ev_joystick2_up", "ev_joystick2_down"});
    Sequence(36, {"ev_joystick2_button1", "ev_joystick2_button2", "ev_joystick2_button3",
                  "ev_joystick2_button4", "ev_joystick2_button5", "ev_joystick2_button6",
                  "ev_joystick2_button7", "ev_joystick2_button8"});
    // Gives 50 to 58; 44 to 49 stay unnamed after the last joystick button at 43.
    Sequence(50, {"ev_global_left_button", "ev_global_right_button", "ev_global_middle_button",
                  "ev_global_left_press", "ev_global_right_press", "ev_global_middle_press",
                  "ev_global_left_release", "ev_global_right_release", "ev_global_middle_release"});
    Values({{"ev_mouse_wheel_up", 60}, {"ev_mouse_wheel_down", 61}});
    // A new numbering for the sub-types of ev_other. Ten names precede ev_user0, so user event n
    // has the value 10 + n: ev_user0 is 10 and ev_user15 is 25. Adding a name before ev_user0
    // would break that relation.
    Sequence(0, {"ev_outside",     "ev_boundary",       "ev_game_start",    "ev_game_end",
                 "ev_room_start",  "ev_room_end",       "ev_no_more_lives", "ev_animation_end",
                 "ev_end_of_path", "ev_no_more_health", "ev_user0",         "ev_user1",
                 "ev_user2",       "ev_user3",          "ev_user4",         "ev_user5",
                 "ev_user6",       "ev_user7",          "ev_user8",         "ev_user9",
                 "ev_user10",      "ev_user11",         "ev_user12",        "ev_user13",
                 "ev_user14",      "ev_user15"});
    // Stands apart from the run above, which ends at 25.
    Values({{"ev_close_button", 30}});
    Sequence(0, {"ev_step_normal", "ev_step_begin", "ev_step_end"});
    Values({{"ev_async", 62}, {"ev_dialog", 63}, {"ev_gui", 64}});
    // Gives 67 to 75; 65 and 66 have no name after ev_gui at 64.
    Sequence(67, {"ev_cloud", "ev_networking", "ev_steam", "ev_social", "ev_push_notification",
                  "ev_save_load", "ev_audio_recording", "ev_audio_playback", "ev_system_event"});
}

// [files, cursors]
void FilesAndCursors() {
    Sequence(0, {"ty_real", "ty_string"});
    // These two names exist only when the steam setting is off, so the command line settings must
    // be settled before the constants are registered. With it on, the entries after this point
    // also sit two places earlier in the registration order.
    if (!CommandLine_Settings().steam) Sequence(0, {"dll_cdecl", "dll_stdcall"});
    // Each attribute is a single bit, so they can be combined: read-only and hidden together are
    // 3.
    Values({{"fa_readonly", 1},
            {"fa_hidden", 2},
            {"fa_sysfile", 4},
            {"fa_volumeid", 8},
            {"fa_directory", 16},
            {"fa_archive", 32}});
    Values(
        {{"cr_default", 0}, {"cr_none", -1}, {"cr_arrow", -2}, {"cr_cross", -3}, {"cr_beam", -4}});
    // No cursor has -5.
    double value = -6;
    // Cursors count downwards, which Sequence cannot do, so the loop keeps its own value. The
    // seventeen names take -6 to -22, ending with cr_size_all.
    for (const char* name :
         {"cr_size_nesw", "cr_size_ns", "cr_size_nwse", "cr_size_we", "cr_uparrow", "cr_hourglass",
          "cr_drag", "cr_nodrop", "cr_hsplit", "cr_vsplit", "cr_multidrag", "cr_sqlwait", "cr_no",
          "cr_appstart", "cr_help", "cr_handpoint", "cr_size_all"}) {
        AddRealConstant(name, value--);
    }
}

// [particles, effects, display, os]
void ParticlesEffectsDisplayAndOs() {
    // Gives 0 to 13 in list order. Every group of names below restarts at 0, so particle constants
    // are meaningful only within their own group.
    Sequence(0, {"pt_shape_pixel", "pt_shape_disk", "pt_shape_square", "pt_shape_line",
                 "pt_shape_star", "pt_shape_circle", "pt_shape_ring", "pt_shape_sphere",
                 "pt_shape_flare", "pt_shape_spark", "pt_shape_explosion", "pt_shape_cloud",
                 "pt_shape_smoke", "pt_shape_snow"});
    Sequence(0, {"ps_distr_linear", "ps_distr_gaussian", "ps_distr_invgaussian"});
    Sequence(0, {"ps_shape_rectangle", "ps_shape_ellipse", "ps_shape_diamond", "ps_shape_line"});
    Sequence(0, {"ps_force_constant", "ps_force_linear", "ps_force_quadratic"});
    Sequence(0, {"ps_deflect_vertical", "ps_deflect_horizontal"});
    Sequence(0, {"ps_change_all", "ps_change_shape", "ps_change_motion"});
    // Effect kinds run from 0 to 11 and do not line up with the particle shapes: ef_cloud is 9
    // while pt_shape_cloud is 11.
    Sequence(0, {"ef_explosion", "ef_ring", "ef_ellipse", "ef_firework", "ef_smoke", "ef_smokeup",
                 "ef_star", "ef_spark", "ef_flare", "ef_cloud", "ef_rain", "ef_snow"});
    Sequence(0, {"display_landscape", "display_portrait", "display_landscape_flipped",
                 "display_portrait_flipped"});
    // os_win32 and os_windows are both 0, so a comparison with either name gives the same answer.
    Values(
        {{"os_unknown", -1}, {"os_win32", 0}, {"os_windows", 0}, {"os_macosx", 1}, {"os_psp", 2}});
    // Continues after os_psp at 2 and ends with os_uwp at 18. The digits in a name are not its
    // value: os_bb10 is 13 and os_ps3 is 16, after os_ps4 at 14.
    Sequence(3, {"os_ios", "os_android", "os_symbian", "os_linux", "os_winphone", "os_tizen",
                 "os_win8native", "os_wiiu", "os_3ds", "os_psvita", "os_bb10", "os_ps4",
                 "os_xboxone", "os_ps3", "os_xbox360", "os_uwp"});
    // No system has 19 here.
    Values({{"os_tvos", 20}});
}

// [physics]
void Physics() {
    // Gives 0 to 6; the pair below fills 7 and 8, and the next run takes up at 9, so the joint
    // values have no gap.
    Sequence(0, {"phy_joint_anchor_1_x", "phy_joint_anchor_1_y", "phy_joint_anchor_2_x",
                 "phy_joint_anchor_2_y", "phy_joint_reaction_force_x", "phy_joint_reaction_force_y",
                 "phy_joint_reaction_torque"});
    // The angle is 8 and the motor speed 7, in this order.
    Values({{"phy_joint_angle", 8}, {"phy_joint_motor_speed", 7}});
    // Gives 9 to 18, ending with phy_joint_frequency.
    Sequence(9, {"phy_joint_motor_torque", "phy_joint_max_motor_torque", "phy_joint_translation",
                 "phy_joint_speed", "phy_joint_motor_force", "phy_joint_max_motor_force",
                 "phy_joint_length_1", "phy_joint_length_2", "phy_joint_damping_ratio",
                 "phy_joint_frequency"});
    // Debug drawing flags, one bit each: shapes and joints together are 3, and all seven add up to
    // 127.
    Values({{"phy_debug_render_shapes", 1},
            {"phy_debug_render_joints", 2},
            {"phy_debug_render_coms", 4},
            {"phy_debug_render_aabb", 8},
            {"phy_debug_render_obb", 16},
            {"phy_debug_render_core_shapes", 32},
            {"phy_debug_render_collision_pairs", 64}});
}

// [audio again, matrices] [overlay, leaderboards, workshop]
void AudioMatricesAndServices() {
    AudioConstants();
    Sequence(0, {"matrix_view", "matrix_projection", "matrix_world"});
    Sequence(0, {"ov_friends", "ov_community", "ov_players", "ov_settings", "ov_gamegroup",
                 "ov_achievements"});
    Sequence(0, {"lb_sort_none", "lb_sort_ascending", "lb_sort_descending"});
    Sequence(0, {"lb_disp_none", "lb_disp_numeric", "lb_disp_time_sec", "lb_disp_time_ms"});
    // Success is 1, not 0, so a result has to be compared with this constant by value.
    Values({{"ugc_result_success", 1}});
    Sequence(0, {"ugc_filetype_community", "ugc_filetype_microtrans"});
    Sequence(0, {"ugc_visibility_public", "ugc_visibility_friends_only", "ugc_visibility_private"});
    // Gives 0 to 11, the same numbers as Steam's own EUGCQuery enumeration, so the order of the
    // names must not be changed.
    Sequence(0, {"ugc_query_RankedByVote", "ugc_query_RankedByPublicationDate",
                 "ugc_query_AcceptedForGameRankedByAcceptanceDate", "ugc_query_RankedByTrend",
                 "ugc_query_FavoritedByFriendsRankedByPublicationDate",
                 "ugc_query_CreatedByFriendsRankedByPublicationDate",
                 "ugc_query_RankedByNumTimesReported",
                 "ugc_query_CreatedByFollowedUsersRankedByPublicationDate", "ugc_query_NotYetRated",
                 "ugc_query_RankedByTotalVotesAsc", "ugc_query_RankedByVotesUp",
                 "ugc_query_RankedByTextSearch"});
    // Gives 0 to 6, matching the order of Steam's sort orders for a user's list.
    Sequence(0, {"ugc_sortorder_CreationOrderDesc", "ugc_sortorder_CreationOrderAsc",
                 "ugc_sortorder_TitleAsc", "ugc_sortorder_LastUpdatedDesc",
                 "ugc_sortorder_SubscriptionDateDesc", "ugc_sortorder_VoteScoreDesc",
                 "ugc_sortorder_ForModeration"});
    // Gives 0 to 8, again in the order of Steam's enumeration of user lists.
    Sequence(0, {"ugc_list_Published", "ugc_list_VotedOn", "ugc_list_VotedUp", "ugc_list_VotedDown",
                 "ugc_list_WillVoteLater", "ugc_list_Favorited", "ugc_list_Subscribed",
                 "ugc_list_UsedOrPlayed", "ugc_list_Followed"});
    // Gives 0 to 11; the broad kinds and their subsets are separate values, not flags, so they
    // cannot be added together.
    Sequence(0, {"ugc_match_Items", "ugc_match_Items_Mtx", "ugc_match_Items_ReadyToUse",
                 "ugc_match_Collections", "ugc_match_Artwork", "ugc_match_Videos",
                 "ugc_match_Screenshots", "ugc_match_AllGuides", "ugc_match_WebGuides",
                 "ugc_match_IntegratedGuides", "ugc_match_UsableInGame",
                 "ugc_match_ControllerBindings"});
}

// [time zones, buffers]
void TimeZonesAndBuffers() {
    Sequence(0, {"timezone_local", "timezone_utc"});
    // Buffer kinds count from 0, while the data types below count from 1: buffer_grow and
    // buffer_u8 are both 1.
    Sequence(0, {"buffer_fixed", "buffer_grow", "buffer_wrap", "buffer_fast", "buffer_vbuffer",
                 "buffer_network"});
    // Gives 1 to 13, leaving 0 without a type name. The order is not by size: buffer_u64 is 12,
    // after buffer_string, and not next to buffer_u32 at 5.
    Sequence(1, {"buffer_u8", "buffer_s8", "buffer_u16", "buffer_s16", "buffer_u32", "buffer_s32",
                 "buffer_f16", "buffer_f32", "buffer_f64", "buffer_bool", "buffer_string",
                 "buffer_u64", "buffer_text"});
    Sequence(0, {"buffer_seek_start", "buffer_seek_relative", "buffer_seek_end"});
    Values({{"buffer_surface_copy", 0}});
}

}  // namespace

// Runs the sections in table order, so moving a call changes where its names stand. The audio
// names are added by the first and the seventh call.
void RegisterBuiltinConstants() {
    TargetsColoursAndBlending();
    MouseKeysAndGamepad();
    Events();
    FilesAndCursors();
    ParticlesEffectsDisplayAndOs();
    Physics();
    AudioMatricesAndServices();
    TimeZonesAndBuffers();
    // The operating system constants defined outside these sections come last, after every name
    // listed here.
    RegisterOSConstants();
}
