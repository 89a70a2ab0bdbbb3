// The runner's window on Mesa's off-screen context, for tests that start a
// game as the runner does with --video=egl.
#pragma once

#include <cstdint>
#include <string>

// On a fresh engine (Modules_Reset), after the header scan and before the
// game's data: the off-screen window opened at the header's size, then the
// device and the resources' textures, and the header's window options given
// to the shell's window record, as the shell starts the runner. False with a
// reason.
bool OffscreenRunner_Open(std::string* error);
// A fresh engine (Modules_Reset) while the context still lives, then the
// window closed; the engine is left without video.
void OffscreenRunner_Close();
// What the off-screen window was last told: full screen or not.
bool OffscreenRunner_FullScreen();
// Lets the game switch the window to full screen, as a data file whose
// header allows it does, or refuses it as one whose header does not.
void OffscreenRunner_AllowFullScreenSwitch();
void OffscreenRunner_RefuseFullScreenSwitch();
// The off-screen window's screen (by default the size it opened at).
void OffscreenRunner_SetScreen(int32_t width, int32_t height);
