// Legacy tiles of the current room, by id and by depth ("layers"). The room
// keeps the list and its operations (engine/room/room_tiles.cpp); these
// built-ins read arguments, find the tile and report a missing one. Without
// a current room every id is missing and every list empty.
#include <vector>

#include "engine/builtins/graphic/graphic_builtins.h"
#include "engine/data/background.h"
#include "engine/room/room.h"
#include "engine/room/run_rooms.h"
#include "engine/script/builtin_args.h"
#include "engine/script/error_report.h"

namespace {

// The tile of the id argument in the current room, or null after the report.
RoomTile* TileArg(RValue* args) {
    const int32_t id = GetArgInt32(args, 0);
    CRoom* room = RunRooms.current;
    // Without a room the index stays -1, so a missing room and an unknown id share one report and
    // one null return.
    const int32_t index = room ? room->FindTileIndex(id) : -1;
    if (index < 0) {
        RaiseError("Tile does not exist.", false);
        return nullptr;
    }
    // Points at the room's own record, not a copy, so the setters write straight through it. Use
    // it at once and don't keep it across a call that adds or deletes tiles.
    return &room->m_Tiles[static_cast<size_t>(index)];
}

// A getter: 0 for a missing tile, else the field.
template <typename Field>
void GetField(RValue& result, RValue* args, Field field) {
    // Set before the lookup, so a missing tile leaves 0 behind the report. A script can't tell
    // that 0 from a real value, such as x = 0, by the result alone.
    result = RValue::Real(0);
    if (const RoomTile* t = TileArg(args)) result = RValue::Real(field(*t));
}

// [getters] ---------------------------------------------------------------------------

GRAPHIC_BUILTIN(F_TileGetX) {
    GetField(result, args, [](const RoomTile& t) { return t.x; });
}

GRAPHIC_BUILTIN(F_TileGetY) {
    GetField(result, args, [](const RoomTile& t) { return t.y; });
}

GRAPHIC_BUILTIN(F_TileGetLeft) {
    GetField(result, args, [](const RoomTile& t) { return t.left; });
}

GRAPHIC_BUILTIN(F_TileGetTop) {
    GetField(result, args, [](const RoomTile& t) { return t.top; });
}

GRAPHIC_BUILTIN(F_TileGetWidth) {
    GetField(result, args, [](const RoomTile& t) { return t.width; });
}

GRAPHIC_BUILTIN(F_TileGetHeight) {
    GetField(result, args, [](const RoomTile& t) { return t.height; });
}

GRAPHIC_BUILTIN(F_TileGetDepth) {
    GetField(result, args, [](const RoomTile& t) { return t.depth; });
}

GRAPHIC_BUILTIN(F_TileGetVisible) {
    GetField(result, args, [](const RoomTile& t) { return t.visible ? 1 : 0; });
}

GRAPHIC_BUILTIN(F_TileGetXscale) {
    GetField(result, args, [](const RoomTile& t) { return t.xscale; });
}

GRAPHIC_BUILTIN(F_TileGetYscale) {
    GetField(result, args, [](const RoomTile& t) { return t.yscale; });
}

GRAPHIC_BUILTIN(F_TileGetBlend) {
    // The blend is held as an unsigned word and handed out signed, so a word with its top bit set
    // reads as negative: 0xFFFFFFFF gives -1. F_TileSetBlend casts the other way, so a value read
    // here can be set again unchanged.
    GetField(result, args, [](const RoomTile& t) { return static_cast<int32_t>(t.blend); });
}

GRAPHIC_BUILTIN(F_TileGetAlpha) {
    GetField(result, args, [](const RoomTile& t) { return t.alpha; });
}

GRAPHIC_BUILTIN(F_TileGetBackground) {
    GetField(result, args, [](const RoomTile& t) { return t.background; });
}

// [setters] ---------------------------------------------------------------------------
// The tile is found first; for a missing one nothing more is read.

GRAPHIC_BUILTIN(F_TileSetVisible) {
    // The setters leave result untouched, whether or not the tile is found.
    if (RoomTile* t = TileArg(args)) t->visible = GetArgBool(args, 1);
}

// The background is not tested: a missing one simply draws nothing.
GRAPHIC_BUILTIN(F_TileSetBackground) {
    if (RoomTile* t = TileArg(args)) t->background = GetArgInt32(args, 1);
}

GRAPHIC_BUILTIN(F_TileSetRegion) {
    RoomTile* t = TileArg(args);
    if (!t) return;
    // All four numbers are stored as given, with no test against the size of the background.
    // Position and scale stay as they were.
    t->left = GetArgInt32(args, 1);
    t->top = GetArgInt32(args, 2);
    t->width = GetArgInt32(args, 3);
    t->height = GetArgInt32(args, 4);
}

GRAPHIC_BUILTIN(F_TileSetPosition) {
    RoomTile* t = TileArg(args);
    if (!t) return;
    t->x = GetArgFloat(args, 1);
    t->y = GetArgFloat(args, 2);
}

GRAPHIC_BUILTIN(F_TileSetDepth) {
    // Only the field changes; the record keeps its place in the list. F_TileGetIdsAtDepth compares
    // this field, so the next call lists the tile under its new depth.
    if (RoomTile* t = TileArg(args)) t->depth = GetArgFloat(args, 1);
}

GRAPHIC_BUILTIN(F_TileSetScale) {
    RoomTile* t = TileArg(args);
    if (!t) return;
    t->xscale = GetArgFloat(args, 1);
    t->yscale = GetArgFloat(args, 2);
}

GRAPHIC_BUILTIN(F_TileSetBlend) {
    if (RoomTile* t = TileArg(args)) t->blend = static_cast<uint32_t>(GetArgInt32(args, 1));
}

GRAPHIC_BUILTIN(F_TileSetAlpha) {
    if (RoomTile* t = TileArg(args)) t->alpha = GetArgFloat(args, 1);
}

// [the list] --------------------------------------------------------------------------

int32_t TileCount() {
    // A count above 0 proves that there is a current room. The list functions below rely on this
    // and use RunRooms.current without a null test of their own.
    return RunRooms.current ? static_cast<int32_t>(RunRooms.current->m_Tiles.size()) : 0;
}

GRAPHIC_BUILTIN(F_TileGetCount) {
    result = RValue::Real(TileCount());
}

GRAPHIC_BUILTIN(F_TileGetId) {
    const int32_t index = GetArgInt32(args, 0);
    // With three tiles, 0 to 2 are inside, while -1 and 3 are not and give -1 without a report.
    // Without a room the count is 0, so no index passes and the next line never follows a null
    // room.
    const bool inside = index >= 0 && index < TileCount();
    result = RValue::Real(inside ? RunRooms.current->m_Tiles[static_cast<size_t>(index)].id : -1);
}

// No result at all for a room without tiles.
GRAPHIC_BUILTIN(F_TileGetIds) {
    // Returns before result is written, and also covers the missing room, which the loop below
    // could not handle.
    if (TileCount() == 0) return;
    if (argc != 0) {
        RaiseError("Incorrect argument count", false);
        return;
    }
    std::vector<double> ids;
    // Ids are widened to double because SetResultRealArray takes reals; they keep the order of the
    // list.
    for (const RoomTile& t : RunRooms.current->m_Tiles) ids.push_back(t.id);
    SetResultRealArray(result, static_cast<int32_t>(ids.size()), ids.data());
}

// A room with tiles but none at the depth gives the one-element array [0];
// a room without tiles gives no result.
GRAPHIC_BUILTIN(F_TileGetIdsAtDepth) {
    if (TileCount() == 0) return;
    // Read as a float, just as F_TileAdd and F_TileSetDepth read the depths they store. The exact
    // comparison below therefore works for fractions too: 0.1 is rounded the same way on both
    // sides.
    const float depth = GetArgFloat(args, 0);
    std::vector<double> ids;
    for (const RoomTile& t : RunRooms.current->m_Tiles)
        if (t.depth == depth) ids.push_back(t.id);
    // With tiles at depths 10 and 20, asking for 10 gives the id of the first, and asking for 15
    // finds nothing and gives [0].
    if (ids.empty()) ids.push_back(0);
    SetResultRealArray(result, static_cast<int32_t>(ids.size()), ids.data());
}

// White, unscaled, opaque and visible, with the next tile id of the run.
GRAPHIC_BUILTIN(F_TileAdd) {
    // Set first, so both early returns below answer -1.
    result = RValue::Real(-1);
    const int32_t background = GetArgInt32(args, 0);
    // Tested before the room, so a bad background is reported even when no room is current. A
    // missing room alone gives -1 silently.
    if (!Background_Exists(background)) {
        RaiseError("Background does not exist.", false);
        return;
    }
    CRoom* room = RunRooms.current;
    if (!room) return;
    RoomTile t;
    t.background = background;
    t.left = GetArgInt32(args, 1);
    t.top = GetArgInt32(args, 2);
    t.width = GetArgInt32(args, 3);
    t.height = GetArgInt32(args, 4);
    t.x = GetArgFloat(args, 5);
    t.y = GetArgFloat(args, 6);
    t.depth = GetArgFloat(args, 7);
    // The id is read from the stored record, through the index the room returns, and not from the
    // local t, which is never given one here.
    const int32_t index = room->AddTileRecord(t);
    result = RValue::Real(room->m_Tiles[static_cast<size_t>(index)].id);
}

GRAPHIC_BUILTIN(F_TileExists) {
    const int32_t id = GetArgInt32(args, 0);
    // Reports nothing, so a script can test an id here before calling the functions that raise an
    // error for a missing tile.
    const bool found = RunRooms.current && RunRooms.current->FindTileIndex(id) >= 0;
    result = RValue::Real(found ? 1 : 0);
}

GRAPHIC_BUILTIN(F_TileDelete) {
    const int32_t id = GetArgInt32(args, 0);
    CRoom* room = RunRooms.current;
    // Looks the tile up itself instead of using TileArg, because DeleteTileAt needs the index and
    // not a pointer. An index of 0 or more also means that room is not null.
    const int32_t index = room ? room->FindTileIndex(id) : -1;
    if (index < 0) {
        RaiseError("Tile does not exist.", false);
        return;
    }
    room->DeleteTileAt(index);
}

// [depth layers] ----------------------------------------------------------------------
// A depth without tiles changes nothing and reports nothing.

GRAPHIC_BUILTIN(F_TileLayerHide) {
    const float depth = GetArgFloat(args, 0);
    if (RunRooms.current) RunRooms.current->HideTilesAtDepth(depth);
}

GRAPHIC_BUILTIN(F_TileLayerShow) {
    const float depth = GetArgFloat(args, 0);
    if (RunRooms.current) RunRooms.current->ShowTilesAtDepth(depth);
}

GRAPHIC_BUILTIN(F_TileLayerDelete) {
    const float depth = GetArgFloat(args, 0);
    if (RunRooms.current) RunRooms.current->DeleteTilesAtDepth(depth);
}

GRAPHIC_BUILTIN(F_TileLayerShift) {
    const float depth = GetArgFloat(args, 0);
    const float dx = GetArgFloat(args, 1);
    const float dy = GetArgFloat(args, 2);
    if (RunRooms.current) RunRooms.current->ShiftTilesAtDepth(depth, dx, dy);
}

GRAPHIC_BUILTIN(F_TileLayerFind) {
    const float depth = GetArgFloat(args, 0);
    const float x = GetArgFloat(args, 1);
    const float y = GetArgFloat(args, 2);
    CRoom* room = RunRooms.current;
    const int32_t index = room ? room->FindTileAt(depth, x, y) : -1;
    // No room and no tile at the point both give -1, without a report; room is followed only when
    // an index was found.
    result = RValue::Real(index < 0 ? -1 : room->m_Tiles[static_cast<size_t>(index)].id);
}

GRAPHIC_BUILTIN(F_TileLayerDeleteAt) {
    const float depth = GetArgFloat(args, 0);
    const float x = GetArgFloat(args, 1);
    const float y = GetArgFloat(args, 2);
    if (RunRooms.current) RunRooms.current->DeleteTilesAt(depth, x, y);
}

GRAPHIC_BUILTIN(F_TileLayerDepth) {
    const float depth = GetArgFloat(args, 0);
    const float newDepth = GetArgFloat(args, 1);
    if (RunRooms.current) RunRooms.current->SetTilesDepth(depth, newDepth);
}

// The number is the argument count and must cover the highest index its function reads: F_TileAdd
// reads 0 to 7, hence 8. Row order matters, since compiled code calls a built-in by its position
// in the table.
constexpr GraphicEntry kTileEntries[] = {
    {"tile_get_x", F_TileGetX, 1},
    {"tile_get_y", F_TileGetY, 1},
    {"tile_get_left", F_TileGetLeft, 1},
    {"tile_get_top", F_TileGetTop, 1},
    {"tile_get_width", F_TileGetWidth, 1},
    {"tile_get_height", F_TileGetHeight, 1},
    {"tile_get_depth", F_TileGetDepth, 1},
    {"tile_get_visible", F_TileGetVisible, 1},
    {"tile_get_xscale", F_TileGetXscale, 1},
    {"tile_get_yscale", F_TileGetYscale, 1},
    {"tile_get_blend", F_TileGetBlend, 1},
    {"tile_get_alpha", F_TileGetAlpha, 1},
    {"tile_get_background", F_TileGetBackground, 1},
    {"tile_set_visible", F_TileSetVisible, 2},
    {"tile_set_background", F_TileSetBackground, 2},
    {"tile_set_region", F_TileSetRegion, 5},
    {"tile_set_position", F_TileSetPosition, 3},
    {"tile_set_depth", F_TileSetDepth, 2},
    {"tile_set_scale", F_TileSetScale, 3},
    {"tile_set_blend", F_TileSetBlend, 2},
    {"tile_set_alpha", F_TileSetAlpha, 2},
    {"tile_get_count", F_TileGetCount, 0},
    {"tile_get_id", F_TileGetId, 1},
    {"tile_get_ids", F_TileGetIds, 0},
    {"tile_get_ids_at_depth", F_TileGetIdsAtDepth, 1},
    {"tile_add", F_TileAdd, 8},
    {"tile_exists", F_TileExists, 1},
    {"tile_delete", F_TileDelete, 1},
    {"tile_layer_hide", F_TileLayerHide, 1},
    {"tile_layer_show", F_TileLayerShow, 1},
    {"tile_layer_delete", F_TileLayerDelete, 1},
    {"tile_layer_shift", F_TileLayerShift, 3},
    {"tile_layer_find", F_TileLayerFind, 3},
    {"tile_layer_delete_at", F_TileLayerDeleteAt, 3},
    {"tile_layer_depth", F_TileLayerDepth, 2},
};

}  // namespace

void RegisterGraphicTileFunctions() {
    // The array overload takes the row count from the table's type, so a new row needs no count
    // changed here.
    RegisterGraphicEntries(kTileEntries);
}
