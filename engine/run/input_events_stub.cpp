/*
 * Gives the input phases and the gesture shutdown empty bodies, so calling them changes nothing.
 */
#include "engine/run/input_events_stub.h"

void HandleKeyboard() {}
void HandleMouse() {}
void Gesture_FreeAll() {}
