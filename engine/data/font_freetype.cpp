// Run-time fonts from TrueType/OpenType files: the face's metrics are read
// once; glyph images are rendered on first use into the font's glyph cache.
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>

#include "engine/data/font.h"
#include "engine/data/font_face.h"
#include "engine/data/glyph_cache.h"
#include "engine/runtime/console.h"

namespace {

struct FreeTypeState {
    FT_Library library = nullptr;
};
// Null means FreeType is not started or failed to start. LoadFreeTypeFace tests this after calling
// Start, because Start returns no result.
FreeTypeState g_freetype;

constexpr FT_UInt kDotsPerInch = 96;
// Kerning pairs kept per glyph.
constexpr size_t kMaxKerningPairs = 128;
// Room around each cell in the cache-texture sizing rule.
constexpr int32_t kSizingBorder = 4;

// 26.6 fixed point rounded up to whole pixels.
int32_t Ceil26(FT_Pos v) {
    // Adding 63 before the shift rounds up: 64 gives 127 >> 6 = 1 pixel, 65 gives 128 >> 6 = 2.
    return static_cast<int32_t>((v + 63) >> 6);
}

}  // namespace

void FontFreeType_Start() {
    // Font_Init, Font_Add and LoadFreeTypeFace each call this, so a repeated call must keep the
    // library that open faces belong to.
    if (g_freetype.library) return;
    const FT_Error error = FT_Init_FreeType(&g_freetype.library);
    if (error) {
        g_freetype.library = nullptr;
        ReleaseConsole.Output("Error while initialising FreeType %d\n", error);
    }
}

// Releasing the library also destroys its faces, so the fonts must go first, as Font_FreeAll does
// by clearing the table; a FontFace destroyed later would release its face twice.
void FontFreeType_Stop() {
    if (g_freetype.library) FT_Done_FreeType(g_freetype.library);
    g_freetype.library = nullptr;
}

FontFace::~FontFace() {
    // This body runs before the members are destroyed, so the file bytes still exist while
    // FreeType closes the face.
    if (face) FT_Done_Face(face);
}

void FontFace::RenderInto(GlyphCache& cache, const GlyphSlot& slot, uint16_t character,
                          bool antialias) {
    // Each load overwrites the face's single glyph slot, so the metrics and bitmap below are valid
    // only until the next load.
    if (FT_Load_Char(face, character, FT_LOAD_DEFAULT) != 0) return;
    FT_GlyphSlot g = face->glyph;
    if (FT_Render_Glyph(g, antialias ? FT_RENDER_MODE_NORMAL : FT_RENDER_MODE_MONO) != 0) return;
    const FT_Bitmap& b = g->bitmap;
    // A glyph without ink, such as a space, has no bitmap, and the cell is then left untouched.
    if (!b.buffer || b.pitch <= 0) return;
    // With an ascender of 960 and a bearing of 700, the 260 units between them round up to row 5.
    // A glyph rising above the ascender starts at row 0.
    const int32_t top = std::max(0, Ceil26(ascender - g->metrics.horiBearingY));
    cache.PutCoverage(slot, top, b.buffer, static_cast<int32_t>(b.width),
                      static_cast<int32_t>(b.rows), b.pitch, b.pixel_mode == FT_PIXEL_MODE_MONO);
}

void CFontVT::CreateFromFile(const char* fileName, int32_t size, bool bold, bool italic,
                             int32_t first, int32_t last) {
    Clear();
    if (fileName) m_name = fileName;
    m_size = size;
    m_bold = bold;
    m_italic = italic;
    // Loading uses this range only to size the cache; the glyph list still takes the whole
    // character map.
    m_first = std::max(first, 0);
    m_last = std::min(last, 255);
    m_charset = 0;
    m_antialias = Font_AntialiasNewFonts() ? 3 : 0;
    LoadFreeTypeFace();
}

bool CFontVT::LoadFreeTypeFace() {
    auto face = std::make_unique<FontFace>();
    face->bytes = ReadResourceFile(m_name.c_str(), &face->length);
    if (!face->bytes) {
        ReleaseConsole.Output("FreeType :: unable to find font file %s\n", m_name.c_str());
        return false;
    }
    FontFreeType_Start();
    if (!g_freetype.library) return false;
    FT_Error error = FT_New_Memory_Face(g_freetype.library, face->bytes.get(),
                                        static_cast<FT_Long>(face->length), 0, &face->face);
    if (error) {
        // Null keeps the destructor from closing a face that never opened.
        face->face = nullptr;
        ReleaseConsole.Output("FreeType :: error = %08x(%d) :: Unable to open font file %s\n",
                              error, error, m_name.c_str());
        return false;
    }
    FT_Face f = face->face;
    // The size is in points: 12 becomes 768 in 26.6 units, which at 96 dots per inch is 16 pixels.
    error =
        FT_Set_Char_Size(f, static_cast<FT_F26Dot6>(m_size) * 64, 0, kDotsPerInch, kDotsPerInch);
    if (error) {
        ReleaseConsole.Output("FreeType :: error = %08x(%d) :: Unable to set font pixel size\n",
                              error, error);
        return false;
    }
    error = FT_Select_Charmap(f, FT_ENCODING_UNICODE);
    if (error) {
        ReleaseConsole.Output(
            "FreeType :: error = %08x(%d) :: Unable to select unicode font character map\n", error,
            error);
        return false;
    }
    const FT_Size_Metrics& metrics = f->size->metrics;
    face->ascender = static_cast<int32_t>(metrics.ascender);

    // The map's characters that fit the 16-bit strings of this runner.
    std::vector<FontMapEntry> characters;
    FT_UInt index = 0;
    // An index of 0 marks the end of the map, and an empty map ends the loop at once.
    for (FT_ULong c = FT_Get_First_Char(f, &index); index != 0; c = FT_Get_Next_Char(f, c, &index))
        if (c <= 0xffff) characters.push_back({static_cast<uint32_t>(c), index});
    // Entry i holds the pairs of characters[i], so the loop below takes kerning by the map index,
    // which stays right when a glyph is skipped.
    std::vector<FontKerning> kerning = FontKerningPairs(f, characters, kMaxKerningPairs);

    std::vector<FontGlyph> glyphs;
    glyphs.reserve(characters.size() + 1);
    FontGlyph space;
    space.character = u' ';
    if (FT_Load_Char(f, ' ', FT_LOAD_DEFAULT) == 0)
        space.shift = static_cast<int16_t>(Ceil26(f->glyph->metrics.horiAdvance));
    glyphs.push_back(space);
    for (size_t i = 0; i < characters.size(); ++i) {
        if (FT_Load_Char(f, characters[i].character, FT_LOAD_DEFAULT) != 0) continue;
        const FT_Glyph_Metrics& m = f->glyph->metrics;
        FontGlyph g;
        g.character = static_cast<uint16_t>(characters[i].character);
        g.x = g.y = -1;
        g.width = static_cast<int16_t>(Ceil26(m.width));
        // Measured from the ascender line down to the glyph's bottom, so it includes the empty
        // rows RenderInto leaves on top.
        g.height = static_cast<int16_t>(Ceil26(metrics.ascender + m.height - m.horiBearingY));
        g.shift = static_cast<int16_t>(Ceil26(m.horiAdvance));
        g.offset = static_cast<int16_t>(Ceil26(m.horiBearingX));
        g.kerning = std::move(kerning[i]);
        glyphs.push_back(std::move(g));
    }
    // The space record stands first; a map entry for the space is dropped.
    std::stable_sort(glyphs.begin(), glyphs.end(), [](const FontGlyph& a, const FontGlyph& b) {
        return a.character < b.character;
    });
    // Keeps the first of equal characters, so the sort before it has to be stable for the space
    // record to win.
    glyphs.erase(std::unique(glyphs.begin(), glyphs.end(),
                             [](const FontGlyph& a, const FontGlyph& b) {
                                 return a.character == b.character;
                             }),
                 glyphs.end());
    m_height = Ceil26(metrics.height);

    const int32_t cellWidth = Ceil26(metrics.max_advance);
    const int32_t cellHeight = Ceil26(metrics.height);
    const int64_t glyphCount = static_cast<int64_t>(glyphs.size());
    // Characters 32 to 127 give 95 + 1 = 96. An empty or reversed range gives glyphCount + 1, so
    // the minimum below falls back to the glyph count.
    const int64_t range = (m_last - m_first > 0 ? m_last - m_first : glyphCount) + 1;
    const int64_t wanted = 4 * std::min(glyphCount, range);
    const int64_t cellArea = int64_t{cellWidth + kSizingBorder} * (cellHeight + kSizingBorder);
    const int32_t side = GlyphCache::TextureSide(Font_GetTexturePageSize(), cellArea, wanted);
    auto cache = std::make_unique<GlyphCache>();
    if (!cache->Init(side, side, cellWidth, cellHeight,
                     static_cast<int32_t>(std::min(glyphCount, range))))
        return false;
    // The glyphs, cache and face are stored only once no step can fail, so a failed load installs
    // none of them. Slots run parallel to the glyphs.
    m_glyphs = std::move(glyphs);
    m_slots.assign(m_glyphs.size(), nullptr);
    m_cache = std::move(cache);
    m_face = std::move(face);
    m_margin = 0.0f;
    return true;
}
