// What the error path and the built-in variables ask of the frame loop: the
// pending room code, clearing the input state, the save-area directory and
// the platform's game-exit hook. Room changes are in room_commands.h.
#pragma once

#include <cstdint>

// The code the main loop acts on after each frame: -1 nothing, a room index
// switches rooms, -100 ends the game, -200 restarts it, -300 loads the queued
// save, -400 stops the runner.
constexpr int32_t PENDING_ROOM_NONE = -1;
constexpr int32_t PENDING_ROOM_END_GAME = -100;
constexpr int32_t PENDING_ROOM_RESTART = -200;
constexpr int32_t PENDING_ROOM_LOAD_GAME = -300;
constexpr int32_t PENDING_ROOM_STOP_RUNNER = -400;
extern int32_t g_PendingRoomCode;

// The save-area directory, ending in "/".
const char* Runner_GetSaveDirectory();

// Clears all keyboard and mouse state (input_state.h).
void IO_Clear();
// Run when the game must stop after an aborting error; empty on this platform.
void Platform_OnGameExit();
