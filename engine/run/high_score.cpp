#include "engine/run/high_score.h"

void HighScore_Init() {}
void HighScore_Load() {}
void HighScore_CreateForm() {}
void HighScore_Save() {}
