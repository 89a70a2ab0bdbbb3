// The push-notification and Windows 8 families: fixed answers, no state.
#include "engine/builtins/platform/push_win8_builtins.h"

#include <cstdint>

#include "engine/runtime/console.h"
#include "engine/runtime/rvalue.h"
#include "engine/script/builtin_functions.h"

// Gives every push and Windows 8 name a handler that ignores its arguments and writes a fixed
// number to the result. The push names have a handler each, while the Windows 8 names share one
// and differ just in name and argument count. A script reaches the handlers through
// AddBuiltinFunction, so each Init function has to run before its names can be called. The
// handlers share no data, so neither family depends on the other or on call order.
class CInstance;

namespace {

// No argument is read by any of these.
void F_PushLocalNotification(RValue& result, CInstance*, CInstance*, int, RValue*) {
    // Written on each call, so a script that posts in a loop repeats the line.
    ReleaseConsole.Output("Push notification functionality not supported on this platform\n");
    result = RValue::Real(0);
}
// There is never a pending notification to list or cancel.
void F_PushGetFirstLocalNotification(RValue& result, CInstance*, CInstance*, int, RValue*) {
    result = RValue::Real(-1);
}
// Answers -1 like the first-notification query, so a script loop that runs until a negative answer
// ends at once.
void F_PushGetNextLocalNotification(RValue& result, CInstance*, CInstance*, int, RValue*) {
    result = RValue::Real(-1);
}
void F_PushCancelLocalNotification(RValue& result, CInstance*, CInstance*, int, RValue*) {
    result = RValue::Real(-1);
}

// One handler serves the whole family, so the message cannot tell which name was called. Queries
// get 0 too: win8_device_touchscreen_available reads as false.
void F_Win8NotSupported(RValue& result, CInstance*, CInstance*, int, RValue*) {
    ReleaseConsole.Output("Windows8 functionality not supported\n");
    result = RValue::Real(0);
}

}  // namespace

void InitPushFunctions() {
    DebugConsole.Output("InitPushFunctions...\n");
    AddBuiltinFunction("push_local_notification", F_PushLocalNotification, 4, false);
    AddBuiltinFunction("push_get_first_local_notification", F_PushGetFirstLocalNotification, 1,
                       false);
    AddBuiltinFunction("push_get_next_local_notification", F_PushGetNextLocalNotification, 1,
                       false);
    AddBuiltinFunction("push_cancel_local_notification", F_PushCancelLocalNotification, 1, false);
}

void InitWin8Functions() {
    struct Name {
        const char* name;
        int32_t argumentCount;
    };
    // The counts matter to registration alone, since the handler reads no argument:
    // win8_secondarytile_pin declares 8, win8_search_disable 0. The names are string literals, so
    // their pointers stay valid after this function returns.
    static const Name kNames[] = {
        {"win8_livetile_tile_notification", 4},
        {"win8_livetile_tile_clear", 0},
        {"win8_livetile_badge_notification", 1},
        {"win8_livetile_badge_clear", 0},
        {"win8_livetile_queue_enable", 1},
        {"win8_appbar_enable", 1},
        {"win8_appbar_add_element", 6},
        {"win8_appbar_remove_element", 1},
        {"win8_share_image", 3},
        {"win8_share_screenshot", 2},
        {"win8_share_file", 3},
        {"win8_share_url", 3},
        {"win8_share_text", 3},
        {"win8_settingscharm_add_entry", 2},
        {"win8_settingscharm_add_html_entry", 3},
        {"win8_settingscharm_add_xaml_entry", 4},
        {"win8_settingscharm_set_xaml_property", 4},
        {"win8_settingscharm_get_xaml_property", 3},
        {"win8_settingscharm_remove_entry", 1},
        {"win8_search_enable", 1},
        {"win8_search_disable", 0},
        {"win8_search_add_suggestions", 1},
        {"win8_device_touchscreen_available", 0},
        {"win8_secondarytile_pin", 8},
        {"win8_secondarytile_delete", 1},
        {"win8_secondarytile_badge_notification", 2},
        {"win8_livetile_notification_begin", 1},
        {"win8_livetile_notification_secondary_begin", 2},
        {"win8_livetile_notification_expiry", 1},
        {"win8_livetile_notification_tag", 1},
        {"win8_livetile_notification_text_add", 1},
        {"win8_livetile_notification_image_add", 1},
        {"win8_livetile_notification_end", 0},
    };
    for (const Name& n : kNames)
        AddBuiltinFunction(n.name, F_Win8NotSupported, n.argumentCount, false);
}
