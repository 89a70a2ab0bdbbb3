// The file name of a save slot: the save files' prefix followed by the slot
// number 1-10 in decimal. Anything else -- a fraction, 0, 11, a typed name --
// gives the empty text, which no file has, so it never reaches the save area.
#pragma once

#include <string>

#include "engine/runtime/rvalue.h"

std::string SaveSlot_FileName(double slot);
// The slot number as the text `string` gives it ("4"); "" outside 1-10.
std::string SaveSlot_Number(double slot);
