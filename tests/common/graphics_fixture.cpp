/*
 * Sets up the graphics device for two kinds of test: one counts the GL calls logged by a table
 * that draws nothing, the other reads real pixels back from an off-screen context. Both start from
 * the loader fixture's fresh engine, and on the way out drop the pending batch before the modules
 * are reset. The pixel helpers share one byte order, red first.
 */
#include "tests/common/graphics_fixture.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "app/engine_modules.h"
#include "engine/graphics/batch.h"
#include "engine/graphics/device.h"
#include "engine/graphics/viewport.h"
#include "engine/run/runner_startup.h"
#include "engine/runtime/memory_manager.h"
#include "platform/video/null_gl.h"
#include "platform/video/offscreen_video.h"

void NullDeviceTest::SetUp() {
    LoaderTest::SetUp();
    NullGL_Reset();
    GL_Install(nullptr);
    ASSERT_TRUE(GR_D3D_Init(64, 48, 0));
    // Logging starts after the device is made, and the log is cleared, so a test counts only its
    // own calls.
    NullGL_SetLogging(true);
    NullGL_ClearLog();
}

void NullDeviceTest::TearDown() {
    // What is left unflushed is dropped, not drawn.
    GR_Batch_Reset();
    Modules_Reset(Engine_Modules());
    NullGL_Reset();
    LoaderTest::TearDown();
}

int NullDeviceTest::Calls(const std::string& prefix) const {
    int n = 0;
    for (const std::string& line : NullGL_Log())
        if (line.rfind(prefix, 0) == 0) ++n;
    return n;
}

void NullDeviceTest::ClearCalls() {
    NullGL_ClearLog();
}

void PixelTest::SetUp() {
    LoaderTest::SetUp();
    video = Video_CreateOffscreen(OffscreenKind::Auto);
    VideoConfig config;
    config.width = screenWidth;
    config.height = screenHeight;
    std::string error;
    ASSERT_TRUE(video->Open(config, &error)) << error;
    // The device is made after the window opens, as its objects belong to that context.
    ASSERT_TRUE(GR_D3D_Init(screenWidth, screenHeight, 0));
    Start_Frame();
}

void PixelTest::TearDown() {
    // What is left unflushed is dropped, not drawn; the device's objects go
    // while its context still lives.
    GR_Batch_Reset();
    Modules_Reset(Engine_Modules());
    if (video) video->Close();
    LoaderTest::TearDown();
}

std::vector<uint8_t> PixelTest::Screen() {
    // The block read back is the caller's to release, so it is copied and then freed.
    uint8_t* block = GR_GL_Read_Screen_Pixels(0, 0, screenWidth, screenHeight);
    std::vector<uint8_t> rgba(block, block + static_cast<size_t>(screenWidth) * screenHeight * 4);
    VT_FREE(block);
    return rgba;
}

::testing::AssertionResult PixelTest::Near(const std::vector<uint8_t>& rgba, int32_t width,
                                           int32_t x, int32_t y, uint32_t expected) {
    // Rows are packed from the top: at width 64, pixel (2, 1) starts at byte (64 + 2) * 4 = 264.
    const uint8_t* p = rgba.data() + (static_cast<size_t>(y) * width + x) * 4;
    for (int c = 0; c < 4; ++c) {
        // Channel 0 is the lowest byte, so 0xFF0000FF expects red 255, green 0, blue 0, alpha 255.
        const int want = static_cast<int>(expected >> (8 * c) & 0xFF);
        if (std::abs(p[c] - want) > 2) {
            char text[128];
            std::snprintf(text, sizeof text, "pixel (%d, %d) is %02x%02x%02x%02x (ABGR), not %08x",
                          x, y, p[3], p[2], p[1], p[0], expected);
            return ::testing::AssertionFailure() << text;
        }
    }
    return ::testing::AssertionSuccess();
}

std::vector<uint8_t> RgbaOf(const std::vector<uint32_t>& words) {
    std::vector<uint8_t> rgba;
    for (uint32_t w : words)
        for (int c = 0; c < 4; ++c) rgba.push_back(static_cast<uint8_t>(w >> (8 * c)));
    return rgba;
}
