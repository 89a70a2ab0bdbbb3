// The colour built-ins: making, splitting and mixing colours, the stored
// draw colour and alpha, blend modes, the colour-write mask and the alpha
// test as requested render states, and the words the clears write.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/builtins/graphic/graphic_builtins.h"
#include "engine/graphics/device.h"
#include "engine/graphics/draw_colour.h"
#include "engine/graphics/render_state.h"
#include "tests/common/builtin_call.h"
#include "tests/common/graphics_fixture.h"
#include "tests/common/pixel_colours.h"

namespace {

// DrawColour and the render states are globals that the built-ins write, so a test starts from a
// new CDrawColour and TearDown puts both back; otherwise the alpha or blend mode of one test would
// reach the next.
class ColourBuiltins : public NullDeviceTest {
protected:
    void SetUp() override {
        NullDeviceTest::SetUp();
        FreeBuiltinFunctions();
        InitGraphicFunctions();
        DrawColour = CDrawColour();
    }
    void TearDown() override {
        DrawColour = CDrawColour();
        RenderStateManager.SetDefaults();
        FreeBuiltinFunctions();
        NullDeviceTest::TearDown();
    }
    static double Call(const char* name, std::vector<RValue> args = {}) {
        return CallBuiltin(name, std::move(args)).val;
    }
    // Reads the state as requested from the manager, so the tests need no draw call to see what a
    // built-in asked for.
    static uint32_t State(int32_t id) { return RenderStateManager.GetRenderState(id); }
};

TEST_F(ColourBuiltins, ColourArithmeticRows) {
    struct Row {
        const char* name;
        std::vector<double> args;
        double want;
    };
    // Colours are red + 256 * green + 65536 * blue, and hue, saturation and value run over 0..255,
    // so hue 85 is 120 degrees, pure green. 4235519 is 0x40A0FF: red 255, green 160, blue 64. Its
    // saturation is 255 - 64 = 191 and its hue about 30.2 degrees, which scales to 21. Hue 300
    // must match hue 44, its low byte.
    const Row rows[] = {
        {"make_colour_rgb", {255, 255, 255}, 16777215},
        {"make_color", {256, 0, 0}, 256},  // the excess spills into green
        {"make_colour", {-1, 0, 0}, -1},
        {"make_colour_hsv", {0, 255, 255}, 255},
        {"make_color_hsv", {85, 255, 255}, 65280},
        {"make_colour_hsv", {170, 255, 255}, 16711680},
        {"make_colour_hsv", {255, 255, 255}, 255},  // hue 255 is red again
        {"make_colour_hsv", {0, 0, 128}, 8421504},
        {"make_colour_hsv", {300, 255, 255}, Call("make_colour_hsv", {N(44), N(255), N(255)})},
        {"colour_get_hue", {4235519}, 21},
        {"color_get_saturation", {4235519}, 191},
        {"colour_get_value", {4235519}, 255},
        {"colour_get_hue", {16777215}, 0},
        {"colour_get_hue", {0xFF00FF}, 213},  // -60 degrees turned to 300
        {"colour_get_saturation", {16777215}, 0},
        {"colour_get_value", {16777215}, 255},
        {"colour_get_red", {-1}, -1},
        {"color_get_blue", {16777215}, 255},
        {"colour_get_green", {0x123456}, 0x34},
        {"merge_colour", {0, 16777215, 0.5}, 8421504},  // 127.5 goes to the even 128
        {"merge_color", {255, 65280, 0.25}, 0x0040BF},  // 191.25 and 63.75
        {"merge_colour", {0, 255, 2}, 254},             // 510 keeps its low byte
    };
    for (const Row& r : rows) {
        std::vector<RValue> args;
        for (double a : r.args) args.push_back(N(a));
        EXPECT_EQ(Call(r.name, args), r.want) << r.name << " " << r.args[0];
    }
}

TEST_F(ColourBuiltins, TheDrawAlphaIsStoredAsASteppedByte) {
    struct Row {
        double set;
        double get;
    };
    // 0.5 becomes byte 127 and reads back as about 127 / 255, not 0.5; 2 and -1 are clamped to 1
    // and 0. The comparison is exact, so a change in the float arithmetic shows here.
    for (const Row r : {Row{0.5, 0.49803924560546875}, Row{2, 1}, Row{-1, 0}, Row{1, 1}}) {
        CallBuiltin("draw_set_alpha", {N(r.set)});
        EXPECT_EQ(Call("draw_get_alpha"), r.get) << r.set;
    }
    // The colour keeps the alpha, and the getter gives only the colour.
    CallBuiltin("draw_set_alpha", {N(0)});
    CallBuiltin("draw_set_colour", {N(255)});
    EXPECT_EQ(Call("draw_get_colour"), 255);
    EXPECT_EQ(Call("draw_get_color"), 255);
    EXPECT_EQ(Call("draw_get_alpha"), 0);
    // The alpha sits in the top byte. It was set to 0 before the colour, so a colour setter that
    // made the word opaque would give 0xFF0000FF here.
    EXPECT_EQ(GR_Draw_Get_Colour(), 0x000000FFu);
}

TEST_F(ColourBuiltins, BlendModesSetTheFourFactors) {
    struct Row {
        int mode;
        uint32_t src, dest;
    };
    // Mode 7 gets the same factors as mode 0. It runs straight after mode 3, whose factors are 1
    // and 4, so 5 and 6 show that an unknown mode writes the factors and does not leave the old
    // ones.
    for (const Row r : {Row{1, 5, 2}, Row{2, 5, 4}, Row{3, 1, 4}, Row{7, 5, 6}, Row{0, 5, 6}}) {
        CallBuiltin("draw_set_blend_mode", {N(r.mode)});
        EXPECT_EQ(State(kRsSrcBlend), r.src) << r.mode;
        EXPECT_EQ(State(kRsSrcBlendAlpha), r.src) << r.mode;
        EXPECT_EQ(State(kRsDestBlend), r.dest) << r.mode;
        EXPECT_EQ(State(kRsDestBlendAlpha), r.dest) << r.mode;
    }
    CallBuiltin("draw_set_blend_mode_ext", {N(9), N(11)});
    EXPECT_EQ(State(kRsSrcBlend), 9u);
    EXPECT_EQ(State(kRsDestBlendAlpha), 11u);
}

TEST_F(ColourBuiltins, WriteMaskAndAlphaTest) {
    CallBuiltin("draw_set_colour_write_enable", {N(1), N(0), N(1), N(0)});
    // The four flags pack into the low four bits: 1, 0, 1, 0 gives 1 + 4 = 5, and all four give 1
    // + 2 + 4 + 8 = 15.
    EXPECT_EQ(State(kRsColourWriteEnable), 5u);
    CallBuiltin("draw_set_color_write_enable", {N(1), N(1), N(1), N(1)});
    EXPECT_EQ(State(kRsColourWriteEnable), 15u);
    EXPECT_EQ(Call("draw_get_alpha_test"), 0);
    // Before the graphics device exists the switch is not taken.
    GraphicsDevice.initialised = false;
    CallBuiltin("draw_set_alpha_test", {N(1)});
    GraphicsDevice.initialised = true;
    EXPECT_EQ(Call("draw_get_alpha_test"), 0);
    CallBuiltin("draw_set_alpha_test", {N(1)});
    CallBuiltin("draw_set_alpha_test_ref_value", {N(300)});  // not clamped
    EXPECT_EQ(Call("draw_get_alpha_test"), 1);
    EXPECT_EQ(Call("draw_get_alpha_test_ref_value"), 300);
}

class ClearPixels : public PixelTest {
protected:
    void SetUp() override {
        PixelTest::SetUp();
        FreeBuiltinFunctions();
        InitGraphicFunctions();
    }
    void TearDown() override {
        FreeBuiltinFunctions();
        PixelTest::TearDown();
    }
};

// draw_clear is opaque whatever the argument's top byte; draw_clear_alpha
// takes its alpha.
TEST_F(ClearPixels, ClearsWriteTheColourWithTheirAlpha) {
    CallBuiltin("draw_clear", {N(255)});
    EXPECT_TRUE(Near(Screen(), kSize, 5, 5, kRed));
    // The screen is already this red, so only the alpha byte can tell that a clear with alpha 0
    // still writes the pixel and does not blend.
    CallBuiltin("draw_clear_alpha", {N(255), N(0)});
    EXPECT_TRUE(Near(Screen(), kSize, 5, 5, 0x000000FFu));
    // Blue is the third byte of the word, and alpha 0.5 is cut from 127.5 to 0x7F.
    CallBuiltin("draw_clear_alpha", {N(0xFF0000), N(0.5)});
    EXPECT_TRUE(Near(Screen(), kSize, 5, 5, 0x7FFF0000u));
}

}  // namespace
