// The keyboard and mouse state that the built-in variables read and write
// (stand-in until input is built in this folder): the key held, the last key
// and character, the typed string and, per mouse device 0-9, the button held
// and the last button pressed.
#pragma once

#include <cstdint>

int32_t IO_GetCurrentKey();
// Kept when the key, taken as unsigned, is below 256.
void IO_SetCurrentKey(int32_t key);
int32_t IO_GetLastKey();
void IO_SetLastKey(int32_t key);
uint16_t IO_GetLastChar();
void IO_SetLastChar(uint16_t character);
// The typed string as UTF-8, in a process-wide buffer the next call reuses.
const char* IO_GetKeyboardString();
// Replaces the typed string with the characters of the text, at most 1024;
// null or empty text empties it.
void IO_SetKeyboardString(const char* text);
// Button held / last pressed on a device; 0 for none or an unknown device.
int32_t IO_GetMouseButton(int32_t device);
int32_t IO_GetMouseLastButton(int32_t device);
// Kept for devices 0-9 and buttons 1-3; anything else is ignored.
void IO_SetMouseButton(int32_t button, int32_t device);
void IO_SetMouseLastButton(int32_t button, int32_t device);

// The input layer's life cycle as the frame loop drives it. Nothing feeds
// input to the runner yet, so these keep the state as it is.
// Clears all keyboard and mouse state.
void IO_Clear();
// Start-up ("IO Init"): everything IO_Clear clears.
void IO_Init();
// The input phase of every game step.
void IO_Update();
// After every game step: the visible virtual buttons are drawn.
void IO_DrawVirtualButtons();
// Room end: the virtual buttons of the room are freed.
void IO_FreeAllVirtualButtons();
// Shutdown.
void IO_End();
