// The "Do The Work" step of the runner's start-up: load the game data,
// prepare the game and start it.
#pragma once

#include <cstdint>
#include <optional>

// The preparation steps in order, each logged: extensions, the game's
// constants, scripts, timelines, objects, rooms and sounds; false at the
// first that fails (its message shown in the error window).
bool PrepareGame();

// Seeds the C library's random generator with the clock's wall time and,
// when a seed is given, the engine's generator with it (otherwise that keeps
// its state); runs LoadGameData and, on success, clears the declared-global flags,
// runs PrepareGame and then Run_Start. A failed load prints "Failed to load
// the game" and gives false; a failed preparation gives false after its own
// message.
bool LoadAndStartGame(std::optional<int32_t> seed = std::nullopt);
