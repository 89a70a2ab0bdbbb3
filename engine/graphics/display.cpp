#include "engine/graphics/display.h"

#include <string>

#include "engine/runtime/console.h"
#include "engine/runtime/engine.h"

void GR_GL_Set_Display_Size(int32_t width, int32_t height) {
    IVideo* video = Engine.video.get();
    if (!video || video->IsOpen()) return;
    VideoConfig config;
    if (width > 0) config.width = width;
    if (height > 0) config.height = height;
    std::string error;
    if (!video->Open(config, &error))
        ErrorConsole.Output("The window could not be opened: %s\n", error.c_str());
}

void GR_Display_Present(int32_t swapInterval) {
    if (Engine.video && Engine.video->IsOpen()) Engine.video->Present(swapInterval);
}

double GR_Display_RefreshRate() {
    return Engine.video ? Engine.video->RefreshRate() : 0.0;
}
