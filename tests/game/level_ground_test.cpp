// The ground of a level built at room entry, on the sample board (the test
// game's rm_onslaught_facility): one builder left per floor
// kind (the with reaching tiles whose Create has not run), 6 vertices a tile
// in each model, the wood beside water raised, water hidden not destroyed,
// the block and wall families merged; then the walk-animated floor and the
// towel split under a forced draw.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <deque>
#include <string>
#include <vector>

#include "engine/runtime/instance.h"
#include "engine/runtime/runtime_error.h"
#include "engine/script/compiled_calls.h"
#include "game/game_names.h"
#include "tests/common/build_paths.h"
#include "tests/common/builtin_call.h"
#include "tests/game/game_harness.h"
#include "tests/game/harness_answers.h"

namespace {

class LevelGroundTest : public GameHarness {
public:
    // Played on the sample board: every floor kind and prop round a player at
    // (640, 360) in rm_onslaught_facility of the test game.
    LevelGroundTest() { gameFile = vttest::BoardGameFile(); }

protected:
    void Enter() {
        HarnessAnswers_RecordRendering();
        HarnessAnswers.calls.clear();
        GotoRoom("rm_onslaught_facility");
        StartPlay();
    }
    // Positions written per buffer, in order.
    std::vector<std::string> Positions(double model) const {
        std::vector<std::string> found;
        const std::string prefix = "vertex_position_3d " + std::to_string(int(model)) + " ";
        for (const std::string& c : HarnessAnswers.calls)
            if (c.rfind(prefix, 0) == 0) found.push_back(c.substr(prefix.size()));
        return found;
    }
    void TearDown() override {
        EXPECT_EQ(Errors(), "");
        GameHarness::TearDown();
    }
};

TEST_F(LevelGroundTest, EachFloorKindLeavesOneBuilderHoldingEveryTile) {
    Enter();
    const struct {
        const char* object;
        const char* model;
        size_t tiles;
    } kinds[] = {{"obj_cement", "mod_cement", 6},
                 {"obj_dirt", "mod_dirt_floor", 6},
                 {"obj_grass", "mod_grass_floor", 6},
                 {"obj_sand", "mod_sand_floor", 6},
                 {"obj_snow", "mod_snow_floor", 6},
                 {"obj_wood_varnish_floor", "mod_wood_varnish_floor", 6},
                 {"obj_wood_floor", "mod_wood_floor", 6},
                 {"obj_road", "mod_road_floor", 1},
                 {"obj_heli_pad", "mod_heli_pad", 1},
                 {"obj_metal_mesh", "mod_metal_mesh", 2},
                 {"obj_rock", "mod_rock", 2},
                 {"obj_grass_edge", "mod_grass_edge", 3},
                 {"obj_snow_edge", "mod_snow_edge", 3}};
    for (const auto& k : kinds) {
        SCOPED_TRACE(k.object);
        EXPECT_EQ(Instances(k.object).size(), 1u);
        const double model = GlobalReal(k.model);
        ASSERT_GE(model, 0);
        EXPECT_EQ(Positions(model).size(), 6 * k.tiles);
    }
    // Wood at x 800 beside water at 864 lies at 8; varnished wood at 0.
    for (const std::string& p : Positions(GlobalReal("mod_wood_floor")))
        EXPECT_EQ(p.substr(p.rfind(' ') + 1), "8") << p;
    for (const std::string& p : Positions(GlobalReal("mod_wood_varnish_floor")))
        EXPECT_EQ(p.substr(p.rfind(' ') + 1), "0") << p;
    // The raised kinds keep their translation for the draw.
    EXPECT_EQ(Real(First("obj_rock"), "my_matrix", 14), 31);
    EXPECT_EQ(Real(First("obj_grass_edge"), "my_matrix", 14), 2);
}

// A tile of each kind at (1000, 2000) with scales 2 and 0.5 appends its
// quad of half edge h at its height, texture coordinates to the scales
// (the helicopter pad's 0 to 1), and the builder draws the model with the
// kind's texture, repeated, through its world matrix.
TEST_F(LevelGroundTest, EachKindAppendsItsQuadWithItsHalfEdgeAndTexture) {
    Enter();
    const struct {
        const char* object;
        const char* model;
        const char* texture;
        double half, z, raised;
        bool unitUv;
        void (*draw)(CInstance*, CInstance*);
    } kinds[] = {
        {"obj_cement", "mod_cement", "txt_cement", 32, 0, 0, false, vtl_Object_obj_cement_Draw_0},
        {"obj_dirt", "mod_dirt_floor", "txt_dirt", 32, 0, 0, false, vtl_Object_obj_dirt_Draw_0},
        {"obj_grass", "mod_grass_floor", "txt_grass", 32, 0, 0, false, vtl_Object_obj_grass_Draw_0},
        {"obj_grass_edge", "mod_grass_edge", "txt_grass_edge", 8, 0, 2, false,
         vtl_Object_obj_grass_edge_Draw_0},
        {"obj_heli_pad", "mod_heli_pad", "txt_heli_pad", 64, 0, 2, true,
         vtl_Object_obj_heli_pad_Draw_0},
        {"obj_metal_mesh", "mod_metal_mesh", "txt_metal_mesh", 16, 0, 31, false,
         vtl_Object_obj_metal_mesh_Draw_0},
        {"obj_road", "mod_road_floor", "txt_road", 64, 0, 0, false, vtl_Object_obj_road_Draw_0},
        {"obj_rock", "mod_rock", "txt_rock", 32, 0, 31, false, vtl_Object_obj_rock_Draw_0},
        {"obj_sand", "mod_sand_floor", "txt_sand", 32, 0, 0, false, vtl_Object_obj_sand_Draw_0},
        {"obj_snow", "mod_snow_floor", "txt_snow", 32, 0, 0, false, vtl_Object_obj_snow_Draw_0},
        {"obj_snow_edge", "mod_snow_edge", "txt_snow_edge", 8, 0, 2, false,
         vtl_Object_obj_snow_edge_Draw_0},
        {"obj_wood_floor", "mod_wood_floor", "txt_wood_floor", 32, 8, 0, false,
         vtl_Object_obj_wood_floor_Draw_0},
        {"obj_wood_varnish_floor", "mod_wood_varnish_floor", "txt_wood_varnish", 32, 0, 0, false,
         vtl_Object_obj_wood_varnish_floor_Draw_0},
    };
    auto text = [](std::initializer_list<double> numbers) {
        std::string line;
        for (double n : numbers) {
            char buffer[32];
            std::snprintf(buffer, sizeof buffer, "%s%.12g", line.empty() ? "" : " ", n);
            line += buffer;
        }
        return line;
    };
    for (const auto& k : kinds) {
        SCOPED_TRACE(k.object);
        CInstance* builder = First(k.object);
        ASSERT_NE(builder, nullptr);
        // Placed while the room's model exists: its Create builds nothing.
        CInstance* tile = Create(k.object, 1000, 2000);
        SetVar(tile, "image_xscale", N(2));
        SetVar(tile, "image_yscale", N(0.5));
        SetVar(tile, "z", N(k.z));  // the wood's height, as its build sets it
        RValue model, format, r;
        CallScript(vtl_Script_d3d_model_create_2, tile, tile, model);
        CallScript(vtl_Script_d3d_model_create_format_2, tile, tile, format, N(1), N(1), N(1));
        CallScript(vtl_Script_d3d_model_primitive_begin_2, tile, tile, r, model, format, N(4));
        SetGlobal(k.model, model);
        HarnessAnswers.calls.clear();
        CallBuiltin(bf::event_user, tile, tile, r, N(0));
        CallScript(vtl_Script_d3d_model_primitive_end_2, tile, tile, r, model);
        const double h = k.half, l = 1000 - 2 * h, rt = 1000 + 2 * h, t = 2000 - h / 2,
                     b = 2000 + h / 2;
        const double u = k.unitUv ? 1 : 2, v = k.unitUv ? 1 : 0.5;
        const std::vector<std::string> positions = {text({l, t, k.z}),  text({rt, t, k.z}),
                                                    text({rt, b, k.z}), text({rt, b, k.z}),
                                                    text({l, b, k.z}),  text({l, t, k.z})};
        EXPECT_EQ(Positions(model.val), positions);
        const std::string id = std::to_string(int(model.val)) + " ";
        EXPECT_EQ(
            HarnessAnswers_Calls("vertex_texcoord " + id),
            (std::vector<std::string>{
                "vertex_texcoord " + id + text({0, 0}), "vertex_texcoord " + id + text({u, 0}),
                "vertex_texcoord " + id + text({u, v}), "vertex_texcoord " + id + text({u, v}),
                "vertex_texcoord " + id + text({0, v}), "vertex_texcoord " + id + text({0, 0})}));
        if (k.raised != 0) {
            EXPECT_EQ(Real(tile, "my_matrix", 14), k.raised);
        }
        HarnessAnswers.calls.clear();
        k.draw(builder, builder);
        EXPECT_EQ(
            HarnessAnswers_Calls("vertex_submit"),
            std::vector<std::string>{"vertex_submit " + id + "4 " + text({GlobalReal(k.texture)})});
        EXPECT_EQ(HarnessAnswers_Calls("texture_set_repeat"),
                  (std::vector<std::string>{"texture_set_repeat 1", "texture_set_repeat 0"}));
        EXPECT_EQ(HarnessAnswers_Calls("matrix_set").size(), k.raised != 0 ? 1u : 0u);
        EXPECT_EQ(HarnessAnswers_Calls("d3d_transform_set_identity").size(),
                  k.raised != 0 ? 0u : 1u);
        CallBuiltin(bf::instance_destroy, tile, tile, r);
    }
}

// Water and its edges lie at 7.5, towels at 2, each showing its texture
// once, stretched over the sprite (here scaled by 2 and 0.5); the towel's
// second user event fills the second model.
TEST_F(LevelGroundTest, WaterAndTowelsLieAtTheirHeightsWithTheirTextureOnce) {
    Enter();
    const struct {
        const char* object;
        const char* model;
        double user, z;
    } kinds[] = {
        {"obj_water", "mod_water", 0, 7.5},
        {"obj_water_edge", "mod_water_edge", 0, 7.5},
        {"obj_beach_towel", "mod_beach_towel_1", 0, 2},
        {"obj_beach_towel", "mod_beach_towel_2", 1, 2},
    };
    for (const auto& k : kinds) {
        SCOPED_TRACE(k.model);
        CInstance* tile = Create(k.object, 1000, 2000);
        SetVar(tile, "image_xscale", N(2));
        SetVar(tile, "image_yscale", N(0.5));
        SetVar(tile, "direction", N(90));  // an edge's plain row
        const double w = Real(tile, "sprite_width"), h = Real(tile, "sprite_height");
        ASSERT_GT(w, 0);
        RValue model, format, r;
        CallScript(vtl_Script_d3d_model_create_2, tile, tile, model);
        CallScript(vtl_Script_d3d_model_create_format_2, tile, tile, format, N(1), N(1), N(1));
        CallScript(vtl_Script_d3d_model_primitive_begin_2, tile, tile, r, model, format, N(4));
        SetGlobal(k.model, model);
        HarnessAnswers.calls.clear();
        CallBuiltin(bf::event_user, tile, tile, r, N(k.user));
        CallScript(vtl_Script_d3d_model_primitive_end_2, tile, tile, r, model);
        const std::vector<std::string> positions = Positions(model.val);
        ASSERT_EQ(positions.size(), 6u);
        char corner[96];
        std::snprintf(corner, sizeof corner, "%.12g %.12g %.12g", 1000 - w / 2, 2000 - h / 2, k.z);
        EXPECT_EQ(positions[0], corner);
        std::snprintf(corner, sizeof corner, "%.12g %.12g %.12g", 1000 + w / 2, 2000 + h / 2, k.z);
        EXPECT_EQ(positions[2], corner);
        const std::string prefix = "vertex_texcoord " + std::to_string(int(model.val)) + " ";
        std::string uvs;
        for (const std::string& c : HarnessAnswers_Calls(prefix))
            uvs += c.substr(prefix.size()) + "|";
        EXPECT_EQ(uvs, "0 0|1 0|1 1|1 1|0 1|0 0|");
        CallBuiltin(bf::instance_destroy, tile, tile, r);
    }
}

TEST_F(LevelGroundTest, WaterIsHiddenNotDestroyedAndEdgesTurnByDirection) {
    Enter();
    const std::vector<CInstance*> tiles = Instances("obj_water");
    ASSERT_EQ(tiles.size(), 6u);
    int visible = 0;
    for (CInstance* w : tiles) visible += Real(w, "visible") > 0.5;
    EXPECT_EQ(visible, 1);
    EXPECT_EQ(Positions(GlobalReal("mod_water")).size(), 36u);
    EXPECT_EQ(Instances("obj_water_edge").size(), 1u);
    EXPECT_EQ(Positions(GlobalReal("mod_water_edge")).size(), 36u);
    // A 64 x 64 water tile at (864, 264), at height 7.5.
    const std::vector<std::string> water = Positions(GlobalReal("mod_water"));
    EXPECT_NE(std::find(water.begin(), water.end(), "832 232 7.5"), water.end());
}

TEST_F(LevelGroundTest, WaterEdgeUvRowsFollowDirection) {
    GotoRoom("rm_onslaught_facility");
    StartPlay();
    HarnessAnswers_RecordRendering();
    CInstance* edge = First("obj_water_edge");
    ASSERT_NE(edge, nullptr);
    const struct {
        double direction;
        const char* uvs;  // corners A B C C D A
    } cases[] = {{90, "0 0|1 0|1 1|1 1|0 1|0 0|"},
                 {0, "1 1|1 0|0 0|0 0|0 1|1 1|"},
                 {270, "1 1|0 1|0 0|0 0|1 0|1 1|"},
                 {180, "0 0|0 1|1 1|1 1|1 0|0 0|"},
                 {45, "0 0|0 1|1 1|1 1|1 0|0 0|"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.direction);
        SetVar(edge, "direction", N(c.direction));
        RValue model, format, r;
        CallScript(vtl_Script_d3d_model_create_2, edge, edge, model);
        CallScript(vtl_Script_d3d_model_create_format_2, edge, edge, format, N(1), N(1), N(1));
        CallScript(vtl_Script_d3d_model_primitive_begin_2, edge, edge, r, model, format, N(4));
        SetGlobal("mod_water_edge", model);
        HarnessAnswers.calls.clear();
        vtl_Object_obj_water_edge_Other_10(edge, edge);
        CallScript(vtl_Script_d3d_model_primitive_end_2, edge, edge, r, model);
        std::string uvs;
        const std::string prefix = "vertex_texcoord " + std::to_string(int(model.val)) + " ";
        for (const std::string& call : HarnessAnswers.calls)
            if (call.rfind(prefix, 0) == 0) uvs += call.substr(prefix.size()) + "|";
        EXPECT_EQ(uvs, c.uvs);
    }
}

TEST_F(LevelGroundTest, BlocksAndWallsMergeIntoOneModelPerFamily) {
    Enter();
    // Eight blocks: five models of 240 vertices, one block left visible.
    for (int k = 0; k < 5; ++k) EXPECT_EQ(Positions(GlobalReal("mod_block", k)).size(), 240u) << k;
    int visible = 0;
    for (CInstance* b : Instances("obj_block")) visible += Real(b, "visible") > 0.5;
    EXPECT_EQ(visible, 1);
    // Nine horizontal walls and one vertical: 300 vertices; two plus one
    // for each of the rock and sheet-rock runs.
    EXPECT_EQ(Positions(GlobalReal("mod_wall")).size(), 300u);
    EXPECT_EQ(Positions(GlobalReal("mod_rock_wall")).size(), 90u);
    EXPECT_EQ(Positions(GlobalReal("mod_sheet_rock")).size(), 90u);
    EXPECT_EQ(Real(Instances("obj_ver_wall")[0], "visible"), 0);
}

TEST_F(LevelGroundTest, TheBuilderBlockDrawsTheModelOfItsFrame) {
    Enter();
    CInstance* builder = nullptr;
    for (CInstance* b : Instances("obj_block"))
        if (Real(b, "visible") > 0.5) builder = b;
    ASSERT_NE(builder, nullptr);
    SetVar(builder, "image_index", N(3.7));
    HarnessAnswers.calls.clear();
    vtl_Object_obj_block_Draw_0(builder, builder);
    const std::vector<std::string> submits = HarnessAnswers_Calls("vertex_submit");
    ASSERT_EQ(submits.size(), 1u);
    EXPECT_EQ(submits[0], "vertex_submit " + std::to_string(int(GlobalReal("mod_block", 3))) +
                              " 4 " + std::to_string(int(GlobalReal("txt_block", 3))));
    // A frame past the five models is a runtime error, not a read outside
    // the array.
    SetVar(builder, "image_index", N(7));
    vtl_Object_obj_block_Draw_0(builder, builder);
    EXPECT_NE(Errors(), "");
    RuntimeError_ClearRecorded();
    // Paused, the blocks stand still.
    SetGlobal("pause", 1);
    vtl_Object_obj_block_Step_0(builder, builder);
    EXPECT_EQ(Real(builder, "image_speed"), 0);
}

TEST_F(LevelGroundTest, IndoorFloorFrameFollowsTheDistanceWalked) {
    Enter();
    CInstance* floor = First("obj_floor");
    ASSERT_EQ(Instances("obj_floor").size(), 1u);
    for (int k = 0; k < 9; ++k) EXPECT_EQ(Positions(GlobalReal("mod_floor", k)).size(), 36u) << k;
    CInstance* player = First("obj_player");
    ASSERT_NE(player, nullptr);
    const auto move = [&](double dx) {
        SetVar(player, "xprevious", N(Real(player, "x")));
        SetVar(player, "yprevious", N(Real(player, "y")));
        SetVar(player, "x", N(Real(player, "x") + dx));
        vtl_Object_obj_floor_Step_0(floor, floor);
    };
    const auto drawn = [&]() {
        HarnessAnswers.calls.clear();
        vtl_Object_obj_floor_Draw_0(floor, floor);
        const std::vector<std::string> s = HarnessAnswers_Calls("vertex_submit");
        for (int k = 0; k < 9; ++k)
            if (!s.empty() &&
                s[0].rfind("vertex_submit " + std::to_string(int(GlobalReal("mod_floor", k))) + " ",
                           0) == 0)
                return k;
        return -1;
    };
    move(0);
    EXPECT_EQ(drawn(), 0);
    move(12);
    EXPECT_NEAR(Real(floor, "img_number", 0), 2.4, 1e-9);
    EXPECT_EQ(drawn(), 2);
    SetVar(floor, "img_number", N(8.6), 0);
    move(3);
    EXPECT_NEAR(Real(floor, "img_number", 0), 9.2, 1e-9);
    EXPECT_EQ(drawn(), 8);
    move(1);
    EXPECT_EQ(Real(floor, "img_number", 0), 0);
}

// In co-op each player walks its own frame: player 2's steps move position
// 2 (view 1), player 1's position 1 (view 0); the single-play position 0
// stays.
TEST_F(LevelGroundTest, InCoopEachPlayerWalksItsOwnFloorFrame) {
    Enter();
    CInstance* floor = First("obj_floor");
    CInstance* first = First("obj_player");
    ASSERT_NE(first, nullptr);
    SetGlobal("user_p2", -1);
    CInstance* second = Create("obj_player", float(Real(first, "x")), float(Real(first, "y")));
    ASSERT_NE(second, nullptr);
    SetGlobal("player1", Real(first, "id"));
    SetGlobal("player2", Real(second, "id"));
    SetGlobal("coop", 1);
    for (CInstance* p : {first, second}) {
        SetVar(p, "xprevious", N(Real(p, "x")));
        SetVar(p, "yprevious", N(Real(p, "y")));
    }
    SetVar(second, "x", N(Real(second, "x") + 12));
    vtl_Object_obj_floor_Step_0(floor, floor);
    EXPECT_NEAR(Real(floor, "img_number", 2), 2.4, 1e-9);
    EXPECT_EQ(Real(floor, "img_number", 1), 0);
    EXPECT_EQ(Real(floor, "img_number", 0), 0);
    SetGlobal("coop", 0);
}

// The towels share out by irandom(1): the first the with yields goes into
// the first model whatever it draws; a 1 sends a later towel into the
// second model, where the builder is not appended again when it already
// went into the first.
TEST_F(LevelGroundTest, ForcedDrawsShareTheTowelsOut) {
    const struct {
        std::deque<double> draws;  // one per towel, in the with order
        size_t first, second;      // vertices of the two models
    } cases[] = {{{1, 1, 1, 1}, 6, 12}, {{1, 0, 1, 1}, 12, 6}};
    for (const auto& c : cases) {
        ReleaseLevelModels();  // the room's own towels merge again on entry
        GotoRoom("rm_onslaught_facility");
        StartPlay();
        HarnessAnswers_RecordRendering();
        ASSERT_EQ(Instances("obj_beach_towel").size(), 1u);  // the layout's builder
        // Placed while a model exists, so their own Create builds nothing.
        CInstance* a = Create("obj_beach_towel", 100, 100);
        Create("obj_beach_towel", 200, 100);
        ASSERT_EQ(Instances("obj_beach_towel").size(), 3u);
        SetGlobal("mod_beach_towel_1", -1);
        SetGlobal("mod_beach_towel_2", -1);
        HarnessAnswers.forcedIrandom = c.draws;
        HarnessAnswers.calls.clear();
        vtl_Object_obj_beach_towel_Create_0(a, a);
        EXPECT_EQ(Instances("obj_beach_towel").size(), 1u);
        EXPECT_EQ(Positions(GlobalReal("mod_beach_towel_1")).size(), c.first);
        EXPECT_EQ(Positions(GlobalReal("mod_beach_towel_2")).size(), c.second);
        HarnessAnswers.forcedIrandom.clear();
    }
}

}  // namespace
