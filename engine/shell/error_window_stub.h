// The application's error window (stand-in, replaced by the window of the
// application shell when it is built in this folder): no window exists yet,
// so the message is printed on the error console.
#pragma once

// Shows the error window with the message and returns when it is closed.
void ShowErrorWindowM(const char* message);
