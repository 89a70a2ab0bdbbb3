// The Game family of built-ins: every function the family registers, by
// concern, in registration order (game_functions.cpp registers them; a
// name's position in the table is the index compiled code calls it by).
//   game_instance_functions.cpp  making, copying, changing and destroying
//                                instances
//   game_instance_queries.cpp    whether and how many instances a target has
//   game_room_functions.cpp      room and game requests, saved games, sleep
//   game_geometry_functions.cpp  points and rectangles against shapes
#pragma once

#include "engine/script/builtin_functions.h"

#define GAME_BUILTIN(name)                                                       \
    void name([[maybe_unused]] RValue& result, [[maybe_unused]] CInstance* self, \
              [[maybe_unused]] CInstance* other, [[maybe_unused]] int argc,      \
              [[maybe_unused]] RValue* args)

// Instances
GAME_BUILTIN(F_InstanceCreate);
GAME_BUILTIN(F_InstanceCreateDepth);
GAME_BUILTIN(F_InstanceCreateLayer);
GAME_BUILTIN(F_InstanceCopy);
GAME_BUILTIN(F_InstanceDestroy);
GAME_BUILTIN(F_InstanceChange);
GAME_BUILTIN(F_InstanceSprite);
GAME_BUILTIN(F_PositionDestroy);
GAME_BUILTIN(F_PositionChange);
GAME_BUILTIN(F_InstanceIdGet);

// Rooms and the game
GAME_BUILTIN(F_RoomGoto);
GAME_BUILTIN(F_RoomGotoPrevious);
GAME_BUILTIN(F_RoomGotoNext);
GAME_BUILTIN(F_RoomRestart);
GAME_BUILTIN(F_RoomPrevious);
GAME_BUILTIN(F_RoomNext);
GAME_BUILTIN(F_GameEnd);
GAME_BUILTIN(F_GameRestart);
GAME_BUILTIN(F_GameSave);
GAME_BUILTIN(F_GameLoad);
GAME_BUILTIN(F_GameSaveBuffer);
GAME_BUILTIN(F_GameLoadBuffer);
GAME_BUILTIN(F_TransitionDefine);
GAME_BUILTIN(F_TransitionExists);
GAME_BUILTIN(F_Sleep);

// Geometry
GAME_BUILTIN(F_PointInRectangle);
GAME_BUILTIN(F_PointInTriangle);
GAME_BUILTIN(F_PointInCircle);
GAME_BUILTIN(F_RectangleInRectangle);
GAME_BUILTIN(F_RectangleInTriangle);
GAME_BUILTIN(F_RectangleInCircle);
