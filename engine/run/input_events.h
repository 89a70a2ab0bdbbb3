// The keyboard and mouse phases of the game step: the input state turned
// into object events.
//
// HandleKeyboard: for keys 8-255 ascending, keyboard (5, key) while down or
// pressed and key press (9, key) when pressed; key release (10, key) when
// released; then the any-key (1) or no-key (0) event of each of the three
// types, every step.
//
// HandleMouse: the gesture recogniser's step, then on device 0 the held,
// pressed and released blocks (pressed first in the layer format), each
// button's local event (only instances under the mouse, precise test) and
// its global ones; no-button (local) when nothing is held or pressed; then
// mouse enter and leave, then the wheel.
//
// Every dispatch takes a stamp from the event-pass counter: instances made
// during it, destroyed or deactivated ones get nothing.
#pragma once

#include <cstdint>

enum : int32_t {
    EV_LEFT_BUTTON = 0,
    EV_NO_BUTTON = 3,
    EV_LEFT_PRESS = 4,
    EV_LEFT_RELEASE = 7,
    EV_MOUSE_ENTER = 10,
    EV_MOUSE_LEAVE = 11,
    EV_GLOBAL_PRESS = 12,
    EV_GLOBAL_RELEASE = 13,
    EV_GLOBAL_LEFT_BUTTON = 50,
    EV_GLOBAL_LEFT_PRESS = 53,
    EV_GLOBAL_LEFT_RELEASE = 56,
    EV_MOUSE_WHEEL_UP = 60,
    EV_MOUSE_WHEEL_DOWN = 61,
};

void HandleKeyboard();
void HandleMouse();

// Event (type, subtype) for every instance of the objects listed for it, in
// list order, with the instance as other.
void Input_DispatchAll(int32_t type, int32_t subtype);
