// What the application shell gives the modules below it: the error window,
// the dialog panels, the window glue, and the OS and gamepad services of the
// frame loop. And the shell's reset.
#pragma once

void Shell_Install();
// The runner keys, the shell's events, its panels, its text entry and its
// message window as a fresh process has them.
void Shell_Reset();
