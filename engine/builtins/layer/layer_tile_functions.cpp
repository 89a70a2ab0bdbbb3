// layer_tile_*: single tiles cut from a sprite's first frame, kept as tile
// elements on layers of the layer target room. A missing element, or one of
// another kind, leaves the default result.
#include <cmath>
#include <cstdint>
#include <string>

#include "engine/builtins/layer/layer_builtin_args.h"
#include "engine/builtins/layer/layer_builtins.h"
#include "engine/builtins/layer/tile_builtin_parts.h"
#include "engine/room/layers.h"
#include "engine/room/run_rooms.h"
#include "engine/runtime/ref_array.h"
#include "engine/runtime/rvalue.h"
#include "engine/script/builtin_args.h"

namespace {

// Most of these texts put the name in double quotes.
bool QuotedCount(int argc, int wanted, const char* name) {
    // Appended piece by piece: GCC 12 reads a literal put before a temporary
    // string (an insert at 0) as a copy that may overlap (-Wrestrict).
    std::string text = "\"";
    // For layer_tile_x the finished text reads "layer_tile_x"() - wrong number of arguments, with
    // the quotes around the name included.
    text += name;
    text += "\"() - wrong number of arguments";
    return TileArgCount(argc, wanted, text.c_str());
}

// The tile element of argument 0 once the count is right; result holds the
// fallback first.
CLayerTileElement* TileArg(RValue& result, double fallback, int argc, RValue* args, int wanted,
                           const char* name) {
    // Set ahead of the count check, the fallback also answers a wrong count: layer_tile_get_xscale
    // with two arguments shows the message and gives 1, where the sprite getter would give -1.
    result = RValue::Real(fallback);
    if (!QuotedCount(argc, wanted, name)) return nullptr;
    // The last 0 is the position of the argument that holds the element id.
    return static_cast<CLayerTileElement*>(
        LayerElementArg(Layer_GetTargetRoom(), args, LAYER_ELEMENT_TILE, 0));
}

// A float truncated to a 32-bit word; values no integer holds give 0.
uint32_t LowWord(float value) {
    // This test must come before the cast, since converting a NaN, an infinity or a value out of
    // range to int64_t is undefined in C++. The limit of 9.0e18 lies just under 2^63, about
    // 9.22e18.
    if (!std::isfinite(value) || std::fabs(value) >= 9.0e18f) return 0;
    // Going through int64_t wraps values that uint32_t cannot hold: -1.0 becomes 0xFFFFFFFF and
    // 4294967296.0 becomes 0. A direct cast from float would be undefined for both.
    return static_cast<uint32_t>(static_cast<int64_t>(value));
}

// Turns result into an array of count reals, in the order given.
void RealRow(RValue& result, const double* values, int count) {
    // The old value is released while kind still describes it; the fields are overwritten only
    // afterwards.
    result.Free();
    result.kind = VALUE_ARRAY;
    result.flags = 0;
    result.pArray = CreateArray(&result);
    for (int i = 0; i < count; ++i) {
        const RValue v = RValue::Real(values[i]);
        SetArrayElement(&result, &v, i);
    }
}

}  // namespace

// With one argument the whole target room is searched and an element of whatever type counts. With
// two, the element must be a tile on the layer of argument 0.
LAYER_BUILTIN(F_LayerTileExists) {
    (void)self, (void)other;
    result = RValue::Real(0.0);
    if (argc != 1 && argc != 2) {
        // argc is neither 1 nor 2 here, so the comparison with 1 is sure to fail and the call
        // serves just to show the text.
        TileArgCount(argc, 1, "layer_tile_exists() - takes one or two parameters");
        return;
    }
    CRoom* room = Layer_GetTargetRoom();
    if (!room) return;
    if (argc == 1) {
        if (Layer_FindElement(room, GetArgInt32(args, 0))) result = RValue::Real(1.0);
        return;
    }
    const CLayer* layer = LayerArg(room, args, 0);
    if (!layer) return;
    const int32_t id = GetArgInt32(args, 1);
    // The walk goes from the newest element to the oldest, and the first one with the id ends it:
    // if that one is not a tile, the answer stays 0.
    for (const CLayerElementBase* e = layer->m_last; e; e = e->m_prev) {
        if (e->m_id != id) continue;
        if (e->m_type == LAYER_ELEMENT_TILE) result = RValue::Real(1.0);
        return;
    }
}

// Takes layer, x, y, sprite, then left, top, width and height of the part to cut out. The numbers
// are stored as given, with no check against the sprite. The result is -1 when there is no room or
// layer.
LAYER_BUILTIN(F_LayerTileCreate) {
    (void)self, (void)other;
    result = RValue::Real(-1.0);
    if (!TileArgCount(argc, 8, "layer_tile_create() - wrong number of arguments")) return;
    CRoom* room = Layer_GetTargetRoom();
    if (!room) return;
    CLayer* layer = LayerArg(room, args, 0);
    // Checked before Layer_NewElement, so a failed lookup has no element to release.
    if (!layer) {
        TileConsoleLine("layer_tile_create", "could not find specified layer in current room");
        return;
    }
    auto* tile = static_cast<CLayerTileElement*>(Layer_NewElement(LAYER_ELEMENT_TILE));
    tile->m_x = GetArgFloat(args, 1);
    tile->m_y = GetArgFloat(args, 2);
    tile->m_sprite = GetArgInt32(args, 3);
    tile->m_left = GetArgInt32(args, 4);
    tile->m_top = GetArgInt32(args, 5);
    tile->m_width = GetArgInt32(args, 6);
    tile->m_height = GetArgInt32(args, 7);
    tile->m_visible = true;
    // The tile joins the layer only once its fields are filled. The last argument tells
    // Layer_AddElement whether the target room is the current one.
    result = RValue::Real(Layer_AddElement(room, layer, tile, room == RunRooms.current));
}

// The result is -1 whether or not something was deleted.
LAYER_BUILTIN(F_LayerTileDestroy) {
    (void)self, (void)other;
    result = RValue::Real(-1.0);
    if (!TileArgCount(argc, 1, "layer_tile_destroy() - wrong number of arguments")) return;
    if (CRoom* room = Layer_GetTargetRoom())
        Layer_DeleteElement(room, GetArgInt32(args, 0), true, false);
}

// The setters from here on leave the result at -1 after a successful store too, and say nothing
// about an id that names no tile.
LAYER_BUILTIN(F_LayerTileChange) {
    (void)self, (void)other;
    if (auto* t = TileArg(result, -1.0, argc, args, 2, "layer_tile_change"))
        t->m_sprite = GetArgInt32(args, 1);
}

LAYER_BUILTIN(F_LayerTileXscale) {
    (void)self, (void)other;
    if (auto* t = TileArg(result, -1.0, argc, args, 2, "layer_tile_xscale"))
        t->m_xscale = GetArgFloat(args, 1);
}

LAYER_BUILTIN(F_LayerTileYscale) {
    (void)self, (void)other;
    if (auto* t = TileArg(result, -1.0, argc, args, 2, "layer_tile_yscale"))
        t->m_yscale = GetArgFloat(args, 1);
}

// The colour arrives as a float, which holds whole numbers exactly up to 2^24, so 0xFFFFFF
// (16777215) comes through unchanged. LowWord then makes it the 32-bit word.
LAYER_BUILTIN(F_LayerTileBlend) {
    (void)self, (void)other;
    if (auto* t = TileArg(result, -1.0, argc, args, 2, "layer_tile_blend"))
        t->m_blend = LowWord(GetArgFloat(args, 1));
}

LAYER_BUILTIN(F_LayerTileAlpha) {
    (void)self, (void)other;
    if (auto* t = TileArg(result, -1.0, argc, args, 2, "layer_tile_alpha"))
        t->m_alpha = GetArgFloat(args, 1);
}

LAYER_BUILTIN(F_LayerTileX) {
    (void)self, (void)other;
    if (auto* t = TileArg(result, -1.0, argc, args, 2, "layer_tile_x"))
        t->m_x = GetArgFloat(args, 1);
}

LAYER_BUILTIN(F_LayerTileY) {
    (void)self, (void)other;
    if (auto* t = TileArg(result, -1.0, argc, args, 2, "layer_tile_y"))
        t->m_y = GetArgFloat(args, 1);
}

// Replaces all four numbers of the cut or none of them. The count text has no quotes around the
// name, so the check and lookup are written out here instead of going through TileArg.
LAYER_BUILTIN(F_LayerTileRegion) {
    (void)self, (void)other;
    result = RValue::Real(-1.0);
    if (!TileArgCount(argc, 5, "layer_tile_region() - wrong number of arguments")) return;
    auto* t = static_cast<CLayerTileElement*>(
        LayerElementArg(Layer_GetTargetRoom(), args, LAYER_ELEMENT_TILE, 0));
    if (!t) return;
    t->m_left = GetArgInt32(args, 1);
    t->m_top = GetArgInt32(args, 2);
    t->m_width = GetArgInt32(args, 3);
    t->m_height = GetArgInt32(args, 4);
}

LAYER_BUILTIN(F_LayerTileVisible) {
    (void)self, (void)other;
    if (auto* t = TileArg(result, -1.0, argc, args, 2, "layer_tile_visible")) {
        const float on = GetArgFloat(args, 1);
        // NaN compares unequal to 0, so without the first test it would show the tile. As written,
        // 0 and NaN hide it, while 0.5 or -1 shows it.
        t->m_visible = !std::isnan(on) && on != 0.0f;
    }
}

LAYER_BUILTIN(F_LayerTileGetSprite) {
    (void)self, (void)other;
    if (auto* t = TileArg(result, -1.0, argc, args, 1, "layer_tile_get_sprite"))
        result = RValue::Real(t->m_sprite);
}

// A missing tile reads as scale 1, that is unscaled, and not as -1 like the sprite index above.
LAYER_BUILTIN(F_LayerTileGetXscale) {
    (void)self, (void)other;
    if (auto* t = TileArg(result, 1.0, argc, args, 1, "layer_tile_get_xscale"))
        result = RValue::Real(t->m_xscale);
}

LAYER_BUILTIN(F_LayerTileGetYscale) {
    (void)self, (void)other;
    if (auto* t = TileArg(result, 1.0, argc, args, 1, "layer_tile_get_yscale"))
        result = RValue::Real(t->m_yscale);
}

LAYER_BUILTIN(F_LayerTileGetBlend) {
    (void)self, (void)other;
    if (auto* t = TileArg(result, 0.0, argc, args, 1, "layer_tile_get_blend"))
        result = RValue::Real(t->m_blend);
}

LAYER_BUILTIN(F_LayerTileGetAlpha) {
    (void)self, (void)other;
    if (auto* t = TileArg(result, 0.0, argc, args, 1, "layer_tile_get_alpha"))
        result = RValue::Real(t->m_alpha);
}

LAYER_BUILTIN(F_LayerTileGetX) {
    (void)self, (void)other;
    if (auto* t = TileArg(result, 0.0, argc, args, 1, "layer_tile_get_x"))
        result = RValue::Real(t->m_x);
}

LAYER_BUILTIN(F_LayerTileGetY) {
    (void)self, (void)other;
    if (auto* t = TileArg(result, 0.0, argc, args, 1, "layer_tile_get_y"))
        result = RValue::Real(t->m_y);
}

// Answers an array of left, top, width, height, the same order layer_tile_region takes them in. On
// failure the result is the plain number -1, so a script must tell the two kinds apart.
LAYER_BUILTIN(F_LayerTileGetRegion) {
    (void)self, (void)other;
    result = RValue::Real(-1.0);
    if (!TileArgCount(argc, 1, "layer_tile_get_region() - wrong number of arguments")) return;
    const auto* t = static_cast<const CLayerTileElement*>(
        LayerElementArg(Layer_GetTargetRoom(), args, LAYER_ELEMENT_TILE, 0));
    if (!t) return;
    // Each int32_t fits a double exactly, so the region reads back just as it was stored.
    const double region[4] = {static_cast<double>(t->m_left), static_cast<double>(t->m_top),
                              static_cast<double>(t->m_width), static_cast<double>(t->m_height)};
    RealRow(result, region, 4);
}

// A missing tile answers 0, the same as a hidden one.
LAYER_BUILTIN(F_LayerTileGetVisible) {
    (void)self, (void)other;
    if (auto* t = TileArg(result, 0.0, argc, args, 1, "layer_tile_get_visible"))
        result = RValue::Real(t->m_visible ? 1.0 : 0.0);
}
