// What the game-code harness answers at the built-in boundary, installed
// between the header scan (which registers the built-in families) and the
// binding of the compiled game:
//   - the operating system: full screen, window width, os_is_paused for one
//     step, the window's size and pointer, the gamepads (slots, descriptions,
//     axis and button counts, axes, buttons; thresholds are logged);
//   - the keyboard built-ins from the engine's input state, where no family
//     registers them yet;
//   - forced results for random, irandom and choose, taken in queue order
//     (the real generator once a queue is empty);
//   - recorders: each call of the drawing, texture, room, cursor and audio
//     built-ins is logged as "name arg arg ..."; audio_is_playing answers
//     from the sounds played and not stopped (a test may change the set);
//     the vertex, model, light and projection built-ins (and the 2D draw
//     state the recorders leave out) are logged on
//     request;
//   - os_type, which a test may set.
#pragma once

#include <cstdint>
#include <deque>
#include <set>
#include <string>
#include <vector>

struct HarnessPad {
    bool connected = false;
    std::string description;
    double axes[4] = {};  // left h, left v, right h, right v
    std::set<int32_t> down, wasDown;
    int32_t axisCount = 4, buttonCount = 16;
    // Reads of the pad answered before it disconnects, part way through a
    // step (-1: it stays).
    int32_t readsLeft = -1;
};

struct CHarnessAnswers {
    bool fullScreen = false;
    double windowWidth = 1280, windowHeight = 720;
    double mouseX = 0, mouseY = 0;  // window_mouse_get_x / _y
    bool pausedNextStep = false;    // os_is_paused answers true in the next step
    bool paused = false;            // ... the step being run
    bool padSupported = true;       // gamepad_is_supported
    int32_t padSlots = 4;           // gamepad_get_device_count
    HarnessPad pads[12];
    std::deque<double> forcedRandom, forcedIrandom, forcedChoose;
    std::set<int32_t> playing;  // sounds audio_is_playing answers true for
    std::vector<std::string> calls;
    // The vertex, legacy model, light and projection built-ins are logged
    // too while this is on (HarnessAnswers_RecordRendering); a build's
    // vertices are logged at its vertex_end as the writer calls that make
    // them, whichever way they were written.
    bool recordRendering = false;
    double osType = 1;             // what os_type reads
    double osVersion = 167833600;  // what os_version reads: 10.15.0
};
extern CHarnessAnswers HarnessAnswers;

// Gamepad codes of the runtime (gp_face1 ... gp_axisrv).
constexpr int32_t kPadFace1 = 32769, kPadFace2 = 32770, kPadSelect = 32777, kPadStart = 32778,
                  kPadUp = 32781, kPadDown = 32782, kPadLeft = 32783, kPadRight = 32784,
                  kPadAxisLH = 32785, kPadAxisLV = 32786;

// Fresh answers and the built-ins registered or replaced. For a drawn game
// the engine's own drawing, texture, room and window built-ins stay (the
// recorders and the window answers stand in only where no family registers
// the name).
void HarnessAnswers_Install(bool drawn = false);
// Before each step: the buttons' pressed and released edges, os_is_paused.
void HarnessAnswers_BeginStep();
// After each step: the buttons' state becomes the previous one.
void HarnessAnswers_EndStep();
// The logged calls whose text starts with the prefix.
std::vector<std::string> HarnessAnswers_Calls(const std::string& prefix);
// Logs the vertex, legacy model, light and projection built-ins from now on.
void HarnessAnswers_RecordRendering();
