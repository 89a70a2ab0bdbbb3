#include "engine/script/event_info.h"

#include <cstdio>

CurrentEventInfo g_CurrentEvent = {0, 0, 0};
int32_t g_CurrentActionNumber = 0;

const char* GetEventName(int32_t type, int32_t subtype) {
    static char s_name[512];
    switch (type) {
        case 0:
            return "Create Event";
        case 1:
            return "Destroy Event";
        case 2:
            std::snprintf(s_name, sizeof s_name, "Alarm Event for alarm %d", subtype);
            return s_name;
        case 3:
            std::snprintf(s_name, sizeof s_name, " Step Event%d", subtype);
            return s_name;
        case 8:
            return "Draw Event";
        case 14:
            return "PreCreate Event";
        default:
            return "<Unknown Event>";
    }
}

const char* Object_GetName(int32_t) {
    return "<undefined>";
}
const char* TimeLine_GetName(int32_t) {
    return "<undefined>";
}
