// The global object: the plain object whose slots are the game's global
// variables (slot n is variable 100000 + n). The data-file loader creates it
// before the chunks are read; null until then.
#pragma once

class ZKObjectBase;

extern ZKObjectBase* g_pGlobal;
