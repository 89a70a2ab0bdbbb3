// The save files' one piece of C++ state: the names already refused as not
// a save slot, so that each is reported once per run and not at every store
// (a run started in a level room stores to slot 0 at every record); and the
// files whose last store failed, which the player is shown on screen.
#pragma once

class CInstance;

// Forgets the names reported, as a new run starts with none.
void SaveFiles_ForgetRefusals();

// Whether the last store of some save file failed, and whether for one of
// them no older file was there to keep (a first save on a full disk).
struct SaveFailure {
    bool any = false;
    bool nothingKept = false;
};
SaveFailure SaveFiles_Failure();
// Forgets the failed stores, as a new run starts with none.
void SaveFiles_ForgetFailures();

// While a store has failed: a band at the top of the GUI layer, in the
// game's text font, saying that progress could not be saved and whether the
// older file is kept. Drawn by the game controller's GUI draw in every room.
void SaveFiles_DrawFailureNotice(CInstance* self, CInstance* other);
