// Saved games: the whole game state written into a buffer or a save-area
// file, and read back at the start of the next step, when no event runs.
//
// The state, each field a typed buffer value (s32, f64, text; booleans as
// s32 1 or 0):
//   851, game id, room, pending room code, transition kind, score (s32);
//   show score, caption changed (bool); score caption (text); lives (s32);
//   show lives (bool); lives caption (text); health (f64); show health
//   (bool); health caption (text); cursor sprite, step counter (s32);
//   draw-event switch (bool);
//   the saved-globals record (declared_globals.h); the camera block
//   (camera.h);
//   live-room slot count, last instance id, last tile id (s32); per slot a
//   bool and, when set, that room's record (room_save.h);
//   the virtual-button block (input_state.h), raw bytes, never read back.
//
// A load reads and checks the whole state before it changes anything: a save
// that is cut short, damaged, of another format or of another game's rooms
// is refused with a line on the log console and the game goes on as it was.
#pragma once

#include <cstdint>
#include <memory>

class IBuffer;

constexpr int32_t GAME_SAVE_FORMAT = 851;
// The starting size of the growable buffer of a file save.
constexpr int32_t GAME_SAVE_FILE_BUFFER = 0x20000;

// Appends the state at the buffer's position. False when a room cannot be
// saved (a physics room: its error is reported) or the buffer is full.
bool GameSave_Write(IBuffer* buffer);
// game_save_buffer: false when no buffer has that index.
bool GameSave_ToBuffer(int32_t bufferIndex);
// game_save: the state into a file of the save area (replacing it whole).
bool GameSave_ToFile(const char* name);

// game_load: the file (save area first, then the bundle) read whole and
// queued. A load already queued (a file's or a buffer's) stays, and this one
// is dropped with a warning.
void GameLoad_Queue(const char* name);
// game_load_buffer: the buffer (still the caller's) queued; false when no
// buffer has that index or a load (a file's or a buffer's) is already queued.
bool GameLoad_QueueBuffer(int32_t bufferIndex);
// Start of every step: the queued load, if any, carried out (the queue
// emptied first). True when a game was loaded.
bool GameLoad_Perform();
// Reads the state at the buffer's position and, when all of it is sound,
// makes it the running game. Otherwise false after a log console line, the
// game and the buffer's position unchanged.
bool GameLoad_FromBuffer(IBuffer* buffer);

// The queue: a file's bytes, or the index of a caller's buffer.
struct CGameLoadQueue {
    std::unique_ptr<IBuffer> file;
    int32_t buffer = -1;
};
extern CGameLoadQueue GameLoadQueue;
// Shutdown: the queue emptied.
void GameLoad_ClearQueue();
