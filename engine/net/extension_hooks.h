// What the registries and the game start and end ask of native extensions
// (stand-in until extensions are built in this folder: no extension package
// is loaded).
#pragma once

#include <cstdint>

// The id of the first extension function of that name, or -1.
int32_t Extension_FindFunctionId(const char* name);
// Each extension's initialisation (finalisation) function runs; false when one
// cannot be found. With no extension loaded there is nothing to run: true.
bool Extension_RunInitFunctions();
bool Extension_RunFinalFunctions();
