/*
 * Gives both game load calls empty bodies, so they do nothing.
 */
#include "engine/run/game_load_stub.h"

void GameLoad_Perform() {}
void GameLoad_Queue() {}
