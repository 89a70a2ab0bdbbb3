// Event and key names.
#include "engine/script/event_info.h"

#include <cstdio>

#include "engine/script/object.h"

// The zeros it starts with also read as a create event of object 0, so they cannot be taken to
// mean that no event is running.
CEventState EventState;

namespace {

constexpr const char* kUnknown = "<unknown>";

// A code paired with its text, since the codes have gaps and cannot index a plain array. Lookups
// hand out the name pointer itself, so it must point to text that lives as long as the program, as
// the literals below do.
struct NamedCode {
    int32_t code;
    const char* name;
};

// Scans from the front, so the tables need no sorting and the first of two equal codes would win.
// The result is never null and can go straight into a %s.
const char* FindName(const NamedCode* names, size_t count, int32_t code) {
    for (size_t i = 0; i < count; ++i) {
        if (names[i].code == code) return names[i].name;
    }
    return kUnknown;
}

// Codes in the gaps, such as 12 to 15, 20, 29 and 30, come out as "<unknown>". Each joystick 2
// code is the matching joystick 1 code plus 15: button 1 is 21 and 36.
constexpr NamedCode kMouseNames[] = {
    {0, "Left Button"},           {1, "Right Button"},
    {2, "Middle Button"},         {3, "No Button"},
    {4, "Left Pressed"},          {5, "Right Pressed"},
    {6, "Middle Pressed"},        {7, "Left Released"},
    {8, "Right Released"},        {9, "Middle Released"},
    {10, "Mouse Enter"},          {11, "Mouse Leave"},
    {16, "Joystick 1 Left"},      {17, "Joystick 1 Right"},
    {18, "Joystick 1 Up"},        {19, "Joystick 1 Down"},
    {21, "Joystick 1 Button 1"},  {22, "Joystick 1 Button 2"},
    {23, "Joystick 1 Button 3"},  {24, "Joystick 1 Button 4"},
    {25, "Joystick 1 Button 5"},  {26, "Joystick 1 Button 6"},
    {27, "Joystick 1 Button 7"},  {28, "Joystick 1 Button 8"},
    {31, "Joystick 2 Left"},      {32, "Joystick 2 Right"},
    {33, "Joystick 2 Up"},        {34, "Joystick 2 Down"},
    {36, "Joystick 2 Button 1"},  {37, "Joystick 2 Button 2"},
    {38, "Joystick 2 Button 3"},  {39, "Joystick 2 Button 4"},
    {40, "Joystick 2 Button 5"},  {41, "Joystick 2 Button 6"},
    {42, "Joystick 2 Button 7"},  {43, "Joystick 2 Button 8"},
    {50, "Glob Left Button"},     {51, "Glob Right Button"},
    {52, "Glob Middle Button"},   {53, "Glob Left Pressed"},
    {54, "Glob Right Pressed"},   {55, "Glob Middle Pressed"},
    {56, "Glob Left Released"},   {57, "Glob Right Released"},
    {58, "Glob Middle Released"}, {60, "Mouse Wheel Up"},
    {61, "Mouse Wheel Down"},
};

// User event n is code 10 + n, outside view n is 40 + n and boundary view n is 50 + n.
// EVENT_OTHER_ANIMATION_EVENT (59) has no entry, so its text ends in "<unknown>".
constexpr NamedCode kOtherNames[] = {
    {0, "Outside Room"},     {1, "Intersect Boundary"}, {2, "Game Start"},
    {3, "Game End"},         {4, "Room Start"},         {5, "Room End"},
    {6, "No More Lives"},    {7, "Animation End"},      {8, "End Of Path"},
    {9, "No More Health"},   {10, "User Defined 0"},    {11, "User Defined 1"},
    {12, "User Defined 2"},  {13, "User Defined 3"},    {14, "User Defined 4"},
    {15, "User Defined 5"},  {16, "User Defined 6"},    {17, "User Defined 7"},
    {18, "User Defined 8"},  {19, "User Defined 9"},    {20, "User Defined 10"},
    {21, "User Defined 11"}, {22, "User Defined 12"},   {23, "User Defined 13"},
    {24, "User Defined 14"}, {25, "User Defined 15"},   {30, "Close Button"},
    {40, "Outside View 0"},  {41, "Outside View 1"},    {42, "Outside View 2"},
    {43, "Outside View 3"},  {44, "Outside View 4"},    {45, "Outside View 5"},
    {46, "Outside View 6"},  {47, "Outside View 7"},    {50, "Boundary View 0"},
    {51, "Boundary View 1"}, {52, "Boundary View 2"},   {53, "Boundary View 3"},
    {54, "Boundary View 4"}, {55, "Boundary View 5"},   {56, "Boundary View 6"},
    {57, "Boundary View 7"}, {58, "Animation Update"},
};

// Searched only for sub-types from EVENT_OTHER_ASYNC_FIRST (60) up; 64 to 66 and anything past 75
// give "<unknown>".
constexpr NamedCode kAsyncNames[] = {
    {60, "Image Loaded"}, {61, "Sound Loaded"},    {62, "HTTP"},
    {63, "Dialog"},       {67, "Cloud"},           {68, "Networking"},
    {69, "Steam"},        {70, "Social"},          {71, "Push"},
    {72, "Save-Load"},    {73, "Audio Recording"}, {74, "Audio Playback"},
    {75, "System Event"},
};

// Holds only the keys that GetKeyName does not compute; an entry for a letter, a digit, 96 to 105
// or 112 to 123 would never be reached.
constexpr NamedCode kKeyNames[] = {
    {0, "<no key>"},   {1, "<any key>"},  {8, "<Backspace>"}, {9, "<Tab>"},
    {13, "<Enter>"},   {16, "<Shift>"},   {17, "<Ctrl>"},     {18, "<Alt>"},
    {27, "<Escape>"},  {32, "<Space>"},   {33, "<Page Up>"},  {34, "<Page Down>"},
    {35, "<End>"},     {36, "<Home>"},    {37, "<Left>"},     {38, "<Up>"},
    {39, "<Right>"},   {40, "<Down>"},    {45, "<Insert>"},   {46, "<Delete>"},
    {106, "Keypad *"}, {107, "Keypad +"}, {109, "Keypad -"},  {110, "Keypad ."},
    {111, "Keypad /"},
};

// Takes the length from the array type, so a table can grow without a count to update; it needs
// the array itself, not a pointer to it.
template <size_t N>
const char* Lookup(const NamedCode (&names)[N], int32_t code) {
    return FindName(names, N, code);
}

}  // namespace

// Tests the computed ranges first and leaves the rest to the table. Names from the table are
// literals that later calls do not overwrite.
const char* GetKeyName(int32_t key) {
    static char s_name[64];
    // Letter codes are the upper-case characters: 65 gives "A-key", while 97, a lower-case 'a',
    // falls in the keypad range below and gives "Keypad-1".
    if ((key >= '0' && key <= '9') || (key >= 'A' && key <= 'Z')) {
        std::snprintf(s_name, sizeof s_name, "%c-key", static_cast<char>(key));
        return s_name;
    }
    if (key >= 96 && key <= 105) {
        std::snprintf(s_name, sizeof s_name, "Keypad-%d", key - 96);
        return s_name;
    }
    // Code 122 gives 122 - 111 = 11, so "F11".
    if (key >= 112 && key <= 123) {
        std::snprintf(s_name, sizeof s_name, "F%d", key - 111);
        return s_name;
    }
    return Lookup(kKeyNames, key);
}

const char* GetEventName(int32_t type, int32_t subtype) {
    // Separate from the buffer in GetKeyName, whose text is still being read while this one is
    // written.
    static char s_name[512];
    switch (type) {
        case EVENT_CREATE:
            return "Create Event";
        case EVENT_DESTROY:
            return "Destroy Event";
        case EVENT_ALARM:
            std::snprintf(s_name, sizeof s_name, "Alarm Event for alarm %d", subtype);
            return s_name;
        case EVENT_STEP:
            std::snprintf(s_name, sizeof s_name, " Step Event%d", subtype);
            return s_name;
        case EVENT_COLLISION: {
            // Named with the step event's words and the other object's name.
            const char* other = Object_GetName(subtype);
            // Object_GetName returns null for an object without a name, and a null for %s is
            // undefined behaviour, so an empty text stands in.
            std::snprintf(s_name, sizeof s_name, " Step Event%s", other ? other : "");
            return s_name;
        }
        case EVENT_KEYBOARD:
            std::snprintf(s_name, sizeof s_name, "Keyboard Event for %s Key", GetKeyName(subtype));
            return s_name;
        case EVENT_MOUSE:
            std::snprintf(s_name, sizeof s_name, "Mouse Event for %s",
                          Lookup(kMouseNames, subtype));
            return s_name;
        case EVENT_OTHER:
            // Splits one event type between two tables: sub-type 62 gives "Async Event: HTTP", 7
            // gives "Other Event: Animation End".
            if (subtype >= EVENT_OTHER_ASYNC_FIRST) {
                std::snprintf(s_name, sizeof s_name, "Async Event: %s",
                              Lookup(kAsyncNames, subtype));
            } else {
                std::snprintf(s_name, sizeof s_name, "Other Event: %s",
                              Lookup(kOtherNames, subtype));
            }
            return s_name;
        // The sub-type is not shown, so a GUI draw (64) reads the same as a normal one.
        case EVENT_DRAW:
            return "Draw Event";
        case EVENT_KEYPRESS:
            std::snprintf(s_name, sizeof s_name, "Key Press Event for %s Key", GetKeyName(subtype));
            return s_name;
        case EVENT_KEYRELEASE:
            std::snprintf(s_name, sizeof s_name, "Key Release Event for %s Key",
                          GetKeyName(subtype));
            return s_name;
        case EVENT_PRECREATE:
            return "PreCreate Event";
        // Trigger, clean-up and gesture events and timeline moments end here too.
        default:
            return "<Unknown Event>";
    }
}
