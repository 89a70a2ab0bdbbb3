// Entering and leaving rooms, game start and game end.
//
// Live rooms (engine/room/run_rooms.h): a persistent room that was left is
// kept live, with its instances, their state and ids. Any other room is
// destroyed when left and built again from its template on the next visit.
//
// Entering a fresh room: each instance of its creation list, in order, gets
// pre-create, its pre-create code, create and its creation code; then game
// start (first room only), the room's creation code and room start. A kept
// room entered again gets only room start. Leaving: room end, and at game end
// clean-up (persistent instances) and game end; persistent instances are then
// carried, with their ids, into the next room.
//
// Main thread only.
#pragma once

#include <cstdint>

class CRoom;

// Enters the room (an existing room index) and runs its entry events.
void StartRoom(int32_t room, bool gameStart);
// Leaves the current room, running its exit events.
void EndRoom(bool gameEnd);
// EndRoom (false), then StartRoom (room, false).
void SwitchRoom(int32_t room);
// Resets the game state and enters the first room of the room order (and the
// room a room start asked for). False, with a message and the pending room
// code -400, when the game cannot start: no first room, or an extension's
// initialisation function is missing.
bool StartGame();
// Leaves the current room with the game-end events and destroys every live
// room.
void EndGame();
// Starts the game when it is not running, then the frame loop's timing.
void Run_Start();

// Checks a pending room index before a switch: true when a room has that
// index. Otherwise the runner is stopped (-400, the running flag cleared and
// the exit status 1) with "Room index %d does not exist - the game ends".
bool Run_CheckRoomIndex(int32_t room);

// Deletes the instances still waiting in the persistent carry list.
void Run_FreeCarriedInstances();
