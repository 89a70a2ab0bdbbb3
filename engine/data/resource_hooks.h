// What start-up and shutdown ask of the resource modules that are not built
// yet in this folder (stand-in): the path module's state and the font table.
#pragma once

// Start-up: the path module's state is reset (no path exists yet).
void Path_Init();
// Shutdown: every font is freed.
void Font_FreeAll();
