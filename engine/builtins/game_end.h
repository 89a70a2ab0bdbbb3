// Ending the game from engine code (stand-in until the game built-ins exist):
// game_end_direct only records the request for the frame loop.
#pragma once

void game_end_direct();
bool GameEnd_Requested();
void GameEnd_ClearRequest();
