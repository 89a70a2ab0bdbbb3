// The compiled game's entry: the link record the runner loads the data file
// with. gamepack generates it (game_link.cpp, beside game_names.h in the build
// tree) from the game's description and the sources of this folder: the
// compiled function table in the data file's code-index order, the name
// records of the variables and built-ins the sources use, and the stack-trace
// top.
#pragma once

#include "engine/script/compiled_link.h"

void CompiledGame_GetLink(CompiledGameLink* link);
