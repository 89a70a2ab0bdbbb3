// Room commands: pending room codes for the frame loop.
#include "engine/run/room_commands.h"

#include "engine/room/room_table.h"
#include "engine/run/frame_loop.h"
#include "engine/run/run_state.h"
#include "engine/runtime/runtime_error.h"

namespace {

// A request at an end of the room order: a fatal error, then the runner stops.
void StopWith(const char* message) {
    RuntimeError("%s", message);
    Run_Stop(nullptr, 0);
}

}  // namespace

void Command_RoomGoto(int32_t room) {
    FrameLoop.pendingRoom = room;
    RunState.transitionKind = 0;
    if (!Room_Exists(room)) {
        RuntimeError("Unexisting room number: %d", room);
        Run_Stop(nullptr, 0);
    }
}

void Command_RoomGotoPrevious() {
    RunState.transitionKind = 0;
    if (RunState.room == Room_First()) {
        StopWith("Moving to previous room before the first room.");
        return;
    }
    Command_RoomGoto(Room_Previous(RunState.room));
}

void Command_RoomGotoNext() {
    RunState.transitionKind = 0;
    if (RunState.room == Room_Last()) {
        StopWith("Moving to next room after the last room.");
        return;
    }
    Command_RoomGoto(Room_Next(RunState.room));
}

void Command_RoomRestart() {
    Command_RoomGoto(RunState.room);
}

void Command_GameEnd() {
    FrameLoop.pendingRoom = PENDING_ROOM_END_GAME;
}

void Command_GameRestart() {
    FrameLoop.pendingRoom = PENDING_ROOM_RESTART;
}
