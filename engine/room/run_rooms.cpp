#include "engine/room/run_rooms.h"

#include "engine/room/room.h"

CRunRooms RunRooms;

void RunRooms_SetLength(int32_t length) {
    if (length < 0) length = 0;
    if (length == 0) {
        // Each slot is nulled before its room goes, so nothing that runs
        // while the room is destroyed finds it in the array.
        for (CRoom*& slot : RunRooms.live) {
            CRoom* room = slot;
            slot = nullptr;
            delete room;
        }
        RunRooms.live.clear();
        RunRooms.live.shrink_to_fit();
        return;
    }
    for (size_t k = static_cast<size_t>(length); k < RunRooms.live.size(); ++k) {
        CRoom* room = RunRooms.live[k];
        RunRooms.live[k] = nullptr;
        delete room;
    }
    RunRooms.live.resize(static_cast<size_t>(length), nullptr);
}

int32_t RunRooms_Length() {
    return static_cast<int32_t>(RunRooms.live.size());
}

CRoom* RunRooms_Get(int32_t room) {
    if (room < 0 || room >= RunRooms_Length()) return nullptr;
    return RunRooms.live[static_cast<size_t>(room)];
}

void RunRooms_FreeAll() {
    RunRooms_SetLength(0);
}
