// The event being run, as error reports name it (stand-in until event
// dispatch, object definitions and timelines are built in this folder).
#pragma once

#include <cstdint>

// Event type of a timeline moment; the object index then holds the timeline
// and the sub-type the moment's step.
constexpr int32_t EVENT_TIMELINE_MOMENT = 100000;

struct CurrentEventInfo {
    int32_t objectIndex;
    int32_t eventType;
    int32_t eventSubtype;
};
extern CurrentEventInfo g_CurrentEvent;
// Nothing changes it from 0; reports print it plus 1.
extern int32_t g_CurrentActionNumber;

// Long event names ("Create Event", " Step Event0", ...): only the forms that
// need no other table; the rest read "<Unknown Event>" until events exist.
const char* GetEventName(int32_t type, int32_t subtype);
// "<undefined>" until object definitions and timelines exist.
const char* Object_GetName(int32_t index);
const char* TimeLine_GetName(int32_t index);
