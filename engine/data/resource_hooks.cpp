/*
 * Empty bodies for the path start-up and font shutdown calls.
 */
#include "engine/data/resource_hooks.h"

void Path_Init() {}
void Font_FreeAll() {}
