// The application's error window (stand-in until the application shell is
// built: no window exists yet, so the message is printed on the ErrorConsole;
// each shown message is kept so that tests can see what was shown).
#pragma once

#include <string>
#include <vector>

// Shows the error window with the message and returns when it is closed.
void ShowErrorWindowM(const char* message);

// Messages shown so far, oldest first, and their reset.
const std::vector<std::string>& ErrorWindow_Shown();
void ErrorWindow_ClearShown();
