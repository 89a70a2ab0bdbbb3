// The one routine that writes images the game saves (screen_save,
// surface_save, sprite_save and kin): RGBA pixels, rows from the top, encoded
// as an 8-bit RGBA PNG into the save area.
#pragma once

#include <cstdint>
#include <vector>

// True when the file was written completely; a failed write leaves any
// earlier file of that name whole.
bool write_png_file_Support(const char* name, const uint8_t* pixels, int32_t width, int32_t height);
// The PNG bytes of the pixels; empty when libpng fails.
std::vector<uint8_t> Png_Encode(const uint8_t* pixels, int32_t width, int32_t height);
