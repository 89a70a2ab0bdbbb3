/*
 * Manages the cells of a font texture through a CPU copy of its pixels and a doubly linked list of
 * slots ordered by last fetch. Init comes first and lays out the cells. For a glyph not yet held,
 * Fetch recycles the tail slot, PutCoverage draws into the pixel copy, and Upload sends that cell
 * to the texture. Fetch does not search for the glyph, so finding one already held is the caller's
 * job.
 */
#include "engine/data/glyph_cache.h"

#include <algorithm>

#include "engine/graphics/bitmap32.h"
#include "engine/graphics/batch.h"
#include "engine/graphics/image_limits.h"
#include "engine/graphics/texture_table.h"

// With a page of 1024, a cell area of 400 and 256 wanted, the side goes 1024 (2621 cells), 512
// (655), 256 (163) and stops at 256. The result can therefore hold fewer cells than wanted.
int32_t GlyphCache::TextureSide(int32_t pageSize, int64_t cellArea, int64_t wanted) {
    int32_t side = std::clamp(pageSize, 1, kMaxImageSide);
    // Keeps the division below from dividing by zero.
    cellArea = std::max<int64_t>(cellArea, 1);
    while (side > 1 && int64_t{side} * side / cellArea > wanted) side /= 2;
    return side;
}

GlyphCache::~GlyphCache() {
    if (m_texture >= 0) GR_Texture_Free(m_texture);
}

bool GlyphCache::Init(int32_t width, int32_t height, int32_t cellWidth, int32_t cellHeight,
                      int32_t maxSlots) {
    if (!Image_SizeAllowed(width, height)) return false;
    m_width = width;
    m_height = height;
    m_cellWidth = std::max(cellWidth, 1);
    m_cellHeight = std::max(cellHeight, 1);
    // A 256 pixel wide texture with 20 pixel cells fits (256 - 4) / 22 = 11 across. When nothing
    // fits, the count is still raised to 1, and that cell is cut at the texture's edge.
    const int64_t across = std::max(0, (width - 2 * kGap) / (m_cellWidth + kGap));
    const int64_t down = std::max(0, (height - 2 * kGap) / (m_cellHeight + kGap));
    const auto count =
        static_cast<size_t>(std::max<int64_t>(1, std::min<int64_t>(across * down, maxSlots)));
    m_pixels.assign(static_cast<size_t>(width) * static_cast<size_t>(height), kClearPixel);
    const std::unique_ptr<CBitmap32> image = CBitmap32::FromWords(width, height, m_pixels.data());
    m_texture = GR_Texture_Create_From_Bitmap32(image.get());
    // The list links and the head and tail point into this vector, so it must not be resized once
    // they are set.
    m_slots.assign(count, GlyphSlot{});
    int32_t x = kGap, y = kGap;
    for (size_t i = 0; i < count; ++i) {
        GlyphSlot& s = m_slots[i];
        s.x = x;
        s.y = y;
        s.prev = i > 0 ? &m_slots[i - 1] : nullptr;
        s.next = i + 1 < count ? &m_slots[i + 1] : nullptr;
        x += m_cellWidth + kGap;
        if (x > width - m_cellWidth) {
            x = kGap;
            y += m_cellHeight + kGap;
        }
    }
    m_head = &m_slots.front();
    m_tail = &m_slots.back();
    return m_texture >= 0;
}

// A slot that is not the head has a predecessor, so the tail can step back to it. With a single
// slot, head and tail are the same and nothing moves.
void GlyphCache::MoveToHead(GlyphSlot* s) {
    if (s == m_head) return;
    if (s->prev) s->prev->next = s->next;
    if (s->next) s->next->prev = s->prev;
    if (s == m_tail) m_tail = s->prev;
    s->prev = nullptr;
    s->next = m_head;
    m_head->prev = s;
    m_head = s;
}

GlyphSlot* GlyphCache::Fetch(int32_t glyph, int64_t frame, int32_t* evicted) {
    *evicted = -1;
    // There is no tail until Init has laid out the slots.
    if (!m_tail) return nullptr;
    GlyphSlot* s = m_tail;
    MoveToHead(s);
    if (s->glyph >= 0) {
        // Must come before lastUsed is overwritten and before the caller uploads new pixels over
        // the cell.
        if (s->lastUsed == frame) GR_Batch_Flush();
        *evicted = s->glyph;
    }
    s->glyph = glyph;
    s->lastUsed = frame;
    // Cells at the texture's edge may be cut short by the layout rule.
    const int32_t w = std::min(m_cellWidth, m_width - s->x);
    const int32_t h = std::min(m_cellHeight, m_height - s->y);
    // Clears only the pixel copy; the texture keeps the old glyph until Upload.
    for (int32_t row = 0; row < h; ++row)
        std::fill_n(m_pixels.begin() + static_cast<ptrdiff_t>(s->y + row) * m_width + s->x,
                    std::max(w, 0), kClearPixel);
    return s;
}

void GlyphCache::PutCoverage(const GlyphSlot& s, int32_t top, const uint8_t* coverage, int32_t w,
                             int32_t h, int32_t pitch, bool monochrome) {
    const int32_t cw = std::min({w, m_cellWidth, m_width - s.x});
    for (int32_t row = 0; row < h; ++row) {
        const int32_t y = top + row;
        // top may be negative or the block taller than the cell; such rows are dropped so they
        // can't spill into a neighbouring cell.
        if (y < 0 || y >= m_cellHeight || s.y + y >= m_height) continue;
        const uint8_t* src = coverage + static_cast<ptrdiff_t>(row) * pitch;
        uint32_t* dst = m_pixels.data() + static_cast<ptrdiff_t>(s.y + y) * m_width + s.x;
        for (int32_t col = 0; col < cw; ++col) {
            // Monochrome rows hold 8 pixels a byte, leftmost in the high bit: column 10 is bit 5
            // of byte 1, and a set bit becomes alpha 255.
            const uint32_t a =
                monochrome ? ((src[col >> 3] >> (7 - (col & 7))) & 1u) * 255u : src[col];
            dst[col] = (a << 24) | 0x00ffffffu;
        }
    }
}

// Sends the whole cell, not just the glyph's box, so the cleared pixels also wipe what the
// previous glyph left.
void GlyphCache::Upload(const GlyphSlot& s) {
    const int32_t w = std::min(m_cellWidth, m_width - s.x);
    const int32_t h = std::min(m_cellHeight, m_height - s.y);
    if (w <= 0 || h <= 0) return;
    GR_Texture_Update_Rect(m_texture, s.x, s.y, w, h,
                           m_pixels.data() + static_cast<ptrdiff_t>(s.y) * m_width + s.x, m_width);
}
