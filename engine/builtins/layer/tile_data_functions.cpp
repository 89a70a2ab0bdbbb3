// tile_set_* and tile_get_*: the fields of a tile data word. The setters
// hand the word back read as a signed 32-bit number.
#include "engine/builtins/layer/layer_builtin_args.h"
#include "engine/builtins/layer/layer_builtins.h"
#include "engine/builtins/layer/tile_builtin_parts.h"
#include "engine/room/tilemaps.h"
#include "engine/runtime/rvalue.h"
#include "engine/script/builtin_args.h"

namespace {

void SignedWord(RValue& result, uint32_t word) {
    result = RValue::Real(static_cast<int32_t>(word));
}

// The word of argument 0 with one flag set (argument 1 above 0.5) or cleared.
void SetFlag(RValue& result, int argc, RValue* args, const char* name, uint32_t flag) {
    result = RValue::Real(-1.0);
    if (!LayerArgCountIs(argc, 2, name)) return;
    const uint32_t word = GetArgUInt32(args, 0);
    SignedWord(result, GetArgFloat(args, 1) > 0.5f ? word | flag : word & ~flag);
}

// 1 when the word of argument 0 has any of the bits, else 0. The wrong-count
// texts of these getters carry a "tilemap_" prefix.
void GetBits(RValue& result, int argc, RValue* args, const char* name, uint32_t bits,
             bool whenClear) {
    result = RValue::Real(-1.0);
    if (!LayerArgCountIs(argc, 1, name)) return;
    const bool set = (GetArgUInt32(args, 0) & bits) != 0;
    result = RValue::Real(set != whenClear ? 1.0 : 0.0);
}

}  // namespace

LAYER_BUILTIN(F_TileSetEmpty) {
    (void)self, (void)other;
    result = RValue::Real(-1.0);
    if (LayerArgCountIs(argc, 1, "tile_set_empty"))
        SignedWord(result, GetArgUInt32(args, 0) & kTileFlagsMask);
}

LAYER_BUILTIN(F_TileSetIndex) {
    (void)self, (void)other;
    result = RValue::Real(-1.0);
    // The index is not masked: its bits above the index field reach the flags.
    if (LayerArgCountIs(argc, 2, "tile_set_index"))
        SignedWord(result, (GetArgUInt32(args, 0) & kTileFlagsMask) | GetArgUInt32(args, 1));
}

LAYER_BUILTIN(F_TileSetFlip) {
    (void)self, (void)other;
    SetFlag(result, argc, args, "tile_set_flip", kTileFlip);
}

LAYER_BUILTIN(F_TileSetMirror) {
    (void)self, (void)other;
    SetFlag(result, argc, args, "tile_set_mirror", kTileMirror);
}

LAYER_BUILTIN(F_TileSetRotate) {
    (void)self, (void)other;
    SetFlag(result, argc, args, "tile_set_rotate", kTileRotate);
}

LAYER_BUILTIN(F_TileGetEmpty) {
    (void)self, (void)other;
    GetBits(result, argc, args, "tilemap_tile_get_empty", kTileIndexMask, true);
}

LAYER_BUILTIN(F_TileGetIndex) {
    (void)self, (void)other;
    result = RValue::Real(-1.0);
    if (LayerArgCountIs(argc, 1, "tilemap_tile_get_index"))
        result = RValue::Real(GetArgUInt32(args, 0) & kTileIndexMask);
}

LAYER_BUILTIN(F_TileGetFlip) {
    (void)self, (void)other;
    GetBits(result, argc, args, "tilemap_tile_get_flip", kTileFlip, false);
}

LAYER_BUILTIN(F_TileGetMirror) {
    (void)self, (void)other;
    GetBits(result, argc, args, "tilemap_tile_get_mirror", kTileMirror, false);
}

LAYER_BUILTIN(F_TileGetRotate) {
    (void)self, (void)other;
    GetBits(result, argc, args, "tilemap_tile_get_rotate", kTileRotate, false);
}
