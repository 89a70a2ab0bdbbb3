// The font object: data-file records, sprite fonts, glyph lookup, measuring
// and drawing. Run-time (FreeType) faces are in font_freetype.cpp.
#include "engine/data/font.h"

#include <algorithm>
#include <cmath>

#include "engine/data/embedded_images.h"
#include "engine/data/font_face.h"
#include "engine/data/glyph_cache.h"
#include "engine/data/sprite.h"
#include "engine/data/sprite_table.h"
#include "engine/graphics/builtin_font_glyphs.h"
#include "engine/graphics/device.h"
#include "engine/graphics/texture_table.h"
#include "engine/graphics/texture_values.h"
#include "engine/runtime/data_view.h"
#include "engine/runtime/utf8.h"
#include "engine/support/colour.h"

namespace {

// Eleven 32-bit words, the last of them the glyph count at offset 40. The list of glyph offsets
// follows directly, so the offset of glyph 2 is read at record + 44 + 8.
constexpr size_t kRecordHeader = 44;
// Seven 16-bit fields: character, x, y, width, height, shift and offset.
constexpr size_t kGlyphRecordSize = 14;
// Text turned by less than this many degrees is drawn as it lies.
constexpr float kTextTurnFrom = 0.001f;
// The debug font's antialiasing level and the margin around its glyph quads.
constexpr int32_t kBuiltinFontAntialias = 3;
constexpr float kBuiltinFontMargin = 0.5f;

}  // namespace

CFontVT::CFontVT() = default;
CFontVT::~CFontVT() {
    Clear();
}

// Returns the font to its defaults and gives up what it owns. The set-up methods below call it
// first and then write only what differs, so a field added to the class needs its default here or
// it will carry over from the previous font.
void CFontVT::Clear() {
    // Values of its glyph image go stale with it.
    GR_TextureValue_ReleaseOwner(this);
    // The slots are bare pointers handed out by the cache, so they are dropped before the cache
    // is.
    m_slots.clear();
    m_cache.reset();
    m_face.reset();
    // Only a texture the font made itself is freed. A data-file font draws from a shared texture
    // page through m_pageEntry, which is merely forgotten below.
    if (m_texture >= 0) GR_Texture_Free(m_texture);
    m_texture = -1;
    m_glyphs.clear();
    m_name.clear();
    m_size = 12;
    m_bold = m_italic = false;
    m_charset = 0;
    m_antialias = 0;
    m_first = 32;
    m_last = 128;
    m_sprite = -1;
    m_imageWidth = m_imageHeight = 0;
    m_height = 0;
    m_pageEntry = nullptr;
    m_inkWidth = m_inkHeight = 0;
    m_xscale = m_yscale = 1.0f;
    m_margin = 0.0f;
}

void CFontVT::InitDebugFont() {
    Clear();
    m_name = "debug";
    m_size = 10;
    m_antialias = kBuiltinFontAntialias;
    // Its glyphs sit one texel apart on their image: each quad reaches half a
    // texel beyond the glyph so that a filtered edge fades out whole.
    m_margin = kBuiltinFontMargin;
    m_first = kBuiltinFontFirst;
    m_last = kBuiltinFontLast;
    m_imageWidth = kBuiltinFontImageWidth;
    m_imageHeight = kBuiltinFontImageHeight;
    // Characters are added in rising order, which FindGlyph's binary search needs, so no sort
    // follows. The built-in table is indexed from the first character, and each advance is simply
    // the glyph's width.
    for (int32_t c = kBuiltinFontFirst; c <= kBuiltinFontLast; ++c) {
        const BuiltinGlyphRect& r = kBuiltinGlyphs[c - kBuiltinFontFirst];
        FontGlyph g;
        g.character = static_cast<uint16_t>(c);
        g.x = r.x;
        g.y = r.y;
        g.width = r.width;
        g.height = r.height;
        g.shift = r.width;
        m_glyphs.push_back(g);
        m_height = std::max<int32_t>(m_height, r.height);
    }
    m_texture = EmbeddedImage_CreateTexture(kEmbeddedDebugTexture);
}

// Fills the font from the record at rec. False can leave it partly filled, since fields are
// written as they are read; Clear or another set-up call brings it back to a known state.
bool CFontVT::LoadFromChunk(CDataView& v, uint32_t rec) {
    Clear();
    const char* face = v.String(v.U32(rec + 4, "font face name"), "font face name");
    m_size = v.I32(rec + 8, "font size");
    m_bold = v.I32(rec + 12, "font bold") != 0;
    m_italic = v.I32(rec + 16, "font italic") != 0;
    const uint32_t range = v.U32(rec + 20, "font first");
    m_last = v.I32(rec + 24, "font last");
    const uint32_t entry =
        v.RecordAt(v.U32(rec + 28, "font page entry"), sizeof(ZKTPageEntry), "font page entry");
    m_xscale = v.F32(rec + 32, "font scale");
    m_yscale = v.F32(rec + 36, "font scale");
    const int32_t count = v.I32(rec + 40, "font glyph count");
    // The count must pass this check before it sizes the glyph list below.
    if (v.Failed() || !v.CheckList(rec + kRecordHeader, count, 4, "font glyphs")) return false;
    // One word packs three values: the first character in the low 16 bits, the charset in the next
    // 8, and the antialias level plus one in the top 8. 0x03010020 gives first 32, charset 1 and
    // antialias 2. A zero charset or antialias byte keeps the default that Clear set.
    m_first = static_cast<int32_t>(range & 0xffff);
    if ((range >> 16) & 0xff) m_charset = static_cast<int32_t>((range >> 16) & 0xff);
    if (range >> 24) m_antialias = static_cast<int32_t>(range >> 24) - 1;
    if (face) m_name = face;
    if (entry) {
        m_pageEntry = reinterpret_cast<const ZKTPageEntry*>(v.Image() + entry);
        m_imageWidth = m_pageEntry->width;
        m_imageHeight = m_pageEntry->height;
    }
    m_glyphs.resize(static_cast<size_t>(count));
    for (size_t i = 0; i < m_glyphs.size(); ++i) {
        const uint32_t g = v.RecordAt(v.U32(rec + kRecordHeader + 4 * i, "font glyph"),
                                      kGlyphRecordSize, "font glyph");
        if (v.Failed()) return false;
        // Offset 0 stands for an absent record. A font may do without a page entry, but not
        // without one of its listed glyphs.
        if (g == 0) return v.Fail("font glyph", "glyph %zu has no record", i);
        FontGlyph& out = m_glyphs[i];
        out.character = v.U16(g, "font glyph");
        out.x = v.I16(g + 2, "font glyph");
        out.y = v.I16(g + 4, "font glyph");
        out.width = v.I16(g + 6, "font glyph");
        out.height = v.I16(g + 8, "font glyph");
        out.shift = v.I16(g + 10, "font glyph");
        out.offset = v.I16(g + 12, "font glyph");
        // A glyph rectangle outside its page area would sample other images.
        if (m_pageEntry && (out.x < 0 || out.y < 0 || out.width < 0 || out.height < 0 ||
                            out.x + out.width > m_imageWidth || out.y + out.height > m_imageHeight))
            return v.Fail(
                "font glyph", "glyph %u at %d,%d size %d x %d is outside its %d x %d page",
                out.character, out.x, out.y, out.width, out.height, m_imageWidth, m_imageHeight);
        // The line height is that of the tallest glyph, as the record's header holds none.
        m_height = std::max<int32_t>(m_height, out.height);
    }
    // The lookup is a binary search: the glyphs must be in character order.
    std::stable_sort(m_glyphs.begin(), m_glyphs.end(), [](const FontGlyph& a, const FontGlyph& b) {
        return a.character < b.character;
    });
    return !v.Failed();
}

// Pairs the characters of a UTF-8 string with the sprite's frames in order, the first character
// with frame 0. The shorter of the two sets the count: ten characters on an eight-frame sprite
// give eight glyphs. Without such a sprite the font stays cleared.
void CFontVT::CreateFromSprite(int32_t sprite, const char* characters, bool proportional,
                               int32_t separation) {
    Clear();
    CSprite* s = Sprite_Data(sprite);
    if (!s) return;
    m_sprite = sprite;
    std::vector<uint16_t> chars;
    for (const char* p = characters ? characters : ""; *p;) chars.push_back(UTF8_GetChar(&p));
    const size_t count = std::min(chars.size(), static_cast<size_t>(std::max(s->m_numb, 0)));
    bool hasSpace = false;
    int16_t widest = 0;
    for (size_t i = 0; i < count; ++i) {
        FontGlyph g;
        g.character = chars[i];
        // For sprite fonts, width holds the frame number to draw and not a size. Both drawing
        // methods pass it to SpriteDraw and skip negative values.
        g.width = static_cast<int16_t>(i);
        g.height = static_cast<int16_t>(s->m_height);
        if (proportional) {
            // The frame's own bounds set the advance, and the offset pulls its left edge back to
            // the pen. With left 3, right 12 and separation 2, the shift is 11 and the offset -3.
            const tagZKRECT box = s->GetFrameBounds(static_cast<int32_t>(i));
            g.shift = static_cast<int16_t>(box.right - box.left + separation);
            g.offset = static_cast<int16_t>(-box.left);
        } else {
            g.shift = static_cast<int16_t>(s->m_width + separation);
        }
        if (g.character == u' ')
            hasSpace = true;
        else
            widest = std::max(widest, g.shift);
        m_glyphs.push_back(std::move(g));
    }
    // Sprite fonts always get a space, even when the string has none: it is as wide as the widest
    // advance and draws nothing. This also keeps the list from being empty, which front() below
    // depends on.
    if (!hasSpace) {
        FontGlyph space;
        space.character = u' ';
        space.width = -1;  // no frame
        space.shift = widest;
        m_glyphs.push_back(std::move(space));
    }
    // The sort is stable and the search finds the first equal entry, so a character listed twice
    // uses its earlier frame.
    std::stable_sort(m_glyphs.begin(), m_glyphs.end(), [](const FontGlyph& a, const FontGlyph& b) {
        return a.character < b.character;
    });
    m_first = m_glyphs.front().character;
    m_last = m_first + static_cast<int32_t>(m_glyphs.size());
    m_height = s->m_height;
}

// lower_bound gives the first glyph not below c, which may be a later character or the end, hence
// the second test. It needs m_glyphs sorted by character.
const FontGlyph* CFontVT::FindGlyph(uint16_t c) const {
    const auto it =
        std::lower_bound(m_glyphs.begin(), m_glyphs.end(), c,
                         [](const FontGlyph& g, uint16_t ch) { return g.character < ch; });
    return it != m_glyphs.end() && it->character == c ? &*it : nullptr;
}

// Finds the glyph to use for c, falling back to kFontFallbackCharacter, and for a cached font
// makes sure its image is in the cache. Null means that neither character exists. The pointer goes
// into m_glyphs, so it lasts only until that list is changed.
const FontGlyph* CFontVT::GetGlyph(uint16_t c) {
    const FontGlyph* g = FindGlyph(c);
    if (!g && c != kFontFallbackCharacter) g = FindGlyph(kFontFallbackCharacter);
    if (!g || !m_cache) return g;
    const auto index = static_cast<size_t>(g - m_glyphs.data());
    FontGlyph& glyph = m_glyphs[index];
    const int64_t frame = GR_Frame_Number();
    // Position -1,-1 marks a glyph that has no place in the cache image yet. Fonts without a cache
    // have returned already, so their coordinates are never read as this mark.
    if (glyph.x == -1 && glyph.y == -1) {
        int32_t evicted = -1;
        GlyphSlot* slot = m_cache->Fetch(static_cast<int32_t>(index), frame, &evicted);
        if (!slot) return g;
        // Fetch may take the place of another glyph. That glyph gets the mark back and loses its
        // slot pointer; otherwise it would be drawn from a rectangle that now shows a different
        // character.
        if (evicted >= 0) {
            m_glyphs[static_cast<size_t>(evicted)].x = -1;
            m_glyphs[static_cast<size_t>(evicted)].y = -1;
            m_slots[static_cast<size_t>(evicted)] = nullptr;
        }
        // g and glyph are the same element, so the position stored here is what the caller sees
        // through the returned pointer.
        glyph.x = static_cast<int16_t>(slot->x);
        glyph.y = static_cast<int16_t>(slot->y);
        m_slots[index] = slot;
        if (m_face) m_face->RenderInto(*m_cache, *slot, glyph.character, m_antialias != 0);
        m_cache->Upload(*slot);
    }
    // Stamped on every lookup, not just when the glyph is rendered, so the cache can tell how
    // recently each slot was in use.
    if (GlyphSlot* slot = m_slots[index]) slot->lastUsed = frame;
    return g;
}

// Measuring goes through GetGlyph too, so on a cached font it can render glyphs and evict others,
// just as drawing does.
int32_t CFontVT::GetShift(uint16_t c) {
    const FontGlyph* g = GetGlyph(c);
    return g ? g->shift : 0;
}

// The sum is in unscaled font units: m_xscale is not applied here, while Draw and DrawTransformed
// apply it themselves. Advances of 10 and 12 give 22. A zero character ends the text.
int32_t CFontVT::TextWidth(std::u16string_view text) {
    int32_t width = 0;
    for (const char16_t c : text) {
        if (c == 0) break;
        width += GetShift(static_cast<uint16_t>(c));
    }
    return width;
}

// Draws one line turned about x, y by angle degrees. The colours are top left, top right, bottom
// right and bottom left of the whole line. The width must be in the unscaled units of the glyph
// advances, because the shading divides one by the other. Sprite fonts use just the first colour.
void CFontVT::DrawTransformed(std::u16string_view text, float x, float y, float xscale,
                              float yscale, float angle, const uint32_t colours[4], float width,
                              float alpha) {
    // Only the sprite's index is kept, so it is looked up again for each draw; if it is gone,
    // nothing is drawn.
    CSprite* sprite = m_sprite >= 0 ? Sprite_Data(m_sprite) : nullptr;
    if (m_sprite >= 0 && !sprite) return;
    // Below the text's own threshold nothing turns, not even the advance;
    // from it on every glyph quad turns, however small the angle.
    const bool turned = std::fabs(angle) >= kTextTurnFrom;
    if (!turned) angle = 0.0f;
    const float radians = angle * 3.14159265358979323846f / 180.0f;
    const float c = std::cos(radians), s = std::sin(radians);
    const float xs = xscale * m_xscale, ys = yscale * m_yscale;
    // The shade at an unscaled distance along the line, top and bottom: a
    // glyph spans its advance, from the sum of the advances before it. One
    // colour needs no mixing.
    const bool uniform =
        colours[1] == colours[0] && colours[2] == colours[0] && colours[3] == colours[0];
    // With width 40, a glyph from 10 to 20 takes its left shade at 0.25 and its right shade at
    // 0.5. A width of 0 or less gives the left colour throughout.
    auto shade = [&](float along, uint32_t a, uint32_t b) {
        if (uniform) return a & 0xFFFFFFu;
        const float t = width > 0 ? std::clamp(along / width, 0.0f, 1.0f) : 0.0f;
        return MergeColour(a, b, t);
    };
    // Shades that change down a glyph would change with its rows.
    const bool inkOnly =
        !sprite && colours[3] == colours[0] && colours[2] == colours[1] && DrawsInkRowsOnly();
    // The pen moves in unscaled units, so it can serve both the shading and, multiplied by xs, the
    // position.
    float pen = 0;
    for (const char16_t ch : text) {
        if (ch == 0) break;
        const FontGlyph* g = GetGlyph(static_cast<uint16_t>(ch));
        if (!g) continue;
        const float start = pen + static_cast<float>(g->offset);
        const float left = start * xs;
        // y grows downwards, so a positive angle turns the line anticlockwise: at 90 degrees a
        // glyph 10 units along sits at y - 10.
        const float gx = x + c * left, gy = y - s * left;
        if (sprite) {
            if (g->character != u' ' && g->width >= 0)
                SpriteDraw(sprite, g->width, colours[0], gx, gy, xs, ys, angle, alpha);
        } else if (g->width > 0 && g->height > 0) {
            const float end = pen + static_cast<float>(g->shift);
            const uint32_t tl = shade(pen, colours[0], colours[1]);
            const uint32_t tr = shade(end, colours[0], colours[1]);
            const uint32_t br = shade(end, colours[3], colours[2]);
            const uint32_t bl = shade(pen, colours[3], colours[2]);
            if (inkOnly && g->inkRows >= 0) {
                // The rows with ink alone, where they sit in the whole quad.
                const float down = static_cast<float>(g->inkTop) * ys;
                // A glyph with no inked rows draws nothing but still advances the pen. Otherwise
                // the quad starts lower by the skipped rows, measured down the turned glyph: at 90
                // degrees that step goes along x, not y. A negative inkRows takes the whole-glyph
                // branch instead.
                if (g->inkRows > 0)
                    GR_TPE_Draw_General(m_pageEntry, g->x, g->y + g->inkTop, g->width, g->inkRows,
                                        turned ? gx + s * down : gx,
                                        turned ? gy + c * down : gy + down, xs, ys, radians, tl, tr,
                                        br, bl, alpha, 0.0f);
            } else if (m_pageEntry) {
                GR_TPE_Draw_General(m_pageEntry, g->x, g->y, g->width, g->height, gx, gy, xs, ys,
                                    radians, tl, tr, br, bl, alpha, 0.0f);
            } else {
                // The margin, on the glyph's own axes (none for most fonts).
                const float m = m_margin;
                // The source grows by m on each side, so its corner must move by the scaled and
                // turned margin to keep the glyph in place. At angle 0, with scale 2 and margin
                // 0.5, the quad starts 1 further left and 1 higher.
                GR_Texture_Draw_General(GlyphTexture(), g->x - m, g->y - m, g->width + 2 * m,
                                        g->height + 2 * m, gx - (c * xs + s * ys) * m,
                                        gy + (s * xs - c * ys) * m, xs, ys, radians, tl, tr, br, bl,
                                        alpha, 0.0f);
            }
        }
        pen += static_cast<float>(g->shift);
    }
}

// The order matters: a page entry comes first, then the glyph cache, then the font's own texture,
// which is -1 when there is none.
int32_t CFontVT::GlyphTexture() const {
    if (m_pageEntry) return m_pageEntry->texturePage;
    return m_cache ? m_cache->Texture() : m_texture;
}

// The plain form for one colour and no turning. It must place glyphs as DrawTransformed does at
// angle 0 and scale 1, so a change to offset, ink rows or margin belongs in both.
void CFontVT::Draw(std::u16string_view text, uint32_t colour, float x, float y, float alpha) {
    CSprite* sprite = m_sprite >= 0 ? Sprite_Data(m_sprite) : nullptr;
    if (m_sprite >= 0 && !sprite) return;
    const bool inkOnly = !sprite && DrawsInkRowsOnly();
    for (const char16_t c : text) {
        if (c == 0) break;
        const FontGlyph* g = GetGlyph(static_cast<uint16_t>(c));
        if (!g) continue;
        const float left = x + static_cast<float>(g->offset) * m_xscale;
        if (sprite) {
            if (g->character != u' ' && g->width >= 0)
                SpriteDraw(sprite, g->width, colour, left, y, m_xscale, m_yscale, 0, alpha);
        } else if (g->width > 0 && g->height > 0) {
            // One quad per glyph: the glyph's rectangle of the page or
            // texture, or its rows with ink.
            if (inkOnly && g->inkRows >= 0) {
                if (g->inkRows > 0)
                    GR_TPE_Draw_Part(m_pageEntry, g->x, g->y + g->inkTop, g->width, g->inkRows,
                                     left, y + static_cast<float>(g->inkTop) * m_yscale, m_xscale,
                                     m_yscale, colour, alpha);
            } else if (m_pageEntry) {
                GR_TPE_Draw_Part(m_pageEntry, g->x, g->y, g->width, g->height, left, y, m_xscale,
                                 m_yscale, colour, alpha);
            } else {
                // With margin 0.5 and scale 1, a glyph 8 wide at x 20 is read from 19.5 with width
                // 9 and drawn half a unit further left, so the glyph itself does not shift.
                const float m = m_margin;
                GR_Texture_Draw_Part(GlyphTexture(), g->x - m, g->y - m, g->width + 2 * m,
                                     g->height + 2 * m, left - m * m_xscale, y - m * m_yscale,
                                     m_xscale, m_yscale, colour, alpha);
            }
        }
        // Unlike the pen in DrawTransformed, x is already in scaled units: an advance of 10 at
        // m_xscale 0.5 moves it by 5.
        x += static_cast<float>(g->shift) * m_xscale;
    }
}
