// What the process does when the X server it draws on goes away (killed,
// crashed, its connection cut): Xlib's own answer is exit(), and at exit
// the engine's static state closes the window through SDL, which waits on
// the dead connection for an event that never comes, spinning for ever.
#pragma once

// Replaces Xlib's connection-loss handler with one that says "the display
// was lost" on standard error, flushes every open stdio stream (the log
// files) and ends the process with status 1 without running the exit
// handlers or static destructors, none of which can finish on a dead
// connection. Saves are already on disk: each is written when it is closed.
// Idempotent; process-wide, as Xlib's handler is.
void X11_EndOnDisplayLoss();
