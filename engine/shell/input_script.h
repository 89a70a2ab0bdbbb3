// Scripted input (--input=FILE): input events by game step, fed through the
// same view input block the window fills, so that headless runs can be
// played. One event a line; "#" starts a comment; blank lines are skipped:
//
//   STEP key down|up NAME         a key by name ("left", "space", "a", "f5",
//                                  "vk_right") or by code ("#65")
//   STEP mouse move X Y           pointer to (X, Y), window pixels
//   STEP mouse down|up BUTTON     left, right or middle, at the pointer
//   STEP wheel up|down
//   STEP pad DEVICE down|up BUTTON a gamepad button (device 0-11, button 0-31)
//   STEP pad DEVICE axis AXIS VALUE a gamepad axis (axis 0-5) to VALUE, -1..1
//
// STEP counts from 1 (the first game step); an event is fed just before its
// step runs. Lines must come in step order. A bad line (or one whose step
// goes back) is left out and named; the others play. A file larger than
// 4 MB, a folder or a file that is not text is refused as a whole.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

enum class InputScriptKind : int32_t {
    KeyDown,
    KeyUp,
    MouseMove,
    MouseDown,
    MouseUp,
    Wheel,
    Pad,
    PadAxis
};

struct InputScriptEvent {
    int64_t step = 0;
    InputScriptKind kind = InputScriptKind::KeyDown;
    int32_t a = 0;      // key, x, button, wheel direction (+1 up, -1 down), pad device
    int32_t b = 0;      // y, pad button
    bool down = false;  // pad buttons
    float value = 0;    // pad axes
};

// What the gamepad layer offers scripted input; an empty entry drops pad
// events with a message.
struct CInputScriptHooks {
    void (*padButton)(int32_t device, int32_t button, bool down) = nullptr;
    void (*padAxis)(int32_t device, int32_t axis, float value) = nullptr;
};
extern CInputScriptHooks InputScriptHooks;

// Parses the script text into the events of its good lines. False when a
// line is bad, with *error naming each bad line ("line N: why"), one a line.
bool InputScript_Parse(const std::string& text, std::vector<InputScriptEvent>* events,
                       std::string* error);
// Reads and parses the file. False when it cannot be read (no events) or
// has bad lines (the good lines' events); *error names the file with each
// problem, one a line.
bool InputScript_Load(const std::string& path, std::vector<InputScriptEvent>* events,
                      std::string* error);
// The virtual key of a key name; -1 for an unknown name.
int32_t InputScript_KeyCode(const std::string& name);
// Feeds every event from *next on whose step is at most step; *next moves past them.
void InputScript_Feed(const std::vector<InputScriptEvent>& events, size_t* next, int64_t step);
