// The "Do The Work" step of the runner's start-up (stand-in until the frame
// loop is built in this folder): load the game data, then prepare the game.
#pragma once

// Seeds the random generator with the time, runs LoadGameData and, on
// success, clears the declared-global flags and runs PrepareGame. A failed
// load prints "Failed to load the game" and gives false.
bool LoadAndStartGame();
