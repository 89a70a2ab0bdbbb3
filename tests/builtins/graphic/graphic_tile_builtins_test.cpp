// Tile built-ins on the current room's legacy tiles: ids continuing the
// run's counter, getters and setters with the missing-tile report, the depth
// layers (exact depths, the nearest tile under a point, edges), the id
// lists, and an added tile drawn by the room.
#include <gtest/gtest.h>

#include <vector>

#include "engine/builtins/graphic/graphic_builtins.h"
#include "engine/data/background.h"
#include "engine/graphics/display_state.h"
#include "engine/graphics/matrices.h"
#include "engine/graphics/render_state_frontend.h"
#include "engine/graphics/surfaces.h"
#include "engine/graphics/view_table.h"
#include "engine/room/room.h"
#include "engine/room/room_draw.h"
#include "engine/room/room_table.h"
#include "engine/room/run_rooms.h"
#include "engine/runtime/ref_array.h"
#include "tests/common/builtin_call.h"
#include "tests/common/graphics_fixture.h"
#include "tests/common/pixel_colours.h"

namespace {

// Runs the tile built-ins by name against a room that the fixture owns and makes current, then
// checks the tiles through the getters, the id lists or the pixels DrawRoom leaves. Add puts down
// a tile cut from a plain yellow background and returns its id, which the later calls take. Tiles
// are picked either by id or by depth, and depth calls reach the tiles whose depth matches
// exactly. A missing tile or background raises an error, whereas a search that finds nothing just
// answers -1.
class TileBuiltins : public PixelTest {
protected:
    void SetUp() override {
        PixelTest::SetUp();
        FreeBuiltinFunctions();
        InitGraphicFunctions();
        GR_Surface_Reset();
        DisplayState = CDisplayState{};
        GR_Texture_Set_Interpolation(false);
        // The counter outlives a test, so without this the expected ids would depend on which
        // tests ran before; the first tile now gets 10000001.
        Room_SetLastTileId(10000000);
        room.m_width = room.m_height = kSize;
        room.m_colour = 0;
        room.m_showColour = true;
        RunRooms.current = &room;
        background = Background_AddNew();
        Background_Data(background)->CreateColour(32, 32, kYellow, true);
    }
    void TearDown() override {
        // The current room is a member of this fixture, so the pointer is cleared before the
        // object goes away.
        RunRooms.current = nullptr;
        GR_Surface_Reset();
        FreeBuiltinFunctions();
        PixelTest::TearDown();
    }
    // Gives the val field only, so results that may be undefined are checked through CallBuiltin
    // and Kind instead.
    double Call(const char* name, std::vector<RValue> args = {}) {
        return CallBuiltin(name, std::move(args)).val;
    }
    double Add(double x, double y, double depth, double w = 16, double h = 16) {
        return Call("tile_add", {N(background), N(0), N(0), N(w), N(h), N(x), N(y), N(depth)});
    }
    static std::vector<double> Reals(const RValue& array) {
        std::vector<double> out;
        if (!array.IsArray()) return out;
        for (int32_t i = 0; i < array.pArray->m_Rows[0].m_Length; ++i)
            out.push_back(array.pArray->m_Rows[0].m_Elements[i].val);
        return out;
    }

    CRoom room;
    int32_t background = -1;
};

TEST_F(TileBuiltins, IdsContinueTheRunsCounterAndNeverRepeat) {
    const double a = Add(0, 0, 10);
    const double b = Add(0, 0, 10);
    EXPECT_EQ(a, 10000001);
    EXPECT_EQ(b, 10000002);
    CallBuiltin("tile_delete", {N(b)});
    // The deleted 10000002 is not handed out again.
    EXPECT_EQ(Add(0, 0, 10), 10000003);
    EXPECT_EQ(Call("tile_add", {N(999), N(0), N(0), N(1), N(1), N(0), N(0), N(0)}), -1);
    EXPECT_TRUE(Raised("Background does not exist."));
    EXPECT_EQ(Call("tile_get_count"), 2);
    // Two tiles remain, the first and third added, at positions 0 and 1; -1 and 2 lie just outside
    // and give -1.
    EXPECT_EQ(Call("tile_get_id", {N(1)}), 10000003);
    EXPECT_EQ(Call("tile_get_id", {N(-1)}), -1);
    EXPECT_EQ(Call("tile_get_id", {N(2)}), -1);
}

TEST_F(TileBuiltins, GettersAndSettersAndTheMissingTile) {
    const double t = Add(5, 6, 100);
    EXPECT_EQ(Call("tile_get_blend", {N(t)}), 0xFFFFFF);
    EXPECT_EQ(Call("tile_get_alpha", {N(t)}), 1);
    EXPECT_EQ(Call("tile_get_visible", {N(t)}), 1);
    CallBuiltin("tile_set_position", {N(t), N(7), N(8)});
    CallBuiltin("tile_set_region", {N(t), N(1), N(2), N(3), N(4)});
    CallBuiltin("tile_set_scale", {N(t), N(-2), N(0.5)});
    CallBuiltin("tile_set_depth", {N(t), N(50)});
    CallBuiltin("tile_set_background", {N(t), N(77)});  // not tested
    const std::vector<std::pair<const char*, double>> want = {
        {"tile_get_x", 7},          {"tile_get_y", 8},        {"tile_get_left", 1},
        {"tile_get_top", 2},        {"tile_get_width", 3},    {"tile_get_height", 4},
        {"tile_get_xscale", -2},    {"tile_get_yscale", 0.5}, {"tile_get_depth", 50},
        {"tile_get_background", 77}};
    for (const auto& [name, value] : want) EXPECT_EQ(Call(name, {N(t)}), value) << name;
    EXPECT_FALSE(Error_Occurred());

    CallBuiltin("tile_delete", {N(t)});
    EXPECT_EQ(Call("tile_exists", {N(t)}), 0);
    // A getter on a missing tile both answers 0 and raises the error, so a 0 alone does not tell
    // the two cases apart.
    EXPECT_EQ(Call("tile_get_depth", {N(t)}), 0);
    EXPECT_TRUE(Raised("Tile does not exist."));
    CallBuiltin("tile_set_alpha", {N(t), N(0.5)});
    EXPECT_TRUE(Raised("Tile does not exist."));
}

TEST_F(TileBuiltins, LayersSelectExactDepthsAndFindTheNearestTile) {
    const double wide = Add(0, 0, 1000, 40, 40);
    const double small = Add(10, 10, 1000, 10, 10);
    // 1000.5 has an exact float form, so the depth can be matched by equality, and half a unit is
    // enough to make another layer.
    const double other = Add(0, 0, 1000.5f, 40, 40);
    // (14, 14): inside both; the small one's centre is nearer.
    EXPECT_EQ(Call("tile_layer_find", {N(1000), N(14), N(14)}), small);
    // The small tile covers 10 to 19, so (20, 20) lies in the wide one alone.
    EXPECT_EQ(Call("tile_layer_find", {N(1000), N(20), N(20)}), wide);
    // Left and top edges inside, right and bottom outside.
    EXPECT_EQ(Call("tile_layer_find", {N(1000), N(0), N(0)}), wide);
    EXPECT_EQ(Call("tile_layer_find", {N(1000), N(40), N(5)}), -1);
    // A negative scale reaches to the left of x.
    CallBuiltin("tile_set_scale", {N(other), N(-1), N(1)});
    // Mirrored, the 40-wide tile covers x from -40 up to 0, so -20 is inside.
    EXPECT_EQ(Call("tile_layer_find", {N(1000.5f), N(-20), N(5)}), other);

    CallBuiltin("tile_layer_hide", {N(1000)});
    EXPECT_EQ(Call("tile_get_visible", {N(wide)}), 0);
    EXPECT_EQ(Call("tile_get_visible", {N(other)}), 1);
    CallBuiltin("tile_layer_shift", {N(1000), N(5), N(-5)});
    EXPECT_EQ(Call("tile_get_x", {N(small)}), 15);
    EXPECT_EQ(Call("tile_get_x", {N(other)}), 0);  // another depth stays
    // After the shift the small tile starts at (15, 5) and the wide one at (5, -5). Both cover
    // (16, 10) and both go, though hidden: unlike tile_layer_find, this call is not limited to the
    // nearest.
    CallBuiltin("tile_layer_delete_at", {N(1000), N(16), N(10)});
    EXPECT_EQ(Call("tile_exists", {N(small)}), 0);
    EXPECT_EQ(Call("tile_exists", {N(wide)}), 0);
    EXPECT_EQ(Reals(CallBuiltin("tile_get_ids")), std::vector<double>{other});
    // With tiles in the room but none at this depth the answer is an array holding one 0; once the
    // room has no tiles it is undefined, as checked below.
    EXPECT_EQ(Reals(CallBuiltin("tile_get_ids_at_depth", {N(3)})), std::vector<double>{0});
    CallBuiltin("tile_layer_depth", {N(1000.5f), N(3)});
    EXPECT_EQ(Reals(CallBuiltin("tile_get_ids_at_depth", {N(3)})), std::vector<double>{other});
    CallBuiltin("tile_layer_delete", {N(3)});
    EXPECT_EQ(Call("tile_get_count"), 0);
    EXPECT_EQ(CallBuiltin("tile_get_ids_at_depth", {N(3)}).Kind(), VALUE_UNDEFINED);
    EXPECT_EQ(CallBuiltin("tile_get_ids").Kind(), VALUE_UNDEFINED);
}

TEST_F(TileBuiltins, AnAddedTileIsDrawnByTheRoomAndAHiddenOneIsNot) {
    ViewTable.appSurfaceInUse = true;
    const double t = Add(8, 8, 0);
    // Green over the yellow image multiplies to pure green, as yellow has full green and no blue.
    CallBuiltin("tile_set_blend", {N(t), N(0x00FF00)});
    // A tile at half its alpha over the black room.
    const double faded = Add(40, 40, 0);
    CallBuiltin("tile_set_alpha", {N(faded), N(0.5)});
    GR_D3D_Clear(kBlack, 0, 7, 1.0f);
    DrawRoom();
    std::vector<uint8_t> screen = Screen();
    // Half of 255 gives 0x80 in red and green. The alpha is blended too: 0.5 x 0.5 + 0.5 x 1 =
    // 0.75, about 191 or 0xBF.
    EXPECT_TRUE(Near(screen, kSize, 44, 44, 0xBF008080u));  // half of yellow
    EXPECT_TRUE(Near(screen, kSize, 8, 8, kGreen));
    // A 16-wide tile at 8 ends at pixel 23; 24 is the first one outside.
    EXPECT_TRUE(Near(screen, kSize, 23, 23, kGreen));
    EXPECT_TRUE(Near(screen, kSize, 24, 24, kBlack));
    CallBuiltin("tile_layer_hide", {N(0)});
    GR_D3D_Clear(kBlack, 0, 7, 1.0f);
    DrawRoom();
    screen = Screen();
    EXPECT_TRUE(Near(screen, kSize, 8, 8, kBlack));
}

// Of two tiles whose centres lie equally near, the first added is found;
// deleting keeps the others in their order; tile_get_ids takes no argument.
TEST_F(TileBuiltins, TiesGoToTheFirstTileAndDeletingKeepsTheOrder) {
    const double a = Add(0, 0, 7, 20, 20);
    const double b = Add(0, 0, 7, 20, 20);
    const double c = Add(40, 0, 7);
    const double d = Add(60, 0, 9);
    EXPECT_EQ(Call("tile_layer_find", {N(7), N(5), N(5)}), a);
    CallBuiltin("tile_delete", {N(a)});
    EXPECT_EQ(Call("tile_layer_find", {N(7), N(5), N(5)}), b);
    EXPECT_EQ(Reals(CallBuiltin("tile_get_ids")), (std::vector<double>{b, c, d}));
    // c starts at x = 40 and d lies at another depth, so b alone is hit.
    CallBuiltin("tile_layer_delete_at", {N(7), N(5), N(5)});
    EXPECT_EQ(Reals(CallBuiltin("tile_get_ids")), (std::vector<double>{c, d}));
    const double e = Add(80, 0, 9);
    CallBuiltin("tile_layer_delete", {N(7)});
    EXPECT_EQ(Reals(CallBuiltin("tile_get_ids")), (std::vector<double>{d, e}));
    EXPECT_EQ(Reals(CallBuiltin("tile_get_ids_at_depth", {N(9)})), (std::vector<double>{d, e}));
    EXPECT_FALSE(Error_Occurred());
    // An extra argument is refused and the result stays undefined, although the room still has
    // tiles.
    EXPECT_EQ(CallBuiltin("tile_get_ids", {N(0)}).Kind(), VALUE_UNDEFINED);
    EXPECT_TRUE(Raised("Incorrect argument count"));
}

// The setters' values read back through the getters; a layer shown again is
// visible.
TEST_F(TileBuiltins, SettersReadBackThroughTheGetters) {
    const double t = Add(5, 6, 100);
    EXPECT_EQ(Call("tile_get_xscale", {N(t)}), 1);
    EXPECT_EQ(Call("tile_get_yscale", {N(t)}), 1);
    CallBuiltin("tile_set_blend", {N(t), N(0x123456)});
    // 0.25 is exact in binary, so the value reads back equal whether held as float or double.
    CallBuiltin("tile_set_alpha", {N(t), N(0.25)});
    CallBuiltin("tile_set_visible", {N(t), N(0)});
    EXPECT_EQ(Call("tile_get_blend", {N(t)}), 0x123456);
    EXPECT_EQ(Call("tile_get_alpha", {N(t)}), 0.25);
    EXPECT_EQ(Call("tile_get_visible", {N(t)}), 0);
    // A hidden tile one depth further on shows that tile_layer_show leaves other layers alone.
    const double deeper = Add(5, 6, 101);
    CallBuiltin("tile_set_visible", {N(deeper), N(0)});
    CallBuiltin("tile_layer_show", {N(100)});
    EXPECT_EQ(Call("tile_get_visible", {N(t)}), 1);
    EXPECT_EQ(Call("tile_get_visible", {N(deeper)}), 0);
    EXPECT_FALSE(Error_Occurred());
}

}  // namespace
