// Fonts: "FONT" records and their checks, glyph lookup with the U+25AF
// fallback, sprite fonts, run-time fonts rendered with FreeType from
// fonts-dejavu-core, and the glyph cache's sizing and eviction.
#include <ft2build.h>
#include FT_FREETYPE_H
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>

#include "engine/data/font.h"
#include "engine/data/glyph_cache.h"
#include "engine/data/runner_load.h"
#include "engine/data/sprite_table.h"
#include "engine/graphics/batch.h"
#include "engine/graphics/device.h"
#include "engine/support/colour.h"
#include "platform/video/null_gl.h"
#include "tests/common/file_areas.h"
#include "tests/common/graphics_fixture.h"
#include "tools/writer/corrupt.h"
#include "tools/writer/data_file.h"
#include "tools/writer/texture_chunks.h"

namespace {

// Fonts draw on the null GL device: quads wait in the batcher and each
// flush that draws is logged as one DrawArrays call.
class FontTest : public NullDeviceTest {
protected:
    void TearDown() override {
        Font_SetTexturePageSize(1024);
        Font_FreeAll();
        NullDeviceTest::TearDown();
    }
    static const Vertex24& Vertex(int32_t i) {
        return reinterpret_cast<const Vertex24*>(Batch.store.data())[i];
    }
    // The triangle-list draws logged since the last ClearCalls: how many and
    // how many vertices they held together.
    static std::pair<int, int> TriangleDraws() {
        const std::string prefix = "DrawArrays(" + std::to_string(GL_TRIANGLES) + ", 0, ";
        int draws = 0, vertices = 0;
        for (const std::string& line : NullGL_Log())
            if (line.rfind(prefix, 0) == 0) {
                ++draws;
                vertices += std::stoi(line.substr(prefix.size()));
            }
        return {draws, vertices};
    }
    // A font on a 32 x 16 page: 'A' and 'B' side by side, with U+25AF when asked.
    static vtwriter::DataFile FileWithFont(bool fallback) {
        vtwriter::DataFile f;
        const int page = f.AddTexture(vtwriter::SolidPng(32, 16, 255, 255, 255));
        vtwriter::FontDesc d;
        d.name = "fnt_small";
        d.faceName = "Small Sans";
        d.size = 9;
        d.first = 65;
        d.charset = 2;
        d.antialias = 1;
        d.pageEntry = f.AddPageEntry(vtwriter::WholeFrameEntry(0, 0, 32, 16, int16_t(page)));
        d.glyphs.push_back({u'B', 8, 0, 8, 12, 9, 1, {}});
        d.glyphs.push_back({u'A', 0, 0, 7, 14, 8, 0, {}});
        if (fallback) d.glyphs.push_back({0x25AF, 16, 0, 6, 10, 7, 0, {}});
        f.fonts.fonts = {std::nullopt, d};
        return f;
    }
    // fonts-dejavu-core's sans face copied into the bundle as name.
    static void BundleDejaVu(const ScopedFileAreas& areas, const std::string& name) {
        std::filesystem::copy_file(std::string(VT_DEJAVU_DIR) + "/DejaVuSans.ttf",
                                   areas.bundle.File(name));
    }
    static int32_t Width(CFontVT* font, std::u16string_view text) { return font->TextWidth(text); }
};

TEST_F(FontTest, RecordsGlyphsAndTheFallback) {
    ASSERT_TRUE(Load(FileWithFont(true).Build())) << LoadGame_Error();
    ASSERT_EQ(Font_Count(), 2);
    EXPECT_FALSE(Font_Exists(0));
    EXPECT_EQ(Font_Find("fnt_small"), 1);
    CFontVT* font = Font_Data(1);
    EXPECT_STREQ(font->GetName(), "Small Sans");
    EXPECT_EQ(font->GetSize(), 9);
    EXPECT_EQ(font->GetFirst(), 65);
    EXPECT_EQ(font->TextHeight(), 14);
    // Glyphs are found by binary search whatever their order in the file.
    ASSERT_NE(font->GetGlyph(u'A'), nullptr);
    EXPECT_EQ(font->GetGlyph(u'A')->shift, 8);
    EXPECT_EQ(Width(font, u"AB"), 17);
    // Characters the font lacks stand in as U+25AF.
    EXPECT_EQ(font->GetGlyph(u'z')->character, 0x25AF);
    EXPECT_EQ(Width(font, u"zz"), 14);

    GR_Batch_Reset();
    font->Draw(u"AzB", 0xffffff, 10, 20, 1);
    // One quad per glyph, all on the font's page; x of each top-left corner.
    ASSERT_EQ(Batch.count, 18);
    EXPECT_FLOAT_EQ(Vertex(0).x, 10);
    EXPECT_FLOAT_EQ(Vertex(6).x, 18);
    EXPECT_FLOAT_EQ(Vertex(12).x, 25 + 1);  // B's offset
    EXPECT_FLOAT_EQ(Vertex(0).y, 20);

    // The font's own scales widen the advance and the offset alike.
    font->m_xscale = 2;
    GR_Batch_Reset();
    font->Draw(u"AB", 0xffffff, 10, 20, 1);
    font->m_xscale = 1;
    ASSERT_EQ(Batch.count, 12);
    EXPECT_FLOAT_EQ(Vertex(6).x, 10 + 2 * 8 + 2 * 1);
}

// Turned text advances along its turned x axis; the gradient spans the
// text's width whatever the scale.
TEST_F(FontTest, TransformedAndGradientText) {
    ASSERT_TRUE(Load(FileWithFont(false).Build())) << LoadGame_Error();
    CFontVT* font = Font_Data(1);
    struct Case {
        float angle;
        float bx, by;  // B's top-left corner: A's shift 8 and B's offset 1, times x scale 2
    };
    const uint32_t white[4] = {0xffffff, 0xffffff, 0xffffff, 0xffffff};
    for (const Case& c : {Case{90, 10, 2}, Case{0, 28, 20}, Case{180, -8, 20}}) {
        SCOPED_TRACE(c.angle);
        GR_Batch_Reset();
        font->DrawTransformed(u"AB", 10, 20, 2, 1, c.angle, white, 17, 1);
        ASSERT_EQ(Batch.count, 12);
        EXPECT_NEAR(Vertex(0).x, 10, 1e-4);
        EXPECT_NEAR(Vertex(0).y, 20, 1e-4);
        EXPECT_NEAR(Vertex(6).x, c.bx, 1e-4);
        EXPECT_NEAR(Vertex(6).y, c.by, 1e-4);
    }

    // Below a thousandth of a degree nothing turns, the advance included;
    // from it on the quads turn too, however small the angle.
    struct Tiny {
        float angle;
        bool turns;
    };
    for (const Tiny& t : {Tiny{0.0005f, false}, Tiny{-0.0009f, false}, Tiny{0.003f, true}}) {
        SCOPED_TRACE(t.angle);
        GR_Batch_Reset();
        font->DrawTransformed(u"AB", 10, 20, 2, 1, t.angle, white, 17, 1);
        ASSERT_EQ(Batch.count, 12);
        EXPECT_EQ(Vertex(1).y == 20.0f, !t.turns);  // A's top-right corner
        EXPECT_EQ(Vertex(6).y == 20.0f, !t.turns);  // B's top-left corner
        if (!t.turns) {
            EXPECT_EQ(Vertex(6).x, 28.0f);
        }
    }

    // Red to blue along the top, white to black along the bottom, at x
    // scale 1 and 2 alike: each glyph's corners take the shade of its
    // advance along the 17 pixels, A's 0 .. 8 and B's 8 .. 17 (A's advance
    // 8, B's 9).
    const uint32_t colours[4] = {0x0000ff, 0xff0000, 0x000000, 0xffffff};
    for (const float xscale : {1.0f, 2.0f}) {
        SCOPED_TRACE(xscale);
        GR_Batch_Reset();
        font->DrawTransformed(u"AB", 10, 20, xscale, 1, 0, colours, 17, 1);
        ASSERT_EQ(Batch.count, 12);
        const uint32_t top8 = 0xFF000000u | MergeColour(0x0000ff, 0xff0000, 8.0f / 17);
        const uint32_t bottom8 = 0xFF000000u | MergeColour(0xffffff, 0x000000, 8.0f / 17);
        EXPECT_EQ(Vertex(0).colour, 0xFF0000FFu);
        EXPECT_EQ(Vertex(1).colour, top8);
        EXPECT_EQ(Vertex(2).colour, bottom8);  // A's bottom right
        EXPECT_EQ(Vertex(6).colour, top8);
        EXPECT_EQ(Vertex(7).colour, 0xFFFF0000u);
        EXPECT_EQ(Vertex(9).colour, 0xFF000000u);  // bottom right of B: colour 3
        EXPECT_FLOAT_EQ(Vertex(6).x, 10 + 9 * xscale);
    }
}

TEST_F(FontTest, WithoutTheFallbackMissingCharactersCountNothing) {
    ASSERT_TRUE(Load(FileWithFont(false).Build())) << LoadGame_Error();
    CFontVT* font = Font_Data(1);
    EXPECT_EQ(font->GetGlyph(u'z'), nullptr);
    EXPECT_EQ(Width(font, u"AzA"), 16);
    EXPECT_TRUE(Font_Delete(1));
    EXPECT_STREQ(Font_GetName(1), "<undefined>");
    EXPECT_EQ(Font_Find("fnt_small"), -1);
}

TEST_F(FontTest, DamagedRecordsAreRefused) {
    const std::vector<uint8_t> bytes = FileWithFont(true).Build();
    const size_t record = vtwriter::ListRecord(bytes, "FONT", 1);
    const size_t firstGlyph = vtwriter::ReadU32(bytes, record + 44);
    const struct {
        const char* name;
        size_t at;
        uint32_t value;
        const char* field;
    } rows[] = {
        {"glyph count past the chunk", record + 40, 0x01000000, "font glyphs"},
        {"glyph record outside the file", record + 44, 0x7ffffff0, "font glyph"},
        // x 30 with width 8 reaches past the 32-pixel page.
        {"glyph rectangle outside its page", firstGlyph, 0x001e0042, "font glyph"},
        {"page entry outside the file", record + 28, 0x7ffffff0, "font page entry"},
    };
    for (const auto& r : rows) {
        std::vector<uint8_t> bad = bytes;
        vtwriter::WriteU32(bad, r.at, r.value);
        EXPECT_FALSE(Load(bad)) << r.name;
        EXPECT_NE(LoadGame_Error().find(r.field), std::string::npos)
            << r.name << ": " << LoadGame_Error();
        EXPECT_EQ(Font_Count(), 0) << r.name;
    }
}

TEST_F(FontTest, SpriteFonts) {
    vtwriter::DataFile f;
    // Three 6 x 4 frames, opaque in columns 1..2, 0..5 and 2..3.
    std::vector<vtwriter::RgbaImage> frames(3, vtwriter::RgbaImage(6, 4));
    const int spans[3][2] = {{1, 3}, {0, 6}, {2, 4}};
    for (int k = 0; k < 3; ++k)
        for (int y = 0; y < 4; ++y)
            for (int x = spans[k][0]; x < spans[k][1]; ++x)
                frames[k].pixels[static_cast<size_t>(y * 6 + x) * 4 + 3] = 255;
    const int sprite = f.AddImageSprite("spr_digits", frames);
    // The chunk's table maps 48.. to 'x', 'y', 'z'.
    f.fonts.characterTable[48] = u'x';
    f.fonts.characterTable[49] = u'y';
    f.fonts.characterTable[50] = u'z';
    ASSERT_TRUE(Load(f.Build())) << LoadGame_Error();

    const int32_t fixed = Font_AddSpriteExt(sprite, "a b", false, 1);
    CFontVT* font = Font_Data(fixed);
    EXPECT_STREQ(Font_GetName(fixed), ("__newfont" + std::to_string(fixed)).c_str());
    EXPECT_EQ(font->GetShift(u'a'), 7);  // sprite width + separation
    EXPECT_EQ(font->GetShift(u' '), 7);  // the string's own space, frame 1
    EXPECT_EQ(font->GetFirst(), u' ');
    EXPECT_EQ(font->GetLast(), u' ' + 3);  // first + the glyph count
    // Frames for every glyph but the space, which only advances, by the
    // shift times the x scale.
    font->m_xscale = 2;
    GR_Batch_Reset();
    font->Draw(u"a b", 0xffffff, 10, 20, 1);
    font->m_xscale = 1;
    ASSERT_EQ(Batch.count, 12);
    float lefts[2] = {1e9f, 1e9f};
    for (int k = 0; k < 12; ++k) lefts[k / 6] = std::min(lefts[k / 6], Vertex(k).x);
    // Each frame's page entry starts at its first opaque column (1 and 2).
    EXPECT_FLOAT_EQ(lefts[0], 10 + 2 * 1);
    EXPECT_FLOAT_EQ(lefts[1], 10 + 2 * 14 + 2 * 2);

    const int32_t proportional = Font_AddSpriteExt(sprite, "abc", true, 1);
    font = Font_Data(proportional);
    EXPECT_EQ(font->GetShift(u'a'), 3);
    EXPECT_EQ(font->GetGlyph(u'a')->offset, -1);  // drawn from its first opaque column
    EXPECT_EQ(font->GetShift(u'b'), 7);
    // No space in the string: one is added, as wide as the widest glyph.
    EXPECT_EQ(font->GetShift(u' '), 7);
    EXPECT_EQ(font->GetGlyphCount(), 4);

    const int32_t mapped = Font_AddSprite(sprite, 48, false, 0);
    EXPECT_NE(Font_Data(mapped)->FindGlyph(u'y'), nullptr);
    EXPECT_TRUE(Font_ReplaceSprite(mapped, sprite, 48, false, 0));
    EXPECT_NE(Font_Data(mapped)->FindGlyph(u'1'), nullptr);
    EXPECT_EQ(Font_Data(mapped)->FindGlyph(u'y'), nullptr);
    // Past the table's 256 entries the code point itself is used.
    const int32_t high = Font_AddSprite(sprite, 300, false, 0);
    EXPECT_NE(Font_Data(high)->FindGlyph(char16_t(301)), nullptr);
    EXPECT_FALSE(Font_ReplaceSprite(99, sprite, 48, false, 0));
    EXPECT_FALSE(Font_ReplaceSprite(Font_Count(), sprite, 48, false, 0));
    EXPECT_FALSE(Font_ReplaceSprite(-1, sprite, 48, false, 0));
}

TEST(GlyphCacheTest, SizingRule) {
    // Cells of 20 x 20 (24 x 24 with their border), 96 glyphs, a range of 256.
    const int32_t side = GlyphCache::TextureSide(1024, 24 * 24, 4 * 96);
    EXPECT_EQ(side, 256);
    GlyphCache cache;
    ASSERT_TRUE(cache.Init(side, side, 20, 20, 96));
    EXPECT_EQ(cache.SlotCount(), 96);  // 121 cells fit
    GlyphCache uncapped;
    ASSERT_TRUE(uncapped.Init(side, side, 20, 20, 1000));
    EXPECT_EQ(uncapped.SlotCount(), 121);
}

TEST(GlyphCacheTest, ReusingACellDrawnThisFrameFlushesTheBatch) {
    GlyphCache cache;
    ASSERT_TRUE(cache.Init(52, 52, 20, 20, 100));  // 2 x 2 cells
    ASSERT_EQ(cache.SlotCount(), 4);
    const int64_t flushes = GR_Batch_FlushCount();
    int32_t evicted = 0;
    for (int32_t g = 0; g < 4; ++g) {
        cache.Fetch(g, 7, &evicted);
        EXPECT_EQ(evicted, -1);
    }
    EXPECT_EQ(GR_Batch_FlushCount(), flushes);
    // A fifth glyph in the same frame takes the least recently fetched cell
    // (glyph 0 went into the last cell laid out), which queued quads may
    // still sample.
    const GlyphSlot* slot = cache.Fetch(4, 7, &evicted);
    EXPECT_EQ(evicted, 0);
    EXPECT_EQ(slot->x, 24);
    EXPECT_EQ(slot->y, 24);
    EXPECT_EQ(GR_Batch_FlushCount(), flushes + 1);
    EXPECT_EQ(cache.Head(), slot);
    // In a later frame the next cell is reused without a flush.
    cache.Fetch(5, 8, &evicted);
    EXPECT_EQ(evicted, 1);
    EXPECT_EQ(GR_Batch_FlushCount(), flushes + 1);
}

TEST_F(FontTest, RunTimeFontsRenderOnDemand) {
    ScopedFileAreas areas;
    BundleDejaVu(areas, "sans.ttf");
    const int32_t index = Font_Add("sans.ttf", 12, false, false, 32, 127);
    CFontVT* font = Font_Data(index);
    ASSERT_GT(font->GetGlyphCount(), 100);
    ASSERT_NE(font->GetGlyphCache(), nullptr);
    EXPECT_GT(font->TextHeight(), 10);
    const FontGlyph* space = font->GetGlyph(u' ');
    EXPECT_GT(space->shift, 0);
    EXPECT_EQ(space->x, 0);  // the space never takes a cell
    const int32_t width = Width(font, u"Hello");
    EXPECT_GT(width, 20);
    const FontGlyph* h = font->GetGlyph(u'H');
    EXPECT_GE(h->x, GlyphCache::kGap);
    // The cell holds the rendered glyph: some pixels are covered.
    const GlyphCache& cache = *font->GetGlyphCache();
    int covered = 0;
    for (int y = 0; y < cache.CellHeight(); ++y)
        for (int x = 0; x < cache.CellWidth(); ++x)
            covered +=
                (cache.Pixels()[static_cast<size_t>((h->y + y) * cache.Width() + h->x + x)] >> 24) >
                128;
    EXPECT_GT(covered, 10);
    // A character the face lacks draws as U+25AF, which DejaVu has.
    EXPECT_EQ(font->GetGlyph(0xE000)->character, 0x25AF);
}

TEST_F(FontTest, MoreCharactersPerFrameThanCellsStillDrawEachGlyph) {
    ScopedFileAreas areas;
    BundleDejaVu(areas, "sans.ttf");
    Font_SetTexturePageSize(64);  // a handful of cells
    CFontVT* font = Font_Data(Font_Add("sans.ttf", 12, false, false, 32, 127));
    const GlyphCache& cache = *font->GetGlyphCache();
    ASSERT_LT(cache.SlotCount(), 26);
    ASSERT_TRUE(Start_Frame());
    GR_Batch_Flush();
    ClearCalls();
    const std::u16string alphabet = u"abcdefghijklmnopqrstuvwxyz";
    font->Draw(alphabet, 0xffffff, 0, 0, 1);
    GR_Batch_Flush();
    // Each glyph that takes a cell drawn from this frame first draws the
    // quads waiting on the cache's texture; the last draw is the final flush.
    const auto [draws, vertices] = TriangleDraws();
    EXPECT_EQ(vertices, static_cast<int>(alphabet.size()) * 6);
    EXPECT_EQ(draws, static_cast<int>(alphabet.size()) - cache.SlotCount() + 1);
    // In the next frame the cells drawn from in the last one are taken freely.
    ASSERT_TRUE(End_Frame(false));
    ASSERT_TRUE(Start_Frame());
    ClearCalls();
    font->Draw(alphabet, 0xffffff, 0, 0, 1);
    GR_Batch_Flush();
    EXPECT_EQ(TriangleDraws().first, static_cast<int>(alphabet.size()) - cache.SlotCount() + 1);
    // The last glyph drawn is cached in the cell at the head.
    EXPECT_EQ(font->GetGlyph(u'z')->x, cache.Head()->x);
}

TEST_F(FontTest, FontFilesFreeTypeCannotUseGiveFontsWithoutGlyphs) {
    ScopedFileAreas areas;
    std::ofstream(areas.bundle.File("broken.ttf")) << "this is not a font";
    CFontVT* missing = Font_Data(Font_Add("missing.ttf", 12, false, false, 32, 127));
    EXPECT_EQ(missing->GetGlyphCount(), 0);
    EXPECT_EQ(Width(missing, u"text"), 0);
    EXPECT_NE(Log().find("FreeType :: unable to find font file missing.ttf"), std::string::npos);
    CFontVT* broken = Font_Data(Font_Add("broken.ttf", 12, false, false, 32, 127));
    EXPECT_EQ(broken->GetGlyphCount(), 0);
    broken->Draw(u"text", 0, 0, 0, 1);
    EXPECT_NE(Log().find("Unable to open font file broken.ttf"), std::string::npos);
    // A font without glyphs has no texture of its own either: no alpha image
    // to make one from, and no glyph cache. Made again from a file that fails,
    // a working font gives up its cache and texture.
    for (const CFontVT* f : {missing, broken}) {
        EXPECT_EQ(f->GetTextureId(), -1);
        EXPECT_EQ(f->GlyphTexture(), -1);
    }
    BundleDejaVu(areas, "sans.ttf");
    CFontVT* remade = Font_Data(Font_Add("sans.ttf", 12, false, false, 32, 127));
    ASSERT_GE(remade->GlyphTexture(), 0);
    remade->CreateFromFile("missing.ttf", 12, false, false, 32, 127);
    EXPECT_EQ(remade->GetGlyphCount(), 0);
    EXPECT_EQ(remade->GetGlyphCache(), nullptr);
    EXPECT_EQ(remade->GlyphTexture(), -1);
}

// Each glyph lists the pairs of every other character of the face's map,
// inside the font's range or not: the same pairs, in the same order, as
// asking the face about every character before it.
TEST_F(FontTest, KerningPairsComeFromTheWholeCharacterMap) {
    ScopedFileAreas areas;
    BundleDejaVu(areas, "sans.ttf");
    CFontVT* font = Font_Data(Font_Add("sans.ttf", 12, false, false, 65, 90));

    FT_Library library = nullptr;
    ASSERT_EQ(FT_Init_FreeType(&library), 0);
    FT_Face face = nullptr;
    ASSERT_EQ(
        FT_New_Face(library, (std::string(VT_DEJAVU_DIR) + "/DejaVuSans.ttf").c_str(), 0, &face),
        0);
    ASSERT_EQ(FT_Set_Char_Size(face, 12 * 64, 0, 96, 96), 0);
    ASSERT_EQ(FT_Select_Charmap(face, FT_ENCODING_UNICODE), 0);
    std::vector<std::pair<FT_ULong, FT_UInt>> map;
    FT_UInt index = 0;
    for (FT_ULong c = FT_Get_First_Char(face, &index); index != 0;
         c = FT_Get_Next_Char(face, c, &index))
        if (c <= 0xffff) map.emplace_back(c, index);
    for (const char16_t c : {u'o', u'A', u'.', u'y', u'T', u'\u00e9'}) {
        SCOPED_TRACE(static_cast<int>(c));
        std::vector<std::pair<int16_t, int16_t>> expected;
        const FT_UInt right = FT_Get_Char_Index(face, c);
        for (const auto& [d, left] : map) {
            FT_Vector k{};
            if (d == c || expected.size() == 128 ||
                FT_Get_Kerning(face, left, right, FT_KERNING_DEFAULT, &k) != 0 || k.x == 0)
                continue;
            expected.emplace_back(static_cast<int16_t>(d), static_cast<int16_t>((k.x + 63) >> 6));
        }
        EXPECT_EQ(font->GetGlyph(c)->kerning, expected);
    }
    // "To" kerns, though 'o' lies outside the font's range.
    const auto& o = font->GetGlyph(u'o')->kerning;
    EXPECT_NE(std::find_if(o.begin(), o.end(), [](auto p) { return p.first == 'T'; }), o.end());
    FT_Done_Face(face);
    FT_Done_FreeType(library);
}

}  // namespace
