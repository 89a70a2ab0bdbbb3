#include "engine/run/run_hooks.h"

#include <string>

#include "engine/room/room_properties.h"
#include "engine/run/run_state.h"
#include "engine/script/runtime_error.h"
#include "engine/shell/save_area.h"

int32_t g_PendingRoomCode = PENDING_ROOM_NONE;

void Command_RoomGoto(int32_t index) {
    g_PendingRoomCode = index;
    RunState.transitionKind = 0;
    if (!Room_Exists(index)) {
        RuntimeError("Unexisting room number: %d", index);
        g_PendingRoomCode = PENDING_ROOM_STOP_RUNNER;
    }
}

const char* Runner_GetSaveDirectory() {
    static std::string directory;
    directory = SaveArea_GetDirectory();
    if (directory.empty() || directory.back() != '/') directory += '/';
    return directory.c_str();
}

void Platform_OnGameExit() {}
