// A fixture game drawing a lit, textured model scene through the 3D family
// in its draw event, run in process on the off-screen context (surfaceless
// EGL), its screenshot compared with the golden image.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/graphics/image_png.h"
#include "engine/graphics/texture_table.h"
#include "engine/script/event_info.h"
#include "tests/common/builtin_call.h"
#include "tests/common/game_test.h"
#include "tests/common/golden_image.h"

namespace {

using D3DGameScene = GameTest;

// The event handlers are plain functions, so the create and draw events share their handles
// through these globals. A negative texture means it has not been made yet.
int32_t g_texture = -1;
double g_floor = -1, g_box = -1;

void Do(const char* name, std::vector<double> args) {
    std::vector<RValue> values;
    for (double a : args) values.push_back(N(a));
    CallBuiltin(name, values);
}

// A checker of warm and dark squares, 8 x 8.
int32_t CheckerTexture() {
    std::vector<uint8_t> pixels(8 * 8 * 4);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) {
            uint8_t* p = &pixels[static_cast<size_t>(y * 8 + x) * 4];
            // Integer division makes squares of four texels: (5, 2) gives 1 + 0, odd and dark; (5,
            // 6) gives 1 + 1, even and light.
            const bool light = ((x / 4) + (y / 4)) % 2 == 0;
            p[0] = light ? 255 : 60;
            p[1] = light ? 220 : 60;
            p[2] = light ? 160 : 90;
            p[3] = 255;
        }
    return GR_Texture_Create_From_Pixels(8, 8, pixels.data(), pixels.size());
}

void BuildModels(CInstance*) {
    g_floor = CallBuiltin("d3d_model_create").val;
    // The last two arguments repeat the 8 x 8 checker four times along each side of the floor.
    Do("d3d_model_floor", {g_floor, -40, -40, 0, 40, 40, 0, 4, 4});
    g_box = CallBuiltin("d3d_model_create").val;
    Do("d3d_model_primitive_begin", {g_box, 4});
    // A lid of two triangles with their own colours, then the block.
    Do("d3d_model_vertex_normal_texture_colour", {g_box, -8, -8, 16.5, 0, 0, 1, 0, 0, 0xFFFFFF, 1});
    // Red is the low byte of a colour, so 0x00FFFF is yellow.
    Do("d3d_model_vertex_normal_texture_colour", {g_box, 8, -8, 16.5, 0, 0, 1, 1, 0, 0x00FFFF, 1});
    Do("d3d_model_vertex_normal_texture_colour", {g_box, 8, 8, 16.5, 0, 0, 1, 1, 1, 0xFF00FF, 1});
    Do("d3d_model_primitive_end", {g_box});
    // The block's top is at 16, half a unit under the lid at 16.5, so the two surfaces do not
    // share a depth.
    Do("d3d_model_block", {g_box, -8, -8, 0, 8, 8, 16, 1, 1});
}

void DrawScene(CInstance*) {
    // Made on the first draw and kept for later ones; the draw event runs again in each step.
    if (g_texture < 0) g_texture = CheckerTexture();
    Do("d3d_start", {});
    // With culling off, the winding of the hand-made lid does not decide whether it shows.
    Do("d3d_set_culling", {0});
    // The eye at (0, -60, 50) looks at the origin with +z up, a 60 degree angle, aspect 1 and
    // depths from 1 to 1000.
    Do("d3d_set_projection_ext", {0, -60, 50, 0, 0, 0, 0, 0, 1, 60, 1, 1, 1000});
    Do("d3d_set_lighting", {1});
    Do("d3d_light_define_ambient", {0x303030});
    Do("d3d_light_define_direction", {0, 0.3, 0.6, -1, 0x808080});
    Do("d3d_light_enable", {0, 1});
    Do("d3d_light_define_point", {1, -20, -20, 20, 60, 0xFFC080});
    Do("d3d_light_enable", {1, 1});
    Do("draw_set_colour", {0xFFFFFF});
    Do("d3d_model_draw", {g_floor, 0, 0, 0, static_cast<double>(g_texture)});
    // Setting the rotation replaces the transform and the translation is added after it, so the
    // box turns about its own axis and then moves to x = -14. The other order would swing it
    // around the origin.
    Do("d3d_transform_set_rotation_z", {30});
    Do("d3d_transform_add_translation", {-14, 0, 0});
    Do("d3d_model_draw", {g_box, 0, 0, 0, static_cast<double>(g_texture)});
    // Without this the second box would inherit the turn and the shift, and so would the next
    // frame's floor.
    Do("d3d_transform_set_identity", {});
    // The green reaches the block, while the lid's vertices keep the colours they were given.
    Do("draw_set_colour", {0x80FF80});
    Do("d3d_model_draw", {g_box, 16, 6, 0, static_cast<double>(g_texture)});
    Do("d3d_set_lighting", {0});
    Do("d3d_end", {});
}

TEST_F(D3DGameScene, ALitTexturedModelSceneMatchesItsGoldenImage) {
    game.file.header.windowWidth = 64;
    game.file.header.windowHeight = 64;
    const int object = game.file.AddObject("obj_scene");
    game.On(object, EVENT_CREATE, 0, "create", BuildModels);
    game.On(object, EVENT_DRAW, 0, "draw", DrawScene);
    game.Place(game.file.AddRoom("rm_scene", 64, 64), object, 0, 0);
    const std::string path = temp.File("game.ios"), shot = temp.File("shot.png");
    std::string error;
    ASSERT_TRUE(game.file.WriteTo(path, &error)) << error;
    // The global outlives a run, so an index left by an earlier run in this process would be taken
    // for a live texture.
    g_texture = -1;
    ASSERT_EQ(
        game.RunMain({"tessrift", "-game", path, "--video=egl", "--audio=null", "--clock=virtual",
                      "--no-splash", "--max-steps=3", "--screenshot=2:" + shot}),
        0);
    std::ifstream in(shot, std::ios::binary);
    ASSERT_TRUE(in) << shot;
    const std::vector<uint8_t> file((std::istreambuf_iterator<char>(in)),
                                    std::istreambuf_iterator<char>());
    int32_t w = 0, h = 0;
    const uint8_t* rgba = PNG_Decode(file.data(), file.size(), &w, &h, false);
    ASSERT_NE(rgba, nullptr);
    ASSERT_EQ(w, 64);
    ASSERT_EQ(h, 64);
    // The decoder owns its pixels, so they are copied before PNG_Free_Decoded releases them.
    const std::vector<uint8_t> got(rgba, rgba + static_cast<size_t>(w) * h * 4);
    PNG_Free_Decoded();
    EXPECT_TRUE(MatchesGolden(got, w, h, "tests/builtins/images/d3d_game_scene.png", 8));
}

}  // namespace
