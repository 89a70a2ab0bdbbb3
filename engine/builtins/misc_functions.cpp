// InitMiscFunctions: the Misc family in its registration order. A name is
// registered only once its built-in exists, each in its place below, so the
// table positions of the names already there never move.
#include "engine/builtins/misc_builtins.h"
#include "engine/script/builtin_functions.h"

void InitMiscFunctions() {
    AddBuiltinFunction("event_inherited", F_EventInherited, 0, false);
    AddBuiltinFunction("event_perform", F_EventPerform, 2, false);
    AddBuiltinFunction("event_user", F_EventUser, 1, false);
    AddBuiltinFunction("event_perform_object", F_EventPerformObject, 3, false);

    // ---- The rest of the family follows here, in this order: ----
    // the external library calls (left out when started with "-steam"),
    // window_handle, window_device, the debug output and commands, alarm_set
    // and alarm_get, variables by name, the clipboard, the dates, and last
    // game_set_speed and game_get_speed.
}
