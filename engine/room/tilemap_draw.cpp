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
#include "engine/graphics/gl_texture.h"
#include "engine/graphics/matrices.h"
#include "engine/graphics/page_entry.h"
#include "engine/graphics/texture_table.h"
#include "engine/room/layer_draw.h"
#include "engine/room/layers.h"

namespace {

constexpr uint32_t kTileBits = 0x7FFFF;
constexpr uint32_t kMirror = 1u << 28;
constexpr uint32_t kFlip = 1u << 29;
constexpr uint32_t kRotate = 1u << 30;
// The global tile mask (tilemap_set_global_mask); every bit until set.
constexpr uint32_t kGlobalMask = 0xFFFFFFFFu;
constexpr int32_t kQuadsPerRun = kBatchMaxVertices / 6;

// Where the tile set's tiles lie on its texture, in texture units.
struct TileUV {
    GLTexture* texture = nullptr;
    float tileU = 0, tileV = 0, borderU = 0, borderV = 0, strideU = 0, strideV = 0;
    float originU = 0, originV = 0;
};

// False when only the per-tile path can draw the set.
bool TextureCoords(const CBackground& set, TileUV* uv) {
    const ZKTPageEntry* e = set.GetPageEntry();
    float scaleX = 1, scaleY = 1;
    if (e) {
        const bool trimmed = e->xOffset != 0 || e->yOffset != 0 ||
                             e->cropWidth != e->originalWidth || e->cropHeight != e->originalHeight;
        if (trimmed || e->cropWidth <= 0 || e->cropHeight <= 0) return false;
        uv->texture = GR_Texture_Get(e->texturePage);
        scaleX = static_cast<float>(e->width) / static_cast<float>(e->cropWidth);
        scaleY = static_cast<float>(e->height) / static_cast<float>(e->cropHeight);
        uv->originU = static_cast<float>(e->x);
        uv->originV = static_cast<float>(e->y);
    } else {
        uv->texture = GR_Texture_Get(set.GetTextureId());
    }
    if (!uv->texture || uv->texture->width <= 0 || uv->texture->height <= 0) return false;
    const float tw = static_cast<float>(uv->texture->width);
    const float th = static_cast<float>(uv->texture->height);
    uv->tileU = static_cast<float>(set.m_tileWidth) * scaleX / tw;
    uv->tileV = static_cast<float>(set.m_tileHeight) * scaleY / th;
    uv->borderU = static_cast<float>(set.m_horizontalBorder) * scaleX / tw;
    uv->borderV = static_cast<float>(set.m_verticalBorder) * scaleY / th;
    uv->strideU = static_cast<float>(set.m_tileWidth + 2 * set.m_horizontalBorder) * scaleX / tw;
    uv->strideV = static_cast<float>(set.m_tileHeight + 2 * set.m_verticalBorder) * scaleY / th;
    uv->originU /= tw;
    uv->originV /= th;
    return true;
}

// The tile drawn for a cell, 0 for none. Tiles outside the set's table draw
// nothing.
struct TileLookup {
    const CBackground& set;
    uint32_t mask;
    int32_t frame;

    uint32_t operator()(uint32_t cell) const {
        const uint32_t value = cell & mask;
        const uint32_t tile = value & kTileBits;
        if (tile == 0 || tile >= static_cast<uint32_t>(set.m_tileCount)) return 0;
        return set.m_tiles[tile * static_cast<uint32_t>(set.m_framesPerTile) +
                           static_cast<uint32_t>(frame)];
    }
};

struct CellRange {
    int32_t c0, c1, r0, r1;
};

void DrawBatched(const CLayerTilemapElement& e, const TileLookup& lookup, const TileUV& uv,
                 const CellRange& range, float ox, float oy, float z) {
    const CBackground& set = lookup.set;
    const int32_t columns = std::max(set.m_columns, 1);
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
                room = static_cast<int32_t>(std::min<int64_t>(remaining, kQuadsPerRun));
                out = static_cast<Vertex24*>(
                    GR_Batch_Alloc(kPrimTriangleList, uv.texture, 24, room * 6));
                if (!out) return;
            }
            --room;
            --remaining;
            const float col = static_cast<float>(tile % static_cast<uint32_t>(columns));
            const float row = static_cast<float>(tile / static_cast<uint32_t>(columns));
            float L = uv.originU + col * uv.strideU + uv.borderU, R = L + uv.tileU;
            float T = uv.originV + row * uv.strideV + uv.borderV, B = T + uv.tileV;
            if (cell & kMirror) std::swap(L, R);
            if (cell & kFlip) std::swap(T, B);
            // Corner texture coordinates: top-left, top-right, bottom-left,
            // bottom-right.
            float u[4] = {L, R, L, R}, v[4] = {T, T, B, B};
            if (cell & kRotate) {
                const float ru[4] = {L, L, R, R}, rv[4] = {B, T, B, T};
                std::copy(ru, ru + 4, u);
                std::copy(rv, rv + 4, v);
            }
            const float x0 = ox + static_cast<float>(c) * tw, y0 = oy + static_cast<float>(r) * th;
            const float xs[4] = {x0, x0 + tw, x0, x0 + tw}, ys[4] = {y0, y0, y0 + th, y0 + th};
            static constexpr int kOrder[6] = {0, 1, 2, 2, 1, 3};
            for (int k : kOrder) *out++ = {xs[k], ys[k], z, 0xFFFFFFFFu, u[k], v[k]};
        }
    }
}

void DrawPerTile(const CLayerTilemapElement& e, const TileLookup& lookup, float ox, float oy) {
    const CBackground& set = lookup.set;
    const int32_t columns = std::max(set.m_columns, 1);
    const float w = static_cast<float>(set.m_tileWidth), h = static_cast<float>(set.m_tileHeight);
    for (int32_t r = 0; r < e.m_height; ++r) {
        for (int32_t c = 0; c < e.m_width; ++c) {
            const uint32_t cell = e.m_cells[static_cast<size_t>(r) * e.m_width + c];
            const uint32_t tile = lookup(cell);
            if (tile == 0) continue;
            const float sx = cell & kMirror ? -1.0f : 1.0f, sy = cell & kFlip ? -1.0f : 1.0f;
            const bool rotate = (cell & kRotate) != 0;
            const float cx = ox + static_cast<float>(c) * w, cy = oy + static_cast<float>(r) * h;
            const float x = rotate ? cx + h / 2 * (1 + sy) : cx + (w / 2 - w / 2 * sx);
            const float y = rotate ? cy + w / 2 * (1 - sx) : cy + (h / 2 - h / 2 * sy);
            const float left =
                static_cast<float>(static_cast<int32_t>(tile % static_cast<uint32_t>(columns)) *
                                       (set.m_tileWidth + 2 * set.m_horizontalBorder) +
                                   set.m_horizontalBorder);
            const float top =
                static_cast<float>(static_cast<int32_t>(tile / static_cast<uint32_t>(columns)) *
                                       (set.m_tileHeight + 2 * set.m_verticalBorder) +
                                   set.m_verticalBorder);
            set.DrawGeneral(left, top, w, h, x, y, sx, sy, rotate ? -90.0f : 0.0f, 0xFFFFFF,
                            0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 1.0f);
        }
    }
}

}  // namespace

void Layer_DrawTilemapElement(const RoomDrawRect& rect, const CLayer* layer,
                              const CLayerTilemapElement* e, float x, float y, float z) {
    if (!e || e->m_width <= 0 || e->m_height <= 0 ||
        e->m_cells.size() < static_cast<size_t>(e->m_width) * static_cast<size_t>(e->m_height))
        return;
    const CBackground* set = Background_Data(e->m_tileset);
    if (!set || !set->m_tiles || set->m_tileWidth <= 0 || set->m_tileHeight <= 0 ||
        set->m_framesPerTile <= 0 || set->m_tileCount <= 0)
        return;
    if (set->GetTextureId() < 0 && !set->GetPageEntry()) return;
    const float ox = layer ? e->m_x + layer->m_x : x;
    const float oy = layer ? e->m_y + layer->m_y : y;
    const float depth = layer ? MatrixState.depth : z;
    // A frame from outside the animation is taken into it.
    const float wrapped = std::isfinite(e->m_frame) ? std::trunc(e->m_frame) : 0.0f;
    const int32_t frame = static_cast<int32_t>(
        std::clamp(wrapped, 0.0f, static_cast<float>(set->m_framesPerTile - 1)));
    const TileLookup lookup{*set, e->m_mask & kGlobalMask, frame};
    TileUV uv;
    if (!TextureCoords(*set, &uv)) {
        DrawPerTile(*e, lookup, ox, oy);
        return;
    }
    const int64_t tw = set->m_tileWidth, th = set->m_tileHeight;
    const int64_t ix = static_cast<int64_t>(ox), iy = static_cast<int64_t>(oy);
    const auto clampTo = [](int64_t v, int64_t hi) {
        return static_cast<int32_t>(std::clamp<int64_t>(v, 0, hi));
    };
    const CellRange range{clampTo((static_cast<int64_t>(rect.left) - ix) / tw, e->m_width),
                          clampTo((tw - ix + static_cast<int64_t>(rect.right)) / tw, e->m_width),
                          clampTo((static_cast<int64_t>(rect.top) - iy) / th, e->m_height),
                          clampTo((th - iy + static_cast<int64_t>(rect.bottom)) / th, e->m_height)};
    if (range.r1 <= range.r0 || range.c1 <= range.c0) return;
    DrawBatched(*e, lookup, uv, range, ox, oy, depth);
}
