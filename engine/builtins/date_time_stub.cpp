// Current date (stand-in until the date built-ins are built in this folder).
#include "engine/builtins/date_time_stub.h"

namespace {
bool g_useUTC = false;
}

struct tm Date_GetCurrentTm() {
    const time_t now = time(nullptr);
    struct tm broken = {};
    if (g_useUTC) {
        gmtime_r(&now, &broken);
    } else {
        localtime_r(&now, &broken);
    }
    return broken;
}

void Date_SetUseUTC(bool utc) {
    g_useUTC = utc;
}
