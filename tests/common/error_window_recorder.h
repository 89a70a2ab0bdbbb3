// The error window as tests see it: every text the engine shows in its error
// window is printed on the error console, as the application's window does,
// and kept, so that a test can check what was shown.
#pragma once

#include <string>
#include <vector>

// Puts the recording window in place of the application's (the tests' main
// does this once, after the engine's hooks are installed).
void ErrorWindowRecorder_Install();

// Texts shown so far, oldest first, and their reset.
const std::vector<std::string>& ErrorWindow_Shown();
void ErrorWindow_ClearShown();
