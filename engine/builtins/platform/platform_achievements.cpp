// Achievements and cloud saves. No achievement or cloud service exists on
// this platform: the built-ins check their arguments and answer with their
// fixed values; nothing is posted or stored.
#include "engine/builtins/platform/platform_builtin_parts.h"
#include "engine/runtime/console.h"
#include "engine/runtime/memory_manager.h"
#include "engine/script/builtin_args.h"
#include "engine/script/error_report.h"
#include "engine/shell/achievement_cache.h"
#include "engine/support/async_requests.h"
#include "engine/support/save_area.h"

namespace {

bool IsNumber(const RValue& v) {
    const uint32_t k = v.Kind();
    return k == VALUE_REAL || k == VALUE_INT32 || k == VALUE_INT64 || k == VALUE_BOOL;
}

// Two arguments, else the count error; false when the call stops.
bool TwoArguments(int argc) {
    if (argc == 2) return true;
    RaiseError("Illegal argument count", false);
    return false;
}

}  // namespace

PLATFORM_BUILTIN(F_AchievementAvailable) {
    result = RValue::Real(AchievementCache.available ? 1.0 : 0.0);
}

// achievement_post, achievement_increment, achievement_post_score: a name and
// a number.
PLATFORM_BUILTIN(F_AchievementPost) {
    result = RValue::Real(0.0);
    if (!TwoArguments(argc)) return;
    if (args[0].Kind() != VALUE_STRING || !IsNumber(args[1]))
        RaiseError("Illegal argument type", false);
}

PLATFORM_BUILTIN(F_AchievementEvent) {
    ReleaseConsole.Output("Calling F_Zeko_AchievementEvent\n");
    result = RValue::Real(0.0);
}

// The answer is the request id counter as it stands; no request is made.
PLATFORM_BUILTIN(F_CloudFileSave) {
    result = RValue::Real(0.0);
    if (!TwoArguments(argc)) return;
    if (args[0].Kind() != VALUE_STRING && args[1].Kind() != VALUE_STRING) {
        RaiseError("Illegal argument type", false);
        return;
    }
    const char* name = GetArgString(args, 0);
    int64_t length = 0;
    void* text = nullptr;
    char path[2048] = {};
    if (SaveFileExists(name)) {
        text = ReadSaveFile(name, &length);
        if (!text) MakeSaveAreaPath(path, sizeof path, name);
    } else if (BundleFileExists(name)) {
        text = ReadBundleFile(name, &length);
        if (!text) MakeBundlePath(path, sizeof path, name);
    } else {
        ReleaseConsole.Output("ERROR!!! :: Failed to open file: %s\n", name ? name : "");
        return;
    }
    // A file found but not read is named by the path it was read from.
    if (!text) {
        ReleaseConsole.Output("ERROR!!! :: Failed to open file: %s\n", path);
        return;
    }
    MemoryManager::Free(text);
    result = RValue::Real(AsyncRequest_CurrentId());
}

PLATFORM_BUILTIN(F_CloudStringSave) {
    result = RValue::Real(0.0);
    if (!TwoArguments(argc)) return;
    if (args[0].Kind() != VALUE_STRING && args[1].Kind() != VALUE_STRING) {
        RaiseError("Illegal argument type", false);
        return;
    }
    result = RValue::Real(AsyncRequest_CurrentId());
}

PLATFORM_BUILTIN(F_CloudSynchronise) {
    result = RValue::Real(AsyncRequest_CurrentId());
}
