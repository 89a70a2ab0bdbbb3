// The main tick and the game step.
//
// One tick is one display frame: wait until the frame is due (the current
// room's speed, or the game speed in the layer format), tick the sound, run
// one game step between Start_Frame and End_Frame, then act on the pending
// room code: -1 nothing, a room index switches rooms, -100 ends the game,
// -200 restarts it, -300 loads the queued save, -400 stops the runner. A code
// that names no room, or any other negative code, stops the runner with a
// message.
//
// One game step runs its phases in a fixed order: garbage collection, render
// states, a queued game load, input, previous positions and animation, layer
// animation, begin step, network and Steam, timelines, alarms, keyboard, an
// empty input phase, mouse, step, motion, other, asynchronous results,
// collisions, end step, particles, removal of destroyed instances and
// drawing, background scrolling. After each phase from begin step to end step
// the queued list changes are applied and the step ends at once when a room
// change is pending.
//
// Main thread only.
#pragma once

#include <cstdint>

// The shell's entry, once per timer callback: MainTick.
int32_t Runner_Tick();
// One frame; returns the frame rate in effect (60 without a room, or when
// the game has just ended).
int32_t MainTick();
// The frame of a tick after its wait: the display reset a built-in asked for
// (full screen, display settings) first, then the frame begun, one game
// step, the virtual buttons, and the frame ended, marked to be shown unless
// a room change is pending or drawing is off. The room change itself is left
// to the caller.
void RunFrame();
// One game step.
void DoAStep();
// Applies the three instance queues: reactivations, object changes, then
// depth changes.
void UpdateActiveLists();
// Files every queued instance again by its depth (after the instances of
// its own depth) in queue order; deactivated ones stay where they are.
void ApplyDepthChanges();
