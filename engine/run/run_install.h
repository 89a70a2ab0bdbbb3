// What the frame loop gives the modules below it: its instance queues,
// whether a room change is pending, and the clearing of input and the stop
// of the runner after an aborting error.
#pragma once

void Run_Install();
