// Legacy tiles of a live room: ids, the depth sort, depth selections and the
// point queries.
#include <gtest/gtest.h>

#include <vector>

#include "engine/room/room.h"

namespace {

// Fields not set here keep RoomTile's defaults, so tests differ only in depth and horizontal
// extent.
RoomTile Tile(float depth, float x = 0, float xscale = 1) {
    RoomTile t;
    t.depth = depth;
    t.x = x;
    t.width = 32;
    t.height = 32;
    t.xscale = xscale;
    return t;
}

// Lists ids in storage order, which makes the result of a sort directly comparable.
std::vector<int32_t> Ids(const CRoom& room) {
    std::vector<int32_t> ids;
    for (const RoomTile& t : room.m_Tiles) ids.push_back(t.id);
    return ids;
}

TEST(RoomTiles, SortPutsDeeperTilesFirstKeepingOrderAtEqualDepth) {
    CRoom room;
    // The returned index is used at once, since sorting moves tiles; the id stays with its tile.
    const int32_t a = room.m_Tiles[static_cast<size_t>(room.AddTileRecord(Tile(5)))].id;
    const int32_t b = room.m_Tiles[static_cast<size_t>(room.AddTileRecord(Tile(10)))].id;
    const int32_t c = room.m_Tiles[static_cast<size_t>(room.AddTileRecord(Tile(5)))].id;
    EXPECT_EQ(c, b + 1);
    room.SortTiles();
    EXPECT_EQ(Ids(room), (std::vector<int32_t>{b, a, c}));
    // Moves b from depth 10 to 1, so the next sort must put it last.
    room.SetTilesDepth(10, 1);
    room.SortTiles();
    EXPECT_EQ(Ids(room), (std::vector<int32_t>{a, c, b}));
}

TEST(RoomTiles, DeletedTileIsNotFoundThroughTheCache) {
    CRoom room;
    const int32_t index = room.AddTileRecord(Tile(0));
    const int32_t id = room.m_Tiles[static_cast<size_t>(index)].id;
    // Looking the id up before deleting gives a stale cached index the chance to show afterwards.
    EXPECT_EQ(room.FindTileIndex(id), index);
    room.DeleteTileAt(index);
    EXPECT_EQ(room.FindTileIndex(id), -1);
    // Zero capacity means the storage itself was released; clear() alone would keep it.
    EXPECT_EQ(room.m_Tiles.capacity(), 0u);
}

TEST(RoomTiles, PointQueriesUseTheOrderedBox) {
    struct Case {
        float x;
        int32_t found;  // index, or -1
    };
    CRoom room;
    room.AddTileRecord(Tile(3, 100, -1));  // covers 68 up to 100
    room.AddTileRecord(Tile(3, 80));       // covers 80 up to 112
    // Covers 60 up to 92, so 67.9 finding nothing proves that depth filters the query.
    room.AddTileRecord(Tile(4, 60));
    // Nearest box centre (84 and 96) wins; on a tie, the earlier tile.
    const std::vector<Case> cases = {
        {67.9f, -1}, {68, 0}, {85, 0}, {90, 0}, {91, 1}, {99.9f, 1}, {111, 1}, {112, -1},
    };
    for (const Case& c : cases) EXPECT_EQ(room.FindTileAt(3, c.x, 1), c.found) << c.x;
    // At 85 both depth 3 tiles overlap and both go; the depth 4 tile there stays.
    room.DeleteTilesAt(3, 85, 1);
    EXPECT_EQ(room.m_Tiles.size(), 1u);
    room.DeleteTilesAtDepth(4);
    EXPECT_EQ(room.m_Tiles.capacity(), 0u);
}

}  // namespace
