/*
 * Empty bodies for the path, font and background texture calls.
 */
#include "engine/data/resource_stub.h"

void Path_Init() {}
void Font_FreeAll() {}
void Background_InitTextures() {}
void Font_InitTextures() {}
