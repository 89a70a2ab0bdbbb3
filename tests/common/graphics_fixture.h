// Fixtures for drawing tests: the graphics device on the null GL table, whose
// calls can be logged, and on Mesa's off-screen context, whose pixels are
// read back.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/video/video.h"
#include "tests/common/loader_fixture.h"

class NullDeviceTest : public LoaderTest {
protected:
    void SetUp() override;
    void TearDown() override;
    // Logged GL calls starting with the text, since the last ClearCalls.
    int Calls(const std::string& prefix) const;
    void ClearCalls();
};

class PixelTest : public LoaderTest {
protected:
    static constexpr int32_t kSize = 64;
    void SetUp() override;
    void TearDown() override;
    // The window as RGBA rows from the top (the batch is flushed first).
    std::vector<uint8_t> Screen();
    // Every channel of the pixel within 2 of the expected 0xAABBGGRR word.
    static ::testing::AssertionResult Near(const std::vector<uint8_t>& rgba, int32_t width,
                                           int32_t x, int32_t y, uint32_t expected);

    std::unique_ptr<IVideo> video;
    // A fixture may ask for another window size in its constructor.
    int32_t screenWidth = kSize, screenHeight = kSize;
};

// An RGBA block of w x h pixels filled from 0xAABBGGRR words.
std::vector<uint8_t> RgbaOf(const std::vector<uint32_t>& words);
