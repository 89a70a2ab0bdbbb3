// Fuzz target: any bytes as a saved game loaded into a running game. Every
// input must be refused cleanly, leaving the game as it was, or loaded
// whole; a game loaded from a save is saved and loaded once more.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "app/engine_modules.h"
#include "engine/room/run_rooms.h"
#include "engine/run/game_save.h"
#include "engine/runtime/console.h"
#include "engine/runtime/runtime_error.h"
#include "engine/script/error_report.h"
#include "engine/support/buffer.h"
#include "fuzz/save_game.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    Engine_InstallHooks();
    RuntimeError_SetPolicy(RuntimeErrorPolicy::Record);
    Console_SetSilent(true);
    if (!SaveFuzz_StartGame()) std::abort();
    // Kept rooms other than the current one are held only by the live-room
    // array, which exit destroys before the leak check: free them first.
    std::atexit(RunRooms_FreeAll);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 24)) return 0;
    IBuffer buffer(static_cast<int32_t>(size), buffer_fixed, 1);
    if (size > 0) std::memcpy(buffer.m_pData, data, size);
    if (GameLoad_FromBuffer(&buffer)) {
        IBuffer again(16, buffer_grow, 1);
        again.m_UsedSize = 0;
        if (GameSave_Write(&again)) {
            again.m_Position = 0;
            if (!GameLoad_FromBuffer(&again)) std::abort();
        }
    }
    RuntimeError_ClearRecorded();
    Error_Reset();
    return 0;
}
