// What the application shell gives the modules below it: the error window,
// the dialog panels, the window glue, and the OS and gamepad services of the
// frame loop.
#pragma once

void Shell_Install();
