// The window's held-back depth and stencil clear on Mesa's off-screen
// context: made before the first window draw that tests depth or stencil,
// before another clear of the window, and never for draws that test neither
// or that go into a surface.
#include <gtest/gtest.h>

#include <vector>

#include "engine/graphics/batch.h"
#include "engine/graphics/draw_colour.h"
#include "engine/graphics/matrices.h"
#include "engine/graphics/primitives.h"
#include "engine/graphics/render_state.h"
#include "engine/graphics/surfaces.h"
#include "engine/graphics/viewport.h"
#include "engine/graphics/window_clear.h"
#include "platform/video/gl_dispatch.h"
#include "tests/common/graphics_fixture.h"
#include "tests/common/pixel_colours.h"

namespace {

using WindowClearTest = PixelTest;

TEST_F(WindowClearTest, TheHeldBackClearIsMadeBeforeTheFirstDrawThatTestsDepthOrStencil) {
    enum Step {
        kFlat,
        kDepthTested,
        kDepthTestedAfterASecondHeldBack,
        kDepthTestedByGLAlone,
        kStencilTested,
        kIntoASurface,
        kColourClear,
        kDepthClear
    };
    const struct {
        const char* name;
        Step step;
        bool settled;  // the clear was made (or another took its place)
        bool red;      // the window shows the red square
    } cases[] = {
        {"a draw testing neither", kFlat, false, true},
        {"a draw testing depth", kDepthTested, true, true},
        {"a draw testing depth after a second held-back clear", kDepthTestedAfterASecondHeldBack,
         true, true},
        {"a draw testing depth turned on in GL alone", kDepthTestedByGLAlone, true, true},
        {"a draw testing stencil", kStencilTested, true, true},
        {"a depth-tested draw into a surface", kIntoASurface, false, false},
        {"a clear of the window's colour", kColourClear, true, false},
        {"a clear of the window's depth and stencil", kDepthClear, true, false},
    };
    const int32_t surface = GR_Surface_Create(kSize, kSize, -1);
    ASSERT_GE(surface, 0);
    CRenderStateManager& rs = RenderStateManager;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        GR_D3D_Set_View_Port(0, 0, kSize, kSize);
        GR_D3D_Set_View_Area(0, 0, kSize, kSize, 0);
        GR_D3D_Clear(kBlack, 0, 7, 1.0f);
        // Depth and stencil left as no draw would pass: depth 0, stencil 1.
        vtgl::ClearDepth(0.0);
        vtgl::ClearStencil(1);
        vtgl::Disable(GL_SCISSOR_TEST);
        vtgl::Clear(GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
        vtgl::Enable(GL_SCISSOR_TEST);
        ASSERT_TRUE(GR_D3D_Clear_Window_Depth_Later(0));
        if (c.step == kDepthTestedAfterASecondHeldBack) {
            ASSERT_TRUE(GR_D3D_Clear_Window_Depth_Later(0));
        }
        const bool depth = c.step == kDepthTested || c.step == kDepthTestedAfterASecondHeldBack ||
                           c.step == kIntoASurface;
        rs.SetRenderState(kRsZTestEnable, depth ? 1 : 0);
        rs.SetRenderState(kRsZFunc, 2);  // less
        rs.SetRenderState(kRsStencilEnable, c.step == kStencilTested ? 1 : 0);
        rs.SetRenderState(kRsStencilFunc, 3);  // equal
        rs.SetRenderState(kRsStencilRef, 0);
        if (c.step == kIntoASurface) {
            ASSERT_TRUE(GR_Surface_Set_Target(0, surface));
        }
        rs.Flush();
        // As the frame's start does, behind the render states' back.
        if (c.step == kDepthTestedByGLAlone) vtgl::Enable(GL_DEPTH_TEST);
        if (c.step == kColourClear || c.step == kDepthClear) {
            GR_D3D_Clear(kBlack, 0, c.step == kColourClear ? 1 : 6, 1.0f);
        } else {
            GR_Draw_Set_Colour(0x0000FF);
            GR_Draw_Set_Alpha(1.0f);
            GR_Draw_Rectangle(false, 0, 0, kSize - 1, kSize - 1);
            GR_Batch_Flush();
        }
        if (c.step == kIntoASurface) {
            ASSERT_TRUE(GR_Surface_Reset_Target());
        }
        EXPECT_EQ(WindowClear.pending, !c.settled);
        rs.SetRenderState(kRsZTestEnable, 0);
        rs.SetRenderState(kRsStencilEnable, 0);
        rs.Flush();
        const std::vector<uint8_t> screen = Screen();
        EXPECT_TRUE(Near(screen, kSize, 32, 32, c.red ? kRed : kBlack));
        WindowClear.pending = false;
    }
}

}  // namespace
