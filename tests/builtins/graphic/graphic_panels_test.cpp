// Two panels drawn through the Graphic built-ins on Mesa's off-screen
// context and compared with golden images: every primitive kind of shape
// with plain and coloured forms, blend modes and alpha; and text with the
// built-in font in each alignment, scaled, turned and with a gradient.
#include <gtest/gtest.h>

#include <vector>

#include "engine/builtins/graphic/graphic_builtins.h"
#include "engine/data/embedded_images.h"
#include "engine/data/text_draw.h"
#include "engine/graphics/batch.h"
#include "engine/graphics/draw_colour.h"
#include "engine/graphics/primitives.h"
#include "engine/graphics/render_state_frontend.h"
#include "tests/common/builtin_call.h"
#include "tests/common/golden_image.h"
#include "tests/common/graphics_fixture.h"

namespace {

// The size is set in the constructor because gtest runs it before SetUp, so the base SetUp already
// finds 128 x 96. The golden images have these dimensions, and the coordinates in both panels are
// laid out for them.
class GraphicPanels : public PixelTest {
protected:
    GraphicPanels() {
        screenWidth = 128;
        screenHeight = 96;
    }
    void SetUp() override {
        PixelTest::SetUp();
        EmbeddedImages_InitRunnerTable();
        GR_Texture_Set_Interpolation(false);
        // The circle table is global and draw_set_circle_precision changes it, so it is built anew
        // here and again in TearDown.
        GR_Init_Circle_Table();
        FreeBuiltinFunctions();
        InitGraphicFunctions();
        DrawColour = CDrawColour();
        CallBuiltin("draw_clear", {N(0x202020)});
    }
    void TearDown() override {
        GR_Draw_Set_BlendMode(0);
        GR_Text_Free();
        GR_Init_Circle_Table();
        DrawColour = CDrawColour();
        FreeBuiltinFunctions();
        PixelTest::TearDown();
    }
    // Takes numbers only; the text panel calls CallBuiltin itself because its arguments mix
    // numbers and strings.
    static void Do(const char* name, std::vector<double> args) {
        std::vector<RValue> values;
        for (double a : args) values.push_back(N(a));
        CallBuiltin(name, values);
    }
};

TEST_F(GraphicPanels, PrimitivePanelMatchesItsGoldenImage) {
    // Colours have red in the low byte, so 0x00FFFF is yellow. The plain shapes down to the next
    // draw_set_colour take it, while the _colour forms use their own arguments.
    Do("draw_set_colour", {0x00FFFF});
    Do("draw_rectangle", {4, 4, 20, 14, 0});
    Do("draw_rectangle", {24, 4, 40, 14, 1});
    Do("draw_rectangle_colour", {44, 4, 60, 14, 0x0000FF, 0x00FF00, 0xFF0000, 0xFFFFFF, 0});
    Do("draw_roundrect", {64, 4, 90, 20, 0});
    Do("draw_roundrect_colour_ext", {94, 4, 124, 20, 6, 6, 0xFFFFFF, 0xFF8000, 1});
    // The precision is state that later shapes read: 12 steps for the two circles, then 64 for the
    // ellipse. The rounded rectangles above come before it and use the default table, so moving
    // these calls changes the image.
    Do("draw_set_circle_precision", {12});
    Do("draw_circle", {12, 30, 8, 0});
    Do("draw_circle_colour", {32, 30, 8, 0xFFFFFF, 0x0000FF, 0});
    Do("draw_set_circle_precision", {64});
    Do("draw_ellipse", {44, 22, 70, 38, 1});
    Do("draw_triangle", {74, 38, 84, 22, 94, 38, 0});
    Do("draw_triangle_colour", {98, 38, 108, 22, 118, 38, 0x0000FF, 0x00FF00, 0xFF0000, 0});
    Do("draw_line", {4, 44, 60, 50});
    Do("draw_line_width_colour", {4, 54, 60, 58, 3, 0x00FF00, 0xFF00FF});
    Do("draw_arrow", {66, 46, 120, 56, 8});
    Do("draw_set_colour", {0x808080});
    Do("draw_button", {4, 62, 40, 76, 1});
    Do("draw_button", {44, 62, 80, 76, 0});
    // The two bars differ in amount and direction: 30 is kept at the left edge and 80 at the
    // right.
    Do("draw_healthbar", {84, 62, 124, 68, 30, 0x000000, 0x0000FF, 0x00FF00, 0, 1, 1});
    Do("draw_healthbar", {84, 70, 124, 76, 80, 0x000000, 0x0000FF, 0x00FF00, 1, 1, 1});
    // Additive blending and half alpha.
    Do("draw_set_blend_mode", {1});
    Do("draw_set_alpha", {0.5});
    Do("draw_set_colour", {0xFF0000});
    Do("draw_rectangle", {4, 80, 60, 92, 0});
    // Both settings go back before the strip and the point. The strip's vertices carry their own
    // alpha but would still be added to the background, and the point would be drawn at half
    // alpha.
    Do("draw_set_blend_mode", {0});
    Do("draw_set_alpha", {1});
    Do("draw_primitive_begin", {kPrimTriangleStrip});
    Do("draw_vertex_colour", {66, 80, 0x0000FF, 1});
    Do("draw_vertex_colour", {66, 92, 0x00FF00, 1});
    // One corner at half alpha makes the strip fade toward that corner, since the vertex colours
    // are interpolated.
    Do("draw_vertex_colour", {124, 80, 0xFF0000, 0.5});
    Do("draw_vertex_colour", {124, 92, 0xFFFFFF, 1});
    Do("draw_primitive_end", {});
    Do("draw_point", {2, 2});
    EXPECT_TRUE(MatchesGolden(Screen(), screenWidth, screenHeight,
                              "tests/builtins/images/primitive_panel.png"));
}

TEST_F(GraphicPanels, TextPanelMatchesItsGoldenImage) {
    CallBuiltin("draw_set_colour", {N(0xFFFFFF)});
    CallBuiltin("draw_text", {N(2), N(2), S("Left#two")});
    CallBuiltin("draw_set_halign", {N(1)});
    CallBuiltin("draw_text", {N(64), N(2), S("Mid")});
    // The anchors fit the alignment: 1 centres on x = 64, the middle of the 128 wide screen, and 2
    // ends the text at x = 126, two pixels from the right edge.
    CallBuiltin("draw_set_halign", {N(2)});
    CallBuiltin("draw_text", {N(126), N(2), S("Right")});
    // Alignment stays set until changed, so each axis returns to 0 before the calls that expect
    // their position to be the left or top of the text.
    CallBuiltin("draw_set_halign", {N(0)});
    CallBuiltin("draw_set_valign", {N(2)});
    CallBuiltin("draw_text_ext", {N(70), N(60), S("wrap these words"), N(12), N(50)});
    CallBuiltin("draw_set_valign", {N(0)});
    CallBuiltin("draw_text_transformed", {N(2), N(40), S("Big"), N(2), N(2), N(0)});
    CallBuiltin("draw_text_transformed", {N(114), N(40), S("Up"), N(1), N(1), N(90)});
    CallBuiltin("draw_text_colour", {N(2), N(72), S("Gradient"), N(0x0000FF), N(0xFF0000),
                                     N(0x00FF00), N(0xFFFFFF), N(1)});
    CallBuiltin("draw_text_transformed_colour",
                {N(84), N(84), S("Tilt"), N(1), N(1), N(15), N(0x00FFFF), N(0x00FFFF), N(0xFF00FF),
                 N(0xFF00FF), N(0.75)});
    EXPECT_TRUE(
        MatchesGolden(Screen(), screenWidth, screenHeight, "tests/builtins/images/text_panel.png"));
}

}  // namespace
