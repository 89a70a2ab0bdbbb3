// The window's copy of a surface on Mesa's off-screen context: made as a
// framebuffer blit only where a quad drawn with the surface's texture would
// land one texel on each whole pixel and write nothing but the texels, and
// then the very pixels that quad writes, right way up, alpha included.
#include <gtest/gtest.h>

#include <vector>

#include "engine/graphics/batch.h"
#include "engine/graphics/draw_colour.h"
#include "engine/graphics/gl_render_state.h"
#include "engine/graphics/matrices.h"
#include "engine/graphics/primitives.h"
#include "engine/graphics/render_state.h"
#include "engine/graphics/surfaces.h"
#include "engine/graphics/viewport.h"
#include "platform/video/gl_dispatch.h"
#include "tests/common/graphics_fixture.h"

namespace {

int64_t FirstDifference(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
    for (size_t i = 0; i < a.size() && i < b.size(); ++i)
        if (a[i] != b[i]) return static_cast<int64_t>(i / 4);
    return -1;
}

class SurfacePresentTest : public PixelTest {
protected:
    void SetUp() override {
        PixelTest::SetUp();
        GR_Surface_Reset();
        surface = GR_Surface_Create(kSize, kSize, -1);
        ASSERT_GE(surface, 0);
        // A picture no flip, shift or swap of channels leaves the same: a
        // gradient of four corner colours, unblended at alpha 0.6, and a
        // blue dot at (1, 2).
        ASSERT_TRUE(GR_Surface_Set_Target(0, surface));
        RenderStateManager.SetRenderState(kRsBlendEnable, 0);
        GR_Draw_Set_Alpha(0.6f);
        GR_Draw_Rectangle_Colour(0x0000FF, 0x00FF00, 0xFF0000, 0x808080, false, 0, 0, kSize,
                                 kSize);
        GR_Draw_Set_Alpha(1.0f);
        GR_Draw_Set_Colour(0xFF0000);
        GR_Draw_Rectangle(false, 1, 2, 1, 2);
        GR_Batch_Flush();
        RenderStateManager.SetRenderState(kRsBlendEnable, 1);
        ASSERT_TRUE(GR_Surface_Reset_Target());
    }
    void TearDown() override {
        GR_Surface_Free_All();
        GR_Surface_Reset();
        PixelTest::TearDown();
    }
    // The window over the whole room, the plain states the frame's
    // presentation sets, and the window black.
    static void PlainWindow() {
        GR_D3D_Set_View_Port(0, 0, kSize, kSize);
        GR_D3D_Set_View_Area(0, 0, kSize, kSize, 0);
        GR_D3D_Clear(0, 0, 7, 1.0f);
        // The clear leaves the states it changed to be sent again.
        RenderStateManager.Flush();
        for (int32_t state :
             {kRsCullMode, kRsZTestEnable, kRsLighting, kRsFogEnable, kRsBlendEnable,
              kRsAlphaTestEnable, kRsStencilEnable})
            GR_GL_Apply_Render_State(state, 0);
    }

    int32_t surface = -1;
};

TEST_F(SurfacePresentTest, ACopyIsMadeOnlyWhereItWritesWhatTheQuadWrites) {
    static constexpr float kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    const struct {
        const char* name;
        float x, y, w, h;
        float shift, scale;      // a world transform: moved right, then scaled
        uint32_t writes;         // colour channels written
        bool fog, toSurface;     // fog on; drawn into another surface
        bool copied;
    } cases[] = {
        {"one to one", 0, 0, kSize, kSize, 0, 1, 15, false, false, true},
        {"at a whole pixel, partly outside", 16, 8, kSize, kSize, 0, 1, 15, false, false, true},
        {"moved a whole pixel by the world", 0, 0, kSize, kSize, 3, 1, 15, false, false, true},
        {"a quarter pixel off", 0.25f, 0.25f, kSize, kSize, 0, 1, 15, false, false, false},
        {"stretched", 0, 0, kSize * 2, kSize, 0, 1, 15, false, false, false},
        {"scaled by the world", 0, 0, kSize, kSize, 0, 0.5f, 15, false, false, false},
        {"blue not written", 0, 0, kSize, kSize, 0, 1, 11, false, false, false},
        {"fogged", 0, 0, kSize, kSize, 0, 1, 15, true, false, false},
        {"into a surface", 0, 0, kSize, kSize, 0, 1, 15, false, true, false},
    };
    const int32_t other = GR_Surface_Create(kSize, kSize, -1);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        float world[16] = {c.scale, 0, 0, 0, 0, c.scale, 0, 0, 0, 0, 1, 0, c.shift, 0, 0, 1};
        // What the quad draws, and what the copy makes of the same scene.
        std::vector<uint8_t> drawn, made;
        bool copied = false;
        for (int pass = 0; pass < 2; ++pass) {
            if (c.toSurface) {
                ASSERT_TRUE(GR_Surface_Set_Target(0, other));
            }
            RenderStateManager.SetRenderState(kRsColourWriteEnable, c.writes);
            RenderStateManager.Flush();
            PlainWindow();
            GR_D3D_Set_Matrix(kMatrixWorld, world);
            if (c.fog) GR_GL_Apply_Render_State(kRsFogEnable, 1);
            if (pass == 0)
                GR_Surface_Draw_Stretched(surface, 0xFFFFFF, c.x, c.y, c.w, c.h, 1.0f);
            else if (!(copied = GR_Surface_Present_As_Copy(surface, c.x, c.y, c.w, c.h)))
                GR_Surface_Draw_Stretched(surface, 0xFFFFFF, c.x, c.y, c.w, c.h, 1.0f);
            GR_Batch_Flush();
            if (c.toSurface) {
                ASSERT_TRUE(GR_Surface_Reset_Target());
            }
            RenderStateManager.SetRenderState(kRsColourWriteEnable, 15);
            GR_D3D_Set_Matrix(kMatrixWorld, kIdentity);
            RenderStateManager.ForceFlush();
            (pass == 0 ? drawn : made) = c.toSurface ? GR_Surface_Grab_Pixels(other, 0, 0, kSize, kSize) : Screen();
        }
        EXPECT_EQ(copied, c.copied);
        EXPECT_TRUE(made == drawn) << "first differing pixel " << FirstDifference(made, drawn);
    }
    // A window with sample buffers takes no blit: the quad is drawn.
    const GLDispatch* context = &GL_Current();
    static GLDispatch real;
    real = *context;
    GLDispatch multisampled = real;
    multisampled.GetIntegerv = [](GLenum name, GLint* out) {
        real.GetIntegerv(name, out);
        if (name == GL_SAMPLE_BUFFERS) *out = 1;
    };
    GL_Install(&multisampled);
    RenderStateManager.Flush();
    PlainWindow();
    EXPECT_FALSE(GR_Surface_Present_As_Copy(surface, 0, 0, kSize, kSize));
    GL_Install(context);
    // The copy of the picture at the window's corner: the dot two rows down.
    RenderStateManager.Flush();
    PlainWindow();
    ASSERT_TRUE(GR_Surface_Present_As_Copy(surface, 0, 0, kSize, kSize));
    RenderStateManager.ForceFlush();
    const std::vector<uint8_t> screen = Screen();
    EXPECT_TRUE(Near(screen, kSize, 1, 2, 0xFFFF0000u));
    EXPECT_TRUE(Near(screen, kSize, 0, 0, 0x990000FFu));
    EXPECT_TRUE(Near(screen, kSize, kSize - 1, kSize - 1, 0x99F90006u));
}

}  // namespace
