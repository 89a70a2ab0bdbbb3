/*
 * Gives tests a runner window by putting an off-screen video object into the global Engine.
 * Opening sizes the window from the game header before it starts the graphics device, then hands
 * over the header's option flags; closing resets the modules first and lets the video object go
 * last. The other functions change those flags or the off-screen screen's size, or report the
 * window's state.
 */
#include "tests/common/offscreen_runner.h"

#include <cstdint>

#include "app/engine_modules.h"
#include "engine/data/game_header.h"
#include "engine/data/runner_load.h"
#include "engine/graphics/batch.h"
#include "engine/graphics/device.h"
#include "engine/graphics/display.h"
#include "engine/run/runner_startup.h"
#include "engine/runtime/platform_services.h"
#include "engine/shell/window_delegate.h"
#include "platform/video/offscreen_video.h"

bool OffscreenRunner_Open(std::string* error) {
    Engine.video = Video_CreateOffscreen(OffscreenKind::Auto);
    const GameHeaderInfo& header = Header_Info();
    if (!GR_GL_Set_Display_Size(static_cast<int32_t>(header.windowWidth),
                                static_cast<int32_t>(header.windowHeight))) {
        *error = "the off-screen window did not open";
        return false;
    }
    if (!GraphicsInit_Step()) {
        *error = "the graphics device did not start";
        return false;
    }
    // The window takes the game's options as the shell gives them.
    WindowDelegate.optionFlags = header.infoFlags;
    SetWindowOptions();
    return true;
}

void OffscreenRunner_Close() {
    // What is left unflushed is dropped, not drawn; the device's objects go
    // while its context still lives.
    GR_Batch_Reset();
    Modules_Reset(Engine_Modules());
    if (Engine.video) Engine.video->Close();
    Engine.video.reset();
}

bool OffscreenRunner_FullScreen() {
    // With no video set, as after OffscreenRunner_Close, the answer is false.
    return Engine.video && Engine.video->Window().fullScreen;
}

void OffscreenRunner_AllowFullScreenSwitch() {
    // Only the flag in the record changes; SetWindowOptions is not called again here.
    WindowDelegate.optionFlags |= kOptionFullScreenSwitch;
}

void OffscreenRunner_RefuseFullScreenSwitch() {
    WindowDelegate.optionFlags &= ~kOptionFullScreenSwitch;
}

void OffscreenRunner_SetScreen(int32_t width, int32_t height) {
    Video_SetOffscreenScreen(Engine.video.get(), width, height);
}
