// What the runner answers a remote debugger: one request in, at most one
// reply out. Commands:
//    1 frame state            11 memory and VM state
//    2 describe the game      12 read arrays
//    3 pause                  13 read data structures
//    4 resume                 14 restart the game
//    6 step                   15 ping
//    7 read instances by id   16 read buffers
//    8 read objects by handle 17 set a value
//    9 breakpoints            18 read textures and surfaces
//   10 evaluate watches       19 batch of read commands
//   20 quit                   21 send the debug companion file
//
// Nothing a packet says is taken as a memory address: the "address" of an
// object, a code entry or an array is a handle the runner gave out (an
// instance id, a code index), looked up in the runner's own tables; a
// handle that names nothing reads as missing. Counts in a request are
// bounded by the bytes that follow them, so none makes the runner allocate
// more than the request's own size allows.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/net/debug_protocol.h"

enum : uint32_t {
    DEBUG_CMD_FRAME_STATE = 1,
    DEBUG_CMD_GAME_STRUCTURE = 2,
    DEBUG_CMD_PAUSE = 3,
    DEBUG_CMD_RESUME = 4,
    DEBUG_CMD_STEP = 6,
    DEBUG_CMD_INSTANCES = 7,
    DEBUG_CMD_OBJECTS = 8,
    DEBUG_CMD_BREAKPOINTS = 9,
    DEBUG_CMD_WATCHES = 10,
    DEBUG_CMD_VM_STATE = 11,
    DEBUG_CMD_ARRAYS = 12,
    DEBUG_CMD_STRUCTURES = 13,
    DEBUG_CMD_RESTART = 14,
    DEBUG_CMD_PING = 15,
    DEBUG_CMD_BUFFERS = 16,
    DEBUG_CMD_SET_VALUE = 17,
    DEBUG_CMD_TEXTURES = 18,
    DEBUG_CMD_BATCH = 19,
    DEBUG_CMD_QUIT = 20,
    DEBUG_CMD_DEBUG_FILE = 21,
};

// A batch runs at most this many commands.
constexpr int32_t kDebugMaxBatch = 1024;
// A request whose reply would grow past this many bytes (buffer blocks,
// batches) is refused: the bytes one poll of the game's sockets may read.
constexpr size_t kDebugMaxReply = 4u << 20;

// Handles one whole request (header included, size checked by
// Debug_ReadRequestHeader). True with the reply in *reply when the command
// has one; false with *reply empty when it has none or the request's data
// were malformed (then a console line names the command and what was
// wrong).
bool Debug_HandleRequest(const uint8_t* packet, size_t size, CDebugWriter* reply);
