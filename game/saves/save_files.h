// The save files' one piece of C++ state: the names already refused as not
// a save slot, so that each is reported once per run and not at every store
// (a run started in a level room stores to slot 0 at every record).
#pragma once

// Forgets the names reported, as a new run starts with none.
void SaveFiles_ForgetRefusals();
