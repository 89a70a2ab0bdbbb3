// Stand-ins for the resource modules not built yet in this folder, each
// replaced by the module named beside it: paths, fonts, and the textures of
// backgrounds and fonts (made when the graphics device exists).
#pragma once

// Start-up: the path module's state is reset (replaced by paths).
void Path_Init();
// Shutdown: every font is freed (replaced by fonts).
void Font_FreeAll();
// The graphics start-up step: each table's textures are made (replaced by
// backgrounds and fonts).
void Background_InitTextures();
void Font_InitTextures();
