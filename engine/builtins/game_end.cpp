#include "engine/builtins/game_end.h"

#include "engine/run/room_commands.h"

namespace {
bool g_gameEndRequested = false;
}

void game_end_direct() {
    g_gameEndRequested = true;
    Command_GameEnd();
}
void game_restart_direct() {
    Command_GameRestart();
}
bool GameEnd_Requested() {
    return g_gameEndRequested;
}
void GameEnd_ClearRequest() {
    g_gameEndRequested = false;
}
