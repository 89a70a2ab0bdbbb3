// The text built-ins with a synthetic font whose advances are known: the
// measuring rows, line breaks ("#" in both formats, CR/LF pairs, wrapping),
// where each line's glyphs land (the odd-width centring rule, vertical
// alignment by separation), values drawn as text, malformed UTF-8 and
// arguments that are not finite.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "engine/builtins/action/action_builtins.h"
#include "engine/builtins/graphic/graphic_builtins.h"
#include "engine/data/font.h"
#include "engine/data/text_draw.h"
#include "engine/graphics/draw_colour.h"
#include "engine/run/run_state.h"
#include "engine/runtime/header_flags.h"
#include "tests/common/batch_capture.h"
#include "tests/common/builtin_call.h"
#include "tests/common/graphics_fixture.h"
#include "tools/writer/data_file.h"
#include "tools/writer/texture_chunks.h"

namespace {

constexpr double kNaNText = std::numeric_limits<double>::quiet_NaN();

// Advances: space 4 (no image), 'i' 3, 'W' 9, every other printable 6;
// every glyph image 10 pixels high, so the font's height is 10.
int16_t Advance(char16_t c) {
    return c == u' ' ? 4 : c == u'i' ? 3 : c == u'W' ? 9 : 6;
}

class TextBuiltins : public NullDeviceTest {
protected:
    void SetUp() override {
        NullDeviceTest::SetUp();
        vtwriter::DataFile f;
        const int page = f.AddTexture(vtwriter::SolidPng(16, 16, 255, 255, 255));
        vtwriter::FontDesc d;
        d.name = "fnt_fixed";
        d.first = 32;
        d.last = 126;
        d.pageEntry = f.AddPageEntry(vtwriter::WholeFrameEntry(0, 0, 16, 16, int16_t(page)));
        for (char16_t c = 32; c <= 126; ++c) {
            const int16_t a = Advance(c);
            d.glyphs.push_back({c, 0, 0, static_cast<int16_t>(c == u' ' ? 0 : a), 10, a, 0, {}});
        }
        f.fonts.fonts = {d};
        ASSERT_TRUE(Load(f.Build()));
        FreeBuiltinFunctions();
        InitGraphicFunctions();
        CallBuiltin("draw_set_font", {N(0)});
    }
    void TearDown() override {
        Header_SetSecondGeneration(false);
        GR_Text_Free();
        DrawColour = CDrawColour();
        FreeBuiltinFunctions();
        NullDeviceTest::TearDown();
    }
    static double Call(const char* name, std::vector<RValue> args) {
        return CallBuiltin(name, std::move(args)).val;
    }
    struct Quad {
        float left, top;
    };
    // The glyph quads a call draws, as top-left corners in drawing order.
    std::vector<Quad> Quads(const char* name, std::vector<RValue> args) {
        CallBuiltin(name, std::move(args));
        std::vector<Quad> quads;
        for (const CapturedDraw& d : capture.Take())
            for (size_t q = 0; q + 6 <= d.vertices.size(); q += 6) {
                Quad r{1e9f, 1e9f};
                for (size_t k = q; k < q + 6; ++k) {
                    r.left = std::min(r.left, d.vertices[k].x);
                    r.top = std::min(r.top, d.vertices[k].y);
                }
                quads.push_back(r);
            }
        return quads;
    }

    BatchCapture capture;
};

TEST_F(TextBuiltins, MeasuringRows) {
    struct Row {
        const char* name;
        const char* text;
        double separation, width;
        double want;
    };
    const Row rows[] = {
        {"string_width", "abc", 0, 0, 18},
        {"string_width", "abi", 0, 0, 15},
        {"string_height", "abc", 0, 0, 10},
        {"string_width", "", 0, 0, 0},
        {"string_height", "", 0, 0, 0},
        {"string_height", "a#b", 0, 0, 20},                 // "#" breaks the line
        {"string_width", "ab#abW", 0, 0, 21},               // the widest line
        {"string_width", "a\\#b", 0, 0, 18},                // "\#" is a "#"
        {"string_height", "a\r\nb", 0, 0, 20},              // a CR LF pair is one break
        {"string_height", "a\n\nb", 0, 0, 30},              // two line feeds, an empty line
        {"string_height_ext", "a#b#c", 20, -1, 50},         // the font's height + 2 x 20
        {"string_height_ext", "ab cd", -1, 0, 0},           // width 0: no lines at all
        {"string_width_ext", "aa bb", -1, 14, 12},          // wraps at the space
        {"string_height_ext", "aa\nbb", -1, 100, 10},       // wrapping ignores line feeds
        {"string_height_ext", "aa#bb", -1, 100, 20},        // but not "#"
        {"string_width_ext", "iiiiiiii wide", -1, 10, 24},  // a long word stays whole
        {"string_width_ext", "a bb cc", -1, 22, 22},        // a total equal to the width stays
        {"string_width_ext", "  ab", -1, 12, 20},           // leading spaces are not measured
        {"string_height_ext", "\rab", -1, 0, 10},           // a first return still breaks
    };
    for (const Row& r : rows) {
        std::vector<RValue> args = {S(r.text)};
        if (std::string(r.name).find("_ext") != std::string::npos) {
            args.push_back(N(r.separation));
            args.push_back(N(r.width));
        }
        EXPECT_EQ(Call(r.name, args), r.want) << r.name << " \"" << r.text << "\"";
    }
}

TEST_F(TextBuiltins, InTheLayerFormatAHashIsACharacter) {
    Header_SetSecondGeneration(true);
    EXPECT_EQ(Call("string_height", {S("a#b")}), 10);
    EXPECT_EQ(Call("string_width", {S("a#b")}), 18);
}

// Odd widths: the plain forms move a centred line left by the integer half,
// the transformed forms by exactly half.
TEST_F(TextBuiltins, CentredOddWidthsRoundOnlyInThePlainForms) {
    CallBuiltin("draw_set_halign", {N(1)});
    std::vector<Quad> q = Quads("draw_text", {N(30), N(5), S("abi")});
    ASSERT_EQ(q.size(), 3u);
    EXPECT_FLOAT_EQ(q[0].left, 23);
    EXPECT_FLOAT_EQ(q[2].left, 35);
    q = Quads("draw_text_transformed", {N(30), N(5), S("abi"), N(1), N(1), N(0)});
    ASSERT_EQ(q.size(), 3u);
    EXPECT_FLOAT_EQ(q[0].left, 22.5f);
    CallBuiltin("draw_set_halign", {N(2)});
    q = Quads("draw_text", {N(30), N(5), S("abi")});
    EXPECT_FLOAT_EQ(q[0].left, 15);
    CallBuiltin("draw_set_halign", {N(5)});  // any other value is left
    q = Quads("draw_text", {N(30), N(5), S("abi")});
    EXPECT_FLOAT_EQ(q[0].left, 30);
}

// Middle alignment lifts by separation x lines / 2, not by the text's height.
TEST_F(TextBuiltins, VerticalAlignmentUsesTheSeparation) {
    CallBuiltin("draw_set_valign", {N(1)});
    std::vector<Quad> q = Quads("draw_text_ext", {N(0), N(50), S("a#b"), N(30), N(-1)});
    ASSERT_EQ(q.size(), 2u);
    EXPECT_FLOAT_EQ(q[0].top, 20);
    EXPECT_FLOAT_EQ(q[1].top, 50);
    CallBuiltin("draw_set_valign", {N(2)});
    q = Quads("draw_text", {N(0), N(50), S("a#b")});
    ASSERT_EQ(q.size(), 2u);
    EXPECT_FLOAT_EQ(q[0].top, 30);
    EXPECT_FLOAT_EQ(q[1].top, 40);
    // An empty line still takes its place.
    CallBuiltin("draw_set_valign", {N(0)});
    q = Quads("draw_text", {N(0), N(0), S("a\n\nb")});
    ASSERT_EQ(q.size(), 2u);
    EXPECT_FLOAT_EQ(q[1].top, 20);
}

// Middle alignment lifts by half the block: three lines of 11 pixels lift
// by 16 in the plain forms (integer half) and by 16.5 in the transformed.
TEST_F(TextBuiltins, MiddleAlignmentLiftsByHalfTheBlock) {
    CallBuiltin("draw_set_valign", {N(1)});
    std::vector<Quad> q = Quads("draw_text_ext", {N(0), N(50), S("a#b#c"), N(11), N(-1)});
    ASSERT_EQ(q.size(), 3u);
    EXPECT_FLOAT_EQ(q[0].top, 34);
    EXPECT_FLOAT_EQ(q[2].top, 56);
    q = Quads("draw_text_ext_transformed",
              {N(0), N(50), S("a#b#c"), N(11), N(-1), N(1), N(1), N(0)});
    ASSERT_EQ(q.size(), 3u);
    EXPECT_FLOAT_EQ(q[0].top, 33.5f);
    EXPECT_FLOAT_EQ(q[2].top, 55.5f);
    // Twice the scale lifts twice as far.
    q = Quads("draw_text_ext_transformed",
              {N(0), N(50), S("a#b#c"), N(11), N(-1), N(2), N(2), N(0)});
    ASSERT_EQ(q.size(), 3u);
    EXPECT_FLOAT_EQ(q[0].top, 17);
    CallBuiltin("draw_set_valign", {N(0)});
}

TEST_F(TextBuiltins, TurnedLinesStepAlongTheTurnedAxis) {
    const std::vector<Quad> q = Quads("draw_text_ext_transformed",
                                      {N(20), N(20), S("a#b"), N(-1), N(-1), N(2), N(2), N(90)});
    ASSERT_EQ(q.size(), 2u);
    // Turned by 90 degrees, the second line starts 10 x 2 to the right.
    EXPECT_NEAR(q[0].left, 20, 1e-3);
    EXPECT_NEAR(q[1].left, 40, 1e-3);
}

TEST_F(TextBuiltins, ValuesDrawAsTheirText) {
    EXPECT_EQ(Quads("draw_text", {N(0), N(0), N(3.14159)}).size(), 4u);  // "3.14"
    EXPECT_EQ(Quads("draw_text", {N(0), N(0), N(5)}).size(), 1u);
    EXPECT_EQ(Quads("draw_text", {N(0), N(0), N(2.0)}).size(), 1u);
    EXPECT_EQ(Quads("draw_text_colour", {N(0), N(0), N(-12), N(0), N(0), N(0), N(0), N(1)}).size(),
              3u);
}

// A sequence cut short by the end of the text: the characters before it are
// drawn and nothing past the text is read (the fixture font has no glyph
// for the stray bytes and no U+25AF).
TEST_F(TextBuiltins, MalformedUtf8DrawsUpToTheFault) {
    EXPECT_EQ(Quads("draw_text", {N(0), N(0), S("ab\xE2\x82")}).size(), 2u);
    EXPECT_EQ(Call("string_width", {S("ab\xC3")}), 12);
}

TEST_F(TextBuiltins, PositionsAndScalesThatAreNotFiniteDrawNothing) {
    EXPECT_TRUE(Quads("draw_text", {N(kNaNText), N(0), S("abc")}).empty());
    EXPECT_TRUE(
        Quads("draw_text_transformed", {N(0), N(0), S("abc"), N(1), N(kNaNText), N(0)}).empty());
    EXPECT_TRUE(Quads("draw_text_transformed_colour",
                      {N(0), N(0), S("abc"), N(1), N(1), N(kNaNText), N(0), N(0), N(0), N(0), N(1)})
                    .empty());
    EXPECT_EQ(Quads("draw_text", {N(0), N(0), S("abc")}).size(), 3u);
}

// The text actions draw as draw_text and draw_text_transformed do, after
// making the value's text with the "#" rule applied once (so the drawer's
// own rule turns an escaped "\#" into a break), the counters appended to
// their captions; action_draw_variable's text does not get the first rule.
TEST_F(TextBuiltins, TextActionsDrawWhatTheirBuiltInsDraw) {
    InitActionFunctions();
    RunState.score = 12;
    RunState.lives = 3;
    const auto drawn = [&](const char* name, std::vector<RValue> args) {
        CallBuiltin(name, std::move(args));
        std::string all;
        for (const CapturedDraw& d : capture.Take())
            for (const CapturedVertex& v : d.vertices)
                all += std::to_string(v.x) + "," + std::to_string(v.y) + " ";
        return all;
    };
    struct Case {
        const char* action;
        std::vector<RValue> actionArgs;
        const char* builtin;
        std::vector<RValue> builtinArgs;
    };
    const Case cases[] = {
        {"action_draw_text", {S("a\\#b"), N(10), N(20)}, "draw_text", {N(10), N(20), S("a#b")}},
        {"action_draw_variable",
         {S("a\\#b"), N(10), N(20)},
         "draw_text",
         {N(10), N(20), S("a\\#b")}},
        {"action_draw_score", {N(10), N(20), S("S\\#")}, "draw_text", {N(10), N(20), S("S#12")}},
        {"action_draw_life", {N(10), N(20), S("L ")}, "draw_text", {N(10), N(20), S("L 3")}},
        {"action_draw_text_transformed",
         {S("ab#c"), N(10), N(20), N(2), N(3), N(30)},
         "draw_text_transformed",
         {N(10), N(20), S("ab#c"), N(2), N(3), N(30)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.action);
        const std::string action = drawn(c.action, c.actionArgs);
        EXPECT_FALSE(action.empty());
        EXPECT_EQ(action, drawn(c.builtin, c.builtinArgs));
    }
    RunState_Reset();
}

// The colour forms give each line the four colours at its corners (1 top
// left, 2 top right, 3 bottom right, 4 bottom left) with their own alpha,
// whatever the draw colour and alpha.
TEST_F(TextBuiltins, ColourFormsPutTheirColoursOnTheCorners) {
    CallBuiltin("draw_set_colour", {N(0x00FF00)});
    CallBuiltin("draw_set_alpha", {N(1)});
    const double c1 = 0x0000FF, c2 = 0x00FF00, c3 = 0xFF0000, c4 = 0xFFFFFF;
    struct Case {
        const char* name;
        std::vector<RValue> args;
    };
    const Case cases[] = {
        {"draw_text_colour", {N(10), N(20), S("ab"), N(c1), N(c2), N(c3), N(c4), N(0.5)}},
        {"draw_text_ext_color",
         {N(10), N(20), S("ab"), N(-1), N(-1), N(c1), N(c2), N(c3), N(c4), N(0.5)}},
        {"draw_text_transformed_colour",
         {N(10), N(20), S("ab"), N(1), N(1), N(0), N(c1), N(c2), N(c3), N(c4), N(0.5)}},
        {"draw_text_ext_transformed_color",
         {N(10), N(20), S("ab"), N(-1), N(-1), N(1), N(1), N(0), N(c1), N(c2), N(c3), N(c4),
          N(0.5)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CallBuiltin(c.name, c.args);
        std::vector<CapturedVertex> all;
        for (const CapturedDraw& d : capture.Take())
            all.insert(all.end(), d.vertices.begin(), d.vertices.end());
        ASSERT_EQ(all.size(), 12u);
        // The corners of the line "ab" (12 x 10 from (10, 20)).
        const auto at = [&](float x, float y) {
            for (const CapturedVertex& v : all)
                if (std::abs(v.x - x) < 1e-3f && std::abs(v.y - y) < 1e-3f) return v.colour;
            return 0u;
        };
        const struct {
            float x, y;
            uint32_t colour;
        } corners[] = {
            {10, 20, 0x0000FF}, {22, 20, 0x00FF00}, {22, 30, 0xFF0000}, {10, 30, 0xFFFFFF}};
        for (const auto& k : corners) {
            SCOPED_TRACE(testing::Message() << k.x << "," << k.y);
            EXPECT_EQ(at(k.x, k.y) & 0xFFFFFFu, k.colour);
            EXPECT_NEAR(static_cast<double>(at(k.x, k.y) >> 24), 127.5, 1.0);  // alpha 0.5
        }
    }
}

// A chosen font deleted since is measured and drawn with the built-in font
// while its index stays chosen; -1 and a missing index choose the built-in
// font outright.
TEST_F(TextBuiltins, ADeletedFontFallsBackToTheBuiltInOneAndStaysChosen) {
    CallBuiltin("draw_set_font", {N(-1)});
    const double builtin = Call("string_width", {S("abc")});
    EXPECT_NE(builtin, 18);
    CallBuiltin("draw_set_font", {N(0)});
    EXPECT_EQ(Call("string_width", {S("abc")}), 18);
    ASSERT_TRUE(Font_Delete(0));
    EXPECT_EQ(Call("string_width", {S("abc")}), builtin);
    EXPECT_EQ(TextState.font, 0);
    CallBuiltin("draw_set_font", {N(7)});
    EXPECT_EQ(TextState.font, -1);
}

}  // namespace
