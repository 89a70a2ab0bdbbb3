// What the application shell gives the modules below it: the error window,
// and the OS and gamepad services of the frame loop.
#pragma once

void Shell_Install();
