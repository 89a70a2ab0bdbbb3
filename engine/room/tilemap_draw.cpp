// Tile map drawing. A cell word: bits 0-18 the tile, 28 mirror, 29 flip,
// 30 rotate. The tile set's table gives, per tile and animation frame, the
// tile drawn (tile x frames per tile + frame); 0 draws nothing. When the tile
// set's image lies untrimmed on its texture, visible cells go to the batch as
// quads in runs that fit one batch; otherwise each cell is drawn on its own.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "engine/data/background.h"
#include "engine/graphics/batch.h"
#include "engine/graphics/matrices.h"
#include "engine/room/layer_draw.h"
#include "engine/room/layers.h"
#include "engine/room/tile_draw.h"
#include "engine/room/tilemaps.h"

namespace {

// Turns a layer's tile map element into draw calls. Layer_DrawTilemapElement checks the element
// and its tile set, settles origin, mask and frame once, then hands over to one of two cell loops.
// Both loops ask TileLookup which image tile a cell shows and pass the masked cell word along, so
// its turn bits reach the tile drawer. The batched loop covers just the cells near the draw
// rectangle and writes vertices straight into batch memory, while the per-tile loop walks the
// whole map.
constexpr int32_t kQuadsPerRun = kBatchMaxVertices / 6;

// The tile drawn for a cell, 0 for none. Tiles outside the set's table draw
// nothing.
struct TileLookup {
    const CBackground& set;
    uint32_t mask;
    int32_t frame;

    // With 4 frames per tile, tile 3 at frame 2 reads entry 3 * 4 + 2 = 14. The frame must lie
    // within the tile's own frames, or the entry of another tile is read; the caller clamps it for
    // this reason.
    uint32_t operator()(uint32_t cell) const {
        const uint32_t value = cell & mask;
        const uint32_t tile = value & kTileIndexMask;
        if (tile == 0 || tile >= static_cast<uint32_t>(set.m_tileCount)) return 0;
        return set.m_tiles[tile * static_cast<uint32_t>(set.m_framesPerTile) +
                           static_cast<uint32_t>(frame)];
    }
};

// Both ranges are half open: c1 and r1 are one past the last cell drawn.
struct CellRange {
    int32_t c0, c1, r0, r1;
};

void DrawBatched(const CLayerTilemapElement& e, const TileLookup& lookup, const TilesetTexture& g,
                 const CellRange& range, float ox, float oy, float z) {
    const CBackground& set = lookup.set;
    // The drawable cells are counted first because each batch allocation must be filled exactly.
    // This count and the loop below must skip the same cells.
    int64_t remaining = 0;
    for (int32_t r = range.r0; r < range.r1; ++r)
        for (int32_t c = range.c0; c < range.c1; ++c)
            if (lookup(e.m_cells[static_cast<size_t>(r) * e.m_width + c]) != 0) ++remaining;
    const float tw = static_cast<float>(set.m_tileWidth), th = static_cast<float>(set.m_tileHeight);
    Vertex24* out = nullptr;
    int32_t room = 0;
    for (int32_t r = range.r0; r < range.r1 && remaining > 0; ++r) {
        for (int32_t c = range.c0; c < range.c1; ++c) {
            const uint32_t cell = e.m_cells[static_cast<size_t>(r) * e.m_width + c];
            const uint32_t tile = lookup(cell);
            if (tile == 0) continue;
            if (room == 0) {
                // With 2500 cells left and room for 1000 quads per run, the runs are 1000, 1000
                // and 500.
                room = static_cast<int32_t>(std::min<int64_t>(remaining, kQuadsPerRun));
                out = static_cast<Vertex24*>(
                    GR_Batch_Alloc(kPrimTriangleList, g.texture, 24, room * 6));
                // Without vertex memory the rest of the map is left undrawn.
                if (!out) return;
            }
            --room;
            --remaining;
            Tile_WriteQuad(out, g, set, cell & lookup.mask, tile, ox + static_cast<float>(c) * tw,
                           oy + static_cast<float>(r) * th, z);
            out += 6;
        }
    }
}

void DrawPerTile(const CLayerTilemapElement& e, const TileLookup& lookup, const TilesetTexture& g,
                 float ox, float oy) {
    const CBackground& set = lookup.set;
    const float w = static_cast<float>(set.m_tileWidth), h = static_cast<float>(set.m_tileHeight);
    for (int32_t r = 0; r < e.m_height; ++r) {
        for (int32_t c = 0; c < e.m_width; ++c) {
            const uint32_t cell = e.m_cells[static_cast<size_t>(r) * e.m_width + c];
            const uint32_t tile = lookup(cell);
            if (tile == 0) continue;
            Tile_DrawGeneral(g, set, cell & lookup.mask, tile, ox + static_cast<float>(c) * w,
                             oy + static_cast<float>(r) * h);
        }
    }
}

}  // namespace

void Layer_DrawTilemapElement(const RoomDrawRect& rect, const CLayer* layer,
                              const CLayerTilemapElement* e, float x, float y, float z) {
    // The loops index m_cells without bounds checks, so the buffer must cover the full size.
    // Widening before the product keeps it from overflowing 32 bits.
    if (!e || e->m_width <= 0 || e->m_height <= 0 ||
        e->m_cells.size() < static_cast<size_t>(e->m_width) * static_cast<size_t>(e->m_height))
        return;
    const CBackground* set = Background_Data(e->m_tileset);
    // Tile sizes are divisors below, and at least one frame is needed for the clamp's upper limit
    // not to fall below 0.
    if (!set || !set->m_tiles || set->m_tileWidth <= 0 || set->m_tileHeight <= 0 ||
        set->m_framesPerTile <= 0 || set->m_tileCount <= 0)
        return;
    if (set->m_columns <= 0) return;
    // With a layer, the position comes from the element plus the layer's offset and the depth from
    // the matrix state; x, y and z count only without one.
    const float ox = layer ? e->m_x + layer->m_x : x;
    const float oy = layer ? e->m_y + layer->m_y : y;
    const float depth = layer ? MatrixState.depth : z;
    // A frame from outside the animation is taken into it.
    const float wrapped = std::isfinite(e->m_frame) ? std::trunc(e->m_frame) : 0.0f;
    // Clamping before the cast keeps it in range: with 4 frames, 5.7 gives 3 and -2 gives 0.
    const int32_t frame = static_cast<int32_t>(
        std::clamp(wrapped, 0.0f, static_cast<float>(set->m_framesPerTile - 1)));
    const TileLookup lookup{*set, e->m_mask & Tilemap_GetGlobalMask(), frame};
    TilesetTexture g;
    if (!Tileset_TextureGeometry(set, &g)) return;
    if (!g.untrimmed) {
        DrawPerTile(*e, lookup, g, ox, oy);
        return;
    }
    const int64_t tw = set->m_tileWidth, th = set->m_tileHeight;
    const int64_t ix = static_cast<int64_t>(ox), iy = static_cast<int64_t>(oy);
    const auto clampTo = [](int64_t v, int64_t hi) {
        return static_cast<int32_t>(std::clamp<int64_t>(v, 0, hi));
    };
    // Adding one tile to the right and bottom edges makes the ends exclusive. For tiles 32 wide, a
    // map at 0 and a rectangle from 40 to 100, c0 is 40 / 32 = 1 and c1 is 132 / 32 = 4, so
    // columns 1 to 3 are drawn.
    const CellRange range{clampTo((static_cast<int64_t>(rect.left) - ix) / tw, e->m_width),
                          clampTo((tw - ix + static_cast<int64_t>(rect.right)) / tw, e->m_width),
                          clampTo((static_cast<int64_t>(rect.top) - iy) / th, e->m_height),
                          clampTo((th - iy + static_cast<int64_t>(rect.bottom)) / th, e->m_height)};
    // A map wholly to one side of the rectangle has both ends clamped to the same limit.
    if (range.r1 <= range.r0 || range.c1 <= range.c0) return;
    DrawBatched(*e, lookup, g, range, ox, oy, depth);
}
