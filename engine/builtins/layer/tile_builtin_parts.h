// Internal header of the tile map and tile element built-ins: what they
// share beyond the layer family's argument helpers (layer_builtin_args.h).
#pragma once

#include <cstdint>

#include "engine/runtime/rvalue.h"

// True for the wanted count; else the text goes to the error window.
bool TileArgCount(int argc, int wanted, const char* text);
// The debug console line "<name>() - <what>\n".
void TileConsoleLine(const char* name, const char* what);
