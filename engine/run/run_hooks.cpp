/*
 * Keeps the storage of the pending room code and answers two small requests of the shell and error
 * path.
 */
#include "engine/run/run_hooks.h"

#include <string>

#include "engine/shell/save_area.h"

int32_t g_PendingRoomCode = PENDING_ROOM_NONE;

const char* Runner_GetSaveDirectory() {
    // The returned pointer is good until the next call, which rewrites this string.
    static std::string directory;
    directory = SaveArea_GetDirectory();
    if (directory.empty() || directory.back() != '/') directory += '/';
    return directory.c_str();
}

void Platform_OnGameExit() {}
