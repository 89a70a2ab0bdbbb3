// Two families of built-ins for services this platform does not have, kept so
// that scripts written for other platforms run: local push notifications
// ("Shaders.." step) and the Windows 8 features ("Zeko.." step). They answer
// with fixed values; some write a line saying so to the log console.
#pragma once

// Announces itself on the debug console, then registers the four push names.
void InitPushFunctions();
// Registers the Windows 8 names, all on one function.
void InitWin8Functions();
