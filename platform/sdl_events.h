// SDL's event queue, one per process, and its one pump, shared by the back
// ends on SDL. A pump gathers the desktop's events into the queue and, in
// the same call, updates the opened controllers and finds the ones attached
// or gone (their hot-plug events stay on, so SDL keeps doing this).
// The video back end pumps once at the start of each drain of the queue;
// the gamepad back end reads the state the last pump left, and pumps itself
// only when nothing has pumped since its last read (no window).
//
// Main thread only.
#pragma once

#include <cstdint>

struct CSdlEventPump {
    uint64_t pumps = 0;  // pumps so far
};
extern CSdlEventPump SdlEventPump;

void SdlEvents_Pump();
// Drops the controller and joystick events from the queue: their state is
// read, never their events, and a process without a window drains nothing.
void SdlEvents_DropDeviceEvents();
