// The "Do The Work" step of the runner's start-up: load the game data,
// prepare the game and start it.
#pragma once

// Seeds the random generator (with the clock's wall time, or the seed the
// shell was given), runs LoadGameData and, on success, clears the
// declared-global flags, runs PrepareGame and then Run_Start. A failed load
// prints "Failed to load the game" and gives false; a failed preparation
// gives false after its own message.
bool LoadAndStartGame();
