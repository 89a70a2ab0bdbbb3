// Text: lines split at breaks and by word wrap (measured with the built-in
// font), heights and widths, and draw_text's pixels on Mesa's off-screen
// context compared with the built-in glyph image.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/data/embedded_images.h"
#include "engine/data/text_draw.h"
#include "engine/graphics/batch.h"
#include "engine/graphics/builtin_font_glyphs.h"
#include "engine/graphics/draw_colour.h"
#include "engine/graphics/matrices.h"
#include "engine/graphics/render_state_frontend.h"
#include "engine/graphics/texture_table.h"
#include "engine/runtime/header_flags.h"
#include "tests/common/graphics_fixture.h"

namespace {

struct SplitCase {
    const char* name;
    const char* text;
    int32_t width;
    std::vector<std::u16string> lines;
};

class TextSplitTest : public ::testing::TestWithParam<SplitCase> {
protected:
    void TearDown() override {
        GR_Text_Free();
        GR_Texture_FreeAll();
    }
};

TEST_P(TextSplitTest, SplitsIntoLines) {
    const SplitCase& c = GetParam();
    EXPECT_EQ(GR_Text_Split_Lines(c.text, c.width), c.lines);
}

// Built-in advances: a 9, b 11, e 11, h 11, l 5, o 10, m 15, n 10, w 13, space 7.
INSTANTIATE_TEST_SUITE_P(
    Cases, TextSplitTest,
    ::testing::Values(
        // The line feed of a CR LF pair starts the second line.
        SplitCase{"CrLf", "a\r\nb", -1, {u"a", u"\nb"}},
        SplitCase{"LfLfKeepsAnEmptyLine", "a\n\nb", -1, {u"a", u"", u"b"}},
        SplitCase{"FinalBreakAddsNoLine", "a\n", -1, {u"a"}},
        SplitCase{"OneLineFeedIsOneEmptyLine", "\n", -1, {u""}},
        SplitCase{"HashBreaksInLegacyRooms", "a#b", -1, {u"a", u"b"}},
        SplitCase{"EmptyText", "", -1, {}}, SplitCase{"WrapWidthZeroGivesNoLines", "ab cd", 0, {}},
        SplitCase{"WrapDoesNotBreakAtLineFeeds", "a\nb", 100, {u"a\nb"}},
        SplitCase{"WrapBreaksAtReturns", "a\rb", 100, {u"a", u"b"}},
        SplitCase{"WrapsAtTheLastSpace", "aa bb", 25, {u"aa", u"bb"}},
        SplitCase{"ALongWordStaysWhole", "hello wonderful", 30, {u"hello", u"wonderful"}},
        SplitCase{"FirstCharacterTooWideStops", "m a", 5, {}},
        SplitCase{"TrailingSpacesMakeNoLine", "ab   ", 100, {u"ab"}},
        SplitCase{"OnlySpacesMakeNoLine", "   ", 100, {}}),
    [](const ::testing::TestParamInfo<SplitCase>& info) { return info.param.name; });

class TextMeasureTest : public ::testing::Test {
protected:
    void TearDown() override {
        Header_SetSecondGeneration(false);
        GR_Text_Free();
        GR_Texture_FreeAll();
    }
};

TEST_F(TextMeasureTest, HeightsAndWidthsFollowTheLines) {
    EXPECT_EQ(GR_Text_String_Height("a#b", -1, -1), 30);
    EXPECT_EQ(GR_Text_String_Height("a#b", 20, -1), 35);
    EXPECT_EQ(GR_Text_String_Width("ab#abb", 0, -1), 31);
    EXPECT_EQ(GR_Text_String_Width("ab cd", 0, 0), 0);
    // In the layer format "#" is an ordinary character.
    Header_SetSecondGeneration(true);
    EXPECT_EQ(GR_Text_String_Height("a#b", -1, -1), 15);
}

TEST_F(TextMeasureTest, AlignmentsOutsideTheirRangeAreLeftAndTop) {
    GR_Text_Set_HAlign(5);
    EXPECT_EQ(TextState.halign, 0);
    GR_Text_Set_HAlign(2);
    EXPECT_EQ(TextState.halign, 2);
    GR_Text_Set_VAlign(-1);
    EXPECT_EQ(TextState.valign, 0);
    GR_Text_Set_Font(77);
    EXPECT_EQ(TextState.font, -1);
}

class TextDrawTest : public PixelTest {
protected:
    void SetUp() override {
        PixelTest::SetUp();
        EmbeddedImages_InitRunnerTable();
        GR_Texture_Set_Interpolation(false);
        GR_D3D_Clear(0xFF000000u, 0, 7, 1);
        GR_Draw_Set_Colour(0xFFFFFF);
        GR_Draw_Set_Alpha(1.0f);
    }
    void TearDown() override {
        GR_Text_Free();
        PixelTest::TearDown();
    }
    // The glyphs of the text laid side by side from (x, y), as the red
    // channel white text on black gives (the coverage of the glyph image).
    static std::vector<int> Expected(const char* text, int x, int y) {
        std::vector<int> red(kSize * kSize, 0);
        for (const char* p = text; *p; ++p) {
            const BuiltinGlyphRect& r = kBuiltinGlyphs[*p - kBuiltinFontFirst];
            for (int gy = 0; gy < r.height; ++gy)
                for (int gx = 0; gx < r.width; ++gx) {
                    const int px = x + gx, py = y + gy;
                    const int ix = r.x + gx, iy = r.y + gy;
                    if (px >= kSize || py >= kSize || ix >= kBuiltinFontImageWidth) continue;
                    red[py * kSize + px] = kBuiltinFontAlpha[iy * kBuiltinFontImageWidth + ix];
                }
            x += r.width;
        }
        return red;
    }
    // Pixels whose red channel differs from the expected by more than 2.
    int Mismatches(const std::vector<int>& expected) {
        const std::vector<uint8_t> s = Screen();
        int bad = 0;
        for (int i = 0; i < kSize * kSize; ++i) bad += std::abs(s[i * 4] - expected[i]) > 2;
        return bad;
    }
};

TEST_F(TextDrawTest, TheBuiltInFontDrawsItsGlyphImage) {
    GR_Text_Draw("Hi!", -1, -1, 3, 4);
    const std::vector<int> expected = Expected("Hi!", 3, 4);
    EXPECT_GT(std::count_if(expected.begin(), expected.end(), [](int v) { return v > 128; }), 20);
    EXPECT_EQ(Mismatches(expected), 0);
}

TEST_F(TextDrawTest, AlignmentPlacesEachLine) {
    // "A" is 11 wide: centred at x 30 it starts at 25; three lines of 15
    // in the middle move up by 22.
    GR_Text_Set_HAlign(1);
    GR_Text_Set_VAlign(1);
    GR_Text_Draw("A#A#A", -1, -1, 30, 30);
    std::vector<int> expected = Expected("A", 25, 8);
    for (int line = 1; line < 3; ++line) {
        const std::vector<int> more = Expected("A", 25, 8 + 15 * line);
        for (size_t i = 0; i < expected.size(); ++i) expected[i] = std::max(expected[i], more[i]);
    }
    EXPECT_EQ(Mismatches(expected), 0);
}

TEST_F(TextDrawTest, RightAlignmentEndsTheLineAtX) {
    GR_Text_Set_HAlign(2);
    GR_Text_Draw("ab", -1, -1, 40, 10);
    EXPECT_EQ(Mismatches(Expected("ab", 20, 10)), 0);
}

TEST_F(TextDrawTest, TransformedTextAtScaleOneMatchesThePlainForm) {
    GR_Text_Draw_Transformed("Hi!", -1, -1, 3, 4, 1, 1, 0);
    EXPECT_EQ(Mismatches(Expected("Hi!", 3, 4)), 0);
}

TEST_F(TextDrawTest, ColouredTextShadesFromItsCorners) {
    GR_Text_Draw_Colour("Hi!", -1, -1, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 3, 4, 1.0f, 0xFFFFFF);
    EXPECT_EQ(Mismatches(Expected("Hi!", 3, 4)), 0);
}

TEST_F(TextDrawTest, ScaledTextCoversTwiceTheGlyph) {
    GR_Text_Draw_Transformed("A", -1, -1, 4, 2, 2, 2, 0);
    const std::vector<int> one = Expected("A", 0, 0);
    std::vector<int> expected(kSize * kSize, 0);
    for (int y = 0; y + 2 < kSize / 2; ++y)
        for (int x = 0; x + 4 < kSize / 2; ++x)
            for (int k = 0; k < 4; ++k)
                expected[(2 + 2 * y + k / 2) * kSize + 4 + 2 * x + k % 2] = one[y * kSize + x];
    EXPECT_EQ(Mismatches(expected), 0);
}

// The built-in font's quads reach half a texel beyond each glyph on every
// side, on the screen and on its image (the margin fades a filtered edge).
TEST_F(TextDrawTest, TheBuiltInFontsGlyphQuadsHaveAHalfTexelMargin) {
    GR_Batch_Reset();
    GR_Text_Draw("A", -1, -1, 4, 2);
    ASSERT_EQ(Batch.count, 6);
    const auto* v = reinterpret_cast<const Vertex24*>(Batch.store.data());
    float left = v[0].x, right = v[0].x, top = v[0].y, bottom = v[0].y;
    for (int i = 1; i < 6; ++i) {
        left = std::min(left, v[i].x);
        right = std::max(right, v[i].x);
        top = std::min(top, v[i].y);
        bottom = std::max(bottom, v[i].y);
    }
    const BuiltinGlyphRect& r = kBuiltinGlyphs['A' - kBuiltinFontFirst];
    EXPECT_FLOAT_EQ(left, 3.5f);
    EXPECT_FLOAT_EQ(top, 1.5f);
    EXPECT_FLOAT_EQ(right, 4.5f + static_cast<float>(r.width));
    EXPECT_FLOAT_EQ(bottom, 2.5f + static_cast<float>(r.height));
    GR_Batch_Reset();
}

// The observer gets each drawn line's box on the target (advance by height,
// scaled as drawn) and the pieces between runs of two or more blanks; a
// single blank does not split a piece. Built-in advances: a 9, b 11, space
// 7; line height 15.
std::vector<TextDrawBox> g_observed;

TEST_F(TextDrawTest, TheObserverGetsEachLinesBoxAndPieces) {
    TextState.observer = [](const TextDrawBox& box) { g_observed.push_back(box); };
    g_observed.clear();
    GR_Text_Draw("ab  ab#a b", -1, -1, 3, 4);
    GR_Text_Draw_Transformed("ab", -1, -1, 4, 30, 2, 2, 0);
    TextState.observer = nullptr;
    ASSERT_EQ(g_observed.size(), 3u);
    const TextDrawBox& first = g_observed[0];
    EXPECT_EQ(first.text, "ab  ab");
    EXPECT_NEAR(first.left, 3, 0.01);
    EXPECT_NEAR(first.top, 4, 0.01);
    EXPECT_NEAR(first.right, 3 + 20 + 14 + 20, 0.01);
    EXPECT_NEAR(first.bottom, 4 + 15, 0.01);
    ASSERT_EQ(first.pieces.size(), 2u);
    EXPECT_NEAR(first.pieces[0][2], 3 + 20, 0.01);
    EXPECT_NEAR(first.pieces[1][0], 3 + 34, 0.01);
    EXPECT_EQ(g_observed[1].call, first.call);
    EXPECT_NEAR(g_observed[1].top, 4 + 15, 0.01);
    EXPECT_EQ(g_observed[1].pieces.size(), 1u);
    const TextDrawBox& scaled = g_observed[2];
    EXPECT_NE(scaled.call, first.call);
    EXPECT_NEAR(scaled.left, 4, 0.01);
    EXPECT_NEAR(scaled.right, 4 + 40, 0.01);
    EXPECT_NEAR(scaled.bottom, 30 + 30, 0.01);
    EXPECT_EQ(scaled.surface, first.surface);
}

}  // namespace
