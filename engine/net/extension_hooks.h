// What the registries ask of native extensions (stand-in until extensions are
// built in this folder: no extension package is loaded).
#pragma once

#include <cstdint>

// The id of the first extension function of that name, or -1.
int32_t Extension_FindFunctionId(const char* name);
