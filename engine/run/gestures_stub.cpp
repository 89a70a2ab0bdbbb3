/*
 * Gives callers a gesture step and shutdown that do nothing.
 */
#include "engine/run/gestures_stub.h"

void Gesture_Update() {}
void Gesture_FreeAll() {}
