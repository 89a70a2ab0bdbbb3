// The rows of each glyph a draw needs. A data-file font's glyph rectangle is
// as tall as the line, so most of it is empty above and below the ink; where
// transparent texels change nothing (transparent_draw.h) a glyph is drawn as
// the rows that hold ink and the row either side, which a linear filter
// reaches from the ink, and the text's pixels are the same.
#include <algorithm>

#include "engine/data/font.h"
#include "engine/graphics/gl_texture.h"
#include "engine/graphics/page_entry.h"
#include "engine/graphics/texture_table.h"
#include "engine/graphics/transparent_draw.h"

namespace {

// Whether any texel of columns [x0, x1) of row y has alpha.
bool RowHasInk(const uint8_t* rgba, int32_t width, int32_t x0, int32_t x1, int32_t y) {
    const uint8_t* row = rgba + (static_cast<size_t>(y) * width + x0) * 4;
    for (int32_t x = x0; x < x1; ++x, row += 4)
        if (row[3] != 0) return true;
    return false;
}

}  // namespace

void CFontVT::FindInkRows(const uint8_t* rgba, int32_t width, int32_t height) {
    m_inkWidth = m_inkHeight = 0;
    for (FontGlyph& g : m_glyphs) g.inkRows = -1;
    const ZKTPageEntry* e = m_pageEntry;
    // Texel (x, y) of the font's image is texel (e->x + x, e->y + y) of the
    // page only for an entry kept whole and unscaled.
    if (!rgba || width <= 0 || height <= 0 || !e || e->xOffset != 0 || e->yOffset != 0 ||
        e->width != e->cropWidth || e->height != e->cropHeight)
        return;
    for (FontGlyph& g : m_glyphs) {
        if (g.width <= 0 || g.height <= 0) continue;
        // The rectangle and the texels around it a filter reaches from inside
        // it; a rectangle at the page's edge is left whole (a repeating wrap
        // would reach the far side).
        const int32_t x0 = e->x + g.x - 1, x1 = e->x + g.x + g.width + 1;
        const int32_t y0 = e->y + g.y - 1, y1 = e->y + g.y + g.height + 1;
        if (x0 < 0 || y0 < 0 || x1 > width || y1 > height) continue;
        int32_t first = y1, last = y0 - 1;
        for (int32_t y = y0; y < y1; ++y) {
            if (!RowHasInk(rgba, width, x0, x1, y)) continue;
            first = std::min(first, y);
            last = y;
        }
        if (last < first) {
            g.inkTop = 0;
            g.inkRows = 0;
            continue;
        }
        // One row of margin either side: a pixel outside [top, bottom] then
        // samples no row with ink, whatever the scale.
        const int32_t top = std::max(first - 1, y0 + 1) - (e->y + g.y);
        const int32_t bottom = std::min(last + 1, y1 - 2) - (e->y + g.y);
        g.inkTop = static_cast<int16_t>(top);
        g.inkRows = static_cast<int16_t>(bottom - top + 1);
    }
    m_inkWidth = width;
    m_inkHeight = height;
}

bool CFontVT::DrawsInkRowsOnly() {
    if (!m_pageEntry || m_inkWidth == 0) return false;
    const TextureTableEntry* page = GR_Texture_Entry(m_pageEntry->texturePage);
    const GLTexture* t = page ? page->texture : nullptr;
    // The rows hold for the texels GL has now.
    return t && t->name != 0 && t->width == m_inkWidth && t->height == m_inkHeight &&
           GR_Transparent_Texels_Change_Nothing(t);
}
