// Layer records of a saved game (layout in room_save.h).
#include <memory>
#include <set>
#include <string>

#include "engine/room/layers.h"
#include "engine/room/room.h"
#include "engine/room/room_save.h"
#include "engine/room/tilemaps.h"
#include "engine/support/buffer_fields.h"

namespace {

// Lower bounds of an element record's bytes, for counts read from the data.
constexpr int32_t kBackgroundBytes = 13 * 4;
// With no cells, a tile map record holds seven four-byte values, 28 bytes; the other 5 of these 33
// are the least allowed for its name.
constexpr int32_t kTilemapBytes = 8 * 4 + 1;
constexpr int32_t kSpriteBytes = 10 * 4;
// One word for each of the 13 values ReadTile takes. A field added to a record's reader and writer
// changes its bound here too.
constexpr int32_t kTileBytes = 13 * 4;

// Element names are borrowed texts: those read from saves are kept here, one
// copy per distinct text, until the process ends.
struct LayerSaveNames {
    std::set<std::string> texts;
};

// A std::set never moves its nodes, so the returned pointer stays valid while later names are
// added. A text already held yields the pointer of the first copy.
const char* KeptName(const std::string& text) {
    static LayerSaveNames names;
    return names.texts.insert(text).first->c_str();
}

int32_t CountOf(const CLayer* layer, int32_t type) {
    int32_t n = 0;
    for (const CLayerElementBase* e = layer->m_first; e; e = e->m_next) n += e->m_type == type;
    return n;
}

// Each group walks the elements from the newest.
template <typename T, typename Write>
void WriteGroup(BufferFieldWriter& w, const CLayer* layer, int32_t type, Write write) {
    // The count goes first and uses the same type test as the loop below, so the reader finds
    // exactly as many records as it is told.
    w.S32(CountOf(layer, type));
    for (const CLayerElementBase* e = layer->m_last; e; e = e->m_prev)
        if (e->m_type == type) write(*static_cast<const T*>(e));
}

// The order and kind of these fields must match ReadBackground one for one: the data carries no
// tags, so a swapped pair would be read back silently into the wrong fields.
void WriteBackground(BufferFieldWriter& w, const CLayerBackgroundData& d) {
    w.Bool(d.visible);
    w.Bool(d.foreground);
    w.S32(d.sprite);
    w.Bool(d.htiled);
    w.Bool(d.vtiled);
    w.F32(d.xscale);
    w.F32(d.yscale);
    w.Bool(d.stretch);
    w.S32(d.blend);
    w.F32(d.alpha);
    w.F32(d.imageIndex);
    w.F32(d.imageSpeed);
    w.S32(d.speedType);
}

void ReadBackground(BufferFieldReader& r, CLayerBackgroundData* d) {
    d->visible = r.Bool();
    d->foreground = r.Bool();
    d->sprite = r.S32();
    d->htiled = r.Bool();
    d->vtiled = r.Bool();
    d->xscale = r.F32();
    d->yscale = r.F32();
    d->stretch = r.Bool();
    d->blend = r.S32();
    d->alpha = r.F32();
    d->imageIndex = r.F32();
    d->imageSpeed = r.F32();
    d->speedType = r.S32();
}

// On a failed reader or a refused size the cells stay empty and the mask is not read; ReadGroup
// then stops, and Layer_ReadSaved reports the failure.
void ReadTilemap(BufferFieldReader& r, SavedTilemap* t) {
    t->tileset = r.S32();
    t->name = r.Text();
    t->x = r.F32();
    t->y = r.F32();
    t->width = r.S32();
    t->height = r.S32();
    t->frame = r.F32();
    if (!r.Ok()) return;
    // The product is taken in 64 bits because 65536 x 65536 does not fit in 32. The signs are
    // tested apart from it, since two negative sides give a positive product. The extra 1 below is
    // the mask: a 3 x 2 map needs 7 words, so at least 28 bytes must be left.
    const int64_t cells = int64_t{t->width} * t->height;
    // The cells and the mask must all be there before anything is sized.
    if (t->width < 0 || t->height < 0 || cells > kTilemapMaxCells ||
        cells + 1 > r.BytesLeft() / 4) {
        r.Fail();
        return;
    }
    t->cells.resize(static_cast<size_t>(cells));
    for (uint32_t& cell : t->cells) cell = r.U32();
    t->mask = r.U32();
}

// The element serves here as a plain holder for the saved values. It comes from no pool and is
// linked to no layer; Layer_AddSaved copies its fields into a pooled one.
void ReadSprite(BufferFieldReader& r, CLayerSpriteElement* s) {
    s->m_sprite = r.S32();
    s->m_imageSpeed = r.F32();
    s->m_speedType = r.S32();
    s->m_xscale = r.F32();
    s->m_yscale = r.F32();
    s->m_angle = r.F32();
    s->m_blend = r.U32();
    s->m_alpha = r.F32();
    s->m_x = r.F32();
    s->m_y = r.F32();
}

// The order mirrors the tile group in Room_SaveLayer, where left and top come last, after the
// colour values.
void ReadTile(BufferFieldReader& r, CLayerTileElement* t) {
    t->m_visible = r.Bool();
    t->m_sprite = r.S32();
    t->m_x = r.F32();
    t->m_y = r.F32();
    t->m_width = r.S32();
    t->m_height = r.S32();
    t->m_xscale = r.F32();
    t->m_yscale = r.F32();
    t->m_reserved = r.F32();
    t->m_blend = r.U32();
    t->m_alpha = r.F32();
    t->m_left = r.S32();
    t->m_top = r.S32();
}

template <typename T, typename Read>
void ReadGroup(BufferFieldReader& r, int32_t minBytes, std::vector<T>* out, Read read) {
    // The smallest record size lets the reader judge the count against the data before the loop
    // appends anything.
    const int32_t n = r.Count(minBytes);
    // The loop ends at the first failure, which can leave a half-read record at the back of the
    // list, so the list is usable only while the reader is still good.
    for (int32_t k = 0; k < n && r.Ok(); ++k) {
        out->emplace_back();
        read(r, &out->back());
    }
}

template <typename T>
T* NewElement(int32_t type) {
    // The type picks the pool and T only names the result, so the two must agree; the cast is not
    // checked.
    return static_cast<T*>(Layer_NewElement(type));
}

}  // namespace

// Writes the layer's own fields, then four counted groups in the order Layer_ReadSaved expects:
// backgrounds, tile maps, sprites, tiles. Instance and particle elements are not written, and
// neither are element ids.
void Room_SaveLayer(const CLayer* layer, BufferFieldWriter& w) {
    w.S32(layer->m_id);
    w.Text(layer->m_name);
    w.S32(layer->m_depth);
    w.F32(layer->m_x);
    w.F32(layer->m_y);
    w.F32(layer->m_hspeed);
    w.F32(layer->m_vspeed);
    w.Bool(layer->m_visible);
    w.Bool(layer->m_dynamic);
    w.S32(layer->m_beginScript);
    w.S32(layer->m_endScript);
    w.S32(layer->m_shader);
    WriteGroup<CLayerBackgroundElement>(
        w, layer, LAYER_ELEMENT_BACKGROUND, [&w](const CLayerBackgroundElement& e) {
            // An element without data still writes a full default record, because the group's
            // count already includes it.
            WriteBackground(w, e.m_data ? *e.m_data : CLayerBackgroundData{});
        });
    WriteGroup<CLayerTilemapElement>(
        w, layer, LAYER_ELEMENT_TILEMAP, [&w](const CLayerTilemapElement& e) {
            w.S32(e.m_tileset);
            w.Text(e.m_name);
            w.F32(e.m_x);
            w.F32(e.m_y);
            // The cells written are the cells held.
            const bool whole =
                int64_t{e.m_width} * e.m_height == static_cast<int64_t>(e.m_cells.size());
            // A map whose sides do not match its cells is written as 0 x 0 without cells. With 4 x
            // 3 sides but 10 cells held, the reader sees an empty map followed by the mask and
            // stays in step.
            w.S32(whole ? e.m_width : 0);
            w.S32(whole ? e.m_height : 0);
            w.F32(e.m_frame);
            if (whole)
                for (uint32_t cell : e.m_cells) w.U32(cell);
            w.U32(e.m_mask);
        });
    WriteGroup<CLayerSpriteElement>(w, layer, LAYER_ELEMENT_SPRITE,
                                    [&w](const CLayerSpriteElement& e) {
                                        w.S32(e.m_sprite);
                                        w.F32(e.m_imageSpeed);
                                        w.S32(e.m_speedType);
                                        w.F32(e.m_xscale);
                                        w.F32(e.m_yscale);
                                        w.F32(e.m_angle);
                                        w.U32(e.m_blend);
                                        w.F32(e.m_alpha);
                                        w.F32(e.m_x);
                                        w.F32(e.m_y);
                                    });
    WriteGroup<CLayerTileElement>(w, layer, LAYER_ELEMENT_TILE, [&w](const CLayerTileElement& e) {
        w.Bool(e.m_visible);
        w.S32(e.m_sprite);
        w.F32(e.m_x);
        w.F32(e.m_y);
        w.S32(e.m_width);
        w.S32(e.m_height);
        w.F32(e.m_xscale);
        w.F32(e.m_yscale);
        w.F32(e.m_reserved);
        w.U32(e.m_blend);
        w.F32(e.m_alpha);
        w.S32(e.m_left);
        w.S32(e.m_top);
    });
}

// Only fills the holder and touches no room, so a caller can read a record to its end before
// building anything. On false the holder is partly filled.
bool Layer_ReadSaved(BufferFieldReader& r, SavedLayer* out) {
    out->id = r.S32();
    out->name = r.Text();
    out->depth = r.S32();
    out->x = r.F32();
    out->y = r.F32();
    out->hspeed = r.F32();
    out->vspeed = r.F32();
    out->visible = r.Bool();
    out->dynamic = r.Bool();
    out->beginScript = r.S32();
    out->endScript = r.S32();
    out->shader = r.S32();
    ReadGroup(r, kBackgroundBytes, &out->backgrounds, ReadBackground);
    ReadGroup(r, kTilemapBytes, &out->tilemaps, ReadTilemap);
    ReadGroup(r, kSpriteBytes, &out->sprites, ReadSprite);
    ReadGroup(r, kTileBytes, &out->tiles, ReadTile);
    return r.Ok();
}

void Layer_AddSaved(CRoom* room, const SavedLayer& saved, bool build) {
    // The first call fills the pools and sets the global tile mask; later calls do nothing.
    Layer_InitPools();
    CLayer* layer = Layer_TakeLayer();
    layer->m_id = saved.id;
    // The layer keeps its own copy of the text, because the saved record may go away before the
    // layer does.
    layer->SetOwnedName(saved.name.c_str());
    layer->m_depth = saved.depth;
    layer->m_x = saved.x;
    layer->m_y = saved.y;
    layer->m_hspeed = saved.hspeed;
    layer->m_vspeed = saved.vspeed;
    layer->m_visible = saved.visible;
    layer->m_dynamic = saved.dynamic;
    layer->m_beginScript = saved.beginScript;
    layer->m_endScript = saved.endScript;
    layer->m_shader = saved.shader;
    // Needs both script fields set, since it makes the shared script instance only when one of
    // them is not -1.
    Layer_NoteScripts(layer);
    // The id and depth must be final here: the depth picks the place in the list and the id
    // becomes the map key.
    Layer_InsertByDepth(room, layer);

    for (const CLayerBackgroundData& d : saved.backgrounds) {
        auto* e = NewElement<CLayerBackgroundElement>(LAYER_ELEMENT_BACKGROUND);
        e->m_data = std::make_unique<CLayerBackgroundData>(d);
        e->m_name = nullptr;
        // Each element gets a new id as it is added, so ids from before the save do not carry
        // over.
        Layer_AddElement(room, layer, e, build);
    }
    for (const SavedTilemap& t : saved.tilemaps) {
        auto* e = NewElement<CLayerTilemapElement>(LAYER_ELEMENT_TILEMAP);
        e->m_tileset = t.tileset;
        // The element only borrows its name, so it must point to the kept copy and not into the
        // saved record.
        e->m_name = KeptName(t.name);
        e->m_x = t.x;
        e->m_y = t.y;
        e->m_width = t.width;
        e->m_height = t.height;
        e->m_frame = t.frame;
        e->m_cells = t.cells;
        e->m_mask = t.mask;
        Layer_AddElement(room, layer, e, build);
    }
    for (const CLayerSpriteElement& s : saved.sprites) {
        auto* e = NewElement<CLayerSpriteElement>(LAYER_ELEMENT_SPRITE);
        e->m_name = nullptr;
        // Fields are copied one by one because assigning the whole element would also overwrite
        // the type, the links and the other bookkeeping of the pooled record.
        e->m_sprite = s.m_sprite;
        e->m_imageSpeed = s.m_imageSpeed;
        e->m_speedType = s.m_speedType;
        e->m_xscale = s.m_xscale;
        e->m_yscale = s.m_yscale;
        e->m_angle = s.m_angle;
        e->m_blend = s.m_blend;
        e->m_alpha = s.m_alpha;
        e->m_x = s.m_x;
        e->m_y = s.m_y;
        Layer_AddElement(room, layer, e, build);
    }
    for (const CLayerTileElement& t : saved.tiles) {
        auto* e = NewElement<CLayerTileElement>(LAYER_ELEMENT_TILE);
        e->m_name = nullptr;
        // Must be set for each tile: the pool leaves this flag as the record's last user had it.
        e->m_visible = t.m_visible;
        e->m_sprite = t.m_sprite;
        e->m_x = t.m_x;
        e->m_y = t.m_y;
        e->m_width = t.m_width;
        e->m_height = t.m_height;
        e->m_xscale = t.m_xscale;
        e->m_yscale = t.m_yscale;
        e->m_reserved = t.m_reserved;
        e->m_blend = t.m_blend;
        e->m_alpha = t.m_alpha;
        e->m_left = t.m_left;
        e->m_top = t.m_top;
        Layer_AddElement(room, layer, e, build);
    }
}
