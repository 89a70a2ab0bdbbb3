// A scene drawn through the Graphic built-ins on Mesa's off-screen context
// and compared with a golden image: a tiled background, sprites turned,
// scaled, tinted and faded, a surface drawn into and then drawn scaled and
// stretched, a part of a sprite, and a health bar over it all.
#include <gtest/gtest.h>

#include <vector>

#include "engine/builtins/graphic/graphic_builtins.h"
#include "engine/data/background.h"
#include "engine/data/sprite.h"
#include "engine/data/sprite_table.h"
#include "engine/graphics/draw_colour.h"
#include "engine/graphics/primitives.h"
#include "engine/graphics/render_state_frontend.h"
#include "engine/graphics/surfaces.h"
#include "engine/room/room.h"
#include "engine/room/run_rooms.h"
#include "tests/common/builtin_call.h"
#include "tests/common/golden_image.h"
#include "tests/common/graphics_fixture.h"
#include "tests/common/pixel_colours.h"

namespace {

class ScenePanel : public PixelTest {
protected:
    ScenePanel() {
        screenWidth = 128;
        screenHeight = 96;
    }
    void SetUp() override {
        PixelTest::SetUp();
        GR_Texture_Set_Interpolation(false);
        GR_Surface_Reset();
        FreeBuiltinFunctions();
        InitGraphicFunctions();
        DrawColour = CDrawColour();
        room.m_width = 128;
        room.m_height = 96;
        RunRooms.current = &room;
    }
    void TearDown() override {
        RunRooms.current = nullptr;
        GR_Surface_Free_All();
        GR_Surface_Reset();
        DrawColour = CDrawColour();
        FreeBuiltinFunctions();
        PixelTest::TearDown();
    }
    static void Do(const char* name, std::vector<double> args) {
        std::vector<RValue> values;
        for (double a : args) values.push_back(N(a));
        CallBuiltin(name, values);
    }
    static double Value(const char* name, std::vector<double> args) {
        std::vector<RValue> values;
        for (double a : args) values.push_back(N(a));
        return CallBuiltin(name, values).val;
    }

    CRoom room;
};

// A 12 x 12 checker of two greys, a 16 x 8 arrow-like sprite of two frames
// (white with a red tip, then yellow) with its origin at its centre.
TEST_F(ScenePanel, SceneMatchesItsGoldenImage) {
    std::vector<uint32_t> checker;
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 12; ++x)
            checker.push_back(((x / 6) + (y / 6)) % 2 ? 0xFF303030u : 0xFF505050u);
    const int32_t floor = Background_AddNew();
    {
        const std::vector<uint8_t> rgba = RgbaOf(checker);
        const int32_t s = Sprite_AddNew();
        ASSERT_TRUE(Sprite_Data(s)->LoadFromPixels(rgba.data(), 12, 12, 1, false, false, false, 0,
                                                   0, true));
        Background_Data(floor)->CreateColour(12, 12, 0xFF404040u, true);
        Do("draw_background_tiled", {static_cast<double>(floor), 0, 0});
        Do("draw_sprite_tiled_ext", {static_cast<double>(s), 0, 3, 3, 1, 1, 0xFFFFFF, 0.5});
    }
    std::vector<uint32_t> arrow;
    for (int y = 0; y < 8; ++y)
        for (int f = 0; f < 2; ++f)
            for (int x = 0; x < 16; ++x)
                arrow.push_back(f == 1 ? kYellow : (x >= 12 ? kRed : kWhite));
    const std::vector<uint8_t> rgba = RgbaOf(arrow);
    const int32_t sprite = Sprite_AddNew();
    ASSERT_TRUE(Sprite_Data(sprite)->LoadFromPixels(rgba.data(), 32, 8, 2, false, false, false, 8,
                                                    4, true));
    const auto s = static_cast<double>(sprite);
    for (int i = 0; i < 6; ++i)
        Do("draw_sprite_ext", {s, 0, 16.0 + 18 * i, 14, 1 + 0.2 * i, 1, 30.0 * i,
                               i % 2 ? 65280.0 : 16777215.0, 1 - 0.1 * i});
    Do("draw_sprite", {s, 1, 16, 32});
    Do("draw_sprite_stretched_ext", {s, 0, 30, 28, 40, 6, 0xFF8080, 1});
    Do("draw_sprite_part", {s, 0, 8, 0, 8, 8, 76, 28});
    Do("draw_sprite_general",
       {s, 0, 0, 0, 16, 8, 100, 26, 1, 1.5, -15, 0x0000FF, 0x00FF00, 0xFF0000, 0xFFFFFF, 1});

    // A surface with a blue frame and a sprite in it, drawn twice.
    const double surface = Value("surface_create", {32, 24});
    ASSERT_GE(surface, 0);
    ASSERT_EQ(Value("surface_set_target", {surface}), 1);
    Do("draw_clear_alpha", {0x400000, 1});
    Do("draw_set_colour", {0xFF8000});
    Do("draw_rectangle", {0, 0, 31, 23, 1});
    Do("draw_sprite_ext", {s, 0, 16, 12, 1.5, 1.5, 45, 0xFFFFFF, 1});
    ASSERT_EQ(Value("surface_reset_target", {}), 1);
    Do("draw_surface_ext", {surface, 6, 44, 1, 1, 0, 0xFFFFFF, 1});
    Do("draw_surface_stretched", {surface, 44, 44, 48, 16});
    Do("draw_surface_part_ext", {surface, 8, 4, 16, 16, 98, 44, 1, 2, 0x80FF80, 0.8});

    Do("draw_set_colour", {0xFFFFFF});
    Do("draw_healthbar", {6, 82, 122, 90, 65, 0x101010, 0x0000FF, 0x00FF00, 0, 1, 1});
    EXPECT_TRUE(MatchesGolden(Screen(), 128, 96, "tests/builtins/images/scene_panel.png"));
}

}  // namespace
