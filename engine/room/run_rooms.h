// The rooms that are alive while the game runs, and the one being played.
//
// Live rooms: one slot per room index. A room is not live (null slot), live
// and current, or live and kept (a persistent room that was left, with its
// instances, their state and ids). Room switching (engine/run) decides which
// rooms live; this record is where they are kept, so that the collector and
// the room code find them.
//
// Main thread only.
#pragma once

#include <cstdint>
#include <vector>

class CInstance;
class CRoom;

struct CRunRooms {
    // One slot per room index; null for a room that is not live.
    std::vector<CRoom*> live;
    // The room being played; null outside a room.
    CRoom* current = nullptr;
    // Instances destroyed since the current room last swept them out; a
    // sweep that follows many destructions rebuilds the collision tree
    // instead of updating it.
    int32_t destroyedInstances = 0;
    // The instances destroyed through RunRooms_NoteDestroyed and not yet
    // swept out, in the order destroyed, linked through i_destroyedlink: the
    // sweep deletes these without walking every live instance of the room.
    CInstance* destroyedFirst = nullptr;
    CInstance* destroyedLast = nullptr;
    // Set when destroyed instances arrived otherwise (a loaded game, a copy
    // of a destroyed instance): the next sweep walks the whole list.
    bool sweepWholeList = false;
};
extern CRunRooms RunRooms;

// The live-room array: its length becomes length (new slots null); length 0
// destroys every live room.
void RunRooms_SetLength(int32_t length);
int32_t RunRooms_Length();
// The live room of an index, or null.
CRoom* RunRooms_Get(int32_t room);
// Destroys every live room (RunRooms_SetLength(0)).
void RunRooms_FreeAll();

// An instance just marked destroyed: counted, and listed for the sweep (once).
void RunRooms_NoteDestroyed(CInstance* instance);
// Takes the instance off the destroyed list (it is being deleted); nothing
// when it is not on it.
void RunRooms_ForgetDestroyed(CInstance* instance);
