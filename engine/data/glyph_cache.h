// The glyph cache of a run-time font: one texture divided into equal cells,
// handed out least recently fetched first. Reusing a cell that was drawn from
// in the current frame flushes the renderer's vertex batch first, because
// quads already queued may still sample it.
#pragma once

#include <cstdint>
#include <vector>

struct GlyphSlot {
    GlyphSlot* prev = nullptr;  // towards the head (most recently fetched)
    GlyphSlot* next = nullptr;  // towards the tail
    int32_t glyph = -1;         // index of the glyph held, -1 when empty
    int32_t x = 0, y = 0;       // the cell's top-left corner in the texture
    int64_t lastUsed = -1;      // frame number of the last draw or measure
};

class GlyphCache {
public:
    // Pixels between cells and around the edge.
    static constexpr int32_t kGap = 2;
    // Empty cells are white with alpha 0.
    static constexpr uint32_t kClearPixel = 0x00ffffff;

    // The cache texture's side for a font: the page size S halved while
    // side^2 / cellArea (integer division) is above wanted.
    static int32_t TextureSide(int32_t pageSize, int64_t cellArea, int64_t wanted);

    // Lays out the cells of a width x height texture (at most maxSlots, at
    // least 1) and makes the texture; false when it cannot be made.
    bool Init(int32_t width, int32_t height, int32_t cellWidth, int32_t cellHeight,
              int32_t maxSlots);
    // The least recently fetched slot, now the head, its cell cleared and
    // holding glyph; *evicted is the glyph it held before (-1 none).
    GlyphSlot* Fetch(int32_t glyph, int64_t frame, int32_t* evicted);
    // Copies a w x h block of coverage (alpha) bytes into the slot's cell at
    // (column 0, row top), clipped to the cell, as white pixels.
    void PutCoverage(const GlyphSlot& slot, int32_t top, const uint8_t* coverage, int32_t w,
                     int32_t h, int32_t pitch, bool monochrome);
    // Sends the slot's cell to the texture.
    void Upload(const GlyphSlot& slot);

    int32_t SlotCount() const { return static_cast<int32_t>(m_slots.size()); }
    int32_t Width() const { return m_width; }
    int32_t Height() const { return m_height; }
    int32_t CellWidth() const { return m_cellWidth; }
    int32_t CellHeight() const { return m_cellHeight; }
    int32_t Texture() const { return m_texture; }
    const GlyphSlot* Head() const { return m_head; }
    // The pixel copy of the texture (0xAARRGGBB, rows top first).
    const std::vector<uint32_t>& Pixels() const { return m_pixels; }

    ~GlyphCache();

private:
    void MoveToHead(GlyphSlot* slot);

    std::vector<GlyphSlot> m_slots;
    GlyphSlot* m_head = nullptr;
    GlyphSlot* m_tail = nullptr;
    std::vector<uint32_t> m_pixels;
    int32_t m_texture = -1;
    int32_t m_width = 0, m_height = 0;
    int32_t m_cellWidth = 0, m_cellHeight = 0;
};
