// The test skeleton drawn on Mesa's off-screen context: its region and mesh
// in their poses, skins and colour, and an instance of it in a running game,
// whose limb is caught in two poses.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/effects/skeleton/skeleton_instance.h"
#include "engine/effects/skeleton/skeleton_module.h"
#include "engine/effects/skeleton/skeleton_sprite.h"
#include "engine/graphics/device.h"
#include "engine/graphics/primitives.h"
#include "engine/graphics/render_state_frontend.h"
#include "engine/graphics/texture_table.h"
#include "engine/graphics/viewport.h"
#include "engine/runtime/memory_manager.h"
#include "engine/script/event_info.h"
#include "tests/common/game_test.h"
#include "tests/common/graphics_fixture.h"
#include "tests/common/pixel_colours.h"
#include "tests/common/skeleton_fixture.h"

namespace {

using skeleton_fixture::kLimbBlue;
using skeleton_fixture::kLimbRed;
using skeleton_fixture::kTorsoGreen;

class SkeletonDrawTest : public PixelTest {
protected:
    void SetUp() override {
        PixelTest::SetUp();
        saved = Skeletons.hooks;
        Skeletons.hooks = {};
        GR_Texture_Set_Interpolation(false);
        GR_Draw_Clear(kBlack);
        skeleton = skeleton_fixture::Load();
    }
    void TearDown() override {
        skeleton.reset();
        Skeletons.hooks = saved;
        PixelTest::TearDown();
    }
    // The skeleton with its root at (16, 56) of the 64 x 64 window.
    void DrawAt(int32_t frame, uint32_t colour = 0xFFFFFF) {
        skeleton->Draw(frame, colour, 16, 56, 1, 1, 0, 1);
    }

    CSkeletonHooks saved;
    std::unique_ptr<CSkeletonSprite> skeleton;
};

// Frame 0: the limb to the right of the body's top, the torso below it.
// Frame 15 (0.5 s of "wave" at 30 frames a second): the limb turned up and
// the body moved up by 4.
TEST_F(SkeletonDrawTest, TheTemporarySkeletonShowsTheFramesPose) {
    DrawAt(0);
    std::vector<uint8_t> px = Screen();
    EXPECT_TRUE(Near(px, kSize, 40, 32, kLimbRed));
    EXPECT_TRUE(Near(px, kSize, 16, 44, kTorsoGreen));
    EXPECT_TRUE(Near(px, kSize, 16, 10, kBlack));
    GR_Draw_Clear(kBlack);
    DrawAt(15);
    px = Screen();
    EXPECT_TRUE(Near(px, kSize, 16, 10, kLimbRed));
    EXPECT_TRUE(Near(px, kSize, 40, 32, kBlack));
    EXPECT_TRUE(Near(px, kSize, 16, 54, kBlack));
    EXPECT_TRUE(Near(px, kSize, 16, 50, kTorsoGreen));
}

TEST_F(SkeletonDrawTest, SkinsAndTheDrawColourChangeWhatIsDrawn) {
    Skeleton_DrawTemporary(skeleton->Data(), "wave", "blue", 0xFFFFFF, nullptr,
                           {0, 16, 56, 1, 1, 0}, 1);
    std::vector<uint8_t> px = Screen();
    EXPECT_TRUE(Near(px, kSize, 40, 32, kLimbBlue));
    GR_Draw_Clear(kBlack);
    DrawAt(0, 0x00FF00);  // green only: the red limb goes black
    px = Screen();
    EXPECT_TRUE(Near(px, kSize, 40, 32, kBlack));
    EXPECT_TRUE(Near(px, kSize, 16, 44, kTorsoGreen));
}

// The window as RGBA rows from the top, read in the GUI end event of the
// steps the test names.
struct Shots {
    std::vector<int> steps;
    std::vector<std::vector<uint8_t>> windows;
    int step = 0;
    int width = 0;
};
Shots g_shots;

bool RedAt(const std::vector<uint8_t>& px, int width, int x, int y) {
    const uint8_t* p = px.data() + (static_cast<size_t>(y) * width + x) * 4;
    return p[0] > 200 && p[1] < 50 && p[2] < 50;
}

class SkeletonRunTest : public GameTest {};

// At room speed 60 "wave" has 60 frames; the instance's image index is the
// step: at step 10 the limb points 30 degrees up, at step 40 60 degrees (the
// body then 4 higher). The room is 128 x 128, the root at (64, 96); each
// place lies 20 pixels along one pose's limb and clear of the other's.
TEST_F(SkeletonRunTest, AnInstanceShowsItsSkeletonInTheFramesPose) {
    vtwriter::DataFile& f = game.file;
    const int hero = f.AddSkeletonSprite("spr_hero", skeleton_fixture::Json(),
                                         skeleton_fixture::Atlas(), skeleton_fixture::PagePng(),
                                         64, 64);
    const int obj = f.AddObject("obj_hero", -1, hero);
    game.On(obj, EVENT_DRAW, EVENT_DRAW_GUI_END, "", [](CInstance*) {
        ++g_shots.step;
        if (std::find(g_shots.steps.begin(), g_shots.steps.end(), g_shots.step) ==
            g_shots.steps.end())
            return;
        g_shots.width = GraphicsDevice.windowWidth;
        const int32_t h = GraphicsDevice.windowHeight;
        uint8_t* block = GR_GL_Read_Screen_Pixels(0, 0, g_shots.width, h);
        if (!block) return;
        g_shots.windows.emplace_back(block, block + static_cast<size_t>(g_shots.width) * h * 4);
        VT_FREE(block);
    });
    const int room = f.AddRoom("rm_hero", 128, 128);
    f.rooms[room]->speed = 60;
    game.Place(room, obj, 64, 96);
    g_shots = {{10, 40}, {}, 0, 0};
    const std::string path = temp.File("game.ios");
    std::string error;
    ASSERT_TRUE(f.WriteTo(path, &error)) << error;
    ASSERT_EQ(game.RunMain({"tessrift", "-game", path, "--video=egl", "--audio=null",
                            "--clock=virtual", "--no-splash", "--max-steps=41"}),
              0);
    ASSERT_EQ(g_shots.windows.size(), 2u);
    ASSERT_EQ(g_shots.width, 128);
    const std::vector<uint8_t>& at10 = g_shots.windows[0];
    const std::vector<uint8_t>& at40 = g_shots.windows[1];
    EXPECT_TRUE(RedAt(at10, 128, 81, 62));
    EXPECT_FALSE(RedAt(at10, 128, 74, 51));
    EXPECT_TRUE(RedAt(at40, 128, 74, 51));
    EXPECT_FALSE(RedAt(at40, 128, 81, 62));
}

}  // namespace
