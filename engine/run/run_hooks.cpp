#include "engine/run/run_hooks.h"

int32_t g_PendingRoomCode = PENDING_ROOM_NONE;

void IO_Clear() {}

void Platform_OnGameExit() {}
