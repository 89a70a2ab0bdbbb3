// Scenario runs: --room=NAME goes to a room after the first step of the first
// room, as room_goto would, and --global=NAME=VALUE sets game globals while
// that switch is between the first room's end events and NAME's start, so
// the first room's own room-end code cannot overwrite them. A room the game
// does not have, or a global its code does not use, stops the run with
// status 2. Main thread only.
#pragma once

#include <string>
#include <vector>

#include "engine/run/runner_options.h"

struct ScenarioOptions {
    std::string room;                     // empty: no scenario
    std::vector<ScenarioGlobal> globals;  // applied as the room starts
};

// Installs the frame-loop hooks of the scenario (nothing when no room is
// named); Scenario_Uninstall takes them out again.
void Scenario_Install(const ScenarioOptions& options);
void Scenario_Uninstall();
