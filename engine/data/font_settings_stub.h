// Font settings the built-in variables read and write (stand-in until fonts
// are built in this folder): the texture size of dynamic (run-time) fonts.
#pragma once

#include <cstdint>

// 1024 at start.
int32_t Font_GetTexturePageSize();
void Font_SetTexturePageSize(int32_t size);
