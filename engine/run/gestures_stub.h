// The touch-gesture recogniser as the mouse phase and shutdown drive it
// (stand-in until the recogniser is built in this folder: no gesture is
// recognised, so no gesture event is raised).
#pragma once

// The recogniser's step at the start of the mouse phase.
void Gesture_Update();
// Shutdown: the gestures and their queued events freed.
void Gesture_FreeAll();
