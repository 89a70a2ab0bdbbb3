// Tile map cells, resizing, the program-wide mask and the pixel-to-cell
// mapping.
#include "engine/room/tilemaps.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

#include "engine/data/background.h"
#include "engine/room/layers.h"

namespace {

// Keeps each map's cell buffer in step with its width and height, and answers questions about
// cells, indices and positions. Allocating and resizing check the size before they touch the map,
// so a refused size leaves it as it was. Cells lie row by row, which the resize copy and the cell
// access both rely on. The one shared state is the global mask, which the index check combines
// with the map's own mask.
struct TilemapState {
    uint32_t globalMask = kTileDefaultMask;
};

// Built on the first call, so the mask has its default even if asked for during static
// initialisation.
TilemapState& State() {
    static TilemapState state;
    return state;
}

// The product is taken in 64 bits: 65536 x 65536 would not fit in 32. 8192 x 8192 is exactly the
// cap and passes.
bool SizeAllowed(int32_t width, int32_t height) {
    return width >= 0 && height >= 0 && int64_t{width} * height <= kTilemapMaxCells;
}

}  // namespace

uint32_t Tilemap_GetGlobalMask() {
    return State().globalMask;
}

void Tilemap_SetGlobalMask(uint32_t mask) {
    State().globalMask = mask;
}

CBackground* Tilemap_Tileset(const CLayerTilemapElement* map) {
    return map && Background_Exists(map->m_tileset) ? Background_Data(map->m_tileset) : nullptr;
}

bool Tilemap_Allocate(CLayerTilemapElement* map, int32_t width, int32_t height) {
    if (!map || !SizeAllowed(width, height)) return false;
    // Earlier contents are discarded even when the size stays the same.
    map->m_cells.assign(static_cast<size_t>(int64_t{width} * height), 0u);
    map->m_width = width;
    map->m_height = height;
    return true;
}

bool Tilemap_Resize(CLayerTilemapElement* map, int32_t width, int32_t height) {
    if (!map) return false;
    // Tested before sizes are raised to 1, so a 0 x 0 map asked for 0 x 0 stays empty.
    if (width == map->m_width && height == map->m_height) return true;
    width = std::max(width, 1);
    height = std::max(height, 1);
    if (!SizeAllowed(width, height)) return false;
    // A new buffer is needed because a width change moves every row after the first: from 3 to 5
    // columns, row 1 moves from offset 3 to 5.
    std::vector<uint32_t> cells(static_cast<size_t>(int64_t{width} * height), 0u);
    // A map whose buffer does not match its size (never expected) keeps
    // only the rows its buffer holds.
    const int64_t oldWidth = map->m_width;
    // An incomplete last row is dropped: 10 cells at width 4 hold 2 rows. Width 0 must not reach
    // the division.
    const int64_t rowsHeld = oldWidth > 0 ? static_cast<int64_t>(map->m_cells.size()) / oldWidth : 0;
    const int64_t rows = std::min<int64_t>({rowsHeld, map->m_height, height});
    const int64_t columns = std::min<int64_t>(oldWidth, width);
    for (int64_t r = 0; r < rows; ++r) {
        const auto from = map->m_cells.begin() + static_cast<ptrdiff_t>(r * oldWidth);
        std::copy(from, from + static_cast<ptrdiff_t>(columns),
                  cells.begin() + static_cast<ptrdiff_t>(r * width));
    }
    map->m_cells = std::move(cells);
    map->m_width = width;
    map->m_height = height;
    return true;
}

// The pointer leads into the map's buffer, so it must not be kept across Tilemap_Allocate or
// Tilemap_Resize.
uint32_t* Tilemap_Cell(CLayerTilemapElement* map, int32_t cx, int32_t cy) {
    if (!map || cx < 0 || cy < 0 || cx >= map->m_width || cy >= map->m_height) return nullptr;
    const size_t at = static_cast<size_t>(int64_t{cy} * map->m_width + cx);
    return at < map->m_cells.size() ? &map->m_cells[at] : nullptr;
}

void Tilemap_Fill(CLayerTilemapElement* map, uint32_t word) {
    if (map) std::fill(map->m_cells.begin(), map->m_cells.end(), word);
}

// The map must not be null, though the set may be. Index 0, the empty tile, fits any set with at
// least one tile.
bool Tilemap_IndexFits(const CLayerTilemapElement* map, const CBackground* set, uint32_t word) {
    const uint32_t index = State().globalMask & map->m_mask & word & kTileIndexMask;
    return set && static_cast<int64_t>(index) < set->m_tileCount;
}

// The outputs are written only on success. For a map at 100, a layer at 20 and tiles 32 wide,
// pixel 200 is 80 into the map, which is column 2.
bool Tilemap_PixelToCell(const CLayerTilemapElement* map, const CLayer* layer,
                         const CBackground* set, float x, float y, int32_t* column, int32_t* row) {
    if (!map || !set || set->m_tileWidth <= 0 || set->m_tileHeight <= 0) return false;
    const float lx = x - map->m_x - (layer ? layer->m_x : 0.0f);
    const float ly = y - map->m_y - (layer ? layer->m_y : 0.0f);
    const auto extent = [](int32_t tile, int32_t cells) {
        return static_cast<float>(int64_t{tile} * cells);
    };
    // Written so that a NaN coordinate fails every test and lies outside.
    if (!(lx >= 0.0f) || !(ly < extent(set->m_tileHeight, map->m_height)) ||
        !(lx < extent(set->m_tileWidth, map->m_width)) || !(ly >= 0.0f))
        return false;
    *column = static_cast<int32_t>(std::floor(lx * (1.0f / static_cast<float>(set->m_tileWidth))));
    *row = static_cast<int32_t>(std::floor(ly * (1.0f / static_cast<float>(set->m_tileHeight))));
    return true;
}
