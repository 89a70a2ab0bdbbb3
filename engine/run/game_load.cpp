#include "engine/run/game_load.h"

void GameLoad_Perform() {}
void GameLoad_Queue() {}
