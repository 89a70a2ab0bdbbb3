// The layer family's registration: every name with its argument count and
// flag, in order, appended directly after what was registered before it.
#include <gtest/gtest.h>

#include <cstdint>

#include "engine/builtins/layer/layer_builtins.h"
#include "engine/script/builtin_functions.h"

namespace {

// Holds the layer family's registration to a fixed table: each name, its argument count, its flag
// and its exact position. The tests fill the shared table of built-ins with InitLayerFunctions and
// read it back by index or by name, comparing it with the rows of kOrder. The fixture empties that
// table around each test, so the index arithmetic starts from a known zero. Adding, moving or
// dropping a layer built-in therefore means changing kOrder and the literal row count together
// with the registration.
struct Expected {
    const char* name;
    int32_t count;
};

// Position matters as much as content: row i must sit at table index 1 + i in the first test, so a
// new built-in goes in the row that matches its place in the registration. The count is only what
// is registered, not proof of what a built-in accepts: layer_tile_exists is listed with 2, yet the
// tile map tests also call it with one argument and get an answer.
const Expected kOrder[] = {
    {"layer_get_id", 1},
    {"layer_get_id_at_depth", 1},
    {"layer_get_depth", 1},
    {"layer_create", 2},
    {"layer_destroy", 1},
    {"layer_destroy_instances", 1},
    {"layer_add_instance", 2},
    {"layer_has_instance", 2},
    {"layer_set_visible", 2},
    {"layer_get_visible", 1},
    {"layer_exists", 1},
    {"layer_x", 2},
    {"layer_y", 2},
    {"layer_get_x", 1},
    {"layer_get_y", 1},
    {"layer_hspeed", 2},
    {"layer_vspeed", 2},
    {"layer_get_hspeed", 1},
    {"layer_get_vspeed", 1},
    {"layer_script_begin", 2},
    {"layer_script_end", 2},
    {"layer_shader", 2},
    {"layer_get_script_begin", 1},
    {"layer_get_script_end", 1},
    {"layer_get_shader", 1},
    {"layer_set_target_room", 1},
    {"layer_get_target_room", 0},
    {"layer_reset_target_room", 0},
    {"layer_get_all", 0},
    {"layer_get_all_elements", 1},
    {"layer_get_name", 1},
    {"layer_depth", 2},
    {"layer_get_element_layer", 1},
    {"layer_get_element_type", 1},
    {"layer_element_move", 2},
    {"layer_force_draw_depth", 2},
    {"layer_is_draw_depth_forced", 0},
    {"layer_get_forced_depth", 0},
    {"layer_background_get_id", 1},
    {"layer_background_exists", 2},
    {"layer_background_create", 2},
    {"layer_background_destroy", 1},
    {"layer_background_visible", 2},
    {"layer_background_htiled", 2},
    {"layer_background_vtiled", 2},
    {"layer_background_xscale", 2},
    {"layer_background_yscale", 2},
    {"layer_background_stretch", 2},
    {"layer_background_blend", 2},
    {"layer_background_alpha", 2},
    {"layer_background_index", 2},
    {"layer_background_speed", 2},
    {"layer_background_sprite", 2},
    {"layer_background_change", 2},
    {"layer_background_get_visible", 1},
    {"layer_background_get_sprite", 1},
    {"layer_background_get_htiled", 1},
    {"layer_background_get_vtiled", 1},
    {"layer_background_get_xscale", 1},
    {"layer_background_get_yscale", 1},
    {"layer_background_get_stretch", 1},
    {"layer_background_get_blend", 1},
    {"layer_background_get_alpha", 1},
    {"layer_background_get_index", 1},
    {"layer_background_get_speed", 1},
    {"layer_sprite_get_id", 2},
    {"layer_sprite_exists", 2},
    {"layer_sprite_create", 4},
    {"layer_sprite_destroy", 1},
    {"layer_sprite_change", 2},
    {"layer_sprite_index", 2},
    {"layer_sprite_speed", 2},
    {"layer_sprite_xscale", 2},
    {"layer_sprite_yscale", 2},
    {"layer_sprite_angle", 2},
    {"layer_sprite_blend", 2},
    {"layer_sprite_alpha", 2},
    {"layer_sprite_x", 2},
    {"layer_sprite_y", 2},
    {"layer_sprite_get_sprite", 1},
    {"layer_sprite_get_index", 1},
    {"layer_sprite_get_speed", 1},
    {"layer_sprite_get_xscale", 1},
    {"layer_sprite_get_yscale", 1},
    {"layer_sprite_get_angle", 1},
    {"layer_sprite_get_blend", 1},
    {"layer_sprite_get_alpha", 1},
    {"layer_sprite_get_x", 1},
    {"layer_sprite_get_y", 1},
    {"instance_activate_layer", 1},
    {"instance_deactivate_layer", 1},
    {"layer_tilemap_get_id", 1},
    {"layer_tilemap_exists", 2},
    {"layer_tilemap_create", 6},
    {"layer_tilemap_destroy", 1},
    {"tilemap_tileset", 2},
    {"tilemap_x", 2},
    {"tilemap_y", 2},
    {"tilemap_set", 4},
    {"tilemap_set_at_pixel", 4},
    {"tilemap_get_tileset", 1},
    {"tilemap_get_tile_width", 1},
    {"tilemap_get_tile_height", 1},
    {"tilemap_get_width", 1},
    {"tilemap_get_height", 1},
    {"tilemap_set_width", 2},
    {"tilemap_set_height", 2},
    {"tilemap_get_x", 1},
    {"tilemap_get_y", 1},
    {"tilemap_get", 3},
    {"tilemap_get_at_pixel", 3},
    {"tilemap_get_cell_x_at_pixel", 3},
    {"tilemap_get_cell_y_at_pixel", 3},
    {"tilemap_clear", 2},
    {"draw_tilemap", 3},
    {"draw_tile", 5},
    {"tilemap_set_global_mask", 1},
    {"tilemap_get_global_mask", 0},
    {"tilemap_set_mask", 2},
    {"tilemap_get_mask", 1},
    {"tilemap_get_frame", 1},
    {"tile_set_empty", 1},
    {"tile_set_index", 2},
    {"tile_set_flip", 2},
    {"tile_set_mirror", 2},
    {"tile_set_rotate", 2},
    {"tile_get_empty", 1},
    {"tile_get_index", 1},
    {"tile_get_flip", 1},
    {"tile_get_mirror", 1},
    {"tile_get_rotate", 1},
    {"layer_tile_exists", 2},
    {"layer_tile_create", 8},
    {"layer_tile_destroy", 1},
    {"layer_tile_change", 2},
    {"layer_tile_xscale", 2},
    {"layer_tile_yscale", 2},
    {"layer_tile_blend", 2},
    {"layer_tile_alpha", 2},
    {"layer_tile_x", 2},
    {"layer_tile_y", 2},
    {"layer_tile_region", 5},
    {"layer_tile_visible", 2},
    {"layer_tile_get_sprite", 1},
    {"layer_tile_get_xscale", 1},
    {"layer_tile_get_yscale", 1},
    {"layer_tile_get_blend", 1},
    {"layer_tile_get_alpha", 1},
    {"layer_tile_get_x", 1},
    {"layer_tile_get_y", 1},
    {"layer_tile_get_region", 1},
    {"layer_tile_get_visible", 1},
    {"layer_instance_get_instance", 1},
};

class LayerRegistration : public ::testing::Test {
protected:
    // The tests compute absolute indices, so entries left by another test in the same program
    // would shift every one of them.
    void SetUp() override { FreeBuiltinFunctions(); }
    // Also drops the placeholder entry, which would otherwise still be registered when the next
    // suite starts.
    void TearDown() override { FreeBuiltinFunctions(); }
};

// Never called. It only gives the placeholder entry a non-null function of the right signature.
void NoLayerBuiltin(RValue&, CInstance*, CInstance*, int, RValue*) {}

TEST_F(LayerRegistration, AllEntriesInOrderAfterTheFamilyBefore) {
    // Occupies index 0 with the flag off. If InitLayerFunctions cleared the table first, the total
    // below would be 153 instead of 154.
    AddBuiltinFunction("before_layers", NoLayerBuiltin, 0, false);
    InitLayerFunctions();
    constexpr int32_t kCount = sizeof(kOrder) / sizeof(kOrder[0]);
    // Guards the expectation itself: a row lost from kOrder by accident fails here rather than as
    // a confusing run of mismatches further down.
    ASSERT_EQ(kCount, 153);
    // Fatal on purpose, because the loop indexes the table up to kCount and a short table would
    // make each remaining lookup fail.
    ASSERT_EQ(BuiltinFunctionCount(), 1 + kCount);
    for (int32_t i = 0; i < kCount; ++i) {
        const char* name = nullptr;
        BuiltinFunction function = nullptr;
        // No row expects -2, and the null pointers and the false flag are equally wrong answers,
        // so a lookup that succeeded without filling an output would still fail the checks.
        int32_t count = -2;
        bool flag = false;
        // The 1 skips the placeholder: layer_get_id, row 0, is read from index 1.
        ASSERT_TRUE(GetBuiltinFunctionInfo(1 + i, &name, &function, &count, &flag));
        EXPECT_STREQ(name, kOrder[i].name) << "entry " << i + 1;
        EXPECT_EQ(count, kOrder[i].count) << kOrder[i].name;
        // The flag has no column in kOrder because the whole family is expected to carry it.
        EXPECT_TRUE(flag) << kOrder[i].name;
        EXPECT_NE(function, nullptr) << kOrder[i].name;
    }
}

TEST_F(LayerRegistration, BackgroundChangeIsBackgroundSprite) {
    InitLayerFunctions();
    int32_t sprite = -1;
    int32_t change = -1;
    ASSERT_TRUE(FindBuiltinFunction("layer_background_sprite", &sprite));
    ASSERT_TRUE(FindBuiltinFunction("layer_background_change", &change));
    // With no placeholder here, kOrder's rows are the table's indices: layer_background_sprite is
    // 52 and layer_background_change is 53.
    EXPECT_EQ(change, sprite + 1);
    BuiltinFunction a = nullptr;
    BuiltinFunction b = nullptr;
    // Null is passed for the outputs this test does not need, so GetBuiltinFunctionInfo has to
    // keep accepting it.
    ASSERT_TRUE(GetBuiltinFunctionInfo(sprite, nullptr, &a, nullptr, nullptr));
    ASSERT_TRUE(GetBuiltinFunctionInfo(change, nullptr, &b, nullptr, nullptr));
    // Equal pointers mean one implementation under two names, so a change made for one name also
    // reaches the other.
    EXPECT_EQ(a, b);
}

}  // namespace
