/*
 * Keeps one set of switches for the whole process, handed out by mutable reference.
 */
#include "engine/run/runner_switches.h"

namespace {
RunnerSwitches g_switches;
}

RunnerSwitches& Runner_Switches() {
    return g_switches;
}

void Runner_ResetSwitches() {
    g_switches = RunnerSwitches{};
}
