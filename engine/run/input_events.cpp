#include "engine/run/input_events.h"

void HandleKeyboard() {}
void HandleMouse() {}
void Gesture_FreeAll() {}
