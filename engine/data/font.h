// Fonts: 16-bit character strings turned into glyph quads. One class serves
// the fonts of the data file (glyph images on a texture page), fonts made at
// run time from a TrueType/OpenType file (glyphs rendered on demand into a
// glyph cache texture), and fonts whose glyphs are a sprite's frames.
//
// "FONT": a count and that many record offsets (0 = empty slot); the chunk's
// last 512 bytes are 256 u16 character codes (sprite fonts map frames to
// characters through them). Record: 0 asset name; 4 face name; 8 size;
// 12 bold; 16 italic; 20 first character (bits 0-15) | charset (16-23, taken
// when non-zero) | antialias + 1 (24-31, taken when non-zero); 24 last;
// 28 page entry offset (0 = none); 32 x scale f32; 36 y scale f32; 40 glyph
// count; 44 glyph record offsets. Glyph record: u16 character, i16 x, y,
// width, height, shift (advance), offset (draw offset).
//
// Checked on load: the glyph list inside the chunk, every glyph record
// inside the image, and every glyph rectangle inside its page entry's area.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/graphics/page_entry.h"

class CDataView;
class GlyphCache;
struct GlyphSlot;
struct FontFace;

// The fallback glyph drawn for characters a font lacks (U+25AF).
constexpr uint16_t kFontFallbackCharacter = 0x25AF;

struct FontGlyph {
    uint16_t character = 0;
    int16_t x = 0, y = 0;  // in the glyph image; -1, -1 while a rendered glyph is not cached
    int16_t width = 0;     // a sprite font's frame index
    int16_t height = 0;
    int16_t shift = 0;                                 // horizontal advance
    int16_t offset = 0;                                // horizontal draw offset
    std::vector<std::pair<int16_t, int16_t>> kerning;  // rendered fonts: other character, amount
    // The rows of the rectangle a draw needs (font_ink.cpp): from inkTop,
    // inkRows of them; -1 rows while unknown, 0 for a glyph without ink.
    int16_t inkTop = 0;
    int16_t inkRows = -1;
};

class CFontVT {
public:
    CFontVT();
    ~CFontVT();
    CFontVT(const CFontVT&) = delete;
    CFontVT& operator=(const CFontVT&) = delete;

    bool LoadFromChunk(CDataView& view, uint32_t record);
    // A font of a sprite's frames for the UTF-8 characters (frame i draws
    // character i); without a space one is added, as wide as the widest glyph.
    void CreateFromSprite(int32_t sprite, const char* characters, bool proportional,
                          int32_t separation);
    // A font rendered from a TrueType/OpenType file (save area, else bundle).
    // A file FreeType cannot use leaves a font without glyphs.
    void CreateFromFile(const char* fileName, int32_t size, bool bold, bool italic, int32_t first,
                        int32_t last);
    void Clear();
    // The built-in font "debug": characters 32 to 136 of the built-in glyph
    // image (embedded image 15), each advancing by its width.
    void InitDebugFont();

    // The glyph of a character, else the U+25AF glyph, else null. A rendered
    // font's glyph is cached first and stamped with the current frame.
    const FontGlyph* GetGlyph(uint16_t character);
    int32_t GetShift(uint16_t character);
    int32_t TextWidth(std::u16string_view text);
    int32_t TextHeight() const { return m_height; }

    // Draws the text with the top of the line at y; colours 0xBBGGRR.
    void Draw(std::u16string_view text, uint32_t colour, float x, float y, float alpha);
    // The one road of turned, scaled or coloured text: the line turned by
    // the angle in degrees about (x, y) and scaled on top of the font's own
    // scales, the advance following the turned x axis. Its four corner
    // colours (top-left, top-right, bottom-right, bottom-left) shade it by
    // each glyph's unscaled position from its left end (0) to width, so every
    // line gets the whole gradient at any scale.
    void DrawTransformed(std::u16string_view text, float x, float y, float xscale, float yscale,
                         float angle, const uint32_t colours[4], float width, float alpha);
    // The texture id of the glyph image (a page's or the font's own), -1 none.
    int32_t GlyphTexture() const;

    // The glyph texture's own texture (run-time fonts); -1 without one.
    int32_t GetTextureId() const { return m_texture; }
    const ZKTPageEntry* GetPageEntry() const { return m_pageEntry; }
    const char* GetName() const { return m_name.c_str(); }
    int32_t GetSize() const { return m_size; }
    bool GetBold() const { return m_bold; }
    bool GetItalic() const { return m_italic; }
    int32_t GetFirst() const { return m_first; }
    int32_t GetLast() const { return m_last; }
    int32_t GetSprite() const { return m_sprite; }
    int32_t GetGlyphCount() const { return static_cast<int32_t>(m_glyphs.size()); }
    const GlyphCache* GetGlyphCache() const { return m_cache.get(); }

    float m_xscale = 1.0f, m_yscale = 1.0f;

    // The glyph of exactly this character (no fallback, not cached); null when none.
    const FontGlyph* FindGlyph(uint16_t character) const;

    // Each glyph's rows with ink, from the RGBA texels (width x height) of
    // its page as GL receives them (font_ink.cpp); null texels, or texels
    // not at the page's own size, leave them unknown.
    void FindInkRows(const uint8_t* rgba, int32_t width, int32_t height);

private:
    bool LoadFreeTypeFace();
    // Whether a draw now may leave out each glyph's rows without ink: the
    // rows are known for the texels GL holds, and transparent texels change
    // nothing under the state requested (transparent_draw.h).
    bool DrawsInkRowsOnly();

    std::string m_name;
    int32_t m_size = 12;
    bool m_bold = false, m_italic = false;
    int32_t m_charset = 0;
    int32_t m_antialias = 0;
    int32_t m_first = 32, m_last = 128;
    int32_t m_sprite = -1;
    int32_t m_imageWidth = 0, m_imageHeight = 0;
    int32_t m_height = 0;
    int32_t m_texture = -1;
    const ZKTPageEntry* m_pageEntry = nullptr;
    std::vector<FontGlyph> m_glyphs;  // ascending characters
    float m_margin = 0.0f;
    // Rendered fonts: the face, the cache and each glyph's slot.
    std::unique_ptr<FontFace> m_face;
    std::unique_ptr<GlyphCache> m_cache;
    std::vector<GlyphSlot*> m_slots;
    // The size of the texels the ink rows were read from; 0 while none are known.
    int32_t m_inkWidth = 0, m_inkHeight = 0;
};

// The font table.
bool Font_Load(CDataView& view);
// Starts FreeType and empties the table (before a load).
void Font_Init();
void Font_FreeAll();
void Font_InitTextures();
int32_t Font_Count();
bool Font_Exists(int32_t index);
CFontVT* Font_Data(int32_t index);
const char* Font_GetName(int32_t index);
int32_t Font_Find(const char* name);
// A font rendered from a file, named "__newfont<index>".
int32_t Font_Add(const char* fileName, int32_t size, bool bold, bool italic, int32_t first,
                 int32_t last);
// Frames of the sprite as characters first + i, mapped through the "FONT"
// chunk's table (the code point itself past the table or without one).
int32_t Font_AddSprite(int32_t sprite, int32_t first, bool proportional, int32_t separation);
int32_t Font_AddSpriteExt(int32_t sprite, const char* characters, bool proportional,
                          int32_t separation);
bool Font_ReplaceSprite(int32_t index, int32_t sprite, int32_t first, bool proportional,
                        int32_t separation);
bool Font_ReplaceSpriteExt(int32_t index, int32_t sprite, const char* characters, bool proportional,
                           int32_t separation);
bool Font_Delete(int32_t index);

// The texture side of run-time fonts' glyph caches (1024 at start).
int32_t Font_GetTexturePageSize();
void Font_SetTexturePageSize(int32_t size);
// Whether new run-time fonts are antialiased (on at start).
void Font_SetAntialiasNewFonts(bool on);
bool Font_AntialiasNewFonts();
