// Text drawn turned, scaled or with a four-colour gradient: each glyph is one
// part of the glyph image (or one sprite frame) placed along the text's x
// axis, which the angle turns about the start of the text.
#include <cmath>

#include "engine/data/font.h"
#include "engine/data/sprite.h"
#include "engine/data/sprite_table.h"
#include "engine/graphics/texture_table.h"
#include "engine/support/colour.h"

namespace {

constexpr float kDegreesToRadians = 0.017453292f;
// Smaller angles draw unturned.
constexpr float kMinAngle = 0.001f;

}  // namespace

void CFontVT::DrawGeneral(std::u16string_view text, const uint32_t colours[4], bool gradient,
                          float x, float y, float xscale, float yscale, float angle, float alpha,
                          bool unscaledAdvance) {
    CSprite* sprite = m_sprite >= 0 ? Sprite_Data(m_sprite) : nullptr;
    if (m_sprite >= 0 && !sprite) return;
    if (std::fabs(angle) < kMinAngle) angle = 0.0f;
    const float radians = angle * kDegreesToRadians;
    const float c = std::cos(radians), s = std::sin(radians);
    const float total = gradient ? static_cast<float>(TextWidth(text)) : 0.0f;
    // Distance along the text's x axis from (x, y), and the unscaled shift sum
    // the gradient is measured by.
    float along = 0.0f, sum = 0.0f;
    for (const char16_t ch : text) {
        if (ch == 0) break;
        const FontGlyph* g = GetGlyph(static_cast<uint16_t>(ch));
        if (!g) continue;
        uint32_t k[4] = {colours[0], colours[0], colours[0], colours[0]};
        if (gradient && total != 0.0f) {
            const float t0 = sum / total, t1 = (sum + g->shift) / total;
            k[0] = MergeColour(colours[0], colours[1], t0);
            k[1] = MergeColour(colours[0], colours[1], t1);
            k[2] = MergeColour(colours[3], colours[2], t1);
            k[3] = MergeColour(colours[3], colours[2], t0);
        }
        const float dx = along + static_cast<float>(g->offset) * xscale;
        const float gx = x + dx * c, gy = y - dx * s;
        if (sprite) {
            if (g->character != u' ' && g->width >= 0)
                SpriteDraw(sprite, g->width, k[0], gx, gy, xscale, yscale, angle, alpha);
        } else if (g->width > 0 && g->height > 0) {
            if (m_pageEntry)
                GR_TPE_Draw_General(m_pageEntry, g->x, g->y, g->width, g->height, gx, gy, xscale,
                                    yscale, radians, k[0], k[1], k[2], k[3], alpha);
            else
                GR_Texture_Draw_General(GlyphTexture(), g->x, g->y, g->width, g->height, gx, gy,
                                        xscale, yscale, radians, k[0], k[1], k[2], k[3], alpha);
        }
        sum += static_cast<float>(g->shift);
        along += static_cast<float>(g->shift) * (unscaledAdvance && !sprite ? 1.0f : xscale);
    }
}

void CFontVT::DrawTransformed(std::u16string_view text, uint32_t colour, float x, float y,
                              float xscale, float yscale, float angle, float alpha) {
    const uint32_t colours[4] = {colour, colour, colour, colour};
    DrawGeneral(text, colours, false, x, y, xscale, yscale, angle, alpha, false);
}

// Glyph images of a page take the font's scales, a font's own texture none;
// glyphs of texture fonts advance by their unscaled shift.
void CFontVT::DrawColour(std::u16string_view text, uint32_t c1, uint32_t c2, uint32_t c3,
                         uint32_t c4, float x, float y, float alpha) {
    const uint32_t colours[4] = {c1, c2, c3, c4};
    const bool page = m_pageEntry != nullptr || m_sprite >= 0;
    DrawGeneral(text, colours, true, x, y, page ? m_xscale : 1.0f, page ? m_yscale : 1.0f, 0.0f,
                alpha, true);
}

void CFontVT::DrawTransformedColour(std::u16string_view text, uint32_t c1, uint32_t c2, uint32_t c3,
                                    uint32_t c4, float x, float y, float xscale, float yscale,
                                    float angle, float alpha) {
    const uint32_t colours[4] = {c1, c2, c3, c4};
    DrawGeneral(text, colours, true, x, y, xscale, yscale, angle, alpha, false);
}
