// The Game family's registration: its names in their fixed order, each with
// its argument count (-1: any number). instance_create is registered only
// outside the layer format (rooms of layers make instances on a layer or at
// a depth); the typed form instance_create_direct works in both.
#include <cstddef>

#include "engine/builtins/builtin_families.h"
#include "engine/builtins/game_builtins.h"
#include "engine/runtime/header_flags.h"
#include "engine/script/builtin_functions.h"

namespace {

struct GameEntry {
    const char* name;
    BuiltinFunction function;
    int32_t count;
};

// Making, copying, changing and destroying instances.
constexpr GameEntry kInstanceEntries[] = {
    {"instance_create_depth", F_InstanceCreateDepth, 4},
    {"instance_create_layer", F_InstanceCreateLayer, 4},
    {"instance_copy", F_InstanceCopy, 1},
    {"instance_destroy", F_InstanceDestroy, -1},
    {"instance_change", F_InstanceChange, 2},
    {"instance_sprite", F_InstanceSprite, 1},
    {"position_destroy", F_PositionDestroy, 2},
    {"position_change", F_PositionChange, 4},
    {"instance_id_get", F_InstanceIdGet, 1},
};

// Rooms, the game, saved games, sleeping and the geometry tests.
constexpr GameEntry kRoomAndGeometryEntries[] = {
    {"room_goto", F_RoomGoto, 1},
    {"room_goto_previous", F_RoomGotoPrevious, 0},
    {"room_goto_next", F_RoomGotoNext, 0},
    {"room_restart", F_RoomRestart, 0},
    {"room_previous", F_RoomPrevious, 1},
    {"room_next", F_RoomNext, 1},
    {"game_end", F_GameEnd, 0},
    {"game_restart", F_GameRestart, 0},
    {"game_save", F_GameSave, 1},
    {"game_load", F_GameLoad, 1},
    {"game_save_buffer", F_GameSaveBuffer, 1},
    {"game_load_buffer", F_GameLoadBuffer, 1},
    {"transition_define", F_TransitionDefine, 2},
    {"transition_exists", F_TransitionExists, 1},
    {"sleep", F_Sleep, 1},
    {"point_in_rectangle", F_PointInRectangle, 6},
    {"point_in_triangle", F_PointInTriangle, 8},
    {"point_in_circle", F_PointInCircle, 5},
    {"rectangle_in_rectangle", F_RectangleInRectangle, 8},
    {"rectangle_in_triangle", F_RectangleInTriangle, 10},
    {"rectangle_in_circle", F_RectangleInCircle, 7},
};

template <std::size_t N>
void Register(const GameEntry (&entries)[N]) {
    for (const GameEntry& e : entries) AddBuiltinFunction(e.name, e.function, e.count, false);
}

}  // namespace

void InitGameFunctions() {
    if (!Header_IsSecondGeneration())
        AddBuiltinFunction("instance_create", F_InstanceCreate, 3, false);
    Register(kInstanceEntries);
    // The instance queries and collision tests, activation and deactivation,
    // motion and placement, and motion planning are registered here, in that
    // order, once they are built.
    Register(kRoomAndGeometryEntries);
}
