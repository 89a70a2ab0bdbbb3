// Declared-global flags and the saved-globals record of a saved game.
//
// GlobalVarDeclared: one byte per global slot (byte n belongs to variable
// 100000 + n, non-zero = declared as a global). Empty at process start;
// 10000 clear flags from game start; replaced by what a loaded save holds.
//
// Saved-globals record, every count and flag a buffer_s32:
//   G (the global count), G values (the value byte form, slot 0 first),
//   F (the flag count), F flags (1 declared, 0 not).
#pragma once

#include <cstdint>
#include <vector>

#include "engine/runtime/rvalue.h"

class IBuffer;

// The flag array at game start: 10000 clear flags.
constexpr int32_t GLOBAL_DECLARED_RESET_COUNT = 10000;

void ResetGlobalVarDeclared();
// True for an id from 100000 whose slot lies below the count and is flagged.
bool IsGlobalVarDeclared(int32_t id);
int32_t GlobalVarDeclaredCount();
// Frees the flag array (count 0).
void FreeGlobalVarDeclared();

// Appends the saved-globals record of the game's globalCount globals (the
// count of its variable chunk).
void SaveGlobalVariables(IBuffer* buffer, int32_t globalCount);
// Reads a saved-globals record back. A global count other than globalCount
// raises "Save game format has changed" (the load goes on while errors are
// suppressed). The whole record is read and checked first: one that ends
// early, or whose flag count is negative, above 10000 or larger than the
// bytes left allow, raises "Save game globals record is damaged" and gives
// false, the globals and the flags left as they were.
bool LoadGlobalVariables(IBuffer* buffer, int32_t globalCount);

// A saved-globals record read and checked but not yet applied (saved games
// check the whole save before they change anything).
struct SavedGlobals {
    bool counted = false;        // the global count was there
    int32_t savedCount = 0;      // the record's global count
    std::vector<RValue> values;  // globalCount values, slot 0 first
    std::vector<uint8_t> flags;
};
// Reads the record as LoadGlobalVariables does, without raising anything or
// changing any global: false when it is damaged.
bool ReadSavedGlobals(IBuffer* buffer, int32_t globalCount, SavedGlobals* out);
void ApplySavedGlobals(const SavedGlobals& saved);
