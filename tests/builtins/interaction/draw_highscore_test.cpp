// draw_highscore in pixels: every place on its row, rows a tenth of the
// height apart in whole pixels, names from the left edge and scores ending
// at the right edge, in the built-in font.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "engine/builtins/interaction/interaction_builtins.h"
#include "engine/data/embedded_images.h"
#include "engine/data/text_draw.h"
#include "engine/graphics/builtin_font_glyphs.h"
#include "engine/graphics/draw_colour.h"
#include "engine/graphics/matrices.h"
#include "engine/graphics/render_state_frontend.h"
#include "engine/graphics/texture_table.h"
#include "engine/run/high_score.h"
#include "engine/script/builtin_functions.h"
#include "tests/common/builtin_call.h"
#include "tests/common/graphics_fixture.h"

namespace {

class DrawHighScoreTest : public PixelTest {
protected:
    void SetUp() override {
        PixelTest::SetUp();
        EmbeddedImages_InitRunnerTable();
        GR_Texture_Set_Interpolation(false);
        GR_D3D_Clear(0xFF000000u, 0, 7, 1);
        GR_Draw_Set_Colour(0xFFFFFF);
        GR_Draw_Set_Alpha(1.0f);
        FreeBuiltinFunctions();
        InitInteractionFunctions();
        HighScore_Init();
    }
    void TearDown() override {
        HighScore_Init();
        FreeBuiltinFunctions();
        GR_Text_Free();
        PixelTest::TearDown();
    }
    static int Width(const char* text) {
        int w = 0;
        for (const char* p = text; *p; ++p) w += kBuiltinGlyphs[*p - kBuiltinFontFirst].width;
        return w;
    }
    // The red channel the glyphs of text leave from (x, y), added into red.
    static void Expect(std::vector<int>* red, const char* text, int x, int y) {
        for (const char* p = text; *p; ++p) {
            const BuiltinGlyphRect& r = kBuiltinGlyphs[*p - kBuiltinFontFirst];
            for (int gy = 0; gy < r.height; ++gy)
                for (int gx = 0; gx < r.width; ++gx) {
                    const int px = x + gx, py = y + gy;
                    const int ix = r.x + gx, iy = r.y + gy;
                    if (px < 0 || py < 0 || px >= kSize || py >= kSize) continue;
                    if (ix >= kBuiltinFontImageWidth) continue;
                    (*red)[static_cast<size_t>(py * kSize + px)] =
                        kBuiltinFontAlpha[iy * kBuiltinFontImageWidth + ix];
                }
            x += r.width;
        }
    }
};

TEST_F(DrawHighScoreTest, RowsAreATenthOfTheHeightApart) {
    for (HighScoreEntry& e : HighScores.entries) e = HighScoreEntry{};
    CallBuiltin("highscore_add", {S("A"), N(7)});
    // 205 / 10 is 20 in whole pixels: rows at 0, 20, 40 and 60 are in sight.
    CallBuiltin("draw_highscore", {N(2), N(0), N(40), N(205)});
    std::vector<int> red(kSize * kSize, 0);
    Expect(&red, "A", 2, 0);
    Expect(&red, "7", 40 - Width("7"), 0);
    for (int y : {20, 40, 60}) Expect(&red, "0", 40 - Width("0"), y);
    const std::vector<uint8_t> s = Screen();
    int bad = 0, lit = 0;
    for (int i = 0; i < kSize * kSize; ++i) {
        bad += std::abs(s[static_cast<size_t>(i) * 4] - red[static_cast<size_t>(i)]) > 2;
        lit += red[static_cast<size_t>(i)] > 128;
    }
    EXPECT_GT(lit, 20);
    EXPECT_EQ(bad, 0);
}

}  // namespace
