// Glyphs drawn as their rows with ink: which rows a glyph needs (with the
// row either side a linear filter reaches, and ink just outside its
// rectangle), which render states let a draw leave the other rows out, and
// on Mesa's off-screen context that text drawn so has the same pixels as
// the whole rectangles of before under every state.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "engine/data/font.h"
#include "engine/graphics/batch.h"
#include "engine/graphics/gl_texture.h"
#include "engine/graphics/matrices.h"
#include "engine/graphics/render_state.h"
#include "engine/graphics/shader.h"
#include "engine/graphics/texture_table.h"
#include "engine/graphics/transparent_draw.h"
#include "engine/graphics/viewport.h"
#include "tests/common/batch_capture.h"
#include "tests/common/graphics_fixture.h"
#include "tools/writer/data_file.h"
#include "tools/writer/texture_chunks.h"

namespace {

// A 32 x 24 page of 6 x 20 cells, every glyph advancing by 7:
//   'A' at (1, 1): ink on rows 7..12 of the cell, columns 1..4, half of it
//       at alpha 128 so that blends show;
//   'B' at (9, 1): no ink inside, but the page row under it (the cell's row
//       20) has ink, which a filter reaches from the cell's last row;
//   'C' at (17, 1): no ink within a texel of it;
//   'D' at (26, 1), reaching the page's right edge: left whole.
constexpr int32_t kPageW = 32, kPageH = 24, kCellW = 6, kCellH = 20, kAdvance = 7;

std::vector<uint8_t> PagePixels() {
    std::vector<uint8_t> rgba(kPageW * kPageH * 4, 0);
    auto ink = [&](int x, int y, uint8_t alpha) {
        uint8_t* p = &rgba[(static_cast<size_t>(y) * kPageW + x) * 4];
        p[0] = 0xFF;
        p[1] = 0xE0;
        p[2] = 0x40;
        p[3] = alpha;
    };
    for (int y = 1 + 7; y <= 1 + 12; ++y)
        for (int x = 1 + 1; x <= 1 + 4; ++x) ink(x, y, y % 2 ? 0xFF : 0x80);
    for (int x = 9; x < 9 + kCellW; ++x) ink(x, 21, 0xFF);
    for (int y = 1; y <= 20; ++y) ink(31, y, 0xFF);
    return rgba;
}

class FontInkTest : public PixelTest {
protected:
    void SetUp() override {
        PixelTest::SetUp();
        vtwriter::DataFile f;
        const int page = f.AddTexture(vtwriter::EncodePng(kPageW, kPageH, PagePixels()));
        vtwriter::FontDesc d;
        d.name = "fnt_cells";
        d.first = 65;
        d.last = 68;
        d.pageEntry =
            f.AddPageEntry(vtwriter::WholeFrameEntry(0, 0, kPageW, kPageH, int16_t(page)));
        for (int i = 0; i < 4; ++i)
            d.glyphs.push_back({static_cast<char16_t>(u'A' + i),
                                static_cast<int16_t>(i < 3 ? 1 + 8 * i : kPageW - kCellW),
                                1,
                                kCellW,
                                kCellH,
                                kAdvance,
                                0,
                                {}});
        f.fonts.fonts = {d};
        ASSERT_TRUE(Load(f.Build()));
        font = Font_Data(0);
        ASSERT_NE(font, nullptr);
        GR_D3D_Set_View_Port(0, 0, kSize, kSize);
        GR_D3D_Set_View_Area(0, 0, kSize, kSize, 0);
    }
    void TearDown() override {
        RenderStateManager.SetDefaults();
        Font_FreeAll();
        PixelTest::TearDown();
    }
    const FontGlyph& Glyph(char16_t c) { return *font->FindGlyph(c); }
    GLTexture* PageTexture() {
        return GR_Texture_Entry(font->GetPageEntry()->texturePage)->texture;
    }
    CFontVT* font = nullptr;
};

TEST_F(FontInkTest, AGlyphNeedsItsInkRowsAndARowEitherSide) {
    // The rows come with the page's upload, from the texels GL receives.
    EXPECT_EQ(Glyph(u'A').inkRows, -1);
    ASSERT_TRUE(GLTexture_EnsureUploaded(PageTexture(), false, 0));
    EXPECT_EQ(Glyph(u'A').inkTop, 6);
    EXPECT_EQ(Glyph(u'A').inkRows, 8);  // rows 6..13
    // Texels at another size than the page's (a global texture scale) say nothing.
    const std::vector<uint8_t> rgba = PagePixels();
    GLTextures.pageUploaded(PageTexture(), rgba.data(), kPageW / 2, kPageH / 2);
    EXPECT_EQ(Glyph(u'A').inkRows, -1);

    font->FindInkRows(rgba.data(), kPageW, kPageH);
    EXPECT_EQ(Glyph(u'A').inkTop, 6);
    EXPECT_EQ(Glyph(u'A').inkRows, 8);  // rows 6..13
    EXPECT_EQ(Glyph(u'B').inkTop, 19);  // the last row reaches the ink below
    EXPECT_EQ(Glyph(u'B').inkRows, 1);
    EXPECT_EQ(Glyph(u'C').inkRows, 0);
    EXPECT_EQ(Glyph(u'D').inkRows, -1);
    // Without texels nothing is known, and the draws keep whole rectangles.
    font->FindInkRows(nullptr, 0, 0);
    EXPECT_EQ(Glyph(u'A').inkRows, -1);
}

TEST_F(FontInkTest, OnlyStatesWhereTransparentTexelsChangeNothingAllowIt) {
    GLTexture* t = PageTexture();
    CRenderStateManager& rs = RenderStateManager;
    const struct {
        const char* name;
        int32_t id;  // a render state, or a sampler state of stage 0 when sampler
        bool sampler;
        uint32_t value;
        bool allowed;
    } cases[] = {
        {"the default source-over blend", kRsBlendEnable, false, 1, true},
        {"an additive blend", kRsDestBlend, false, 2, true},
        {"a source weighed by nothing", kRsSrcBlend, false, 1, true},
        {"blending off", kRsBlendEnable, false, 0, false},
        {"a premultiplied source", kRsSrcBlend, false, 2, false},
        {"a destination weighed by the source colour", kRsDestBlend, false, 4, false},
        {"depth written", kRsZWriteEnable, false, 1, true},  // the test is off
        {"depth tested and written", kRsZTestEnable, false, 1, false},
        {"the stencil test", kRsStencilEnable, false, 1, false},
        {"mips on", kSsMipEnable, true, 1, false},
        {"mips on request, the page not asking", kSsMipEnable, true, 2, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        rs.SetDefaults();
        rs.SetRenderState(kRsBlendEnable, 1);
        rs.SetRenderState(kRsSrcBlend, 5);
        rs.SetRenderState(kRsDestBlend, 6);
        rs.SetRenderState(kRsZWriteEnable, 0);
        if (c.id == kRsZTestEnable) rs.SetRenderState(kRsZWriteEnable, 1);
        if (c.sampler)
            rs.SetSamplerState(0, c.id, c.value);
        else
            rs.SetRenderState(c.id, c.value);
        EXPECT_EQ(GR_Transparent_Texels_Change_Nothing(t), c.allowed);
        // The alpha test discards every fragment of alpha 0 whatever else holds.
        rs.SetRenderState(kRsAlphaTestEnable, 1);
        EXPECT_EQ(GR_Transparent_Texels_Change_Nothing(t), !c.sampler || c.allowed);
        // Unless its reference is negative: alpha 0 then passes it.
        rs.SetRenderState(kRsAlphaTestRef, static_cast<uint32_t>(-1));
        EXPECT_EQ(GR_Transparent_Texels_Change_Nothing(t), c.allowed);
    }
    rs.SetDefaults();
    rs.SetRenderState(kRsZWriteEnable, 0);
    EXPECT_TRUE(GR_Transparent_Texels_Change_Nothing(t));
    EXPECT_FALSE(GR_Transparent_Texels_Change_Nothing(nullptr));
    // A game shader may do anything with a texel of alpha 0.
    ShaderProgram game;
    Shaders.user = &game;
    EXPECT_FALSE(GR_Transparent_Texels_Change_Nothing(t));
    Shaders.user = nullptr;
}

// The text drawn by the font, and the whole cells drawn as the font drew
// them before, under each state: the same bytes, and the font's quads only
// as tall as the ink where the state allows it.
TEST_F(FontInkTest, TextHasThePixelsOfTheWholeCellsUnderEveryState) {
    const struct {
        const char* name;
        int32_t id;
        uint32_t value;
        float scale, degrees;
        bool plain;  // the plain form (no scale, no turn, one colour)
        bool trims;
    } cases[] = {
        {"source-over", kRsBlendEnable, 1, 1, 0, false, true},
        {"the plain form", kRsBlendEnable, 1, 1, 0, true, true},
        {"magnified and turned", kRsBlendEnable, 1, 2.5f, 30, false, true},
        {"minified", kRsBlendEnable, 1, 0.5f, 0, false, true},
        {"additive", kRsDestBlend, 2, 1.5f, 0, false, true},
        {"blending off", kRsBlendEnable, 0, 1.5f, 0, false, false},
        {"blending off, the alpha test on", kRsAlphaTestEnable, 1, 1.5f, 0, false, true},
        {"blending off, the alpha test's reference negative", kRsAlphaTestRef,
         static_cast<uint32_t>(-1), 1.5f, 0, false, false},
        {"depth tested and written", kRsZTestEnable, 1, 1.5f, 0, false, false},
    };
    CRenderStateManager& rs = RenderStateManager;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const float x = 3.5f, y = c.degrees != 0 ? 30.0f : 2.25f;
        const float radians = c.degrees * 3.14159265358979323846f / 180.0f;
        const uint32_t colours[4] = {0x20C0FFu, 0x20C0FFu, 0x20C0FFu, 0x20C0FFu};
        auto state = [&] {
            rs.SetDefaults();
            rs.SetRenderState(kRsZWriteEnable, c.id == kRsZTestEnable ? 1 : 0);
            if (c.id == kRsAlphaTestEnable || c.id == kRsAlphaTestRef) {
                rs.SetRenderState(kRsBlendEnable, 0);
                rs.SetRenderState(kRsAlphaTestEnable, 1);
            }
            rs.SetRenderState(c.id, c.value);
            rs.SetSamplerState(0, kSsMagFilter, 1);
            rs.SetSamplerState(0, kSsMinFilter, 1);
        };
        // Before: every cell whole.
        state();
        GR_D3D_Clear(0xFF204060u, 0, 7, 1.0f);
        for (int i = 0; i < 4; ++i) {
            const FontGlyph& g = Glyph(static_cast<char16_t>(u'A' + i));
            const float left = static_cast<float>(kAdvance * i) * c.scale;
            if (c.plain)
                GR_TPE_Draw_Part(font->GetPageEntry(), g.x, g.y, g.width, g.height, x + left, y, 1,
                                 1, colours[0], 0.75f);
            else
                GR_TPE_Draw_General(font->GetPageEntry(), g.x, g.y, g.width, g.height,
                                    x + std::cos(radians) * left, y - std::sin(radians) * left,
                                    c.scale, c.scale, radians, colours[0], colours[1], colours[2],
                                    colours[3], 0.75f);
        }
        const std::vector<uint8_t> before = Screen();
        // Now: the font.
        state();
        GR_D3D_Clear(0xFF204060u, 0, 7, 1.0f);
        BatchCapture capture;
        if (c.plain)
            font->Draw(u"ABCD", colours[0], x, y, 0.75f);
        else
            font->DrawTransformed(u"ABCD", x, y, c.scale, c.scale, c.degrees, colours, 28, 0.75f);
        const std::vector<CapturedDraw> draws = capture.Take();
        const std::vector<uint8_t> after = Screen();
        EXPECT_TRUE(before == after);
        ASSERT_EQ(draws.size(), 1u);
        // A's quad: 8 rows where it trims, else 20; C's quad left out.
        const std::vector<CapturedVertex>& v = draws[0].vertices;
        EXPECT_EQ(v.size(), c.trims ? 18u : 24u);
        if (v.size() < 6) continue;
        float top = 1e9f, bottom = -1e9f;
        for (size_t k = 0; k < 6; ++k) {
            top = std::min(top, v[k].v);
            bottom = std::max(bottom, v[k].v);
        }
        EXPECT_NEAR((bottom - top) * kPageH, c.trims ? 8 : kCellH, 1e-3);
    }
}

}  // namespace
