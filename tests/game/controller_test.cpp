// The game controller on the packed game: its start-up values, the menu
// navigation table, the per-frame services (sway, full-screen memory, model
// rebuild after a focus loss, margins), the heart-beat pass and the room
// views script.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "engine/graphics/vertex_buffer.h"
#include "engine/run/instance_commands.h"
#include "engine/runtime/instance.h"
#include "engine/script/compiled_calls.h"
#include "game/game_names.h"
#include "game/stub_support.h"
#include "tests/common/build_paths.h"
#include "tests/game/game_harness.h"
#include "tests/game/harness_answers.h"
#include "tests/game/prop_model_names.h"
#include "tests/game/save_area_files.h"

namespace {

class ControllerTest : public GameHarness {
public:
    // Played on the sample board: every floor kind and prop round a player at
    // (640, 360) in rm_onslaught_facility of the test game.
    ControllerTest() { gameFile = vttest::BoardGameFile(); }

protected:
    void SetUp() override {
        GameHarness::SetUp();
        ASSERT_NE(First("obj_score_control"), nullptr);
        // The per-slot control tables of slots 0 to 3, as the remapping
        // (not written yet) fills them from the pads' descriptions.
        const struct {
            const char* table;
            double code;
        } codes[] = {{"gp_axislh_2", kPadAxisLH}, {"gp_axislv_2", kPadAxisLV},
                     {"gp_padu_2", kPadUp},       {"gp_padd_2", kPadDown},
                     {"gp_padl_2", kPadLeft},     {"gp_padr_2", kPadRight},
                     {"gp_face1_2", kPadFace1},   {"gp_face2_2", kPadFace2},
                     {"gp_select_2", kPadSelect}, {"gp_start_2", kPadStart}};
        for (const auto& c : codes)
            for (int slot = 0; slot < 4; ++slot) SetGlobal(c.table, RValue::Real(c.code), slot);
    }
    // Counts from the start of this game, not of the test program.
    void BeforeStart() override { GameStub_ResetCounts(); }
    // No step raised an error.
    void TearDown() override {
        EXPECT_EQ(Errors(), "");
        GameHarness::TearDown();
    }
    // Found again at each use: a room change carries the persistent
    // controller over as another record.
    CInstance* Controller() const { return First("obj_score_control"); }
};

TEST_F(ControllerTest, StartUpValues) {
    // The challenge times alone and in co-op (0.7 of them, halves to
    // even), missions 1 to 16; column 0 holds 0.
    const double challenges[2][17] = {
        {0, 133, 125, 60, 150, 155, 143, 125, 127, 277, 148, 76, 236, 158, 201, 229, 163},
        {0, 93, 88, 42, 105, 108, 100, 88, 89, 194, 104, 53, 165, 111, 141, 160, 114}};
    for (int row = 0; row < 2; ++row)
        for (int m = 0; m <= 16; ++m)
            EXPECT_EQ(GlobalReal("time_challenges", row * 32000 + m), challenges[row][m])
                << row << " " << m;
    // No best time yet (-1) in columns 1 to 16 of both rows, 0 in column
    // 0; no golden skull and no level without damage, columns 0 to 16.
    for (int row = 0; row < 2; ++row) {
        for (int m = 0; m <= 16; ++m) {
            EXPECT_EQ(GlobalReal("best_times", row * 32000 + m), m == 0 ? 0 : -1) << row << m;
            EXPECT_EQ(GlobalReal("gold", row * 32000 + m), 0) << row << " " << m;
            EXPECT_EQ(GlobalReal("not_hit_levels", row * 32000 + m), 0) << row << " " << m;
        }
    }
    EXPECT_EQ(GlobalReal("gp_sprites", 0), 18);
    EXPECT_EQ(GlobalReal("gp_sprites", 1), 18);
    // The controller's 1 is replaced by the intro's read of the settings
    // file: none in a fresh save area, so no language yet.
    EXPECT_EQ(GlobalReal("is_spanish"), -1);
    EXPECT_EQ(GlobalReal("heart_scale"), 4);
    // The scalar globals as the create event leaves them (the intro's
    // start-up reads no save in a fresh save area).
    const struct {
        const char* global;
        double value;
    } scalars[] = {
        {"odd_step", 1},
        {"draw_distance", 520},
        {"level_time", 0},
        {"total_not_hits", 0},
        {"total_gold", 0},
        {"levels_sprite", 23},
        {"supplies_under_attack", 0},
        {"game_mode", 0},
        {"difficulty", 1},
        {"mission_complete", 0},
        {"not_hit", 1},
        {"wave_started", 1},
        {"latest_gp", -1},
        {"input_mode", 3},
        {"has_touch", 0},
        {"damage_multiplier", 1.75},
        {"turret_bar_multiplier", 1.5},
        {"ok_to_switch_to_mouse", 0},
        {"previous_music", -1},
        {"pause", 0},
        {"map", 1},
        {"weatherSelected", 3},
        {"player_died", 0},
        {"supplies_destroyed", 0},
        {"mouse_is_hovering", 1},
        {"went_back", 0},
        {"prev_room", 0},
        {"prev_save", -1},
        {"sizex", 1},
        {"sizey", 1},
        {"cam_rotating", 1},
        {"touch_or_mouse", 0},
        {"gp_1", -1},
        {"gp_2", -1},
    };
    for (const auto& g : scalars) EXPECT_EQ(GlobalReal(g.global), g.value) << g.global;
    EXPECT_STREQ(Global("str_save_file_name").pString->Text(), "Valmorth_Tessrift_Save_");
    EXPECT_STREQ(Global("str_temp_file_name").pString->Text(), "Valmorth_Tessrift_Temp");
    // The controller's own variables and its looping heart-beat timeline
    // (which the intro's room start, not a menu, leaves stopped).
    const struct {
        const char* variable;
        int32_t index;
        double value;
    } own[] = {
        {"change_speed", -1, 0},
        {"wind_up", -1, 1},
        {"held_size", -1, 1},
        {"held_right", 0, 0},
        {"held_left", 0, 0},
        {"timeline_loop", -1, 1},
        {"timeline_index", -1, res::tml_heart_rhythm},
    };
    for (const auto& v : own)
        EXPECT_EQ(Real(Controller(), v.variable, v.index), v.value) << v.variable;
    EXPECT_NEAR(Real(Controller(), "timeline_speed"), 0.333, 1e-6);
    // The 22 batch-model globals, two of them arrays.
    for (const char* name : {"mod_heli_pad",      "mod_grass_floor", "mod_dirt_floor",
                             "mod_road_floor",    "mod_wood_floor",  "mod_wood_varnish_floor",
                             "mod_sand_floor",    "mod_snow_floor",  "mod_sheet_rock",
                             "mod_wall",          "mod_rock_wall",   "mod_beach_towel_1",
                             "mod_beach_towel_2", "mod_metal_mesh",  "mod_rock",
                             "mod_cement",        "mod_grass_edge",  "mod_snow_edge",
                             "mod_water",         "mod_water_edge"})
        EXPECT_EQ(GlobalReal(name), -1) << name;
    for (int k = 0; k <= 8; ++k) EXPECT_EQ(GlobalReal("mod_floor", k), -1) << k;
    for (int k = 0; k <= 4; ++k) EXPECT_EQ(GlobalReal("mod_block", k), -1) << k;
    // The textures in the table's order, arrays from the top down: the
    // harness answers 1000 + b for background b and 100000 + 100 s + k for
    // image k of sprite s. A sprite row with a top index fills an array.
    const struct {
        const char* global;
        int resource;
        int image;  // -1: a background
        int top;    // arrays: the highest index, written first; -1 none
    } textures[] = {
        {"txt_grass", 39, -1, -1},
        {"txt_wood_floor", 35, -1, -1},
        {"txt_wood_varnish", 36, -1, -1},
        {"txt_sand", 38, -1, -1},
        {"txt_snow", 16, -1, -1},
        {"txt_road", 114, 0, -1},
        {"txt_door", 82, 0, -1},
        {"txt_floor", 109, 0, 8},
        {"txt_car", 81, 0, -1},
        {"txt_car_2", 81, 1, -1},
        {"txt_car_3", 81, 2, -1},
        {"txt_block", 78, 0, 4},
        {"txt_zombie_spawner", 54, -1, -1},
        {"txt_light_pole", 14, -1, -1},
        {"txt_light", 53, -1, -1},
        {"txt_tree", 5, -1, -1},
        {"txt_plant_potted", 8, -1, -1},
        {"txt_cactus", 1, -1, -1},
        {"txt_brown_rock", 15, -1, -1},
        {"txt_crate", 50, -1, -1},
        {"txt_crate_cracked", 51, -1, -1},
        {"txt_red_metal", 20, -1, -1},
        {"txt_desk", 49, -1, -1},
        {"txt_wall", 19, -1, -1},
        {"txt_sheet_rock", 18, -1, -1},
        {"txt_tall_grass", 0, -1, -1},
        {"txt_paper_on_floor", 37, -1, -1},
        {"txt_bush", 2, -1, -1},
        {"txt_hay_pile", 13, -1, -1},
        {"txt_crate_broken", 52, -1, -1},
        {"txt_mushrooms", 6, -1, -1},
        {"txt_big_leaves", 7, -1, -1},
        {"txt_fog", 55, -1, -1},
        {"txt_bales", 9, -1, -1},
        {"txt_tractor", 56, -1, -1},
        {"txt_rock_wall", 21, -1, -1},
        {"txt_dirt", 41, -1, -1},
        {"txt_palm_tree", 11, -1, -1},
        {"txt_beach_umbrella", 47, -1, -1},
        {"txt_cooler", 46, -1, -1},
        {"txt_beach_towel_1", 45, -1, -1},
        {"txt_beach_towel_2", 44, -1, -1},
        {"txt_metal_crate", 22, -1, -1},
        {"txt_terminal", 57, -1, -1},
        {"txt_metal_mesh", 129, 0, -1},
        {"txt_water_raft", 48, -1, -1},
        {"txt_hay", 10, -1, -1},
        {"txt_rock", 23, -1, -1},
        {"txt_cement", 24, -1, -1},
        {"txt_cement_painted", 25, -1, -1},
        {"txt_grass_edge", 40, -1, -1},
        {"txt_heli_pad", 133, 0, -1},
        {"txt_snow_edge", 17, -1, -1},
        {"txt_water", 42, -1, -1},
        {"txt_water_edge", 43, -1, -1},
        {"txt_pine_tree", 12, -1, -1},
        {"txt_bush_red_fruit", 3, -1, -1},
        {"txt_yellow_flower", 4, -1, -1},
        {"txt_couch", 58, -1, -1},
    };
    std::vector<std::string> expected;
    for (const auto& t : textures) {
        SCOPED_TRACE(t.global);
        if (t.image < 0) {
            expected.push_back("background_get_texture " + std::to_string(t.resource));
            EXPECT_EQ(GlobalReal(t.global), 1000 + t.resource);
            continue;
        }
        for (int k = std::max(t.top, 0); k >= 0; --k) {
            const int image = t.top < 0 ? t.image : k;
            expected.push_back("sprite_get_texture " + std::to_string(t.resource) + " " +
                               std::to_string(image));
            EXPECT_EQ(GlobalReal(t.global, t.top < 0 ? -1 : k), 100000 + 100 * t.resource + image);
        }
    }
    std::vector<std::string> taken;
    for (const std::string& c : HarnessAnswers_Calls(""))
        if (c.find("_get_texture") != std::string::npos) taken.push_back(c);
    EXPECT_EQ(taken, expected);
    EXPECT_EQ(HarnessAnswers_Calls("window_set_cursor"),
              std::vector<std::string>{"window_set_cursor -1"});
    // The prop models are built at start: the door's is a live buffer.
    const CVertexBuffer* door = GetVertexBuffer(static_cast<int32_t>(GlobalReal("mod_door")));
    ASSERT_NE(door, nullptr);
    EXPECT_EQ(door->vertexCount, 30);
}

// weather = 2, 0, 1 for irandom(2) = 2, 1, 0.
class ControllerWeatherTest : public ControllerTest {
protected:
    void BeforeStart() override {
        ControllerTest::BeforeStart();
        HarnessAnswers.forcedIrandom = {forced};
    }
    static inline double forced = 0;
};

TEST_F(ControllerWeatherTest, WeatherFromTheForcedDraw) {
    const double expected[] = {1, 0, 2};
    for (int r = 0; r <= 2; ++r) {
        SCOPED_TRACE(r);
        GameHarness::TearDown();
        forced = r;
        SetUp();
        EXPECT_EQ(GlobalReal("weather"), expected[r]);
    }
}

class NavigationTest : public ControllerTest {
protected:
    void SetUp() override {
        ControllerTest::SetUp();
        GotoRoom(kBlankRoom);
        // The screen's own language button would answer the navigation too.
        for (CInstance* button : Instances("obj_par_button")) Command_InstanceDestroy(button);
        // A highlighted button far off screen keeps the flags: a screen with
        // nothing highlighted swallows the step's movement and confirm.
        highlighted = Create("obj_par_button", -1000, -1000);
        SetVar(highlighted, "image_index", RValue::Real(1));
        SetGlobal("is_menu", 1);
        HarnessAnswers.pads[0].connected = true;
        SetGlobal("gamepad_devices", 1);
    }

    HarnessPad& pad = HarnessAnswers.pads[0];
    CInstance* highlighted = nullptr;
    double Flag(const char* name) { return GlobalReal(name); }
};

// The stick arms after one step at rest, navigates once past 0.45, and
// arms again only when it is back within 0.3.
TEST_F(NavigationTest, StickArmingAndTrigger) {
    Step(1);
    EXPECT_EQ(Real(Controller(), "gp_axis_are_reset"), 1);
    const struct {
        double v;
        double down;  // gp_nav_down after the step
        double armed;
    } rows[] = {{0.44, 0, 1}, {0.46, 1, 0}, {0.9, 0, 0},   {0.35, 0, 0},
                {0.29, 0, 1}, {0.5, 1, 0},  {-0.29, 0, 1}, {-0.5, 0, 0}};
    int step = 0;
    for (const auto& r : rows) {
        SCOPED_TRACE(++step);
        pad.axes[1] = r.v;
        Step(1);
        EXPECT_EQ(Flag("gp_nav_down"), r.down);
        EXPECT_EQ(Real(Controller(), "gp_axis_are_reset"), r.armed);
    }
    EXPECT_EQ(Flag("gp_nav_up"), 1);
    EXPECT_EQ(GlobalReal("input_mode"), 1);
    EXPECT_EQ(GlobalReal("latest_gp"), 0);
}

TEST_F(NavigationTest, VerticalBeforeHorizontalAndKeyboardLast) {
    Step(1);
    pad.axes[0] = 0.8;  // right
    pad.axes[1] = 0.8;  // down
    Step(1);
    EXPECT_EQ(Flag("gp_nav_down"), 1);
    EXPECT_EQ(Flag("gp_nav_right"), 0);
    EXPECT_EQ(GlobalReal("input_mode"), 1);
    // A key in the same step as a pad event leaves the keyboard's mode.
    pad.axes[0] = pad.axes[1] = 0;
    Step(1);
    pad.down.insert(kPadUp);
    Input("1 key down left\n");
    Step(1);
    EXPECT_EQ(Flag("gp_nav_up"), 1);
    EXPECT_EQ(Flag("gp_nav_left"), 1);
    EXPECT_EQ(GlobalReal("input_mode"), 0);
}

TEST_F(NavigationTest, ConfirmOnReleaseAndNoBackOnTheTitle) {
    pad.down = {kPadFace1};
    Step(1);
    EXPECT_EQ(Flag("gp_nav_pressed_down"), 1);
    EXPECT_EQ(Flag("gp_nav_press"), 0);
    pad.down = {kPadFace2};
    Step(1);
    EXPECT_EQ(Flag("gp_nav_press"), 1);
    EXPECT_EQ(Flag("gp_nav_back"), 0);
    pad.down.clear();
    Step(1);
    EXPECT_EQ(Flag("gp_nav_back"), 1);

    GotoRoom("rm_title");
    SetGlobal("is_menu", 1);
    pad.down = {kPadFace2};
    Step(1);
    pad.down.clear();
    Step(1);
    EXPECT_EQ(Flag("gp_nav_back"), 0);
}

// The first key after pointer use only highlights the default button.
TEST_F(NavigationTest, TheDefaultButtonSwallowsTheFirstInput) {
    Command_InstanceDestroy(highlighted);
    CInstance* button = Create("obj_btn_back", 100, 100);
    SetVar(button, "is_default", RValue::Real(1));
    Input("1 key down down\n");
    Step(1);
    EXPECT_EQ(Real(button, "image_index"), 1);
    EXPECT_EQ(Flag("gp_nav_down"), 0);
    EXPECT_EQ(GlobalReal("input_mode"), 0);
    // A highlighted button: the input moves (here nowhere: the flag stays).
    Input("1 key up down\n2 key down down\n");
    Step(2);
    EXPECT_EQ(Flag("gp_nav_down"), 1);
    EXPECT_EQ(Real(button, "image_index"), 1);
}

// With nothing highlighted and no default button either, keyboard and pad
// movement and confirm are still swallowed; back is kept.
TEST_F(NavigationTest, NothingHighlightedAndNoDefaultSwallowsAllButBack) {
    Command_InstanceDestroy(highlighted);
    const char* const swallowed[] = {"gp_nav_up",    "gp_nav_down",  "gp_nav_left",
                                     "gp_nav_right", "gp_nav_press", "gp_nav_pressed_down"};
    Input("1 key down down\n1 key down left\n1 key down enter\n");
    pad.down = {kPadFace2};
    Step(1);
    for (const char* flag : swallowed) EXPECT_EQ(Flag(flag), 0) << flag;
    EXPECT_EQ(GlobalReal("input_mode"), 0);
    pad.down = {kPadFace1};
    Step(1);
    pad.down.clear();
    Step(1);
    for (const char* flag : swallowed) EXPECT_EQ(Flag(flag), 0) << flag;
    EXPECT_EQ(Flag("gp_nav_back"), 0);
    // Back survives the swallowing.
    pad.down = {kPadFace2};
    Step(1);
    pad.down.clear();
    Step(1);
    EXPECT_EQ(Flag("gp_nav_back"), 1);
    EXPECT_EQ(GlobalReal("input_mode"), 1);
}

// Start confirms like face button 1 in a menu room, and not in the pause
// menu of a level room.
TEST_F(NavigationTest, StartConfirmsOnlyInMenuRooms) {
    for (const double menu : {1.0, 0.0}) {
        SCOPED_TRACE(menu);
        SetGlobal("is_menu", menu);
        SetGlobal("pause", 1);
        pad.down = {kPadStart};
        Step(1);
        EXPECT_EQ(Flag("gp_nav_pressed_down"), menu);
        pad.down.clear();
        Step(1);
        EXPECT_EQ(Flag("gp_nav_press"), menu);
    }
    SetGlobal("pause", 0);
}

// From 1, 1 and wind_up 1 the sway turns at the 41st unpaused end step.
TEST_F(ControllerTest, TheSwayTurnsAtTheFortyFirstEndStep) {
    GotoRoom("rm_onslaught_facility");
    StartPlay();
    SetGlobal("pause", 1);
    Step(5);
    EXPECT_EQ(GlobalReal("sizex"), 1);
    SetGlobal("pause", 0);
    Step(40);
    EXPECT_EQ(Real(Controller(), "wind_up"), 1);
    EXPECT_NEAR(GlobalReal("sizex"), 1.1, 1e-9);
    EXPECT_NEAR(GlobalReal("sizey"), 0.9, 1e-9);
    Step(1);
    EXPECT_EQ(Real(Controller(), "wind_up"), 0);
    EXPECT_NEAR(GlobalReal("sizex"), 1.1, 1e-12);
    Step(1);
    EXPECT_NEAR(GlobalReal("sizex"), 1.0975, 1e-9);
}

TEST_F(ControllerTest, EachFullScreenChangeIsWrittenOnce) {
    SetGlobal("user", 3);  // the save slot the start-up sequence loads
    const std::string slot = files->save.File("Valmorth_Tessrift_Save_3");
    Step(3);
    EXPECT_EQ(ReadFileBytes(slot), "");
    HarnessAnswers.fullScreen = true;
    Step(3);
    EXPECT_EQ(ReadSaveText(slot), "[Options]\r\nFullscreen=\"1\"\r\n");
    EXPECT_EQ(GlobalReal("window_fullscreen"), 1);
    EXPECT_EQ(Global("current_file").Kind(), VALUE_STRING);
    HarnessAnswers.fullScreen = false;
    Step(3);
    EXPECT_EQ(ReadSaveText(slot), "[Options]\r\nFullscreen=\"0\"\r\n");
    EXPECT_EQ(GlobalReal("window_fullscreen"), 0);
}

// Before a slot is chosen (slot 0) the change is kept in memory only: no
// save file for a non-slot is ever created.
TEST_F(ControllerTest, NoSlotNoFullScreenWrite) {
    SetGlobal("user", 0);
    HarnessAnswers.fullScreen = true;
    Step(3);
    EXPECT_EQ(GlobalReal("window_fullscreen"), 1);
    EXPECT_EQ(ReadFileBytes(files->save.File("Valmorth_Tessrift_Save_0")), "");
}

// A focus loss sets alarm 1 to 60; when it fires the 38 prop models are
// destroyed in their order and built again once.
TEST_F(ControllerTest, AFocusLossRebuildsTheModels) {
    // Real (empty) models, so their destruction is a clean delete.
    std::vector<double> handles;
    for (const char* name : kPropModelNames) {
        RValue model;
        CallScript(vtl_Script_d3d_model_create_2, Controller(), Controller(), model);
        handles.push_back(model.val);
        SetGlobal(name, model);
    }
    GameStub_ResetCounts();
    GameStub_Record(true);
    HarnessAnswers_RecordRendering();
    HarnessAnswers.pausedNextStep = true;
    Step(1);
    EXPECT_EQ(Real(Controller(), "alarm", 1), 59);  // set in the begin step, counted this step
    Step(58);
    EXPECT_TRUE(HarnessAnswers_Calls("vertex_delete_buffer").empty());
    Step(1);
    const std::vector<std::string> destroyed = HarnessAnswers_Calls("vertex_delete_buffer");
    ASSERT_EQ(destroyed.size(), 38u);
    for (int k = 0; k < 38; ++k)
        EXPECT_EQ(destroyed[k], "vertex_delete_buffer " + std::to_string(int(handles[k])));
    // Rebuilt: 38 new buffers (the freed slots are taken again), each live
    // and filled.
    EXPECT_EQ(HarnessAnswers_Calls("vertex_create_buffer").size(), 38u);
    for (const char* name : kPropModelNames) {
        SCOPED_TRACE(name);
        const CVertexBuffer* now = GetVertexBuffer(static_cast<int32_t>(GlobalReal(name)));
        ASSERT_NE(now, nullptr);
        EXPECT_GT(now->vertexCount, 0);
    }
    GameStub_Record(false);
}

// One pass of the heart-beat timeline moves heart_scale and its last moment
// puts it back at 4, whatever it was.
TEST_F(ControllerTest, OneHeartBeatPassEndsAtFour) {
    GotoRoom(kBlankRoom);
    SetVar(Controller(), "timeline_running", RValue::Real(1));
    SetVar(Controller(), "timeline_position", RValue::Real(0));
    double highest = 0;
    for (int k = 0; k < 95; ++k) {
        Step(1);
        highest = std::max(highest, GlobalReal("heart_scale"));
    }
    EXPECT_GT(highest, 4.5);
    SetGlobal("heart_scale", 5);
    int steps = 0;
    while (GlobalReal("heart_scale") != 4 && steps < 10) {
        Step(1);
        ++steps;
    }
    EXPECT_EQ(GlobalReal("heart_scale"), 4);
    EXPECT_GE(95 + steps, 100);  // moment 11 at timeline step 33, 0.333 a game step
    EXPECT_LE(95 + steps, 101);
}

// A zero-sized view leaves the margins as they were (never 0 or NaN).
TEST_F(ControllerTest, MarginsFollowTheViewAndSurviveAZeroSize) {
    GotoRoom("rm_onslaught_facility");
    StartPlay();
    Step(1);
    // The level's view fitting makes view 0 1280 / 720 * 480 units wide in
    // a 1280 x 720 window; its height stays the room's 480.
    const double wide = 1280.0 / 720.0 * 480.0;
    EXPECT_NEAR(GlobalReal("overscan_h"), wide * 0.035, 1e-4);
    EXPECT_NEAR(GlobalReal("overscan_v"), 480 * 0.035, 1e-9);
    HarnessAnswers.calls.clear();
    // The GUI event, called directly: the harness's steps do not draw.
    vtl_Object_obj_score_control_Draw_64(Controller(), Controller());
    EXPECT_EQ(HarnessAnswers_Calls("display_set_gui_size"),
              std::vector<std::string>{"display_set_gui_size 853.333312988 480"});
    // A window with no area leaves the views alone; a zero view is survived.
    HarnessAnswers.windowWidth = 0;
    HarnessAnswers.windowHeight = 0;
    SetVar(Controller(), "view_wview", RValue::Real(0), 0);
    HarnessAnswers.calls.clear();
    Step(1);
    vtl_Object_obj_score_control_Draw_64(Controller(), Controller());
    EXPECT_NEAR(GlobalReal("overscan_h"), wide * 0.035, 1e-4);
    EXPECT_TRUE(HarnessAnswers_Calls("display_set_gui_size").empty());
}

// The pass polls one slot past the highest pad; a table the remapping has
// not filled that far reads as code 0, without an error.
TEST_F(ControllerTest, ASlotPastTheTablesReadsZero) {
    GotoRoom(kBlankRoom);
    SetGlobal("is_menu", 1);
    SetGlobal("gamepad_devices", 9);            // the tables hold slots 0 to 3
    SetGlobal("gp_select_2", RValue::Real(0));  // not an array at all
    Step(2);
    EXPECT_EQ(GlobalReal("gp_nav_down"), 0);
}

// pw = 1025 in co-op: two ports 512 wide (cut to whole numbers by
// room_set_view), the second at x 512; onslaught and defence rooms first.
// Every room start scales the turret bars by the mode: 2 in defence, 1.5
// in every other mode.
TEST_F(ControllerTest, RoomStartScalesTheTurretBarsByMode) {
    for (const double mode : {2.0, 1.0, 0.0, 2.0}) {
        SetGlobal("game_mode", mode);
        vtl_Object_obj_score_control_Other_4(Controller(), Controller());
        EXPECT_EQ(GlobalReal("turret_bar_multiplier"), mode == 2 ? 2 : 1.5) << mode;
    }
    SetGlobal("game_mode", 0);
}

// Every room end draws the layout randomiser, a whole number 0 to 9, and
// empties the health-pack count.
TEST_F(ControllerTest, RoomEndDrawsTheRandomiserAndEmptiesThePacks) {
    double lowest = 99, highest = -1;
    for (int k = 0; k < 300; ++k) {
        SetGlobal("health_packs", 3);
        vtl_Object_obj_score_control_Other_5(Controller(), Controller());
        EXPECT_EQ(GlobalReal("health_packs"), 0);
        const double r = GlobalReal("room_randomizer");
        EXPECT_EQ(r, std::floor(r));
        lowest = std::min(lowest, r);
        highest = std::max(highest, r);
    }
    // 300 draws miss one of the ten values with a chance below 1e-12.
    EXPECT_EQ(lowest, 0);
    EXPECT_EQ(highest, 9);
}

TEST_F(ControllerTest, RoomViewsAt1025Wide) {
    SetGlobal("coop", 1);
    HarnessAnswers.calls.clear();
    RValue result;
    CallScript(vtl_Script_scr_resize_room_views, Controller(), Controller(), result,
               RValue::Real(1024), RValue::Real(768), RValue::Real(1025), RValue::Real(768));
    const std::vector<std::string> views = HarnessAnswers_Calls("room_set_view");
    ASSERT_EQ(views.size(), 2u * 33u);
    EXPECT_EQ(views[0], "room_set_view 31 0 1 0 0 512 768 0 0 512.5 768 0 0 0 0 -1");
    EXPECT_EQ(views[33], "room_set_view 31 1 1 0 0 512 768 512.5 0 512.5 768 0 0 0 0 -1");
    EXPECT_EQ(views[16].substr(0, 17), "room_set_view 15 ");
    EXPECT_EQ(views[32].substr(0, 17), "room_set_view 47 ");
    EXPECT_EQ(std::trunc(512.5), 512);
    EXPECT_EQ(HarnessAnswers_Calls("room_set_width 0 ")[0], "room_set_width 0 1025");
    EXPECT_EQ(HarnessAnswers_Calls("room_set_width").size(), 15u);
}

}  // namespace
