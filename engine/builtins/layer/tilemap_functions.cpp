// Tile map built-ins: layer_tilemap_*, tilemap_*, draw_tilemap and draw_tile.
// Every one acts on the layer target room; without a room it keeps its
// default result. Sections: [elements] create, find, destroy; [fields]
// tile set, position, size, masks, frame; [cells] set, get, pixels, clear;
// [drawing].
#include <strings.h>

#include <string>

#include "engine/builtins/layer/layer_builtin_args.h"
#include "engine/builtins/layer/layer_builtins.h"
#include "engine/builtins/layer/tile_builtin_parts.h"
#include "engine/data/background.h"
#include "engine/graphics/viewport.h"
#include "engine/room/layer_draw.h"
#include "engine/room/layers.h"
#include "engine/room/run_rooms.h"
#include "engine/room/tile_draw.h"
#include "engine/room/tilemaps.h"
#include "engine/runtime/instance.h"
#include "engine/runtime/rvalue.h"
#include "engine/script/builtin_args.h"
#include "engine/script/error_report.h"

namespace {

// Shared by the lookups, the pixel steps and the drawing built-ins, so their console lines read
// alike.
constexpr const char* kNotFound = "couldn't find specified tilemap";

// The tile map of argument 0 once the count is right; result holds the
// fallback first. With report, a missing map prints the not-found line.
CLayerTilemapElement* MapArg(RValue& result, const RValue& fallback, int argc, RValue* args,
                             int wanted, const char* name, bool report, CLayer** layer = nullptr) {
    // Set before the first check, so each early return below leaves the fallback as the answer.
    result = fallback;
    // Cleared before the checks, so a caller that asked for the layer finds null after a failure
    // and not an old pointer. PixelCell tests it.
    if (layer) *layer = nullptr;
    if (!LayerArgCountIs(argc, wanted, name)) return nullptr;
    CRoom* room = Layer_GetTargetRoom();
    if (!room) return nullptr;
    auto* map = static_cast<CLayerTilemapElement*>(
        LayerElementArg(room, args, LAYER_ELEMENT_TILEMAP, 0, layer));
    // Only a failed lookup prints this line. A missing room returned earlier without a word, and a
    // wrong count has had its own message.
    if (!map && report) TileConsoleLine(name, kNotFound);
    return map;
}

// The usual default of this file, copied into result. Setters leave it there after a successful
// store too, so -1 does not by itself mean failure.
const RValue kMinusOne = RValue::Real(-1.0);

// Callers may add an ending to the text; the pixel setter adds a newline. The joined string is a
// temporary that lives until the call has returned, so its c_str() stays valid for
// ShowErrorMessage.
void ReportCorrupted(const char* name, const char* end = "") {
    ShowErrorMessage((std::string(name) + "() - tilemap element corrupted" + end).c_str(), false);
}

// Used where a map was found but Tilemap_Tileset gives null for it. The ending works as in
// ReportCorrupted.
void ReportNoTileset(const char* name, const char* end = "") {
    ShowErrorMessage((std::string(name) + "() - could not find tileset for this map" + end).c_str(),
                     false);
}

// Steps shared by the pixel built-ins: the map must be on a layer, hold
// cells and have its tile set. False once a message is given or the pixel
// is outside.
bool PixelCell(CLayerTilemapElement* map, const CLayer* layer, const char* name, const char* end,
               RValue* args, int xArg, int32_t* column, int32_t* row) {
    // A null map needs no line here, as MapArg has already dealt with it. Only a map that was
    // found without a layer is reported.
    if (!map || !layer) {
        if (map) TileConsoleLine(name, kNotFound);
        return false;
    }
    // Callers rely on this check: once PixelCell is true the map holds cells, so width - 1 and
    // height - 1 can serve as the last column and row.
    if (map->m_cells.empty()) {
        ReportCorrupted(name, end);
        return false;
    }
    // The tile set is needed for the step from pixels to cells. A true result also tells the
    // caller that Tilemap_Tileset gives non-null for this map.
    const CBackground* set = Tilemap_Tileset(map);
    if (!set) {
        ReportNoTileset(name, end);
        return false;
    }
    // y is read from the argument right after x. tilemap_set_at_pixel passes xArg 2, because its
    // argument 1 is the tile word; the getters pass 1.
    return Tilemap_PixelToCell(map, layer, set, GetArgFloat(args, xArg),
                               GetArgFloat(args, xArg + 1), column, row);
}

// Brings v into 0 to last, where last must not be negative. With last 9, -3 gives 0, 12 gives 9
// and 5 stays 5.
int32_t Clamp(int32_t v, int32_t last) {
    return v < 0 ? 0 : v > last ? last : v;
}

// Drawing takes the depth of the calling instance, or 0 when there is none.
float CallerDepth(const CInstance* self) {
    return self ? self->i_depth : 0.0f;
}

}  // namespace

// [elements] ----------------------------------------------------------------------------

LAYER_BUILTIN(F_LayerTilemapGetId) {
    (void)self, (void)other;
    result = kMinusOne;
    if (!TileArgCount(argc, 1, "layer_tilemap_get_id() - wrong number of arguments")) return;
    CRoom* room = Layer_GetTargetRoom();
    if (!room) return;
    const CLayer* layer = LayerArg(room, args, 0);
    if (!layer) {
        TileConsoleLine("layer_tilemap_get_id", "specified tilemap not found");
        return;
    }
    // Looks for the newest element that bears the layer's own name, ignoring case. That first
    // match decides: if it is not a tile map the answer stays -1, even when an older tile map has
    // the same name.
    for (const CLayerElementBase* e = layer->m_last; e; e = e->m_prev) {
        // strcasecmp needs two real strings, so nameless elements are skipped, and a layer without
        // a name finds nothing.
        if (!e->m_name || !layer->m_name || strcasecmp(e->m_name, layer->m_name) != 0) continue;
        if (e->m_type == LAYER_ELEMENT_TILEMAP) result = RValue::Real(e->m_id);
        return;
    }
}

LAYER_BUILTIN(F_LayerTilemapExists) {
    (void)self, (void)other;
    result = RValue::Real(0.0);
    if (!TileArgCount(argc, 2, "layer_tilemap_exists() - wrong number of arguments")) return;
    CRoom* room = Layer_GetTargetRoom();
    if (!room) return;
    const CLayer* layer = LayerArg(room, args, 0);
    if (!layer) {
        TileConsoleLine("layer_tilemap_exists", "specified tilemap not found");
        return;
    }
    CLayer* on = nullptr;
    // The id is argument 1 and is looked up in the whole room, so the layer it was found on must
    // be compared as well. A tile map on another layer answers 0.
    if (LayerElementArg(room, args, LAYER_ELEMENT_TILEMAP, 1, &on) && on == layer)
        result = RValue::Real(1.0);
}

// Takes layer, x, y, tile set, then width and height in cells. The result is -1 when there is no
// room or layer, or when the cells cannot be allocated.
LAYER_BUILTIN(F_LayerTilemapCreate) {
    (void)self, (void)other;
    result = kMinusOne;
    if (!TileArgCount(argc, 6, "layer_tilemap_create() - wrong number of arguments")) return;
    CRoom* room = Layer_GetTargetRoom();
    if (!room) return;
    CLayer* layer = LayerArg(room, args, 0);
    if (!layer) {
        TileConsoleLine("layer_tilemap_create", "could not find specified layer in current room");
        return;
    }
    // A negative size counts as one cell, as a resize makes it.
    int32_t width = GetArgInt32(args, 4), height = GetArgInt32(args, 5);
    // Only negative sizes change: -5 becomes 1, while 0 goes on to Tilemap_Allocate as it is.
    if (width < 0) width = 1;
    if (height < 0) height = 1;
    auto* map = static_cast<CLayerTilemapElement*>(Layer_NewElement(LAYER_ELEMENT_TILEMAP));
    // The element is not on a layer yet, so nothing else would free it; it must be released here
    // before returning.
    if (!Tilemap_Allocate(map, width, height)) {
        Layer_ReleaseElement(map);
        TileConsoleLine("layer_tilemap_create", "tilemap too large");
        return;
    }
    map->m_tileset = GetArgInt32(args, 3);
    map->m_x = GetArgFloat(args, 1);
    map->m_y = GetArgFloat(args, 2);
    // The map joins the layer last, with its cells, tile set and position already in place. The
    // last argument tells whether the target room is the current one.
    result = RValue::Real(Layer_AddElement(room, layer, map, room == RunRooms.current));
}

LAYER_BUILTIN(F_LayerTilemapDestroy) {
    (void)self, (void)other;
    result = kMinusOne;
    if (!TileArgCount(argc, 1, "layer_tilemap_destroy() - wrong number of arguments")) return;
    // Only a tile map goes: an id of another kind of element counts as not found.
    CRoom* room = Layer_GetTargetRoom();
    if (CLayerElementBase* map = LayerElementArg(room, args, LAYER_ELEMENT_TILEMAP))
        Layer_DeleteElement(room, map->m_id, true, false);
}

// [fields] -------------------------------------------------------------------------------

LAYER_BUILTIN(F_TilemapTileset) {
    (void)self, (void)other;
    // The index is stored without checking that such a tile set exists; that shows later, when
    // Tilemap_Tileset looks it up. An id that names no tile map is passed over in silence, as
    // report is false.
    if (auto* map = MapArg(result, kMinusOne, argc, args, 2, "tilemap_tileset", false))
        map->m_tileset = GetArgInt32(args, 1);
}

LAYER_BUILTIN(F_TilemapX) {
    (void)self, (void)other;
    if (auto* map = MapArg(result, kMinusOne, argc, args, 2, "tilemap_x", false))
        map->m_x = GetArgFloat(args, 1);
}

LAYER_BUILTIN(F_TilemapY) {
    (void)self, (void)other;
    if (auto* map = MapArg(result, kMinusOne, argc, args, 2, "tilemap_y", false))
        map->m_y = GetArgFloat(args, 1);
}

// Gives the stored index, even if no tile set stands behind it.
LAYER_BUILTIN(F_TilemapGetTileset) {
    (void)self, (void)other;
    if (auto* map = MapArg(result, kMinusOne, argc, args, 1, "tilemap_get_tileset", false))
        result = RValue::Real(map->m_tileset);
}

namespace {

// The tile size belongs to the tile set, not the map. A map whose tile set cannot be found shows
// an error and answers -1.
void TileSize(RValue& result, int argc, RValue* args, const char* name, bool width) {
    auto* map = MapArg(result, kMinusOne, argc, args, 1, name, false);
    if (!map) return;
    if (const CBackground* set = Tilemap_Tileset(map))
        result = RValue::Real(width ? set->m_tileWidth : set->m_tileHeight);
    else
        ReportNoTileset(name);
}

// Changes one dimension and hands the other back as it is: on a map of 10 by 8 cells,
// tilemap_set_width with 20 calls Tilemap_Resize with 20 and 8. The result is -1 either way, so a
// refused size shows only in the console line.
void Resize(RValue& result, int argc, RValue* args, const char* name, bool width) {
    auto* map = MapArg(result, kMinusOne, argc, args, 2, name, false);
    if (!map) return;
    const int32_t cells = GetArgInt32(args, 1);
    if (!Tilemap_Resize(map, width ? cells : map->m_width, width ? map->m_height : cells))
        TileConsoleLine(name, "tilemap too large");
}

}  // namespace

LAYER_BUILTIN(F_TilemapGetTileWidth) {
    (void)self, (void)other;
    TileSize(result, argc, args, "tilemap_get_tile_width", true);
}

LAYER_BUILTIN(F_TilemapGetTileHeight) {
    (void)self, (void)other;
    TileSize(result, argc, args, "tilemap_get_tile_height", false);
}

// The width is counted in cells, not pixels; the pixel size of a cell comes from
// tilemap_get_tile_width.
LAYER_BUILTIN(F_TilemapGetWidth) {
    (void)self, (void)other;
    if (auto* map = MapArg(result, kMinusOne, argc, args, 1, "tilemap_get_width", false))
        result = RValue::Real(map->m_width);
}

LAYER_BUILTIN(F_TilemapGetHeight) {
    (void)self, (void)other;
    if (auto* map = MapArg(result, kMinusOne, argc, args, 1, "tilemap_get_height", false))
        result = RValue::Real(map->m_height);
}

LAYER_BUILTIN(F_TilemapSetWidth) {
    (void)self, (void)other;
    Resize(result, argc, args, "tilemap_set_width", true);
}

LAYER_BUILTIN(F_TilemapSetHeight) {
    (void)self, (void)other;
    Resize(result, argc, args, "tilemap_set_height", false);
}

LAYER_BUILTIN(F_TilemapGetX) {
    (void)self, (void)other;
    if (auto* map = MapArg(result, kMinusOne, argc, args, 1, "tilemap_get_x", false))
        result = RValue::Real(map->m_x);
}

LAYER_BUILTIN(F_TilemapGetY) {
    (void)self, (void)other;
    if (auto* map = MapArg(result, kMinusOne, argc, args, 1, "tilemap_get_y", false))
        result = RValue::Real(map->m_y);
}

// Takes the mask alone, with no map id: it is one setting for the tile maps as a whole, held apart
// from each map's own m_mask.
LAYER_BUILTIN(F_TilemapSetGlobalMask) {
    (void)self, (void)other;
    result = kMinusOne;
    if (LayerArgCountIs(argc, 1, "tilemap_set_global_mask"))
        Tilemap_SetGlobalMask(GetArgUInt32(args, 0));
}

// Looks at no arguments, so a wrong count goes unnoticed and the mask is answered regardless.
LAYER_BUILTIN(F_TilemapGetGlobalMask) {
    (void)self, (void)other, (void)argc, (void)args;
    result = RValue::Real(Tilemap_GetGlobalMask());
}

// The mask and frame built-ins report a missing map on the console, unlike those for position,
// size and tile set.
LAYER_BUILTIN(F_TilemapSetMask) {
    (void)self, (void)other;
    if (auto* map = MapArg(result, kMinusOne, argc, args, 2, "tilemap_set_mask", true))
        map->m_mask = GetArgUInt32(args, 1);
}

LAYER_BUILTIN(F_TilemapGetMask) {
    (void)self, (void)other;
    if (auto* map = MapArg(result, kMinusOne, argc, args, 1, "tilemap_get_mask", true))
        result = RValue::Real(map->m_mask);
}

LAYER_BUILTIN(F_TilemapGetFrame) {
    (void)self, (void)other;
    if (auto* map = MapArg(result, kMinusOne, argc, args, 1, "tilemap_get_frame", true))
        result = RValue::Real(map->m_frame);
}

// [cells] --------------------------------------------------------------------------------

LAYER_BUILTIN(F_TilemapSet) {
    (void)self, (void)other;
    // Unlike most of this file, the answer is a boolean: true only once the word is in the cell,
    // false for each refusal below.
    result = RValue::Bool(false);
    if (!TileArgCount(argc, 4, "tilemap_set() - wrong number of arguments\n")) return;
    CRoom* room = Layer_GetTargetRoom();
    if (!room) return;
    auto* map =
        static_cast<CLayerTilemapElement*>(LayerElementArg(room, args, LAYER_ELEMENT_TILEMAP, 0));
    if (!map) {
        TileConsoleLine("tilemap_set", kNotFound);
        return;
    }
    // An empty map gets only a console line here, while tilemap_get and tilemap_clear show an
    // error for it.
    if (map->m_cells.empty()) {
        TileConsoleLine("tilemap_set", "tilemap is 0 by 0, not setting anything");
        return;
    }
    const uint32_t word = GetArgUInt32(args, 1);
    // Arguments are map, word, column, row. A place outside the map gives a null cell, and the
    // call ends without a message.
    uint32_t* cell = Tilemap_Cell(map, GetArgInt32(args, 2), GetArgInt32(args, 3));
    if (!cell) return;
    // Without its tile set a map takes any index.
    const CBackground* set = Tilemap_Tileset(map);
    // The index is tested after the cell, so a bad index at a place outside the map prints
    // nothing. A refused word leaves the cell as it was.
    if (set && !Tilemap_IndexFits(map, set, word)) {
        TileConsoleLine("tilemap_set", "tile index outside tile set size");
        return;
    }
    *cell = word;
    result = RValue::Bool(true);
}

LAYER_BUILTIN(F_TilemapSetAtPixel) {
    (void)self, (void)other;
    constexpr const char* kName = "tilemap_set_at_pixel";
    CLayer* layer = nullptr;
    auto* map = MapArg(result, RValue::Bool(false), argc, args, 4, kName, true, &layer);
    int32_t column = 0, row = 0;
    // False covers a missing map, an empty one, a missing tile set and a pixel outside; the result
    // is still false then.
    if (!PixelCell(map, layer, kName, "\n", args, 2, &column, &row)) return;
    const uint32_t word = GetArgUInt32(args, 1);
    // The tile set needs no null test here, as PixelCell has just found it. This is stricter than
    // tilemap_set, which takes any index when the set is missing.
    if (!Tilemap_IndexFits(map, Tilemap_Tileset(map), word)) {
        TileConsoleLine(kName, "tile index outside tile set count");
        return;
    }
    // The cell is held inside the map before it is used: with 10 columns, a column of 10 becomes 9
    // and -1 becomes 0.
    if (uint32_t* cell =
            Tilemap_Cell(map, Clamp(column, map->m_width - 1), Clamp(row, map->m_height - 1))) {
        *cell = word;
        result = RValue::Bool(true);
    }
}

// Arguments are map, column, row. A place outside the map answers -1 without a message, while a
// map with no cells shows an error.
LAYER_BUILTIN(F_TilemapGet) {
    (void)self, (void)other;
    auto* map = MapArg(result, kMinusOne, argc, args, 3, "tilemap_get", true);
    if (!map) return;
    if (map->m_cells.empty()) {
        ReportCorrupted("tilemap_get");
        return;
    }
    // The word is read as unsigned: 0x80000001 answers 2147483649, where the tile_set_* built-ins
    // would hand the same word back as -2147483647.
    if (const uint32_t* cell = Tilemap_Cell(map, GetArgInt32(args, 1), GetArgInt32(args, 2)))
        result = RValue::Real(*cell);
}

LAYER_BUILTIN(F_TilemapGetAtPixel) {
    (void)self, (void)other;
    constexpr const char* kName = "tilemap_get_at_pixel";
    CLayer* layer = nullptr;
    auto* map = MapArg(result, kMinusOne, argc, args, 3, kName, true, &layer);
    int32_t column = 0, row = 0;
    // A pixel outside the map leaves -1 with no message; the other failures have already been
    // reported.
    if (!PixelCell(map, layer, kName, "", args, 1, &column, &row)) return;
    if (const uint32_t* cell =
            Tilemap_Cell(map, Clamp(column, map->m_width - 1), Clamp(row, map->m_height - 1)))
        result = RValue::Real(*cell);
}

namespace {

// Works out both cell coordinates and answers the one asked for. They are given as
// Tilemap_PixelToCell returns them, without the clamping that the get and set at a pixel apply.
void CellAtPixel(RValue& result, int argc, RValue* args, const char* name, bool column) {
    CLayer* layer = nullptr;
    auto* map = MapArg(result, kMinusOne, argc, args, 3, name, true, &layer);
    int32_t cx = 0, cy = 0;
    if (PixelCell(map, layer, name, "", args, 1, &cx, &cy)) result = RValue::Real(column ? cx : cy);
}

}  // namespace

LAYER_BUILTIN(F_TilemapGetCellXAtPixel) {
    (void)self, (void)other;
    CellAtPixel(result, argc, args, "tilemap_get_cell_x_at_pixel", true);
}

LAYER_BUILTIN(F_TilemapGetCellYAtPixel) {
    (void)self, (void)other;
    CellAtPixel(result, argc, args, "tilemap_get_cell_y_at_pixel", false);
}

// Writes the word of argument 1 to the cells with no test against the tile set, unlike
// tilemap_set. The result is -1 in every case, and a missing map is passed over in silence.
LAYER_BUILTIN(F_TilemapClear) {
    (void)self, (void)other;
    auto* map = MapArg(result, kMinusOne, argc, args, 2, "tilemap_clear", false);
    if (!map) return;
    if (map->m_cells.empty())
        ReportCorrupted("tilemap_clear");
    else
        Tilemap_Fill(map, GetArgUInt32(args, 1));
}

// [drawing] ------------------------------------------------------------------------------

LAYER_BUILTIN(F_DrawTilemap) {
    (void)other;
    auto* map = MapArg(result, kMinusOne, argc, args, 3, "draw_tilemap", true);
    if (!map) return;
    if (map->m_cells.empty()) {
        ReportCorrupted("draw_tilemap");
        return;
    }
    // The edges of the current viewport, turned into floats, form the rectangle handed to the
    // layer drawing code.
    const tagZKRECT& b = Viewport.bounds;
    const RoomDrawRect rect{static_cast<float>(b.left), static_cast<float>(b.top),
                            static_cast<float>(b.right), static_cast<float>(b.bottom)};
    // The map is drawn at the position in arguments 1 and 2; its own m_x and m_y are neither
    // passed nor changed.
    Layer_DrawTilemapElement(rect, nullptr, map, GetArgFloat(args, 1), GetArgFloat(args, 2),
                             CallerDepth(self));
}

// Draws one tile straight from a tile set, so it needs neither a tile map nor a target room.
// Argument 0 is the index of the tile set, not an element id.
LAYER_BUILTIN(F_DrawTile) {
    (void)other;
    result = kMinusOne;
    if (!LayerArgCountIs(argc, 5, "draw_tile")) return;
    const int32_t index = GetArgInt32(args, 0);
    // The index is tested before the data is fetched, and a null from either step ends in the same
    // console line.
    const CBackground* set = Background_Exists(index) ? Background_Data(index) : nullptr;
    if (!set) {
        TileConsoleLine("draw_tile", kNotFound);
        return;
    }
    const uint32_t data = GetArgUInt32(args, 1);
    // The flags are masked off first, so a flipped or rotated tile is judged by its index alone.
    // With 64 tiles, 0 to 63 pass and 64 is refused. The 64-bit cast keeps the unsigned index from
    // turning negative in the comparison.
    if (static_cast<int64_t>(data & kTileIndexMask) >= set->m_tileCount) {
        TileConsoleLine("draw_tile", "tile index outside tile set count");
        return;
    }
    // The whole word is passed, flags included, since Tile_DrawSingle has no other source for
    // flip, mirror and rotation.
    Tile_DrawSingle(set, data, GetArgInt32(args, 2), GetArgFloat(args, 3), GetArgFloat(args, 4),
                    CallerDepth(self));
}
