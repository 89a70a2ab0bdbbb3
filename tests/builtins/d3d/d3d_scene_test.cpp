// The 3D family drawn on Mesa's off-screen context: the orthographic and the
// perspective camera of a rectangle, lighting of faces by their normals,
// and a lit, textured model scene compared with its golden image.
#include <cstdlib>
#include <vector>

#include "engine/graphics/batch.h"
#include "engine/graphics/texture_table.h"
#include "engine/graphics/viewport.h"
#include "tests/builtins/d3d/d3d_fixture.h"
#include "tests/common/golden_image.h"
#include "tests/common/pixel_colours.h"

namespace {

class D3DScene : public PixelTest {
protected:
    void SetUp() override {
        PixelTest::SetUp();
        D3DBuiltinsTest::ResetAll();
        FreeBuiltinFunctions();
        Header_SetSecondGeneration(false);
        Init3DFunctions();
        DrawColour = CDrawColour();
        GR_D3D_Clear(kBlack, 0, 3, 1);
    }
    void TearDown() override {
        Do("d3d_set_lighting", {0});
        Do("d3d_end", {});
        FreeBuiltinFunctions();
        D3DBuiltinsTest::ResetAll();
        PixelTest::TearDown();
    }
    static void Do(const char* name, std::vector<double> args) {
        std::vector<RValue> values;
        for (double a : args) values.push_back(N(a));
        CallBuiltin(name, values);
    }
    // A flat square from (x, y) to (x + s, y + s) at depth z in the colour.
    static void Square(double x, double y, double s, double z, uint32_t colour) {
        Do("d3d_primitive_begin", {kPrimTriangleFan});
        const double corners[4][2] = {{x, y}, {x + s, y}, {x + s, y + s}, {x, y + s}};
        for (const auto& c : corners)
            Do("d3d_vertex_colour", {c[0], c[1], z, static_cast<double>(colour & 0xFFFFFF), 1});
        Do("d3d_primitive_end", {});
    }
    static int Brightness(const std::vector<uint8_t>& rgba, int x, int y) {
        const size_t i = (static_cast<size_t>(y) * kSize + static_cast<size_t>(x)) * 4;
        return rgba[i] + rgba[i + 1] + rgba[i + 2];
    }
};

TEST_F(D3DScene, TheOrthographicCameraPutsItsRectangleCornerToCorner) {
    Do("d3d_set_projection_ortho", {0, 0, kSize, kSize, 0});
    Square(0, 0, 4, 0, kRed);
    Square(kSize - 4, kSize - 4, 4, 0, kGreen);
    const std::vector<uint8_t> got = Screen();
    EXPECT_TRUE(Near(got, kSize, 0, 0, kRed));
    EXPECT_TRUE(Near(got, kSize, 3, 3, kRed));
    EXPECT_TRUE(Near(got, kSize, 4, 4, kBlack));
    EXPECT_TRUE(Near(got, kSize, kSize - 1, kSize - 1, kGreen));
    EXPECT_TRUE(Near(got, kSize, kSize - 5, kSize - 5, kBlack));
}

TEST_F(D3DScene, ThePerspectiveCameraShowsPlaneZeroAsTheOrthographicOneAndNearerThingsLarger) {
    Do("d3d_set_projection_perspective", {0, 0, kSize, kSize, 0});
    Square(0, 0, 4, 0, kRed);
    Square(kSize - 4, kSize - 4, 4, 0, kGreen);
    // Half-way to the eye a square looks twice as large about the centre.
    Square(28, 28, 8, -kSize / 2.0, kBlue);
    const std::vector<uint8_t> got = Screen();
    EXPECT_TRUE(Near(got, kSize, 1, 1, kRed));
    EXPECT_TRUE(Near(got, kSize, kSize - 2, kSize - 2, kGreen));
    EXPECT_TRUE(Near(got, kSize, 4, 4, kBlack));
    EXPECT_TRUE(Near(got, kSize, 25, 25, kBlue));
    EXPECT_TRUE(Near(got, kSize, 38, 38, kBlue));
    EXPECT_TRUE(Near(got, kSize, 22, 22, kBlack));
}

TEST_F(D3DScene, LightingShadesFacesByTheirNormals) {
    Do("d3d_start", {});
    Do("d3d_set_projection_ortho", {0, 0, kSize, kSize, 0});
    Do("d3d_set_lighting", {1});
    Do("d3d_light_define_ambient", {0x202020});
    // The light falls along +z, onto faces whose normals point back at -z.
    Do("d3d_light_define_direction", {0, 0, 0, 1, 0xFFFFFF});
    Do("d3d_light_enable", {0, 1});
    DrawColour.colour = 0xFFFFFFFFu;
    for (int k = 0; k < 2; ++k) {
        const double x = k == 0 ? 8 : 40, nz = k == 0 ? -1 : 1;
        Do("d3d_primitive_begin", {kPrimTriangleFan});
        Do("d3d_vertex_normal", {x, 8, 0, 0, 0, nz});
        Do("d3d_vertex_normal", {x + 16, 8, 0, 0, 0, nz});
        Do("d3d_vertex_normal", {x + 16, 24, 0, 0, 0, nz});
        Do("d3d_vertex_normal", {x, 24, 0, 0, 0, nz});
        Do("d3d_primitive_end", {});
    }
    std::vector<uint8_t> got = Screen();
    const int lit = Brightness(got, 16, 16), away = Brightness(got, 48, 16);
    EXPECT_GT(lit, 700) << lit;
    EXPECT_LT(away, 150) << away;
    EXPECT_GT(away, 40) << away;  // the ambient colour still shows
    // Off again, the same faces take the plain draw colour.
    Do("d3d_set_lighting", {0});
    Do("d3d_primitive_begin", {kPrimTriangleFan});
    Do("d3d_vertex_normal", {40, 40, 0, 0, 0, 1});
    Do("d3d_vertex_normal", {56, 40, 0, 0, 0, 1});
    Do("d3d_vertex_normal", {56, 56, 0, 0, 0, 1});
    Do("d3d_vertex_normal", {40, 56, 0, 0, 0, 1});
    Do("d3d_primitive_end", {});
    got = Screen();
    EXPECT_TRUE(Near(got, kSize, 48, 48, kWhite));
}

// A checker-textured block and floor lit by a point light and a directional
// light, drawn as models at two places; the second draw in another colour.
TEST_F(D3DScene, ALitTexturedModelSceneMatchesItsGoldenImage) {
    std::vector<uint8_t> pixels(8 * 8 * 4);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) {
            uint8_t* p = &pixels[static_cast<size_t>(y * 8 + x) * 4];
            const bool light = ((x / 4) + (y / 4)) % 2 == 0;
            p[0] = light ? 255 : 60;
            p[1] = light ? 220 : 60;
            p[2] = light ? 160 : 90;
            p[3] = 255;
        }
    const int32_t texture = GR_Texture_Create_From_Pixels(8, 8, pixels.data(), pixels.size());
    ASSERT_GE(texture, 0);
    Do("d3d_start", {});
    Do("d3d_set_culling", {0});
    Do("d3d_set_projection_ext", {0, -60, 50, 0, 0, 0, 0, 0, 1, 60, 1, 1, 1000});
    Do("d3d_set_lighting", {1});
    Do("d3d_light_define_ambient", {0x303030});
    Do("d3d_light_define_direction", {0, 0.3, 0.6, -1, 0x808080});
    Do("d3d_light_enable", {0, 1});
    Do("d3d_light_define_point", {1, -20, -20, 20, 60, 0xFFC080});
    Do("d3d_light_enable", {1, 1});

    const double floor = CallBuiltin("d3d_model_create").val;
    Do("d3d_model_floor", {floor, -40, -40, 0, 40, 40, 0, 4, 4});
    const double box = CallBuiltin("d3d_model_create").val;
    Do("d3d_model_block", {box, -8, -8, 0, 8, 8, 16, 1, 1});
    DrawColour.colour = 0xFFFFFFFFu;
    Do("d3d_model_draw", {floor, 0, 0, 0, static_cast<double>(texture)});
    Do("d3d_transform_set_rotation_z", {30});
    Do("d3d_model_draw", {box, -14, 0, 0, static_cast<double>(texture)});
    Do("d3d_transform_set_identity", {});
    DrawColour.colour = 0xFF80FF80u;
    Do("d3d_model_draw", {box, 16, 6, 0, static_cast<double>(texture)});
    const std::vector<uint8_t> got = Screen();
    EXPECT_TRUE(MatchesGolden(got, kSize, kSize, "tests/builtins/images/d3d_scene.png", 8));
    GR_Texture_Free(texture);
}

}  // namespace
