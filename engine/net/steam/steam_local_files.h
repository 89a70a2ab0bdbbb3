// Internal header of the Steam layer: the files a script names for the
// client to read (a cloud file's source, a screenshot, an item's preview),
// looked up in the save area first, then in the bundle.
#pragma once

#include <string>

// The path of the file the name maps to, "" when neither area has it.
std::string Steam_LocalFilePath(const char* name);
