/*
 * Reads the window-sized rectangle of pixels, forces every alpha byte to 255 and writes the result
 * as a PNG under the given name. The pixel block belongs to this function once read, so it is
 * freed after the write.
 */
#include "engine/run/screen_save.h"

#include <cstdint>

#include "engine/graphics/device.h"
#include "engine/graphics/png_writer.h"
#include "engine/graphics/viewport.h"
#include "engine/runtime/memory_manager.h"
#include "engine/script/error_report.h"

void Command_ScreenSave(const char* name) {
    if (!name || !*name) {
        RaiseError("Trying to save screen to empty image file name.", false);
        return;
    }
    const int32_t width = GraphicsDevice.windowWidth;
    const int32_t height = GraphicsDevice.windowHeight;
    uint8_t* block = GR_GL_Read_Screen_Pixels(0, 0, width, height);
    // Without pixels there is nothing to free, and no file is written.
    if (!block) return;
    // Opaque, as the window shows it, whatever the drawing left in alpha.
    const size_t count = static_cast<size_t>(width) * static_cast<size_t>(height);
    for (size_t i = 0; i < count; ++i) block[i * 4 + 3] = 255;
    write_png_file_Support(name, block, width, height);
    VT_FREE(block);
}
