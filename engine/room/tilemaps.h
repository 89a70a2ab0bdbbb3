// Tile maps: the tile data word kept in each cell, the program-wide tile
// mask, cell access, resizing, and the mapping from room pixels to cells.
//
// Tile data word: bits 0-18 the tile index into the tile set (0 = empty),
// 19-27 kept as they are, 28 mirror, 29 flip, 30 rotate (a quarter turn
// clockwise after mirror and flip), 31 cleared by the default masks. Cells
// hold the raw word; only drawing and the index checks apply the masks.
#pragma once

#include <cstdint>

class CBackground;
class CLayer;
struct CLayerTilemapElement;

constexpr uint32_t kTileIndexMask = 0x7FFFF;
constexpr uint32_t kTileFlagsMask = 0xFFF80000;
constexpr uint32_t kTileMirror = 0x10000000;
constexpr uint32_t kTileFlip = 0x20000000;
constexpr uint32_t kTileRotate = 0x40000000;
constexpr uint32_t kTileDefaultMask = 0x7FFFFFFF;
// Cells one tile map may hold (1 GiB of words would be far past any room).
constexpr int64_t kTilemapMaxCells = int64_t{1} << 26;

uint32_t Tilemap_GetGlobalMask();
void Tilemap_SetGlobalMask(uint32_t mask);

// The tile set of a map, or null when its background is missing.
CBackground* Tilemap_Tileset(const CLayerTilemapElement* map);

// Gives the map width x height empty cells (no cells for a 0 product).
// False, changing nothing, for a negative size or one over the cap.
bool Tilemap_Allocate(CLayerTilemapElement* map, int32_t width, int32_t height);
// Resizes keeping each cell at its column and row; sizes <= 0 become 1.
// False, changing nothing, for a size over the cap.
bool Tilemap_Resize(CLayerTilemapElement* map, int32_t width, int32_t height);

// The cell at (cx, cy), or null outside the map.
uint32_t* Tilemap_Cell(CLayerTilemapElement* map, int32_t cx, int32_t cy);
void Tilemap_Fill(CLayerTilemapElement* map, uint32_t word);

// Whether the word, masked by the map's and the global mask, names a tile
// the set has.
bool Tilemap_IndexFits(const CLayerTilemapElement* map, const CBackground* set, uint32_t word);

// Column and row of a room pixel, unclamped; false when the pixel lies
// outside the map (the layer's offset is added to the map's position).
bool Tilemap_PixelToCell(const CLayerTilemapElement* map, const CLayer* layer,
                         const CBackground* set, float x, float y, int32_t* column, int32_t* row);
