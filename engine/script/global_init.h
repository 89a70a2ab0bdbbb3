// The global-initialisation list of the data file (the "GLOB" chunk): code
// indices whose code runs once at preparation with the global object as self
// and other. The chunk walk stores the list here; Script_Prepare runs it.
#pragma once

#include <cstdint>

// Keeps a copy of the code indices (count 0 empties the list).
void GlobalInit_Set(const int32_t* codeIndices, int32_t count);
int32_t GlobalInit_Count();
// Code index i, or -1 outside the list.
int32_t GlobalInit_Code(int32_t i);
