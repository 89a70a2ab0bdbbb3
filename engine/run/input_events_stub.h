// The keyboard, mouse and gesture phases of the game step (stand-in until
// they are built in this folder: no input reaches the runner yet, so there is
// nothing to dispatch).
#pragma once

// The keyboard phase: keyboard, key-press and key-release events.
void HandleKeyboard();
// The mouse phase with gestures.
void HandleMouse();
// Shutdown: the touch-gesture records are freed.
void Gesture_FreeAll();
