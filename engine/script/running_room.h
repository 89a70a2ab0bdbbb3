// What script execution asks of the room being played and of the frame loop.
// Both sit above script execution (engine/room, engine/run) and fill in these
// entries when they are installed at start-up; without them there is no room
// (no instance is active) and no room change is pending.
#pragma once

class CInstance;

struct CRunningRoom {
    // The first active instance of the current room (the list follows
    // i_roomnext); null outside a room.
    CInstance* (*firstActive)() = nullptr;
    // Whether the current room is persistent.
    bool (*persistent)() = nullptr;
    // Whether the frame loop has a room change (or the game's end) pending.
    bool (*roomChangePending)() = nullptr;
};
extern CRunningRoom RunningRoom;

inline CInstance* RunningRoom_FirstActive() {
    return RunningRoom.firstActive ? RunningRoom.firstActive() : nullptr;
}
inline bool RunningRoom_Persistent() {
    return RunningRoom.persistent && RunningRoom.persistent();
}
inline bool RunningRoom_ChangePending() {
    return RunningRoom.roomChangePending && RunningRoom.roomChangePending();
}
