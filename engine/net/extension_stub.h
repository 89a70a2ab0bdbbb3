// Stand-in for native extensions, replaced when they are built in this
// folder: no extension package is loaded.
#pragma once

#include <cstdint>

// The extension step of the game's preparation; with none loaded, true.
bool Extension_Prepare();
// The id of the first extension function of that name, or -1.
int32_t Extension_FindFunctionId(const char* name);
// Each extension's initialisation (finalisation) function runs; false when one
// cannot be found. With no extension loaded there is nothing to run: true.
bool Extension_RunInitFunctions();
bool Extension_RunFinalFunctions();
