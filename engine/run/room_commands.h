// The room commands behind room_goto, room_goto_previous, room_goto_next,
// room_restart, game_end and game_restart. They only leave a pending room
// code; the switch happens at the end of the tick. A room that does not exist
// is a fatal error and stops the runner (code -400).
#pragma once

#include <cstdint>

// Every room request sets the transition kind to 0.
// Pending room := room (the current room restarts it).
void Command_RoomGoto(int32_t room);
// The room before (after) the current one in the room order; refused in the
// first (last) room of the order.
void Command_RoomGotoPrevious();
void Command_RoomGotoNext();
// The current room again.
void Command_RoomRestart();
void Command_GameEnd();
void Command_GameRestart();
