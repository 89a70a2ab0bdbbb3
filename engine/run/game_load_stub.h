// Saved games as the frame loop drives them (stand-in until game save and
// load are built in this folder: nothing can be queued, so nothing loads).
#pragma once

// At the start of every step: the queued game load is carried out.
void GameLoad_Perform();
// Pending room code -300: the game whose file name is queued is queued for
// loading.
void GameLoad_Queue();
