// Internal header: the argument checks and lookups the layer family's
// built-ins share. Every member acts on Layer_GetTargetRoom().
#pragma once

#include <cstdint>
#include <vector>

#include "engine/room/layers.h"
#include "engine/runtime/rvalue.h"

// True when argc is wanted; otherwise shows "<name>() - wrong number of
// arguments".
bool LayerArgCountIs(int argc, int wanted, const char* name);

// The layer named by argument n: a string is a layer name (first match in
// layer order, ignoring case), anything else a layer id. Null when none.
CLayer* LayerArg(CRoom* room, RValue* args, int n);

// The element with the id of argument 0 when it has that type, else null.
CLayerElementBase* LayerElementArg(CRoom* room, RValue* args, int32_t type);

// Whether new elements of the room are built at once: only in the room that runs.
bool LayerRoomIsRunning(const CRoom* room);

// result becomes a new one-row array of the values (no rows when empty).
void LayerRealArrayResult(RValue& result, const std::vector<double>& values);
