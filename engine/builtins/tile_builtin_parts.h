// Internal header of the tile map and tile element built-ins: the argument
// checks and lookups their files share.
#pragma once

#include <cstdint>

#include "engine/runtime/rvalue.h"

class CLayer;
class CRoom;
struct CLayerElementBase;

// True for the wanted count; else the text goes to the error window.
bool TileArgCount(int argc, int wanted, const char* text);
// The same with the text "<name>() - wrong number of arguments".
bool TileArgCountOf(int argc, int wanted, const char* name);
// The layer named (a string) or numbered by argument n in the room.
CLayer* TileLayerArg(CRoom* room, RValue* args, int n);
// The element whose id is argument n when it is of that type (and, with
// layerOut, its layer); null for no room, no element or another type.
CLayerElementBase* TileElementArg(CRoom* room, RValue* args, int n, int32_t type,
                                  CLayer** layerOut = nullptr);
// The debug console line "<name>() - <what>\n".
void TileConsoleLine(const char* name, const char* what);
