// draw_tile's drawing: one tile as a batched quad when the tile set lies
// untrimmed on its page, else through the background's general drawer.
#include "engine/room/tile_draw.h"

#include <algorithm>

#include "engine/data/background.h"
#include "engine/graphics/batch.h"
#include "engine/graphics/page_entry.h"
#include "engine/graphics/texture_table.h"
#include "engine/room/tilemaps.h"

// Works out where the tile grid lies in texture coordinates. A set without a page entry is
// measured from the corner of its own texture and counts as untrimmed.
bool Tileset_TextureGeometry(const CBackground* set, TilesetTexture* out) {
    if (!set || !out) return false;
    *out = TilesetTexture{};
    const ZKTPageEntry* e = set->GetPageEntry();
    const TextureTableEntry* t = GR_Texture_Entry(e ? e->texturePage : set->GetTextureId());
    if (!t || !t->texture) return false;
    out->texture = t->texture;
    float left = 0.0f, top = 0.0f;
    if (e) {
        left = e->x;
        top = e->y;
        // The ratio is stored pixels per source pixel: a crop 256 wide kept at 128 gives 0.5. A 32
        // pixel tile with a border of 2 then spans 16 texels and repeats every 18, since the
        // border lies on both sides of each tile.
        out->ratioX = e->cropWidth > 0 ? static_cast<float>(e->width) / e->cropWidth : 1.0f;
        out->ratioY = e->cropHeight > 0 ? static_cast<float>(e->height) / e->cropHeight : 1.0f;
        out->untrimmed = e->xOffset == 0 && e->yOffset == 0 && e->cropWidth == e->originalWidth &&
                         e->cropHeight == e->originalHeight;
    } else {
        out->untrimmed = true;
    }
    const float pu = out->ratioX * t->texelWidth, pv = out->ratioY * t->texelHeight;
    out->baseU = left * t->texelWidth + static_cast<float>(set->m_horizontalBorder) * pu;
    out->baseV = top * t->texelHeight + static_cast<float>(set->m_verticalBorder) * pv;
    out->strideU = static_cast<float>(set->m_tileWidth + 2 * set->m_horizontalBorder) * pu;
    out->strideV = static_cast<float>(set->m_tileHeight + 2 * set->m_verticalBorder) * pv;
    out->sizeU = static_cast<float>(set->m_tileWidth) * pu;
    out->sizeV = static_cast<float>(set->m_tileHeight) * pv;
    return true;
}

// Needs room for six vertices at v and a column count above zero, which Tile_DrawSingle checks.
// With 8 columns, entry 19 lies in column 3, row 2.
void Tile_WriteQuad(Vertex24* v, const TilesetTexture& g, const CBackground& set, uint32_t word,
                    uint32_t entry, float x, float y, float z) {
    const auto columns = static_cast<uint32_t>(set.m_columns);
    const float ul = g.baseU + static_cast<float>(entry % columns) * g.strideU;
    const float vt = g.baseV + static_cast<float>(entry / columns) * g.strideV;
    const float ur = ul + g.sizeU, vb = vt + g.sizeV;
    const bool mirror = word & kTileMirror, flip = word & kTileFlip;
    // Mirror and flip swap the texture edges before the turn is applied, so the turn acts on the
    // already mirrored picture. Positions never change, just the texel each corner shows.
    const float a = mirror ? ur : ul, b = mirror ? ul : ur;
    const float c = flip ? vb : vt, d = flip ? vt : vb;
    struct UV {
        float u, v;
    };
    // Corners TL, TR, BL, BR; a quarter turn moves each corner's texel one
    // corner on, clockwise.
    UV uv[4] = {{a, c}, {b, c}, {a, d}, {b, d}};
    if (word & kTileRotate) {
        uv[0] = {a, d};
        uv[1] = {a, c};
        uv[2] = {b, d};
        uv[3] = {b, c};
    }
    const float w = static_cast<float>(set.m_tileWidth), h = static_cast<float>(set.m_tileHeight);
    const float px[4] = {x, x + w, x, x + w}, py[4] = {y, y, y + h, y + h};
    // Two triangles, TL TR BL and BL TR BR, share the diagonal.
    constexpr int kOrder[6] = {0, 1, 2, 2, 1, 3};
    for (int i = 0; i < 6; ++i) {
        const int k = kOrder[i];
        v[i] = {px[k], py[k], z, 0xFFFFFFFFu, uv[k].u, uv[k].v};
    }
}

void Tile_DrawGeneral(const TilesetTexture& g, const CBackground& set, uint32_t word,
                      uint32_t entry, float x, float y) {
    const auto columns = static_cast<uint32_t>(set.m_columns);
    const float rx = g.ratioX, ry = g.ratioY;
    const float tw = static_cast<float>(set.m_tileWidth), th = static_cast<float>(set.m_tileHeight);
    const float bx = static_cast<float>(set.m_horizontalBorder);
    const float by = static_cast<float>(set.m_verticalBorder);
    // Each cell is the tile plus a border on both sides, scaled to stored pixels: entry 19 of 8
    // columns, tile 32, border 2 and ratio 1 gives left 3 * 36 + 2 = 110.
    const float left = static_cast<float>(entry % columns) * (2.0f * bx * rx + tw * rx) + bx * rx;
    const float top = static_cast<float>(entry / columns) * (2.0f * by * ry + th * ry) + by * ry;
    const float sx = word & kTileMirror ? -1.0f : 1.0f;
    const float sy = word & kTileFlip ? -1.0f : 1.0f;
    const bool rotate = word & kTileRotate;
    // A negative scale or a turn makes the picture extend the other way from its origin, so the
    // origin moves to keep it on the same cell. Mirrored without a turn it starts at x + tw;
    // turned without a flip it starts at x + th.
    const float px = rotate ? x + th / 2.0f * (1.0f + sy) : x + tw / 2.0f * (1.0f - sx);
    const float py = rotate ? y + tw / 2.0f * (1.0f - sx) : y + th / 2.0f * (1.0f - sy);
    // Dividing the scale by the ratio undoes the stored size, so tw * rx pixels are drawn tw wide.
    set.DrawGeneral(left, top, tw * rx, th * ry, px, py, sx / rx, sy / ry, rotate ? -90.0f : 0.0f,
                    0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 1.0f);
}

void Tile_DrawSingle(const CBackground* set, uint32_t data, int32_t frame, float x, float y,
                     float z) {
    if (!set || !set->m_tiles || set->m_framesPerTile <= 0 || set->m_columns <= 0) return;
    TilesetTexture g;
    if (!Tileset_TextureGeometry(set, &g)) return;
    // The global mask comes first, so it can clear index bits as well as the mirror, flip and
    // rotate bits.
    const uint32_t word = data & Tilemap_GetGlobalMask();
    const uint32_t index = word & kTileIndexMask;
    // Index 0 means an empty cell, and an index past the tile count would read beyond the table.
    if (index == 0 || static_cast<int64_t>(index) >= set->m_tileCount) return;
    const int32_t frames = set->m_framesPerTile;
    // A negative frame's remainder would read the previous tile's entries:
    // it is held at the first frame.
    const int32_t column = std::max(frame % frames, 0);
    // The table holds one run of frames per tile: index 5 with 4 frames at frame 6 reads element 5
    // * 4 + 2 = 22. The product is 64-bit so a large index can't overflow it.
    const uint32_t entry = set->m_tiles[int64_t{index} * frames + column];
    if (entry == 0) return;
    if (!g.untrimmed) {
        Tile_DrawGeneral(g, *set, word, entry, x, y);
        return;
    }
    // When the batch gives no memory, the tile is skipped for this call.
    if (auto* v = static_cast<Vertex24*>(GR_Batch_Alloc(kPrimTriangleList, g.texture, 24, 6)))
        Tile_WriteQuad(v, g, *set, word, entry, x, y, z);
}
