/*
 * Gives start-up and shutdown high-score calls that do nothing.
 */
#include "engine/run/high_score_stub.h"

void HighScore_Init() {}
void HighScore_Load() {}
void HighScore_CreateForm() {}
void HighScore_Save() {}
