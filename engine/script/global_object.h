// The global object: the plain object whose slots are the game's global
// variables (slot n is variable 100000 + n). The data-file loader creates it
// before the chunks are read; null until then.
#pragma once

#include <cstdint>

class ZKObjectBase;

extern ZKObjectBase* g_pGlobal;

// Replaces the global object by a new plain object with slotCount variable
// slots (no slot array of its own: its variables live in its map), new
// variables unset and no prototype.
void GlobalObject_Create(int32_t slotCount);
// Releases the global object; g_pGlobal is null afterwards.
void GlobalObject_Release();
