// Stand-ins for the tile map and legacy tile element built-ins until they are built in this folder:
// each leaves its result undefined.
#include "engine/builtins/layer_builtins.h"

// Each function here discards its parameters and returns, so no tile map or tile is looked up,
// made, changed or drawn, and no error is raised. The casts to void only mark the parameters as
// used, which keeps the compiler from warning about them. As the result is not written, the caller
// sees whatever it held on entry. Arguments are not read either, so a wrong count or type passes
// unnoticed. The functions share no state, and the order of calls makes no difference.
LAYER_BUILTIN(F_LayerTilemapGetId) {
    (void)result, (void)self, (void)other, (void)argc, (void)args;
}
// Writes neither true nor false, so a script cannot take the answer as proof that a tile map is
// there or missing.
LAYER_BUILTIN(F_LayerTilemapExists) {
    (void)result, (void)self, (void)other, (void)argc, (void)args;
}
// Makes no element and gives no id, so there is nothing from this call to pass to the other
// functions.
LAYER_BUILTIN(F_LayerTilemapCreate) {
    (void)result, (void)self, (void)other, (void)argc, (void)args;
}
// The id is not looked at: a valid one and a made-up one are treated alike.
LAYER_BUILTIN(F_LayerTilemapDestroy) {
    (void)result, (void)self, (void)other, (void)argc, (void)args;
}
LAYER_BUILTIN(F_TilemapTileset) {
    (void)result, (void)self, (void)other, (void)argc, (void)args;
}
LAYER_BUILTIN(F_TilemapX) {
    (void)result, (void)self, (void)other, (void)argc, (void)args;
}
LAYER_BUILTIN(F_TilemapY) {
    (void)result, (void)self, (void)other, (void)argc, (void)args;
}
// No cell is stored and no success value is given, so a later F_TilemapGet cannot show the change.
LAYER_BUILTIN(F_TilemapSet) {
    (void)result, (void)self, (void)other, (void)argc, (void)args;
}
LAYER_BUILTIN(F_TilemapSetAtPixel) {
    (void)result, (void)self, (void)other, (void)argc, (void)args;
}
LAYER_BUILTIN(F_TilemapGetTileset) {
    (void)result, (void)self, (void)other, (void)argc, (void)args;
}
// Not even 0 is written, so a script must not use the result as a number, for instance to divide a
// pixel position by it.
LAYER_BUILTIN(F_TilemapGetTileWidth) {
    (void)result, (void)self, (void)other, (void)argc, (void)args;
}
LAYER_BUILTIN(F_TilemapGetTileHeight) {
    (void)result, (void)self, (void)other, (void)argc, (void)args;
}
LAYER_BUILTIN(F_TilemapGetWidth) {
    (void)result, (void)self, (void)other, (void)argc, (void)args;
}
LAYER_BUILTIN(F_TilemapGetHeight) {
    (void)result, (void)self, (void)other, (void)argc, (void)args;
}
// The new width is dropped and no cells are added or cut off.
LAYER_BUILTIN(F_TilemapSetWidth) {
    (void)result, (void)self, (void)other, (void)argc, (void)args;
}
LAYER_BUILTIN(F_TilemapSetHeight) {
    (void)result, (void)self, (void)other, (void)argc, (void)args;
}
LAYER_BUILTIN(F_TilemapGetX) {
    (void)result, (void)self, (void)other, (void)argc, (void)args;
}
LAYER_BUILTIN(F_TilemapGetY) {
    (void)result, (void)self, (void)other, (void)argc, (void)args;
}
LAYER_BUILTIN(F_TilemapGet) {
    (void)result, (void)self, (void)other, (void)argc, (void)args;
}
LAYER_BUILTIN(F_TilemapGetAtPixel) {
    (void)result, (void)self, (void)other, (void)argc, (void)args;
}
// No pixel position is turned into a cell, and no out-of-range value is given either.
LAYER_BUILTIN(F_TilemapGetCellXAtPixel) {
    (void)result, (void)self, (void)other, (void)argc, (void)args;
}
LAYER_BUILTIN(F_TilemapGetCellYAtPixel) {
    (void)result, (void)self, (void)other, (void)argc, (void)args;
}
LAYER_BUILTIN(F_TilemapClear) {
    (void)result, (void)self, (void)other, (void)argc, (void)args;
}
// Issues no drawing and leaves the drawing state alone.
LAYER_BUILTIN(F_DrawTilemap) {
    (void)result, (void)self, (void)other, (void)argc, (void)args;
}
LAYER_BUILTIN(F_DrawTile) {
    (void)result, (void)self, (void)other, (void)argc, (void)args;
}
// The mask is not remembered, so F_TilemapGetGlobalMask does not give it back.
LAYER_BUILTIN(F_TilemapSetGlobalMask) {
    (void)result, (void)self, (void)other, (void)argc, (void)args;
}
LAYER_BUILTIN(F_TilemapGetGlobalMask) {
    (void)result, (void)self, (void)other, (void)argc, (void)args;
}
LAYER_BUILTIN(F_TilemapSetMask) {
    (void)result, (void)self, (void)other, (void)argc, (void)args;
}
LAYER_BUILTIN(F_TilemapGetMask) {
    (void)result, (void)self, (void)other, (void)argc, (void)args;
}
LAYER_BUILTIN(F_TilemapGetFrame) {
    (void)result, (void)self, (void)other, (void)argc, (void)args;
}
// The result is not even a copy of the value passed in, so chaining this with the other F_TileSet
// functions loses the tile data.
LAYER_BUILTIN(F_TileSetEmpty) {
    (void)result, (void)self, (void)other, (void)argc, (void)args;
}
LAYER_BUILTIN(F_TileSetIndex) {
    (void)result, (void)self, (void)other, (void)argc, (void)args;
}
LAYER_BUILTIN(F_TileSetFlip) {
    (void)result, (void)self, (void)other, (void)argc, (void)args;
}
LAYER_BUILTIN(F_TileSetMirror) {
    (void)result, (void)self, (void)other, (void)argc, (void)args;
}
LAYER_BUILTIN(F_TileSetRotate) {
    (void)result, (void)self, (void)other, (void)argc, (void)args;
}
// The value is not examined, so an empty tile and a filled one cannot be told apart.
LAYER_BUILTIN(F_TileGetEmpty) {
    (void)result, (void)self, (void)other, (void)argc, (void)args;
}
LAYER_BUILTIN(F_TileGetIndex) {
    (void)result, (void)self, (void)other, (void)argc, (void)args;
}
LAYER_BUILTIN(F_TileGetFlip) {
    (void)result, (void)self, (void)other, (void)argc, (void)args;
}
LAYER_BUILTIN(F_TileGetMirror) {
    (void)result, (void)self, (void)other, (void)argc, (void)args;
}
LAYER_BUILTIN(F_TileGetRotate) {
    (void)result, (void)self, (void)other, (void)argc, (void)args;
}
LAYER_BUILTIN(F_LayerTileExists) {
    (void)result, (void)self, (void)other, (void)argc, (void)args;
}
// As with the tile maps, no tile is added to a layer and no id comes back.
LAYER_BUILTIN(F_LayerTileCreate) {
    (void)result, (void)self, (void)other, (void)argc, (void)args;
}
LAYER_BUILTIN(F_LayerTileDestroy) {
    (void)result, (void)self, (void)other, (void)argc, (void)args;
}
LAYER_BUILTIN(F_LayerTileChange) {
    (void)result, (void)self, (void)other, (void)argc, (void)args;
}
LAYER_BUILTIN(F_LayerTileXscale) {
    (void)result, (void)self, (void)other, (void)argc, (void)args;
}
LAYER_BUILTIN(F_LayerTileYscale) {
    (void)result, (void)self, (void)other, (void)argc, (void)args;
}
LAYER_BUILTIN(F_LayerTileBlend) {
    (void)result, (void)self, (void)other, (void)argc, (void)args;
}
LAYER_BUILTIN(F_LayerTileAlpha) {
    (void)result, (void)self, (void)other, (void)argc, (void)args;
}
LAYER_BUILTIN(F_LayerTileX) {
    (void)result, (void)self, (void)other, (void)argc, (void)args;
}
LAYER_BUILTIN(F_LayerTileY) {
    (void)result, (void)self, (void)other, (void)argc, (void)args;
}
// The region numbers are dropped unread, so no bounds are applied to them.
LAYER_BUILTIN(F_LayerTileRegion) {
    (void)result, (void)self, (void)other, (void)argc, (void)args;
}
LAYER_BUILTIN(F_LayerTileVisible) {
    (void)result, (void)self, (void)other, (void)argc, (void)args;
}
// From here on the getters answer nothing, even right after the matching setter was called with a
// value.
LAYER_BUILTIN(F_LayerTileGetSprite) {
    (void)result, (void)self, (void)other, (void)argc, (void)args;
}
LAYER_BUILTIN(F_LayerTileGetXscale) {
    (void)result, (void)self, (void)other, (void)argc, (void)args;
}
LAYER_BUILTIN(F_LayerTileGetYscale) {
    (void)result, (void)self, (void)other, (void)argc, (void)args;
}
LAYER_BUILTIN(F_LayerTileGetBlend) {
    (void)result, (void)self, (void)other, (void)argc, (void)args;
}
LAYER_BUILTIN(F_LayerTileGetAlpha) {
    (void)result, (void)self, (void)other, (void)argc, (void)args;
}
LAYER_BUILTIN(F_LayerTileGetX) {
    (void)result, (void)self, (void)other, (void)argc, (void)args;
}
LAYER_BUILTIN(F_LayerTileGetY) {
    (void)result, (void)self, (void)other, (void)argc, (void)args;
}
LAYER_BUILTIN(F_LayerTileGetRegion) {
    (void)result, (void)self, (void)other, (void)argc, (void)args;
}
LAYER_BUILTIN(F_LayerTileGetVisible) {
    (void)result, (void)self, (void)other, (void)argc, (void)args;
}
