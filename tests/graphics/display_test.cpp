// The display: the engine's video back end opened at the game's size once the
// header gives it, kept across restarts, and shown through.
#include <gtest/gtest.h>

#include <memory>

#include "engine/graphics/display.h"
#include "engine/runtime/console.h"
#include "engine/runtime/platform_services.h"
#include "platform/video/video.h"

namespace {

class DisplayTest : public testing::Test {
protected:
    void SetUp() override {
        auto owned = std::make_unique<TNullVideo>();
        video = owned.get();
        Engine.video = std::move(owned);
    }
    void TearDown() override { Engine_ReleasePlatform(); }

    TNullVideo* video = nullptr;
};

TEST_F(DisplayTest, WindowOpensAtTheGamesSizeOnceAndStaysOpen) {
    EXPECT_FALSE(video->IsOpen());
    GR_GL_Set_Display_Size(320, 200);
    ASSERT_TRUE(video->IsOpen());
    int32_t w = 0, h = 0;
    video->GetDrawableSize(&w, &h);
    EXPECT_EQ(w, 320);
    EXPECT_EQ(h, 200);
    // A restart reads the header again; the open window is kept.
    GR_GL_Set_Display_Size(1024, 768);
    video->GetDrawableSize(&w, &h);
    EXPECT_EQ(w, 320);
    EXPECT_EQ(h, 200);
}

TEST_F(DisplayTest, HeaderWithoutASizeOpensTheDefaultWindow) {
    GR_GL_Set_Display_Size(0, -5);
    ASSERT_TRUE(video->IsOpen());
    int32_t w = 0, h = 0;
    video->GetDrawableSize(&w, &h);
    EXPECT_EQ(w, VideoConfig{}.width);
    EXPECT_EQ(h, VideoConfig{}.height);
}

TEST_F(DisplayTest, FramesAreShownOnlyThroughAnOpenWindow) {
    GR_Display_Present(0);
    EXPECT_EQ(video->PresentCount(), 0);
    GR_GL_Set_Display_Size(64, 48);
    GR_Display_Present(2);
    EXPECT_EQ(video->PresentCount(), 1);
    EXPECT_EQ(video->LastSwapInterval(), 2);
    EXPECT_EQ(GR_Display_RefreshRate(), TNullVideo::kRefreshRate);
}

TEST(DisplayWithoutVideo, NothingToOpenOrShow) {
    Engine_ReleasePlatform();
    GR_GL_Set_Display_Size(320, 200);
    GR_Display_Present(0);
    EXPECT_EQ(GR_Display_RefreshRate(), 0.0);
}

}  // namespace
