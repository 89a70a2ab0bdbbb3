// Legacy tiles of a live room: the tile array the tile_* built-ins edit and
// the depth sort drawing relies on.
#include <algorithm>

#include "engine/room/room.h"
#include "engine/room/room_table.h"

namespace {

struct Box {
    float left, top, right, bottom;
};

// A negative scale puts the far edge left of or above the origin, so min and max reorder the
// edges: x 100, width 16 and xscale -2 give x2 = 68 and a box from 68 to 100.
Box BoxOf(const RoomTile& t) {
    const float x2 = t.x + static_cast<float>(t.width) * t.xscale;
    const float y2 = t.y + static_cast<float>(t.height) * t.yscale;
    return {std::min(t.x, x2), std::min(t.y, y2), std::max(t.x, x2), std::max(t.y, y2)};
}

// Right and bottom are exclusive, so a point on the edge shared by two adjoining tiles belongs to
// just one, and a box of zero extent holds nothing.
bool Holds(const Box& b, float x, float y) {
    return b.left <= x && x < b.right && b.top <= y && y < b.bottom;
}

}  // namespace

int32_t CRoom::AddTileRecord(const RoomTile& tile) {
    m_Tiles.push_back(tile);
    // The stored copy gets a fresh id, replacing whatever id the caller's record carried.
    m_Tiles.back().id = Room_NewTileId();
    m_tileCacheIndex = static_cast<int32_t>(m_Tiles.size()) - 1;
    return m_tileCacheIndex;
}

// Deleting and sorting move tiles without updating m_tileCacheIndex, so both its range and the id
// found there are tested before the linear scan takes over.
int32_t CRoom::FindTileIndex(int32_t id) {
    const auto count = static_cast<int32_t>(m_Tiles.size());
    // The cache is a hint: checked before it is trusted.
    if (m_tileCacheIndex >= 0 && m_tileCacheIndex < count &&
        m_Tiles[static_cast<size_t>(m_tileCacheIndex)].id == id)
        return m_tileCacheIndex;
    for (int32_t i = 0; i < count; ++i) {
        if (m_Tiles[static_cast<size_t>(i)].id == id) {
            m_tileCacheIndex = i;
            return i;
        }
    }
    return -1;
}

void CRoom::DeleteTileAt(int32_t index) {
    if (index < 0 || index >= static_cast<int32_t>(m_Tiles.size())) return;
    m_Tiles.erase(m_Tiles.begin() + index);
    if (m_Tiles.empty()) m_Tiles.shrink_to_fit();
}

void CRoom::SortTiles() {
    const auto deeperLater = [](const RoomTile& a, const RoomTile& b) { return a.depth < b.depth; };
    // Depths 300, 100, 200 contain the rising pair 100, 200 and get sorted to 300, 200, 100; an
    // array already in descending order returns here. The stable sort keeps tiles of equal depth
    // in their existing order.
    if (std::adjacent_find(m_Tiles.begin(), m_Tiles.end(), deeperLater) == m_Tiles.end()) return;
    std::stable_sort(m_Tiles.begin(), m_Tiles.end(),
                     [](const RoomTile& a, const RoomTile& b) { return a.depth > b.depth; });
}

void CRoom::HideTilesAtDepth(float depth) {
    for (RoomTile& t : m_Tiles) {
        if (t.depth == depth) t.visible = false;
    }
}

void CRoom::ShowTilesAtDepth(float depth) {
    for (RoomTile& t : m_Tiles) {
        if (t.depth == depth) t.visible = true;
    }
}

void CRoom::DeleteTilesAtDepth(float depth) {
    std::erase_if(m_Tiles, [depth](const RoomTile& t) { return t.depth == depth; });
    if (m_Tiles.empty()) m_Tiles.shrink_to_fit();
}

void CRoom::ShiftTilesAtDepth(float depth, float dx, float dy) {
    for (RoomTile& t : m_Tiles) {
        if (t.depth != depth) continue;
        t.x += dx;
        t.y += dy;
    }
}

// Among the tiles holding the point, the one with the nearest centre wins. At (10, 10), a box 0 to
// 32 on both axes scores 72 and a box 8 to 16 scores 8, so the smaller is chosen; a tie keeps the
// lower index.
int32_t CRoom::FindTileAt(float depth, float x, float y) {
    int32_t best = -1;
    float bestDistance = 0.0f;
    for (size_t i = 0; i < m_Tiles.size(); ++i) {
        const RoomTile& t = m_Tiles[i];
        const Box b = BoxOf(t);
        if (t.depth != depth || !Holds(b, x, y)) continue;
        const float cx = (b.left + b.right) / 2.0f - x;
        const float cy = (b.top + b.bottom) / 2.0f - y;
        const float distance = cx * cx + cy * cy;
        if (best < 0 || distance < bestDistance) {
            best = static_cast<int32_t>(i);
            bestDistance = distance;
        }
    }
    return best;
}

void CRoom::DeleteTilesAt(float depth, float x, float y) {
    std::erase_if(m_Tiles, [=](const RoomTile& t) {
        return t.depth == depth && Holds(BoxOf(t), x, y);
    });
    if (m_Tiles.empty()) m_Tiles.shrink_to_fit();
}

void CRoom::SetTilesDepth(float depth, float newDepth) {
    for (RoomTile& t : m_Tiles) {
        // Only the depth changes, not the array position, so the descending order may be broken
        // until SortTiles runs again.
        if (t.depth == depth) t.depth = newDepth;
    }
}

void CRoom::ClearTiles() {
    m_Tiles.clear();
    m_Tiles.shrink_to_fit();
    m_tileCacheIndex = -1;
}
