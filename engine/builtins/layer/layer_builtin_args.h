// Internal header: the argument checks and lookups the layer family's
// built-ins share. Every member acts on Layer_GetTargetRoom().
#pragma once

#include <cstdint>
#include <type_traits>
#include <vector>

#include "engine/room/layers.h"
#include "engine/runtime/rvalue.h"
#include "engine/script/builtin_args.h"

// True when argc is wanted; otherwise shows "<name>() - wrong number of
// arguments".
bool LayerArgCountIs(int argc, int wanted, const char* name);

// The layer named by argument n: a string is a layer name (first match in
// layer order, ignoring case), anything else a layer id. Null when none.
CLayer* LayerArg(CRoom* room, RValue* args, int n);

// The element whose id is argument n when it has that type (and, with
// layerOut, its layer); null for no room, no element or another type.
CLayerElementBase* LayerElementArg(CRoom* room, RValue* args, int32_t type, int n = 0,
                                   CLayer** layerOut = nullptr);

// The newest element of the layer with that id, or with that name ignoring
// case (null name: none); null when there is none.
const CLayerElementBase* LayerNewestWithId(const CLayer* layer, int32_t id);
const CLayerElementBase* LayerNewestNamed(const CLayer* layer, const char* name);

// Argument n read as a field of that type: a float, a bool, or an int32
// whose 32 bits are kept.
template <typename T>
void LayerReadArg(T& field, RValue* args, int n) {
    if constexpr (std::is_same_v<T, float>) {
        field = GetArgFloat(args, n);
    } else if constexpr (std::is_same_v<T, bool>) {
        field = GetArgBool(args, n);
    } else {
        field = static_cast<T>(GetArgInt32(args, n));
    }
}

// Whether new elements of the room are built at once: only in the room that runs.
bool LayerRoomIsRunning(const CRoom* room);

// result becomes a new one-row array of the values (no rows when empty).
void LayerRealArrayResult(RValue& result, const std::vector<double>& values);
