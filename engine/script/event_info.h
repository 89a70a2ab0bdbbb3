// Event types and sub-types, the event being run (the state error reports
// and the event built-in variables read), and the texts that name events
// and keys in messages.
#pragma once

#include <cstdint>

enum : int32_t {
    EVENT_CREATE = 0,
    EVENT_DESTROY = 1,
    EVENT_ALARM = 2,        // sub-type: the alarm, 0-11
    EVENT_STEP = 3,         // sub-types below
    EVENT_COLLISION = 4,    // sub-type: the other object's index
    EVENT_KEYBOARD = 5,     // sub-type: key code
    EVENT_MOUSE = 6,        // sub-type: mouse event (see GetEventName)
    EVENT_OTHER = 7,        // sub-types below
    EVENT_DRAW = 8,         // sub-types below
    EVENT_KEYPRESS = 9,     // sub-type: key code
    EVENT_KEYRELEASE = 10,  // sub-type: key code
    EVENT_TRIGGER = 11,
    EVENT_CLEANUP = 12,
    EVENT_GESTURE = 13,
    EVENT_PRECREATE = 14,
    EVENT_TYPE_COUNT = 15,
};
enum : int32_t {
    EVENT_STEP_NORMAL = 0,
    EVENT_STEP_BEGIN = 1,
    EVENT_STEP_END = 2,
};
enum : int32_t {
    EVENT_OTHER_OUTSIDE = 0,
    EVENT_OTHER_BOUNDARY = 1,
    EVENT_OTHER_GAME_START = 2,
    EVENT_OTHER_GAME_END = 3,
    EVENT_OTHER_ROOM_START = 4,
    EVENT_OTHER_ROOM_END = 5,
    EVENT_OTHER_NO_MORE_LIVES = 6,
    EVENT_OTHER_ANIMATION_END = 7,
    EVENT_OTHER_END_OF_PATH = 8,
    EVENT_OTHER_NO_MORE_HEALTH = 9,
    EVENT_OTHER_USER0 = 10,  // user events 0-15: 10-25
    EVENT_OTHER_ANIMATION_UPDATE = 58,  // a skeleton posed for its instance
    EVENT_OTHER_ANIMATION_EVENT = 59,   // an event of a skeleton's animation
    EVENT_OTHER_ASYNC_FIRST = 60,
    EVENT_OTHER_ASYNC_LAST = 75,
};
enum : int32_t {
    EVENT_DRAW_NORMAL = 0,
    EVENT_DRAW_GUI = 64,
    EVENT_DRAW_BEGIN = 72,
    EVENT_DRAW_END = 73,
    EVENT_DRAW_GUI_BEGIN = 74,
    EVENT_DRAW_GUI_END = 75,
    EVENT_DRAW_PRE = 76,
    EVENT_DRAW_POST = 77,
};

// Event type of a timeline moment; the object index then holds the timeline
// and the sub-type the moment's step.
constexpr int32_t EVENT_TIMELINE_MOMENT = 100000;

struct CurrentEventInfo {
    int32_t objectIndex;
    int32_t eventType;
    int32_t eventSubtype;
};
// The event module's record.
struct CEventState {
    // Valid while an event runs; dispatch restores it on return.
    CurrentEventInfo current = {0, 0, 0};
    // Nothing changes it from 0; reports print it plus 1.
    int32_t actionNumber = 0;
};
extern CEventState EventState;

// "Create Event", " Step Event0", "Keyboard Event for <Enter> Key" ...
// Formatted names share one buffer that the next call overwrites.
const char* GetEventName(int32_t type, int32_t subtype);
// "<Enter>", "A-key", "F11", "Keypad-3" ...; "<unknown>" for other codes.
// Formatted names share one buffer that the next call overwrites.
const char* GetKeyName(int32_t key);
