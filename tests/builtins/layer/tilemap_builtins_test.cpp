// Tile map, tile data and tile element built-ins on a room of their own:
// tile words, cells by index and by pixel, resizing, masks, the tile-set
// index checks, tile elements and the messages of wrong counts and missing
// maps.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/builtins/layer/layer_builtins.h"
#include "engine/data/background.h"
#include "engine/room/layers.h"
#include "engine/room/room.h"
#include "engine/room/run_rooms.h"
#include "engine/room/tilemaps.h"
#include "engine/runtime/console.h"
#include "engine/runtime/ref_array.h"
#include "engine/runtime/rvalue.h"
#include "engine/script/builtin_functions.h"
#include "tests/common/builtin_call.h"
#include "tests/common/error_recording.h"

namespace {

// Four tiles of two frames each (tile 0 is the empty one).
const uint32_t kTileIds[8] = {0, 0, 1, 2, 3, 4, 5, 6};

// Gives each test a current room with one layer, "ground", and one small tile set, then drives the
// built-ins by name as a script would. Results are checked through return values, and failures
// through three separate channels: Errors(), Raised() and the console text caught by Logged(). A
// built-in that moves a message from one channel to another fails these tests even if its return
// value stays the same.
class TilemapBuiltins : public RecordErrorsTest {
protected:
    void SetUp() override {
        RecordErrorsTest::SetUp();
        FreeBuiltinFunctions();
        InitLayerFunctions();
        Layer_InitPools();
        // The global mask outlives a test, and one test changes it, so it is set back both here
        // and in TearDown.
        Tilemap_SetGlobalMask(kTileDefaultMask);
        // The built-ins look up layers and elements in the current room. With none set they
        // quietly return their defaults, and nearly every test would fail.
        RunRooms.current = &room;
        layer = Layer_Create(&room, 0, "ground");
        tileset = Background_AddNew();
        CBackground* set = Background_Data(tileset);
        // Width and height differ so that a swap of the two shows up in the cell arithmetic.
        set->m_tileWidth = 16;
        set->m_tileHeight = 8;
        set->m_columns = 4;
        set->m_framesPerTile = 2;
        // Valid indices are 0 to 3, which makes 4 the first one refused. Four tiles of two frames
        // account for the 8 entries of kTileIds.
        set->m_tileCount = 4;
        set->m_tiles = kTileIds;
        // The expected texts are read from the debug console, so it has to be on. The cast is
        // unchecked and relies on the test program's console being a DummyConsole.
        static_cast<DummyConsole&>(DebugConsole).Enable(true);
    }
    void TearDown() override {
        static_cast<DummyConsole&>(DebugConsole).Enable(false);
        // Runs while the room is still current and the tile set still exists, before either is
        // taken away.
        Layer_DestroyAll(&room);
        // The room is a member of the fixture and dies with it, so a pointer left here would
        // dangle into the next test.
        RunRooms.current = nullptr;
        Background_DeleteAll();
        Tilemap_SetGlobalMask(kTileDefaultMask);
        FreeBuiltinFunctions();
        RecordErrorsTest::TearDown();
    }

    static RValue R(double v) { return RValue::Real(v); }
    // Returns the result as a number. A result left unset becomes -999, which no test expects, so
    // a built-in that forgets to answer cannot pass for one that answers 0 or -1. Use CallBuiltin
    // directly when the result is not a number.
    static double Call(const char* name, std::vector<RValue> args = {}) {
        RValue r = CallBuiltin(name, std::move(args), RValue::Unset());
        const double v = r.Kind() == VALUE_UNSET ? -999.0 : r.val;
        r.Free();
        return v;
    }
    // A 4 x 3 map at (100, 50) on the layer.
    int32_t NewMap(double width = 4, double height = 3) {
        // The sizes are doubles, as a script passes them, so tests can hand in negative, zero and
        // huge values. The id is -1 when no map could be made.
        return static_cast<int32_t>(Call("layer_tilemap_create", {R(layer->m_id), R(100), R(50),
                                                                   R(tileset), R(width), R(height)}));
    }
    // The cast does not check the element's kind, so pass only ids that came from a tile map.
    CLayerTilemapElement* Map(int32_t id) {
        return static_cast<CLayerTilemapElement*>(Layer_FindElement(&room, id));
    }

    CRoom room;
    CLayer* layer = nullptr;
    int32_t tileset = -1;
};

// The cases fix the layout of a tile word: the index in the low 19 bits, then mirror, flip and
// rotate in bits 28, 29 and 30. A switch counts as on only above 0.5, so 0.5 clears mirror while
// 0.6 sets flip. For the negative result, 0xFFFFFFFF loses its low 19 bits and gains 3, giving
// 0xFFF80003, which is -524285 as a signed 32-bit number.
TEST_F(TilemapBuiltins, TileWordsKeepTheirFieldsApart) {
    struct Case {
        const char* name;
        std::vector<double> args;
        double expected;
    } cases[] = {
        {"tile_set_index", {0x30000005, 9}, 0x30000009},
        // Bits of the index above the field reach the flags.
        {"tile_set_index", {0, 0x80000}, 0x80000},
        {"tile_set_empty", {0x3000ABCD}, 0x30000000},
        {"tile_set_mirror", {5, 1}, 0x10000005},
        {"tile_set_mirror", {0x10000005, 0.5}, 5},
        {"tile_set_flip", {5, 0.6}, 0x20000005},
        {"tile_set_rotate", {5, 1}, 0x40000005},
        // Bit 31 set: the word comes back as a negative number.
        {"tile_set_index", {4294967295.0, 3}, -524285},
        {"tile_get_index", {0x7008FFFF}, 0xFFFF},
        {"tile_get_empty", {0x80000}, 1},
        {"tile_get_empty", {0x70000001}, 0},
        {"tile_get_mirror", {0x10000000}, 1},
        {"tile_get_flip", {0x10000000}, 0},
        {"tile_get_flip", {0x20000000}, 1},
        {"tile_get_rotate", {0x40000000}, 1},
    };
    for (const Case& c : cases) {
        std::vector<RValue> args;
        for (const double a : c.args) args.push_back(R(a));
        EXPECT_EQ(Call(c.name, args), c.expected) << c.name << " " << c.args[0];
    }
    // One argument too many gives -1. The message names the function differently from the script
    // name, and the test holds it to that text.
    EXPECT_EQ(Call("tile_get_index", {R(1), R(2)}), -1);
    EXPECT_EQ(Errors(), "");
    EXPECT_TRUE(Raised("tilemap_tile_get_index() - wrong number of arguments"));
}

TEST_F(TilemapBuiltins, AFreshMapIsEmptyAndSetCellsReadBackRaw) {
    const int32_t id = NewMap();
    ASSERT_GE(id, 0);
    EXPECT_EQ(Call("layer_tilemap_exists", {R(layer->m_id), R(id)}), 1);
    EXPECT_EQ(Call("tilemap_get_width", {R(id)}), 4);
    EXPECT_EQ(Call("tilemap_get_height", {R(id)}), 3);
    // 2147483647 is 0x7FFFFFFF, every bit except 31. A new map and the global setting start with
    // the same mask.
    EXPECT_EQ(Call("tilemap_get_mask", {R(id)}), 2147483647.0);
    EXPECT_EQ(Call("tilemap_get_global_mask"), 2147483647.0);
    EXPECT_EQ(Call("tilemap_get", {R(id), R(3), R(2)}), 0);
    EXPECT_EQ(Call("tilemap_get_tile_width", {R(id)}), 16);
    EXPECT_EQ(Call("tilemap_get_tile_height", {R(id)}), 8);
    EXPECT_EQ(Call("tilemap_get_frame", {R(id)}), 0);
    // Only y is moved, so x must still be the 100 given at creation.
    Call("tilemap_y", {R(id), R(-7.5)});
    EXPECT_EQ(Call("tilemap_get_y", {R(id)}), -7.5);
    EXPECT_EQ(Call("tilemap_get_x", {R(id)}), 100);

    // The word has bit 31 set, outside the default mask, and still reads back whole as 0x90000003.
    // Masks take part in the index check but do not alter what is stored, and the value returns as
    // a positive number, unlike the result of tile_set_index.
    EXPECT_EQ(Call("tilemap_set", {R(id), R(0x90000003u), R(3), R(2)}), 1);
    EXPECT_EQ(Call("tilemap_get", {R(id), R(3), R(2)}), 2415919107.0);
    // Outside the map: nothing stored, -1 read, no message.
    for (const auto& [cx, cy] : std::vector<std::pair<int, int>>{{-1, 0}, {4, 0}, {0, 3}, {0, -1}}) {
        EXPECT_EQ(Call("tilemap_set", {R(id), R(1), R(cx), R(cy)}), 0);
        EXPECT_EQ(Call("tilemap_get", {R(id), R(cx), R(cy)}), -1);
    }
    EXPECT_EQ(Errors(), "");
    EXPECT_FALSE(Raised(""));
}

TEST_F(TilemapBuiltins, SettersRefuseIndicesPastTheTileSet) {
    const int32_t id = NewMap();
    std::string log = Logged([&] {
        // The set has four tiles, so 4 is one past the last index. The pixel in the next call is
        // the map's top left corner, which leaves the index as the only ground for refusal.
        EXPECT_EQ(Call("tilemap_set", {R(id), R(4), R(0), R(0)}), 0);
        EXPECT_EQ(Call("tilemap_set_at_pixel", {R(id), R(4), R(100), R(50)}), 0);
        // No mask in draw_tile's check: bit 31 does not hide the index.
        EXPECT_EQ(Call("draw_tile", {R(tileset), R(0x80000004u), R(0), R(0), R(0)}), -1);
    });
    // The texts are compared whole and in call order, including "size" in the first and "count" in
    // the other two.
    EXPECT_EQ(log,
              "tilemap_set() - tile index outside tile set size\n"
              "tilemap_set_at_pixel() - tile index outside tile set count\n"
              "draw_tile() - tile index outside tile set count\n");
    // The refusals must leave the cell untouched.
    EXPECT_EQ(Call("tilemap_get", {R(id), R(0), R(0)}), 0);

    // The masks apply to the check: with the index masked away any word fits.
    Call("tilemap_set_global_mask", {R(0x7FF80000)});
    // 0x7FFFF & 0x7FF80000 is 0, a valid index, so the word passes the check.
    EXPECT_EQ(Call("tilemap_set", {R(id), R(0x7FFFF), R(0), R(0)}), 1);
    // Puts the global mask back so that the map's own mask is the only restriction in the next
    // step.
    Call("tilemap_set_global_mask", {R(kTileDefaultMask)});
    Call("tilemap_set_mask", {R(id), R(0x3)});
    EXPECT_EQ(Call("tilemap_get_mask", {R(id)}), 3);
    // 7 & 3 is 3, the last valid index. Without the map's mask 7 would be refused.
    EXPECT_EQ(Call("tilemap_set", {R(id), R(0x7), R(1), R(0)}), 1);

    // Without its tile set a map takes any index.
    Call("tilemap_tileset", {R(id), R(99)});
    EXPECT_EQ(Call("tilemap_get_tileset", {R(id)}), 99);
    EXPECT_EQ(Call("tilemap_set", {R(id), R(0x7FFFF), R(2), R(0)}), 1);
    // The map stores index 99 without complaint, but the tile size comes from the tile set itself,
    // so this is where its absence is reported.
    EXPECT_EQ(Call("tilemap_get_tile_width", {R(id)}), -1);
    EXPECT_TRUE(Raised("tilemap_get_tile_width() - could not find tileset for this map"));
}

TEST_F(TilemapBuiltins, PixelsMapToCellsInsideTheMapOnly) {
    const int32_t id = NewMap();  // 64 x 24 pixels from (100, 50)
    // The map now covers x from 110 up to 174 and y from 50 up to 74, with the far edges excluded.
    layer->m_x = 10;              // the layer's offset moves the map
    struct Case {
        double x, y;
        double column, row;
    } cases[] = {
        {110, 60, 0, 1},       // lx = 0 is column 0
        {173.9, 73.9, 3, 2},   // the last pixel
        {174, 60, -1, -1},     // right edge: outside
        {120, 74, -1, -1},     // bottom edge: outside
        {109, 60, -1, -1},     // left of the map
        {120, 49, -1, -1},     // above it, though the column would fit
    };
    for (const Case& c : cases) {
        // Both queries need the whole point inside the map: if either coordinate is out, column
        // and row are both -1. For (110, 60) the local point is (0, 10), and 10 / 8 gives row 1.
        const double column = Call("tilemap_get_cell_x_at_pixel", {R(id), R(c.x), R(c.y)});
        EXPECT_EQ(column, c.column) << c.x << "," << c.y;
        EXPECT_EQ(Call("tilemap_get_cell_y_at_pixel", {R(id), R(c.x), R(c.y)}), c.row);
    }
    // The local point is (40, 20): 40 / 16 is column 2 and 20 / 8 is row 2, the cell read back
    // next.
    EXPECT_EQ(Call("tilemap_set_at_pixel", {R(id), R(2), R(150), R(70)}), 1);
    EXPECT_EQ(Call("tilemap_get", {R(id), R(2), R(2)}), 2);
    EXPECT_EQ(Call("tilemap_get_at_pixel", {R(id), R(150), R(70)}), 2);
    // Not-a-number has to be turned away before any conversion to a cell index, since converting
    // it to an integer is undefined in C++.
    EXPECT_EQ(Call("tilemap_get_at_pixel", {R(id), R(std::nan("")), R(70)}), -1);
    EXPECT_EQ(Call("tilemap_set_at_pixel", {R(id), R(2), R(0), R(0)}), 0);
    EXPECT_EQ(Errors(), "");
}

TEST_F(TilemapBuiltins, ResizingKeepsCellsWhereTheyWere) {
    const int32_t id = NewMap(3, 2);
    // Each row is filled with 1, 2, 3, so a cell that lands in the wrong column after a resize is
    // visible.
    for (int cy = 0; cy < 2; ++cy)
        for (int cx = 0; cx < 3; ++cx) Call("tilemap_set", {R(id), R(1 + cx), R(cx), R(cy)});
    Call("tilemap_set_width", {R(id), R(5)});
    Call("tilemap_set_height", {R(id), R(3)});
    // Cells are stored row by row, so a new width moves every row after the first. Going from 3 to
    // 5 columns pads each row with two zeros, and the added third row is all zeros.
    EXPECT_EQ(Map(id)->m_cells,
              (std::vector<uint32_t>{1, 2, 3, 0, 0, 1, 2, 3, 0, 0, 0, 0, 0, 0, 0}));
    // A negative width is raised to 1. Only column 0 of the three rows survives: 1, 1 and the 0 of
    // the added row.
    Call("tilemap_set_width", {R(id), R(-4)});
    EXPECT_EQ(Call("tilemap_get_width", {R(id)}), 1);
    EXPECT_EQ(Map(id)->m_cells, (std::vector<uint32_t>{1, 1, 0}));
    // Past the cap: the map stays as it is.
    Call("tilemap_set_width", {R(id), R(2147483647)});
    EXPECT_EQ(Call("tilemap_get_width", {R(id)}), 1);

    // Clearing writes the given word into every cell rather than emptying them.
    Call("tilemap_clear", {R(id), R(3)});
    EXPECT_EQ(Map(id)->m_cells, (std::vector<uint32_t>{3, 3, 3}));
}

TEST_F(TilemapBuiltins, SizesThatCannotBeHeldMakeNoMap) {
    // 70000 * 70000 is 4,900,000,000. Taken in 32 bits it would wrap to 605,032,704 and look like
    // an ordinary cell count, so the size must be judged before it wraps.
    EXPECT_EQ(NewMap(70000, 70000), -1);
    EXPECT_EQ(Layer_PoolFree(LAYER_ELEMENT_TILEMAP) > 0, true);
    // Negative sizes become 1, but an exact 0 by 0 is kept as it is, which makes the empty map
    // below possible.
    const int32_t negative = NewMap(-3, 2);
    EXPECT_EQ(Call("tilemap_get_width", {R(negative)}), 1);
    // A 0 by 0 map has no cells to read or write.
    const int32_t empty = NewMap(0, 0);
    std::string log =
        Logged([&] { EXPECT_EQ(Call("tilemap_set", {R(empty), R(1), R(0), R(0)}), 0); });
    EXPECT_EQ(log, "tilemap_set() - tilemap is 0 by 0, not setting anything\n");
    EXPECT_EQ(Call("tilemap_get", {R(empty), R(0), R(0)}), -1);
    // Writing to an empty map only logs a line, while reading from it raises this message.
    EXPECT_TRUE(Raised("tilemap_get() - tilemap element corrupted"));
    Call("tilemap_get_at_pixel", {R(empty), R(100), R(50)});
    EXPECT_TRUE(Raised("tilemap_get_at_pixel() - tilemap element corrupted"));
}

TEST_F(TilemapBuiltins, MissingMapsAndWrongCountsSayWhich) {
    const std::string log = Logged([&] {
        EXPECT_EQ(Call("tilemap_get_frame", {R(12345)}), -1);
        EXPECT_EQ(Call("tilemap_set", {R(12345), R(1), R(0), R(0)}), 0);
        // The first argument of draw_tile is a tile set, yet its message speaks of a tilemap.
        EXPECT_EQ(Call("draw_tile", {R(77), R(1), R(0), R(0), R(0)}), -1);
        EXPECT_EQ(Call("layer_tilemap_create", {R(-5), R(0), R(0), R(0), R(1), R(1)}), -1);
        EXPECT_EQ(Call("tilemap_get_x", {R(12345)}), -1);  // silent
    });
    EXPECT_EQ(log,
              "tilemap_get_frame() - couldn't find specified tilemap\n"
              "tilemap_set() - couldn't find specified tilemap\n"
              "draw_tile() - couldn't find specified tilemap\n"
              "layer_tilemap_create() - could not find specified layer in current room\n");
    // Without a room every one keeps its default, silently.
    RunRooms.current = nullptr;
    EXPECT_EQ(Logged([&] {
                  EXPECT_EQ(Call("tilemap_get_frame", {R(12345)}), -1);
                  EXPECT_EQ(Call("tilemap_set", {R(12345), R(1), R(0), R(0)}), 0);
              }),
              "");
    // Restored so that the wrong-count checks below run with a room, and not by way of the silent
    // path.
    RunRooms.current = &room;
    // The fallback differs by function: 0 for tilemap_set, layer_tile_get_x and layer_tile_exists,
    // but -1 for layer_tilemap_get_id.
    EXPECT_EQ(Call("tilemap_set", {R(1), R(2)}), 0);
    EXPECT_TRUE(Raised("tilemap_set() - wrong number of arguments\n"));
    EXPECT_EQ(Call("layer_tilemap_get_id"), -1);
    EXPECT_TRUE(Raised("layer_tilemap_get_id() - wrong number of arguments"));
    EXPECT_EQ(Call("layer_tile_get_x", {R(1), R(2)}), 0);
    EXPECT_TRUE(Raised("\"layer_tile_get_x\"() - wrong number of arguments"));
    EXPECT_EQ(Call("layer_tile_exists"), 0);
    EXPECT_TRUE(Raised("layer_tile_exists() - takes one or two parameters"));
}

TEST_F(TilemapBuiltins, GetIdFindsTheMapNamedLikeItsLayer) {
    const int32_t unnamed = NewMap();
    // Fails because the only map has no name, not because of the capitals: the lookup below
    // ignores case.
    EXPECT_EQ(Call("layer_tilemap_get_id", {RValue::Text("GROUND")}), -1);
    // Built by hand because layer_tilemap_create has no argument for a name. The name is set
    // before the element joins the layer.
    auto* named = static_cast<CLayerTilemapElement*>(Layer_NewElement(LAYER_ELEMENT_TILEMAP));
    named->m_name = "Ground";
    const int32_t id = Layer_AddElement(&room, layer, named, false);
    EXPECT_EQ(Call("layer_tilemap_get_id", {RValue::Text("ground")}), id);
    Call("layer_tilemap_destroy", {R(unnamed)});
    EXPECT_EQ(Call("layer_tilemap_exists", {R(layer->m_id), R(unnamed)}), 0);
}

TEST_F(TilemapBuiltins, TilemapDestroyLeavesOtherKindsOfElement) {
    const double tile =
        Call("layer_tile_create", {R(layer->m_id), R(0), R(0), R(7), R(0), R(0), R(8), R(8)});
    const int32_t map = NewMap();
    ASSERT_GE(tile, 0);
    // The id exists but belongs to a tile, so the call must check the kind and refuse instead of
    // removing whatever it finds.
    EXPECT_EQ(Call("layer_tilemap_destroy", {R(tile)}), -1);
    EXPECT_EQ(Call("layer_tile_exists", {R(layer->m_id), R(tile)}), 1);
    Call("layer_tilemap_destroy", {R(map)});
    EXPECT_EQ(Call("layer_tilemap_exists", {R(layer->m_id), R(map)}), 0);
    EXPECT_EQ(Call("layer_tile_exists", {R(layer->m_id), R(tile)}), 1);
}

TEST_F(TilemapBuiltins, TileElementsKeepTheirFields) {
    const double id = Call("layer_tile_create",
                           {R(layer->m_id), R(4), R(5), R(7), R(1), R(2), R(30), R(40)});
    ASSERT_GE(id, 0);
    EXPECT_EQ(Call("layer_tile_get_visible", {R(id)}), 1);
    EXPECT_EQ(Call("layer_tile_get_sprite", {R(id)}), 7);
    // The default blend is 0xFFFFFFFF and has to come back unsigned; read as signed it would be
    // -1.
    EXPECT_EQ(Call("layer_tile_get_blend", {R(id)}), 4294967295.0);
    // The fraction is cut off, not rounded: 255.7 becomes 255, not 256.
    Call("layer_tile_blend", {R(id), R(255.7)});
    EXPECT_EQ(Call("layer_tile_get_blend", {R(id)}), 255);
    // Any ordinary value other than zero shows the tile, even 0.1. This is not the above-0.5 rule
    // of the tile word switches, and not-a-number hides it.
    Call("layer_tile_visible", {R(id), R(0.1)});
    EXPECT_EQ(Call("layer_tile_get_visible", {R(id)}), 1);
    Call("layer_tile_visible", {R(id), R(std::nan(""))});
    EXPECT_EQ(Call("layer_tile_get_visible", {R(id)}), 0);
    Call("layer_tile_x", {R(id), R(-3.5)});
    EXPECT_EQ(Call("layer_tile_get_x", {R(id)}), -3.5);
    Call("layer_tile_region", {R(id), R(8), R(9), R(10), R(11)});
    // Calls the built-in directly because the result is an array, which Call cannot return.
    RValue region = CallBuiltin("layer_tile_get_region", {R(id)});
    ASSERT_TRUE(region.IsArray());
    std::vector<double> got;
    // The numbers are copied out before region.Free() so that the comparison does not touch the
    // released array.
    for (int i = 0; i < 4; ++i) got.push_back(GetArrayElementRef(&region, i)->val);
    region.Free();
    EXPECT_EQ(got, (std::vector<double>{8, 9, 10, 11}));

    // Another kind of element is not a tile, but exists with one argument.
    const int32_t map = NewMap();
    // On an element that is not a tile each getter has its own fallback: -1 for the region, 1 for
    // the scale and 0 for alpha.
    EXPECT_EQ(Call("layer_tile_get_region", {R(map)}), -1);
    EXPECT_EQ(Call("layer_tile_get_xscale", {R(map)}), 1);
    EXPECT_EQ(Call("layer_tile_get_alpha", {R(map)}), 0);
    EXPECT_EQ(Call("layer_tile_exists", {R(map)}), 1);
    // With a layer given, the element must also be a tile, so the map that passed with one
    // argument fails here.
    EXPECT_EQ(Call("layer_tile_exists", {R(layer->m_id), R(map)}), 0);
    EXPECT_EQ(Call("layer_tile_exists", {R(layer->m_id), R(id)}), 1);
    Call("layer_tile_destroy", {R(id)});
    EXPECT_EQ(Call("layer_tile_exists", {R(id)}), 0);
    EXPECT_EQ(Errors(), "");
}

}  // namespace
