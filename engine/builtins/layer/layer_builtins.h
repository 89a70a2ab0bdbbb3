// The layer family of built-ins: every function the family registers, in
// registration order (a name's position in the table is the index compiled
// code calls it by). layer_background_change registers F_LayerBackgroundSprite.
#pragma once

#include "engine/script/builtin_functions.h"

// The declarations here and the bodies in the .cpp files share this signature, so the two cannot
// drift apart. The bodies, and the macros that generate setters and getters, use result, argc and
// args by these names; renaming a parameter here breaks them.
#define LAYER_BUILTIN(name) \
    void name(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args)

// General layers
LAYER_BUILTIN(F_LayerGetId);
// Gives an array even for one match or none, so a script has to index the result. A wrong argument
// count gives the same one-entry array of -1 as a depth without layers.
LAYER_BUILTIN(F_LayerGetIdAtDepth);
LAYER_BUILTIN(F_LayerGetDepth);
// The depth comes first and the name may be left out. The result is the new layer's id, or -1 when
// there is no argument or no target room.
LAYER_BUILTIN(F_LayerCreate);
LAYER_BUILTIN(F_LayerDestroy);
LAYER_BUILTIN(F_LayerDestroyInstances);
// The result is -1 on success as well as on failure, so it does not tell a script whether the
// instance joined the layer.
LAYER_BUILTIN(F_LayerAddInstance);
// The second argument is taken as an instance id when it is above 99999 and as an object index
// otherwise. A miss gives -1, not 0.
LAYER_BUILTIN(F_LayerHasInstance);
LAYER_BUILTIN(F_LayerSetVisible);
// A missing layer reads 0, the same as a hidden one.
LAYER_BUILTIN(F_LayerGetVisible);
LAYER_BUILTIN(F_LayerExists);
// The offset and speed setters take a layer id or name and then the value, and they leave -1 in
// the result even when the value was stored.
LAYER_BUILTIN(F_LayerX);
LAYER_BUILTIN(F_LayerY);
// A missing layer reads 0 here, which is also an ordinary offset; F_LayerExists tells the two
// cases apart.
LAYER_BUILTIN(F_LayerGetX);
LAYER_BUILTIN(F_LayerGetY);
LAYER_BUILTIN(F_LayerHspeed);
LAYER_BUILTIN(F_LayerVspeed);
LAYER_BUILTIN(F_LayerGetHspeed);
LAYER_BUILTIN(F_LayerGetVspeed);
// Besides storing the script index, the two script setters call Layer_NoteScripts on the layer,
// which a plain setter such as F_LayerShader does not do.
LAYER_BUILTIN(F_LayerScriptBegin);
LAYER_BUILTIN(F_LayerScriptEnd);
LAYER_BUILTIN(F_LayerShader);
LAYER_BUILTIN(F_LayerGetScriptBegin);
LAYER_BUILTIN(F_LayerGetScriptEnd);
LAYER_BUILTIN(F_LayerGetShader);
// Activation, element moves and the rest
LAYER_BUILTIN(F_LayerSetTargetRoom);
LAYER_BUILTIN(F_LayerGetTargetRoom);
LAYER_BUILTIN(F_LayerResetTargetRoom);
LAYER_BUILTIN(F_LayerGetAll);
LAYER_BUILTIN(F_LayerGetAllElements);
LAYER_BUILTIN(F_LayerGetName);
LAYER_BUILTIN(F_LayerDepth);
LAYER_BUILTIN(F_LayerGetElementLayer);
LAYER_BUILTIN(F_LayerGetElementType);
LAYER_BUILTIN(F_LayerElementMove);
LAYER_BUILTIN(F_LayerForceDrawDepth);
LAYER_BUILTIN(F_LayerIsDrawDepthForced);
LAYER_BUILTIN(F_LayerGetForcedDepth);
// Background elements
LAYER_BUILTIN(F_LayerBackgroundGetId);
// Takes the layer first and the element id second, while the background setters and getters take
// the element id first and search the whole target room for it.
LAYER_BUILTIN(F_LayerBackgroundExists);
LAYER_BUILTIN(F_LayerBackgroundCreate);
LAYER_BUILTIN(F_LayerBackgroundDestroy);
// The background setters take an element id and then the value. The id of an element of another
// type changes nothing and gives -1, just as a successful call does.
LAYER_BUILTIN(F_LayerBackgroundVisible);
LAYER_BUILTIN(F_LayerBackgroundHtiled);
LAYER_BUILTIN(F_LayerBackgroundVtiled);
LAYER_BUILTIN(F_LayerBackgroundXscale);
LAYER_BUILTIN(F_LayerBackgroundYscale);
LAYER_BUILTIN(F_LayerBackgroundStretch);
LAYER_BUILTIN(F_LayerBackgroundBlend);
LAYER_BUILTIN(F_LayerBackgroundAlpha);
LAYER_BUILTIN(F_LayerBackgroundIndex);
LAYER_BUILTIN(F_LayerBackgroundSpeed);
LAYER_BUILTIN(F_LayerBackgroundSprite);
LAYER_BUILTIN(F_LayerBackgroundGetVisible);
LAYER_BUILTIN(F_LayerBackgroundGetSprite);
LAYER_BUILTIN(F_LayerBackgroundGetHtiled);
LAYER_BUILTIN(F_LayerBackgroundGetVtiled);
LAYER_BUILTIN(F_LayerBackgroundGetXscale);
LAYER_BUILTIN(F_LayerBackgroundGetYscale);
LAYER_BUILTIN(F_LayerBackgroundGetStretch);
// A new background starts with blend -1, so -1 from this getter can mean that blend or a missing
// element.
LAYER_BUILTIN(F_LayerBackgroundGetBlend);
LAYER_BUILTIN(F_LayerBackgroundGetAlpha);
LAYER_BUILTIN(F_LayerBackgroundGetIndex);
LAYER_BUILTIN(F_LayerBackgroundGetSpeed);
// Sprite elements
LAYER_BUILTIN(F_LayerSpriteGetId);
LAYER_BUILTIN(F_LayerSpriteExists);
LAYER_BUILTIN(F_LayerSpriteCreate);
LAYER_BUILTIN(F_LayerSpriteDestroy);
LAYER_BUILTIN(F_LayerSpriteChange);
LAYER_BUILTIN(F_LayerSpriteIndex);
LAYER_BUILTIN(F_LayerSpriteSpeed);
LAYER_BUILTIN(F_LayerSpriteXscale);
LAYER_BUILTIN(F_LayerSpriteYscale);
LAYER_BUILTIN(F_LayerSpriteAngle);
LAYER_BUILTIN(F_LayerSpriteBlend);
LAYER_BUILTIN(F_LayerSpriteAlpha);
LAYER_BUILTIN(F_LayerSpriteX);
LAYER_BUILTIN(F_LayerSpriteY);
LAYER_BUILTIN(F_LayerSpriteGetSprite);
LAYER_BUILTIN(F_LayerSpriteGetIndex);
LAYER_BUILTIN(F_LayerSpriteGetSpeed);
LAYER_BUILTIN(F_LayerSpriteGetXscale);
LAYER_BUILTIN(F_LayerSpriteGetYscale);
LAYER_BUILTIN(F_LayerSpriteGetAngle);
LAYER_BUILTIN(F_LayerSpriteGetBlend);
LAYER_BUILTIN(F_LayerSpriteGetAlpha);
LAYER_BUILTIN(F_LayerSpriteGetX);
LAYER_BUILTIN(F_LayerSpriteGetY);
// Activation, element moves and the rest
LAYER_BUILTIN(F_InstanceActivateLayer);
LAYER_BUILTIN(F_InstanceDeactivateLayer);
// Tile maps and tile data
LAYER_BUILTIN(F_LayerTilemapGetId);
LAYER_BUILTIN(F_LayerTilemapExists);
LAYER_BUILTIN(F_LayerTilemapCreate);
LAYER_BUILTIN(F_LayerTilemapDestroy);
LAYER_BUILTIN(F_TilemapTileset);
LAYER_BUILTIN(F_TilemapX);
LAYER_BUILTIN(F_TilemapY);
LAYER_BUILTIN(F_TilemapSet);
LAYER_BUILTIN(F_TilemapSetAtPixel);
LAYER_BUILTIN(F_TilemapGetTileset);
LAYER_BUILTIN(F_TilemapGetTileWidth);
LAYER_BUILTIN(F_TilemapGetTileHeight);
LAYER_BUILTIN(F_TilemapGetWidth);
LAYER_BUILTIN(F_TilemapGetHeight);
LAYER_BUILTIN(F_TilemapSetWidth);
LAYER_BUILTIN(F_TilemapSetHeight);
LAYER_BUILTIN(F_TilemapGetX);
LAYER_BUILTIN(F_TilemapGetY);
LAYER_BUILTIN(F_TilemapGet);
LAYER_BUILTIN(F_TilemapGetAtPixel);
LAYER_BUILTIN(F_TilemapGetCellXAtPixel);
LAYER_BUILTIN(F_TilemapGetCellYAtPixel);
LAYER_BUILTIN(F_TilemapClear);
LAYER_BUILTIN(F_DrawTilemap);
LAYER_BUILTIN(F_DrawTile);
LAYER_BUILTIN(F_TilemapSetGlobalMask);
LAYER_BUILTIN(F_TilemapGetGlobalMask);
LAYER_BUILTIN(F_TilemapSetMask);
LAYER_BUILTIN(F_TilemapGetMask);
LAYER_BUILTIN(F_TilemapGetFrame);
LAYER_BUILTIN(F_TileSetEmpty);
LAYER_BUILTIN(F_TileSetIndex);
LAYER_BUILTIN(F_TileSetFlip);
LAYER_BUILTIN(F_TileSetMirror);
LAYER_BUILTIN(F_TileSetRotate);
LAYER_BUILTIN(F_TileGetEmpty);
LAYER_BUILTIN(F_TileGetIndex);
LAYER_BUILTIN(F_TileGetFlip);
LAYER_BUILTIN(F_TileGetMirror);
LAYER_BUILTIN(F_TileGetRotate);
// Legacy tile elements
LAYER_BUILTIN(F_LayerTileExists);
LAYER_BUILTIN(F_LayerTileCreate);
LAYER_BUILTIN(F_LayerTileDestroy);
LAYER_BUILTIN(F_LayerTileChange);
LAYER_BUILTIN(F_LayerTileXscale);
LAYER_BUILTIN(F_LayerTileYscale);
LAYER_BUILTIN(F_LayerTileBlend);
LAYER_BUILTIN(F_LayerTileAlpha);
LAYER_BUILTIN(F_LayerTileX);
LAYER_BUILTIN(F_LayerTileY);
LAYER_BUILTIN(F_LayerTileRegion);
LAYER_BUILTIN(F_LayerTileVisible);
LAYER_BUILTIN(F_LayerTileGetSprite);
LAYER_BUILTIN(F_LayerTileGetXscale);
LAYER_BUILTIN(F_LayerTileGetYscale);
LAYER_BUILTIN(F_LayerTileGetBlend);
LAYER_BUILTIN(F_LayerTileGetAlpha);
LAYER_BUILTIN(F_LayerTileGetX);
LAYER_BUILTIN(F_LayerTileGetY);
LAYER_BUILTIN(F_LayerTileGetRegion);
LAYER_BUILTIN(F_LayerTileGetVisible);
// Activation, element moves and the rest
LAYER_BUILTIN(F_LayerInstanceGetInstance);

// Registers the 153 entries, the last family of "Zeko..".
void InitLayerFunctions();
