// A lit cube and cylinder in perspective on Mesa's off-screen context, with
// the depth buffer on, compared with a stored picture (tests/common/
// golden_image.h: VT_WRITE_GOLDEN=1 writes it anew).
#include <gtest/gtest.h>


#include "engine/graphics/batch.h"
#include "engine/graphics/draw_colour.h"
#include "engine/graphics/lights.h"
#include "engine/graphics/matrices.h"
#include "engine/graphics/primitives_3d.h"
#include "engine/graphics/render_state_frontend.h"
#include "engine/graphics/viewport.h"
#include "engine/runtime/memory_manager.h"
#include "tests/common/golden_image.h"
#include "tests/common/graphics_fixture.h"
#include "tests/common/pixel_colours.h"

namespace {

class LitShapesTest : public PixelTest {
protected:
    void TearDown() override {
        GR_D3D_Set_Lighting(false);
        GR_D3D_Set_3D_Mode(false);
        DrawColour.colour = 0xFFFFFFFFu;
        PixelTest::TearDown();
    }
    // The scene: camera above and in front, light falling down and to the
    // side, a red cube on the left in front of a green cylinder on the right.
    void DrawScene() {
        GR_D3D_Set_3D_Mode(true);
        GR_D3D_Clear(kBlack, 1, 7, 1);
        GR_D3D_Set_Projection_Ext(0, -70, 55, 0, 0, 8, 0, 0, 1, 60, 1, 1, 1000);
        GR_D3D_Set_Lighting(true);
        GR_Light_Set_Ambient(0x303030);
        GR_Light_Define_Direction(0, 0xFFFFFF, 0.4f, 0.5f, -1.0f);
        GR_Light_Enable(0, true);
        DrawColour.colour = 0xFF3030FFu;
        GR_3D_Draw_Block(-1, -30, -20, 0, -6, 4, 24, 1, 1);
        DrawColour.colour = 0xFF30FF30u;
        GR_3D_Draw_Cylinder(-1, true, 24, 2, -4, 0, 28, 22, 30, 1, 1);
        GR_Batch_Flush();
    }
};

TEST_F(LitShapesTest, ALitCubeAndCylinderMatchTheStoredPicture) {
    DrawScene();
    const std::vector<uint8_t> got = Screen();
    EXPECT_TRUE(MatchesGolden(got, kSize, kSize, "tests/graphics/golden/lit_shapes.png"));

    // What the picture must show whatever is stored: corners empty, both
    // shapes drawn.
    EXPECT_TRUE(Near(got, kSize, 0, 0, kBlack));
    EXPECT_TRUE(Near(got, kSize, kSize - 1, kSize - 1, kBlack));
    int red = 0, green = 0;
    for (size_t i = 0; i < got.size(); i += 4) {
        red += got[i] > 100 && got[i + 1] < 80;
        green += got[i + 1] > 100 && got[i] < 80;
    }
    EXPECT_GT(red, 100);
    EXPECT_GT(green, 100);
    // The cube's faces: the top square to the light (its colour plus the
    // ambient, clamped), the front at a slant, the side turned away (ambient
    // only).
    EXPECT_TRUE(Near(got, kSize, 44, 25, 0xFF6060FF));
    EXPECT_TRUE(Near(got, kSize, 44, 34, 0xFF4848AF));
    EXPECT_TRUE(Near(got, kSize, 36, 34, 0xFF303030));
}

}  // namespace
