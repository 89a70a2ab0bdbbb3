#include "engine/builtins/game_end.h"

namespace {
bool g_gameEndRequested = false;
}

void game_end_direct() {
    g_gameEndRequested = true;
}
bool GameEnd_Requested() {
    return g_gameEndRequested;
}
void GameEnd_ClearRequest() {
    g_gameEndRequested = false;
}
