// The global object: the plain object whose slots are the game's global
// variables (slot n is variable 100000 + n). The data-file loader creates it
// before the chunks are read; null until then.
#pragma once

#include <cstdint>

class ZKObjectBase;
struct RValue;

extern ZKObjectBase* g_pGlobal;
// Moves each time a global object is made or released: a cell found in one
// global object is stale once it has moved.
extern uint32_t g_globalGeneration;

// Replaces the global object by a new plain object with slotCount variable
// slots (no slot array of its own: its variables live in its map), new
// variables unset and no prototype.
void GlobalObject_Create(int32_t slotCount);
// Releases the global object; g_pGlobal is null afterwards.
void GlobalObject_Release();
// The global object's cell of user variable id (100000 + slot), made unset
// when absent, as a read or write of it would; null without a global object,
// when it has no variable slots, or for any other id. The cell stays where it
// is until the global object is released.
RValue* GlobalObject_Cell(int32_t id);
