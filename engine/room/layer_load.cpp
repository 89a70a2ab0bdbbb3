// A template's layers built from the layer list of its room record. Layout
// (little-endian, offsets from the image start, 0 = absent):
//   list: i32 count, count x u32 layer record offsets, in build order.
//   layer: 0 name; 4 id; 8 type (1 background, 2 instances, 3 assets,
//     4 tile map, else no elements); 12 depth; 16 x; 20 y; 24 hspeed;
//     28 vspeed; 32 visible; from 36 the type's data:
//   background: 36 visible; 40 foreground; 44 sprite; 48 htiled; 52 vtiled;
//     56 stretch; 60 colour (blend low 24 bits, alpha top byte); 64 image
//     index; 68 image speed; 72 speed type.
//   instances: 36 count n; from 40 n instance ids.
//   assets: 36 tile list; 40 sprite list (each: count, record offsets).
//     tile (48): 0 x; 4 y; 8 sprite; 12 left; 16 top; 20 width; 24 height;
//       28, 32 unused; 36 xscale; 40 yscale; 44 colour.
//     sprite (44): 0 name; 4 sprite; 8 x; 12 y; 16 xscale; 20 yscale;
//       24 colour; 28 image speed; 32 speed type; 36 image index; 40 angle.
//   tile map: 36 tile set; 40 width; 44 height; from 48 width x height cells.
// Every record is checked against the image before any element is made.
#include "engine/room/layers.h"
#include "engine/room/room.h"
#include "engine/room/tilemaps.h"
#include "engine/runtime/data_view.h"

namespace {

constexpr size_t kLayerHeader = 36;
constexpr size_t kTileRecord = 48;
constexpr size_t kSpriteRecord = 44;
constexpr float kAlphaPerUnit = 0.003921569f;

const char* const kField = "room layers";

// The record offsets of a list of count + offsets; false with the view's error.
bool Records(CDataView& v, uint32_t list, size_t size, std::vector<uint32_t>* out) {
    out->clear();
    if (list == 0) return true;
    const int32_t count = v.I32(list, kField);
    if (v.Failed()) return false;
    if (count < 0 || !v.InImage(list + 4, 4 * static_cast<size_t>(count)))
        return v.Fail(kField, "the layer list at %u holds %d entries", list, count);
    for (int32_t k = 0; k < count; ++k) {
        const uint32_t r = v.U32(list + 4 + 4 * static_cast<size_t>(k), kField);
        if (r == 0) return v.Fail(kField, "entry %d of the list at %u is missing", k, list);
        out->push_back(v.RecordAt(r, size, kField));
        if (v.Failed()) return false;
    }
    return true;
}

float Alpha(uint32_t colour) {
    return static_cast<float>(colour >> 24) * kAlphaPerUnit;
}

bool Background(CRoom* room, CLayer* layer, CDataView& v, uint32_t r) {
    if (!v.RecordAt(r, 76, kField)) return false;
    auto* e = static_cast<CLayerBackgroundElement*>(Layer_NewElement(LAYER_ELEMENT_BACKGROUND));
    auto d = std::make_unique<CLayerBackgroundData>();
    d->visible = v.I32(r + 36, kField) != 0;
    d->foreground = v.I32(r + 40, kField) != 0;
    d->sprite = v.I32(r + 44, kField);
    d->htiled = v.I32(r + 48, kField) != 0;
    d->vtiled = v.I32(r + 52, kField) != 0;
    d->stretch = v.I32(r + 56, kField) != 0;
    const uint32_t colour = v.U32(r + 60, kField);
    d->blend = static_cast<int32_t>(colour & 0xFFFFFF);
    d->alpha = Alpha(colour);
    d->imageIndex = v.F32(r + 64, kField);
    d->imageSpeed = v.F32(r + 68, kField);
    d->speedType = v.I32(r + 72, kField);
    e->m_data = std::move(d);
    e->m_name = layer->m_name;
    Layer_AddElement(room, layer, e, false);
    return true;
}

bool Instances(CRoom* room, CLayer* layer, CDataView& v, uint32_t r) {
    const int32_t n = v.I32(r + 36, kField);
    if (v.Failed()) return false;
    if (n < 0 || !v.InImage(r + 40, 4 * static_cast<size_t>(n)))
        return v.Fail(kField, "layer %d lists %d instances", layer->m_id, n);
    for (int32_t k = 0; k < n; ++k) {
        auto* e = static_cast<CLayerInstanceElement*>(Layer_NewElement(LAYER_ELEMENT_INSTANCE));
        e->m_instanceId = v.I32(r + 40 + 4 * static_cast<size_t>(k), kField);
        Layer_AddElement(room, layer, e, false);
    }
    return true;
}

bool Assets(CRoom* room, CLayer* layer, CDataView& v, uint32_t r) {
    std::vector<uint32_t> tiles, sprites;
    if (!v.RecordAt(r, 44, kField) || !Records(v, v.U32(r + 36, kField), kTileRecord, &tiles) ||
        !Records(v, v.U32(r + 40, kField), kSpriteRecord, &sprites))
        return false;
    for (const uint32_t t : tiles) {
        auto* e = static_cast<CLayerTileElement*>(Layer_NewElement(LAYER_ELEMENT_TILE));
        e->m_x = static_cast<float>(v.I32(t, kField));
        e->m_y = static_cast<float>(v.I32(t + 4, kField));
        e->m_sprite = v.I32(t + 8, kField);
        e->m_left = v.I32(t + 12, kField);
        e->m_top = v.I32(t + 16, kField);
        e->m_width = v.I32(t + 20, kField);
        e->m_height = v.I32(t + 24, kField);
        e->m_xscale = v.F32(t + 36, kField);
        e->m_yscale = v.F32(t + 40, kField);
        const uint32_t colour = v.U32(t + 44, kField);
        e->m_blend = colour & 0xFFFFFF;
        e->m_alpha = Alpha(colour);
        e->m_visible = true;
        e->m_name = nullptr;
        e->m_reserved = 0.0f;
        Layer_AddElement(room, layer, e, false);
    }
    for (const uint32_t s : sprites) {
        auto* e = static_cast<CLayerSpriteElement*>(Layer_NewElement(LAYER_ELEMENT_SPRITE));
        e->m_name = v.String(v.U32(s, kField), kField);
        e->m_sprite = v.I32(s + 4, kField);
        e->m_x = static_cast<float>(v.I32(s + 8, kField));
        e->m_y = static_cast<float>(v.I32(s + 12, kField));
        e->m_xscale = v.F32(s + 16, kField);
        e->m_yscale = v.F32(s + 20, kField);
        const uint32_t colour = v.U32(s + 24, kField);
        e->m_blend = colour & 0xFFFFFF;
        e->m_alpha = Alpha(colour);
        e->m_imageSpeed = v.F32(s + 28, kField);
        e->m_speedType = v.I32(s + 32, kField);
        e->m_imageIndex = v.F32(s + 36, kField);
        e->m_angle = v.F32(s + 40, kField);
        Layer_AddElement(room, layer, e, false);
    }
    return !v.Failed();
}

bool Tilemap(CRoom* room, CLayer* layer, CDataView& v, uint32_t r) {
    if (!v.RecordAt(r, 48, kField)) return false;
    const int32_t tileset = v.I32(r + 36, kField);
    const int32_t width = v.I32(r + 40, kField);
    const int32_t height = v.I32(r + 44, kField);
    const int64_t cells = int64_t{width} * height;
    if (width < 0 || height < 0 || cells > kTilemapMaxCells ||
        !v.InImage(r + 48, 4 * static_cast<size_t>(cells)))
        return v.Fail(kField, "tile map of layer %d is %d x %d cells", layer->m_id, width, height);
    auto* e = static_cast<CLayerTilemapElement*>(Layer_NewElement(LAYER_ELEMENT_TILEMAP));
    e->m_tileset = tileset;
    e->m_width = width;
    e->m_height = height;
    e->m_cells.resize(static_cast<size_t>(cells));
    for (int64_t k = 0; k < cells; ++k)
        e->m_cells[static_cast<size_t>(k)] = v.U32(r + 48 + 4 * static_cast<size_t>(k), kField);
    e->m_name = layer->m_name;
    Layer_AddElement(room, layer, e, false);
    return true;
}

}  // namespace

bool Layer_LoadFromRoomData(CRoom* room, CDataView& v, uint32_t list) {
    if (!room || list == 0) return true;
    Layer_InitPools();
    std::vector<uint32_t> layers;
    if (!Records(v, list, kLayerHeader, &layers)) return false;
    for (const uint32_t r : layers) {
        CLayer* layer = Layer_TakeLayer();
        layer->m_name = v.String(v.U32(r, kField), kField);
        layer->m_id = v.I32(r + 4, kField);
        const int32_t type = v.I32(r + 8, kField);
        layer->m_depth = v.I32(r + 12, kField);
        layer->m_x = v.F32(r + 16, kField);
        layer->m_y = v.F32(r + 20, kField);
        layer->m_hspeed = v.F32(r + 24, kField);
        layer->m_vspeed = v.F32(r + 28, kField);
        layer->m_visible = v.I32(r + 32, kField) != 0;
        // Inserted first, so a failure below is cleared with the room's layers.
        Layer_InsertByDepth(room, layer);
        bool ok = !v.Failed();
        if (ok) {
            switch (type) {
                case 1: ok = Background(room, layer, v, r); break;
                case 2: ok = Instances(room, layer, v, r); break;
                case 3: ok = Assets(room, layer, v, r); break;
                case 4: ok = Tilemap(room, layer, v, r); break;
                default: break;
            }
        }
        if (!ok || v.Failed()) return false;
        Layer_NoteDataLayerId(layer->m_id);
    }
    return true;
}
