// The platform family's fixed answers: the services of other platforms
// (advertising, ratings, Facebook, tiles, analytics, consoles) that answer
// with a value of their own and do nothing else here.
#include <cstring>

#include "engine/builtins/platform/platform_builtin_parts.h"
#include "engine/data/game_header.h"
#include "engine/runtime/console.h"
#include "engine/runtime/string_values.h"
#include "engine/runtime/timing.h"
#include "engine/script/builtin_args.h"
#include "engine/script/builtin_functions.h"
#include "engine/script/error_report.h"
#include "engine/shell/os_info.h"

namespace {

constexpr int32_t kAdSlots = 5;
constexpr char kWinphoneLine[] = "Windows Phone functionality not supported on this platform\n";

// True for a slot 0-4; otherwise the advertising error is raised.
bool AdSlotValid(RValue* args, int n) {
    const int32_t slot = GetArgInt32(args, n);
    if (slot >= 0 && slot < kAdSlots) return true;
    RaiseError("Illegal advertising slot number", false);
    return false;
}

// The argument each tile function names in its wrong-arguments line.
struct TileArgument {
    const char* name;
    const char* argument;
};
constexpr TileArgument kTileArguments[] = {
    {"winphone_tile_title", "title"},
    {"winphone_tile_back_title", "title"},
    {"winphone_tile_back_content", "content"},
    {"winphone_tile_back_content_wide", "content"},
    {"winphone_tile_front_image", "filename"},
    {"winphone_tile_front_image_small", "filename"},
    {"winphone_tile_front_image_wide", "filename"},
    {"winphone_tile_back_image", "filename"},
    {"winphone_tile_back_image_wide", "filename"},
    {"winphone_tile_icon_image", "filename"},
    {"winphone_tile_small_icon_image", "filename"},
    {"winphone_tile_small_background_image", "filename"},
};

const char* RunningName() {
    return BuiltinFunctions.current ? BuiltinFunctions.current->name : "";
}

// One string argument gives the not-supported line; otherwise the function's
// own wrong-arguments line, for the functions that have one.
void PrintTileLine(int argc, RValue* args) {
    const char* name = RunningName();
    const bool oneString = argc == 1 && args[0].Kind() == VALUE_STRING;
    for (const TileArgument& t : kTileArguments) {
        if (std::strcmp(t.name, name) != 0 || oneString) continue;
        ReleaseConsole.Output("incorrect arguments to %s( %s )\n", t.name, t.argument);
        return;
    }
    ReleaseConsole.Output("%s", kWinphoneLine);
}

}  // namespace

PLATFORM_BUILTIN(F_PlatformNothing) {}

PLATFORM_BUILTIN(F_PlatformZero) {
    result = RValue::Real(0.0);
}

PLATFORM_BUILTIN(F_PlatformOne) {
    result = RValue::Real(1.0);
}

PLATFORM_BUILTIN(F_PlatformEmpty) {
    SetStringValue(&result, "");
}

PLATFORM_BUILTIN(F_ConsolePlatform) {
    result = RValue::Real(-1.0);
}

PLATFORM_BUILTIN(F_UrlGetDomain) {
    SetStringValue(&result, "localhost");
}

PLATFORM_BUILTIN(F_FacebookStatus) {
    SetStringValue(&result, "IDLE");
}

PLATFORM_BUILTIN(F_AdsDisable) {
    if (argc > 0) AdSlotValid(args, 0);
}

PLATFORM_BUILTIN(F_AdsDisplaySize) {
    result = RValue::Real(0.0);
    if (argc > 0) AdSlotValid(args, 0);
}

PLATFORM_BUILTIN(F_AdsMove) {
    if (argc > 2) AdSlotValid(args, 2);
}

// Microseconds since the runner's time base.
PLATFORM_BUILTIN(F_GetTimer) {
    result = RValue::Real(static_cast<double>(Timing_Time()));
}

PLATFORM_BUILTIN(F_GetPlatform) {
    result = RValue::Real(OS_GetType());
}

PLATFORM_BUILTIN(F_GetConfig) {
    SetStringValue(&result, Header_Info().configName.c_str());
}

PLATFORM_BUILTIN(F_AnalyticsEventExt) {
    // Pairs after the name: a string key and a number; an unpaired last
    // argument is ignored.
    for (int i = 1; i + 1 < argc; i += 2) {
        const uint32_t value = args[i + 1].Kind();
        if (args[i].Kind() != VALUE_STRING || (value != VALUE_REAL && value != VALUE_INT32 &&
                                               value != VALUE_INT64 && value != VALUE_BOOL)) {
            ShowErrorMessage("malformed analytics parameter must be string, number pair", false);
            return;
        }
    }
}

PLATFORM_BUILTIN(F_WinphoneTile) {
    PrintTileLine(argc, args);
    result = RValue::Real(0.0);
}

PLATFORM_BUILTIN(F_WinphoneTileKeep) {
    ReleaseConsole.Output("%s", kWinphoneLine);
}

PLATFORM_BUILTIN(F_WinphoneCycleImages) {
    result = RValue::Real(0.0);
    if (argc >= 1 && argc <= 9 && args[0].Kind() == VALUE_STRING) {
        ReleaseConsole.Output("%s", kWinphoneLine);
        return;
    }
    ReleaseConsole.Output(
        "incorrect arguments to winphone_tile_cycle_images( filename1, filename2, ... up to "
        "filename9 )\n");
    RaiseError("Illegal argument count", false);
}
