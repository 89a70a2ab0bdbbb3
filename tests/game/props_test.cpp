// The prop objects on the recording renderer: the matrices they build, the
// models and textures they submit, the crates' looks and the light pole's
// cone at night.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "engine/graphics/vertex_buffer.h"
#include "engine/runtime/instance.h"
#include "engine/script/compiled_calls.h"
#include "engine/script/object.h"
#include "game/game_names.h"
#include "tests/common/build_paths.h"
#include "tests/common/builtin_call.h"
#include "tests/game/game_harness.h"
#include "tests/game/harness_answers.h"

namespace {

// Puts prop instances into a running room, calls their compiled event functions by hand or steps
// the whole game, then compares the instances' variables and the logged renderer calls with worked
// values. The other fixtures in these tests derive from this one, so they share its board, room
// and set-up. Results come back by two ways: numbers read from the instance, such as my_matrix,
// and the text log HarnessAnswers.calls. That log is shared and keeps growing, so a test empties
// it just before the event it looks at. Where a prop builds its matrix at room start, its Other_4
// event has to run before the matrix is read or drawn with.
class PropsTest : public GameHarness {
public:
    // Played on the sample board: every floor kind and prop round a player at
    // (640, 360) in rm_onslaught_facility of the test game.
    PropsTest() { gameFile = vttest::BoardGameFile(); }
protected:
    void SetUp() override {
        GameHarness::SetUp();
        // Onslaught: run as a mission, the arena without zombies would be
        // won, and paused, at the first step.
        SetGlobal("game_mode", 1);
        GotoRoom("rm_onslaught_facility");
        StartPlay();
        // Recording is set up after play has started and the log is emptied last, so a test begins
        // without the calls that entering the room left behind.
        HarnessAnswers_RecordRendering();
        HarnessAnswers.calls.clear();
    }
    // The recorded draw-state and submission calls, forgotten afterwards.
    std::vector<std::string> Drawn() {
        // Keeps only three kinds of call, in the order they were made; rfind with position 0 is a
        // starts-with test. Transform calls are dropped and then lost with the rest of the log, so
        // a test that needs them has to read them before calling Drawn. A second call returns only
        // what was drawn since the first.
        std::vector<std::string> out;
        for (const std::string& c : HarnessAnswers.calls)
            if (c.rfind("vertex_submit", 0) == 0 || c.rfind("d3d_set_lighting", 0) == 0 ||
                c.rfind("draw_set_alpha_test_ref_value", 0) == 0)
                out.push_back(c);
        HarnessAnswers.calls.clear();
        return out;
    }
    // Builds the log line of a model drawn as a triangle list, which is primitive kind 4. The
    // model and texture numbers are read from the game's globals at the time of the call, so no
    // handle is written into the tests. Decals drawn as a fan have kind 6 and spell out their own
    // line.
    std::string Submit(const char* model, const char* texture) {
        return "vertex_submit " + std::to_string(int(GlobalReal(model))) + " 4 " +
               std::to_string(int(GlobalReal(texture)));
    }
};

TEST_F(PropsTest, TheFogSpansTheRoomAndAMarginAndDrawsUnlit) {
    CInstance* fog = Create("obj_fog", 0, 0);
    const double w = Real(fog, "room_width"), h = Real(fog, "room_height");
    // Elements 0, 5 and 10 are the scales along x, y and z; 12 and 13 are the shift. In a room
    // 1000 wide the x scale is 2200 and the shift -600, so a model one unit wide from its origin
    // reaches from -600 to 1600, a margin of 600 on both sides.
    EXPECT_EQ(Real(fog, "my_matrix", 0), w + 1200);
    EXPECT_EQ(Real(fog, "my_matrix", 5), h + 1200);
    EXPECT_NEAR(Real(fog, "my_matrix", 10), 1.65, 1e-6);
    EXPECT_EQ(Real(fog, "my_matrix", 12), -600);
    EXPECT_EQ(Real(fog, "my_matrix", 13), -600);
    HarnessAnswers.calls.clear();
    vtl_Object_obj_fog_Draw_0(fog, fog);
    // The comparison is by order as well as content: both states are changed before the submission
    // and put back to 1 and 128 after it, so that whatever is drawn next does not inherit the
    // fog's settings.
    const std::vector<std::string> expected = {
        "d3d_set_lighting 0", "draw_set_alpha_test_ref_value 1",
        Submit("mod_ground_fog", "txt_fog"), "d3d_set_lighting 1",
        "draw_set_alpha_test_ref_value 128"};
    EXPECT_EQ(Drawn(), expected);
}

TEST_F(PropsTest, ACrateCracksAfterItsFirstHitAndBreaksFlatAndTurned) {
    CInstance* crate = Create("obj_crate", 300, 300);
    EXPECT_EQ(Real(crate, "hp"), 5);
    vtl_Object_obj_crate_Other_4(crate, crate);
    HarnessAnswers.calls.clear();
    vtl_Object_obj_crate_Draw_0(crate, crate);
    EXPECT_EQ(Drawn(), std::vector<std::string>{Submit("mod_crate", "txt_crate")});
    // One point below the starting 5 is enough to change both the model and the texture. The Drawn
    // call above emptied the log, so the next check sees this second draw alone.
    SetVar(crate, "hp", RValue::Real(4));
    vtl_Object_obj_crate_Draw_0(crate, crate);
    EXPECT_EQ(Drawn(), std::vector<std::string>{Submit("mod_crate_cracked", "txt_crate_cracked")});
    // Size and heading are rolled when the instance is created, so the bounds are tried on twenty
    // instances rather than one.
    for (int k = 0; k < 20; ++k) {
        CInstance* broken = Create("obj_crate_broken", 100, 200);
        const double s = Real(broken, "image_xscale");
        EXPECT_GE(s, 1);
        EXPECT_LT(s, 1.3);
        EXPECT_EQ(Real(broken, "image_yscale"), s);
        const double d = Real(broken, "direction");
        EXPECT_GE(d, 0);
        EXPECT_LT(d, 360);
        // Spread 2.5 s on the ground, a quarter high, unturned about x, y.
        EXPECT_NEAR(Real(broken, "my_matrix", 10), 0.25, 1e-6);
        const double c = Real(broken, "my_matrix", 0), sn = Real(broken, "my_matrix", 1);
        // Elements 0 and 1 are the scale times the cosine and the sine of the heading, give or
        // take a sign, so their hypotenuse is the scale whatever heading was rolled. With s at 1.2
        // it comes to 3.
        EXPECT_NEAR(std::hypot(c, sn), 2.5 * s, 1e-5);
        EXPECT_EQ(Real(broken, "my_matrix", 12), 100);
    }
    HarnessAnswers.calls.clear();
    CInstance* broken = Create("obj_crate_broken", 100, 200);
    vtl_Object_obj_crate_broken_Draw_0(broken, broken);
    EXPECT_EQ(Drawn(), std::vector<std::string>{Submit("mod_broken_crate", "txt_crate_broken")});
}

TEST_F(PropsTest, TheLightPoleDrawsItsConeOnlyAtNight) {
    CInstance* pole = Create("obj_light_pole", 200, 200);
    vtl_Object_obj_light_pole_Other_4(pole, pole);
    for (double weather : {0.0, 1.0, 2.0}) {
        SCOPED_TRACE(weather);
        SetGlobal("weather", weather);
        HarnessAnswers.calls.clear();
        vtl_Object_obj_light_pole_Draw_0(pole, pole);
        std::vector<std::string> expected = {Submit("mod_light_pole", "txt_light_pole")};
        // Weather 2 is the night case; 0 and 1 must give the pole's own submission and nothing
        // more. The cone changes the alpha test before the lighting, the other way round from the
        // fog, and the list comparison holds the draw event to that order.
        if (weather == 2) {
            expected.push_back("draw_set_alpha_test_ref_value 1");
            expected.push_back("d3d_set_lighting 0");
            expected.push_back(Submit("mod_light_pole_light", "txt_light"));
            expected.push_back("d3d_set_lighting 1");
            expected.push_back("draw_set_alpha_test_ref_value 128");
        }
        EXPECT_EQ(Drawn(), expected);
    }
}

TEST_F(PropsTest, JitteredPropsTurnWithinTheirBounds) {
    // The jitter is the largest turn in degrees away from the prop's own image_angle, and z is the
    // height expected in element 14 of the matrix.
    const struct {
        const char* object;
        double jitter, z;
    } cases[] = {{"obj_couch", 1, 0},           {"obj_desk", 1, 0},  {"obj_tractor", 2, 0},
                 {"obj_road_block", 3, 0},      {"obj_bales", 0, 0}, {"obj_water_raft", 180, 5},
                 {"obj_paper_on_floor", 180, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.object);
        for (int k = 0; k < 10; ++k) {
            CInstance* prop = Create(c.object, 64, 96);
            // The angle has to be set before Other_4 runs, since that event builds the matrix from
            // it. Ninety also keeps the result far from 180, where atan2 jumps to -180 and a plain
            // difference would mislead.
            SetVar(prop, "image_angle", RValue::Real(90));
            // Each object has an event function of its own, so one line of this chain applies per
            // case. A new row in the table needs a line here too, or its room start is not run
            // before the matrix is read.
            if (std::string(c.object) == "obj_couch") vtl_Object_obj_couch_Other_4(prop, prop);
            if (std::string(c.object) == "obj_desk") vtl_Object_obj_desk_Other_4(prop, prop);
            if (std::string(c.object) == "obj_tractor") vtl_Object_obj_tractor_Other_4(prop, prop);
            if (std::string(c.object) == "obj_road_block")
                vtl_Object_obj_road_block_Other_4(prop, prop);
            if (std::string(c.object) == "obj_bales") vtl_Object_obj_bales_Other_4(prop, prop);
            if (std::string(c.object) == "obj_water_raft")
                vtl_Object_obj_water_raft_Other_4(prop, prop);
            if (std::string(c.object) == "obj_paper_on_floor")
                vtl_Object_obj_paper_on_floor_Other_4(prop, prop);
            // The engine's matrices hold the turn as row vectors: element 1
            // is -sin.
            const double angle =
                std::atan2(-Real(prop, "my_matrix", 1), Real(prop, "my_matrix", 0)) * 180 / M_PI;
            // A jitter of 180 allows every heading, so for the raft and the paper only height and
            // position are checked. For the others the bound is tight: a tractor turned to 92 is
            // off by 2 and passes, while bales with a jitter of 0 must stay at 90 but for
            // rounding.
            if (c.jitter < 180) {
                EXPECT_LE(std::abs(angle - 90), c.jitter + 1e-4);
            }
            EXPECT_EQ(Real(prop, "my_matrix", 14), c.z);
            EXPECT_EQ(Real(prop, "my_matrix", 12), 64);
        }
    }
}

TEST_F(PropsTest, TheBigRockCullsAt720UnlessLarge) {
    CInstance* player = First("obj_player");
    ASSERT_NE(player, nullptr);
    SetGlobal("player1", Real(player, "id"));
    const double px = Real(player, "x"), py = Real(player, "y");
    // Player 2 stands in for an instance 700 from the rock: it counts only
    // in co-op (the flag's whole part), never in single play.
    CInstance* second = Create("obj_block", 0, 0);
    SetGlobal("player2", Real(second, "id"));
    // The limit itself is already out of sight: 719 shows, 720 does not. At 1000 a scale of 1.5 is
    // hidden and 1.6 is shown. At 800 the rock is too far from player 1 and shows only through the
    // second instance, which takes a coop of 1; 0.9 has the whole part 0 and counts as single
    // play.
    const struct {
        double scale, dx, coop;
        bool visible;
    } cases[] = {{1.5, 719, 0, true},   {1.5, 720, 0, false},   {1.5, 1000, 0, false},
                 {1.6, 1000, 0, true},  {1.5, 800, 1, true},    {1.5, 800, 0, false},
                 {1.5, 800, 0.9, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.scale) + " " + std::to_string(c.dx) + " co-op " +
                     std::to_string(c.coop));
        SetGlobal("coop", c.coop);
        CInstance* rock = Create("obj_big_rock", float(px + c.dx), float(py));
        // The second instance shares the rock's x and stands 700 below it, so it is within 720 in
        // every case. The hidden cases therefore also show that it is ignored outside co-op.
        SetVar(second, "x", RValue::Real(px + c.dx));
        SetVar(second, "y", RValue::Real(py + 700));
        SetVar(rock, "image_xscale", RValue::Real(c.scale));
        // Visible is set beforehand, so a hidden rock can only be the work of the step event
        // called next.
        SetVar(rock, "visible", RValue::Real(1));
        vtl_Object_obj_big_rock_Step_2(rock, rock);
        EXPECT_EQ(Real(rock, "visible") > 0.5, c.visible);
    }
    SetGlobal("coop", 0);
}

// Furniture and vehicles stop the player and steer the zombies (solid
// children of the solids' parent, with a box to collide with); foliage is
// walked through.
TEST_F(PropsTest, FurnitureAndVehiclesAreSolidFoliageIsNot) {
    const int32_t solids = Object_FindByName("obj_par_solid");
    ASSERT_GE(solids, 0);
    for (const char* name : {"obj_bales", "obj_big_rock", "obj_cactus", "obj_car", "obj_couch",
                             "obj_desk", "obj_fire_hydrant", "obj_light_pole", "obj_metal_crate",
                             "obj_potted_plant", "obj_road_block", "obj_round_bale", "obj_terminal",
                             "obj_tractor", "obj_cooler", "obj_hay_on_fire"}) {
        SCOPED_TRACE(name);
        const CObject* o = Object_Data(Object_FindByName(name));
        ASSERT_NE(o, nullptr);
        EXPECT_TRUE(o->IsSolid());
        EXPECT_EQ(o->m_ParentIndex, solids);
        // Something to collide with: a mask of its own, or its sprite's.
        EXPECT_GE(o->m_MaskIndex >= 0 ? o->m_MaskIndex : o->m_SpriteIndex, 0);
    }
    for (const char* name :
         {"obj_tree", "obj_palm_tree", "obj_pine_tree", "obj_big_leaves", "obj_bush",
          "obj_bush_red_fruit", "obj_bush_yellow_flower", "obj_mushrooms", "obj_toll_grass"}) {
        SCOPED_TRACE(name);
        const CObject* o = Object_Data(Object_FindByName(name));
        ASSERT_NE(o, nullptr);
        EXPECT_FALSE(o->IsSolid());
        EXPECT_NE(o->m_ParentIndex, solids);
    }
}

}  // namespace

namespace {

// Adds no members: the doors and floor decals run on the same board and set-up, under a test name
// of their own.
class DoorTest : public PropsTest {};

TEST_F(DoorTest, ANearPlayerOpensItToEighteenWithTwoSoundsThenItClosesInEighteenSteps) {
    CInstance* player = First("obj_player");
    ASSERT_NE(player, nullptr);
    // The sound count further down takes in every audio_play_sound call, whichever sound it plays,
    // so any music started meanwhile would be counted as a door sound.
    SetVar(player, "alarm", RValue::Real(-1), 2);  // the player's music stays off
    SetGlobal("pause", 0);
    CInstance* door = Create("obj_door", Real(player, "x"), Real(player, "y"));
    vtl_Object_obj_door_Other_4(door, door);
    HarnessAnswers.calls.clear();
    std::vector<double> ds;
    // The opening d grows by one a step: 1 after the first step, 18 after the eighteenth. The two
    // extra steps show that it stops there.
    for (int k = 0; k < 20; ++k) {
        Step(1);
        ds.push_back(Real(door, "d"));
    }
    for (int k = 0; k < 18; ++k) EXPECT_EQ(ds[k], k + 1) << k;
    EXPECT_EQ(ds[18], 18);
    EXPECT_EQ(ds[19], 18);
    EXPECT_EQ(HarnessAnswers_Calls("audio_play_sound").size(), 2u);
    HarnessAnswers.calls.clear();
    // Everything gone: one step for open to fall, then 18 down to 0.
    SetVar(player, "x", RValue::Real(Real(player, "x") + 5000));
    int steps = 0;
    // The cap of 40 makes a door that never closes fail the check below instead of hanging the
    // test.
    while (Real(door, "d") > 0 && steps < 40) {
        Step(1);
        ++steps;
    }
    EXPECT_LE(steps, 19);
    EXPECT_GE(steps, 18);
    // Paused, nothing moves.
    SetVar(player, "x", RValue::Real(Real(door, "x")));
    // The player is back at the closed door, which would reach 3 in three unpaused steps. The log
    // was last emptied before the door closed, so the empty sound list covers the closing as well
    // as the pause.
    SetGlobal("pause", 1);
    Step(3);
    EXPECT_EQ(Real(door, "d"), 0);
    EXPECT_TRUE(HarnessAnswers_Calls("audio_play_sound").empty());
}

// A turret standing at the door opens it like anyone; with every player 250
// or more away the opening is silent, nearer it sounds.
TEST_F(DoorTest, AnOpeningSoundsOnlyWithAPlayerWithin250) {
    CInstance* player = First("obj_player");
    ASSERT_NE(player, nullptr);
    SetVar(player, "alarm", RValue::Real(-1), 2);  // the player's music stays off
    SetGlobal("pause", 0);
    // The first door and its turret stay in the room during the second pass, 500 from the new
    // door. The count of two for the near door therefore also relies on the far one, still
    // opening, making no sound.
    for (const double away : {300.0, -200.0}) {  // on either side of the player
        SCOPED_TRACE(away);
        const float x = float(Real(player, "x") + away), y = float(Real(player, "y"));
        CInstance* door = Create("obj_door", x, y);
        vtl_Object_obj_door_Other_4(door, door);
        Create("obj_turret_slow", x, y);
        HarnessAnswers.calls.clear();
        // Four steps leave the door part open, which is enough: both sounds are expected by then.
        Step(4);
        EXPECT_EQ(Real(door, "d"), 4);
        EXPECT_EQ(HarnessAnswers_Calls("audio_play_sound 62").size(), away < 250 ? 2u : 0u);
    }
}

// A door closing after everything left, met again at d 1, opens on in
// silence; a zombie opens a door as a player does, and with no player within
// 250 that opening makes no sound either. A door beyond the draw distance
// hides.
TEST_F(DoorTest, AReopeningFromOneIsSilentAndAZombieOpensADoorToo) {
    CInstance* player = First("obj_player");
    ASSERT_NE(player, nullptr);
    SetVar(player, "alarm", RValue::Real(-1), 2);  // the player's music stays off
    SetGlobal("pause", 0);
    SetGlobal("draw_distance", 520);
    const double px = Real(player, "x"), py = Real(player, "y");
    CInstance* door = Create("obj_door", float(px), float(py));
    vtl_Object_obj_door_Other_4(door, door);
    // Two steps more than the 18 a full opening takes.
    Step(20);
    ASSERT_EQ(Real(door, "d"), 18);
    SetVar(player, "x", RValue::Real(px + 5000));
    // The loop stops at 1 rather than 0, because the case wanted is a door not yet shut when the
    // player returns. The assertion after it also catches the loop running out at 40.
    for (int k = 0; k < 40 && Real(door, "d") > 1; ++k) Step(1);
    ASSERT_EQ(Real(door, "d"), 1);
    SetVar(player, "x", RValue::Real(px));
    HarnessAnswers.calls.clear();
    // The count goes on from where it was: 1 and three steps make 4.
    Step(3);
    EXPECT_EQ(Real(door, "d"), 4);
    EXPECT_TRUE(HarnessAnswers_Calls("audio_play_sound 62 ").empty());

    // 600 from the player is beyond the draw distance of 520 set above, and also beyond the 250
    // within which an opening sounds. The door still opens to 2 while hidden, so being out of
    // sight does not stop it from working.
    CInstance* far = Create("obj_door", float(px + 600), float(py));
    vtl_Object_obj_door_Other_4(far, far);
    Create("obj_zombie", float(px + 600), float(py));
    HarnessAnswers.calls.clear();
    Step(2);
    EXPECT_EQ(Real(far, "d"), 2);
    EXPECT_TRUE(HarnessAnswers_Calls("audio_play_sound 62 ").empty());
    EXPECT_EQ(Real(far, "visible"), 0);
    EXPECT_EQ(Real(door, "visible"), 1);
}

// Each panel is moved 8 + d along the door's own x (26 when fully open),
// then turned by the door's direction and placed at the door; the floor
// square lies at the door, not turned.
TEST_F(DoorTest, ThePanelsSlideApartAndTheFloorIsDrawnAsAFan) {
    CInstance* door = Create("obj_door", 400, 400);
    vtl_Object_obj_door_Other_4(door, door);
    // The opening and the heading are written directly, so the draw can be checked fully open
    // without stepping the game.
    SetVar(door, "d", RValue::Real(18));
    SetVar(door, "direction", RValue::Real(90));
    // The floor square's matrix places it at the door, unturned.
    EXPECT_EQ(Real(door, "my_matrix", 0), 1);
    EXPECT_EQ(Real(door, "my_matrix", 12), 400);
    EXPECT_EQ(Real(door, "my_matrix", 13), 400);
    HarnessAnswers.calls.clear();
    vtl_Object_obj_door_Draw_0(door, door);
    // The transforms are read first because Drawn, called next, empties the whole log.
    EXPECT_EQ(HarnessAnswers_Calls("d3d_transform_"),
              (std::vector<std::string>{
                  "d3d_transform_set_translation 26 0 0", "d3d_transform_add_rotation_z 90",
                  "d3d_transform_add_translation 400 400 0", "d3d_transform_set_translation -26 0 0",
                  "d3d_transform_add_rotation_z 90", "d3d_transform_add_translation 400 400 0"}));
    const std::vector<std::string> drawn = Drawn();
    ASSERT_EQ(drawn.size(), 3u);
    EXPECT_EQ(drawn[0], Submit("mod_door", "txt_door"));
    EXPECT_EQ(drawn[1], Submit("mod_door", "txt_door"));
    // Only the start of the line is matched, up to the fan kind 6; the floor's texture is left to
    // the test of the floor decals.
    EXPECT_EQ(drawn[2].rfind(
                  "vertex_submit " + std::to_string(int(GlobalReal("mod_door_floor"))) + " 6 ", 0),
              0u);
}

// The three floor decals (tall grass, paper, door floor) are frozen
// four-cornered models: each draw submits its model as a fan with its
// texture, without a message (the fast vertex layer the game selects draws a
// frozen fan from its GL object).
TEST_F(DoorTest, TheFloorDecalsAreSubmittedAsFans) {
    CInstance* grass = Create("obj_toll_grass", 100, 100);
    CInstance* paper = Create("obj_paper_on_floor", 200, 100);
    CInstance* door = Create("obj_door", 300, 100);
    vtl_Object_obj_toll_grass_Other_4(grass, grass);
    vtl_Object_obj_paper_on_floor_Other_4(paper, paper);
    vtl_Object_obj_door_Other_4(door, door);
    const struct {
        CInstance* decal;
        void (*draw)(CInstance*, CInstance*);
        const char *model, *texture;
        // The door's texture is entry 5 of the global txt_floor; the other two rows pass -1 to
        // read a plain global.
        int32_t textureEntry;
    } cases[] = {
        {grass, vtl_Object_obj_toll_grass_Draw_0, "mod_tall_grass", "txt_tall_grass", -1},
        {paper, vtl_Object_obj_paper_on_floor_Draw_0, "mod_paper_on_floor", "txt_paper_on_floor",
         -1},
        {door, vtl_Object_obj_door_Draw_0, "mod_door_floor", "txt_floor", 5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.model);
        const int model = int(GlobalReal(c.model));
        const CVertexBuffer* b = GetVertexBuffer(model);
        ASSERT_NE(b, nullptr);
        EXPECT_TRUE(b->frozen);
        EXPECT_EQ(b->vertexCount, 4);
        HarnessAnswers.calls.clear();
        c.draw(c.decal, c.decal);
        const std::vector<std::string> drawn = Drawn();
        // Guards the back call below, which is undefined on an empty vector.
        ASSERT_FALSE(drawn.empty());
        // The last submission is the one compared because a door draws its two panels before its
        // floor, while the grass and the paper have only the decal.
        EXPECT_EQ(drawn.back(), "vertex_submit " + std::to_string(model) + " 6 " +
                                    std::to_string(int(GlobalReal(c.texture, c.textureEntry))));
    }
    EXPECT_EQ(Errors(), "");
}

}  // namespace

namespace {

class CarTest : public PropsTest {};

TEST_F(CarTest, OneFlameAStepInsideItsSquareNoneWhilePausedAndThreeLooks) {
    SetGlobal("pause", 0);
    CInstance* car = Create("obj_car", 500, 600);
    // The look is rolled on creation, so any of the three is accepted; an image_speed of 0 keeps
    // that frame from advancing by itself.
    const double look = Real(car, "image_index");
    EXPECT_TRUE(look == 0 || look == 1 || look == 2);
    EXPECT_EQ(Real(car, "image_speed"), 0);
    const size_t before = Instances("obj_fire").size();
    // The car's step event is called directly instead of stepping the game, so no other object
    // acts in between and ten calls must add exactly ten flames.
    for (int k = 0; k < 10; ++k) vtl_Object_obj_car_Step_0(car, car);
    const std::vector<CInstance*> flames = Instances("obj_fire");
    ASSERT_EQ(flames.size(), before + 10);
    // Goes over all the flames in the room, not just the new ones. The square reaches 20 to each
    // side of the car at (500, 600), with the lower edge included and the upper one not: x from
    // 480 up to but not including 520.
    for (CInstance* f : flames) {
        EXPECT_GE(Real(f, "x"), 480);
        EXPECT_LT(Real(f, "x"), 520);
        EXPECT_GE(Real(f, "y"), 580);
        EXPECT_LT(Real(f, "y"), 620);
    }
    SetGlobal("pause", 1);
    vtl_Object_obj_car_Step_0(car, car);
    EXPECT_EQ(Instances("obj_fire").size(), before + 10);
    vtl_Object_obj_car_Other_4(car, car);
    EXPECT_NEAR(Real(car, "my_matrix", 14), 5, 1e-6);
    const struct {
        double look;
        const char *model, *texture;
    } looks[] = {{0, "mod_car", "txt_car"},
                 {1, "mod_car_2", "txt_car_2"},
                 {2, "mod_car_3", "txt_car_3"},
                 {7, "mod_car_3", "txt_car_3"}};
    for (const auto& l : looks) {
        SetVar(car, "image_index", RValue::Real(l.look));
        HarnessAnswers.calls.clear();
        vtl_Object_obj_car_Draw_0(car, car);
        EXPECT_EQ(Drawn(), std::vector<std::string>{Submit(l.model, l.texture)}) << l.look;
    }
}

}  // namespace

namespace {

class PlantsTest : public PropsTest {};

TEST_F(PlantsTest, PlantsRollTheirSizesAndLowPlantsBuildTheirMatrices) {
    // The sizes are random, so each range is tried on ten instances; the lower bound may be
    // reached, the upper one may not.
    for (int k = 0; k < 10; ++k) {
        CInstance* palm = Create("obj_palm_tree", 10, 10);
        EXPECT_GE(Real(palm, "scale"), 3);
        EXPECT_LT(Real(palm, "scale"), 3.2);
        CInstance* tree = Create("obj_tree", 10, 10);
        EXPECT_GE(Real(tree, "scale"), 1.1);
        EXPECT_LT(Real(tree, "scale"), 3);
        CInstance* mushrooms = Create("obj_mushrooms", 40, 50);
        const double s = Real(mushrooms, "image_xscale");
        EXPECT_GE(s, 1);
        EXPECT_LT(s, 1.3);
        vtl_Object_obj_mushrooms_Other_4(mushrooms, mushrooms);
        // Height is 0.5 s; across, 2 s whatever the heading.
        EXPECT_NEAR(Real(mushrooms, "my_matrix", 10), 0.5 * s, 1e-5);
        EXPECT_NEAR(std::hypot(Real(mushrooms, "my_matrix", 0), Real(mushrooms, "my_matrix", 1)),
                    2 * s, 1e-5);
        CInstance* grass = Create("obj_toll_grass", 40, 50);
        vtl_Object_obj_toll_grass_Other_4(grass, grass);
        EXPECT_GE(Real(grass, "z"), 0);
        EXPECT_LT(Real(grass, "z"), 6);
        // The rolled height must reach the matrix unchanged, as its shift along z.
        EXPECT_NEAR(Real(grass, "my_matrix", 14), Real(grass, "z"), 1e-4);
        HarnessAnswers.calls.clear();
        vtl_Object_obj_toll_grass_Draw_0(grass, grass);
        EXPECT_EQ(Drawn(),
                  std::vector<std::string>{
                      "vertex_submit " + std::to_string(int(GlobalReal("mod_tall_grass"))) + " 6 " +
                      std::to_string(int(GlobalReal("txt_tall_grass")))});
    }
}

// Each low plant submits its own shared model under its own texture, as a
// triangle list, through the matrix its room start built.
TEST_F(PlantsTest, EachLowPlantDrawsItsOwnModelAndTexture) {
    // The event functions share one signature, so a row can hold them as plain pointers. Model and
    // texture names are written out because they do not always follow the object's: the yellow
    // flower bush uses txt_yellow_flower and the mushrooms mod_mushroom.
    const struct {
        const char* object;
        void (*roomStart)(CInstance*, CInstance*);
        void (*draw)(CInstance*, CInstance*);
        const char *model, *texture;
    } cases[] = {
        {"obj_big_leaves", vtl_Object_obj_big_leaves_Other_4, vtl_Object_obj_big_leaves_Draw_0,
         "mod_big_leaves", "txt_big_leaves"},
        {"obj_bush", vtl_Object_obj_bush_Other_4, vtl_Object_obj_bush_Draw_0, "mod_bush",
         "txt_bush"},
        {"obj_bush_red_fruit", vtl_Object_obj_bush_red_fruit_Other_4,
         vtl_Object_obj_bush_red_fruit_Draw_0, "mod_bush_red_fruit", "txt_bush_red_fruit"},
        {"obj_bush_yellow_flower", vtl_Object_obj_bush_yellow_flower_Other_4,
         vtl_Object_obj_bush_yellow_flower_Draw_0, "mod_bush_yellow_flower", "txt_yellow_flower"},
        {"obj_mushrooms", vtl_Object_obj_mushrooms_Other_4, vtl_Object_obj_mushrooms_Draw_0,
         "mod_mushroom", "txt_mushrooms"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.object);
        CInstance* plant = Create(c.object, 60, 70);
        c.roomStart(plant, plant);
        HarnessAnswers.calls.clear();
        c.draw(plant, plant);
        EXPECT_EQ(Drawn(), std::vector<std::string>{Submit(c.model, c.texture)});
    }
}

// The trees and the umbrella build their transform at each draw: turned by
// their heading, then stretched along the room's axes by the sway factors
// (added to a tree's size, the umbrella's own), then placed.
TEST_F(PlantsTest, SwayingPropsTurnThenStretchAlongTheRoomThenMove) {
    // The sx and sy columns are the size plus the sway factors set below: for the palm 3 + 1.1 =
    // 4.1 and 3 + 0.9 = 3.9, while sz stays at the plain size. A scale of 0 marks the umbrella,
    // which has no size to set and takes 1.1, 0.9 and 1 as they are.
    const struct {
        const char* object;
        double scale, sx, sy, sz;
    } cases[] = {{"obj_palm_tree", 3, 4.1, 3.9, 3},
                 {"obj_pine_tree", 3.1, 4.2, 4.0, 3.1},
                 {"obj_tree", 2, 3.1, 2.9, 2},
                 {"obj_beach_umbrella", 0, 1.1, 0.9, 1}};
    SetGlobal("sizex", 1.1);
    SetGlobal("sizey", 0.9);
    // The expected text must match the log character for character. This format drops trailing
    // zeros and rounding noise, so the pine's 4.0 becomes 4, where std::to_string would write
    // 4.000000.
    const auto Number = [](double v) {
        char text[32];
        std::snprintf(text, sizeof text, "%.12g", v);
        return std::string(text);
    };
    for (const auto& c : cases) {
        HarnessAnswers.calls.clear();
        SCOPED_TRACE(c.object);
        CInstance* prop = Create(c.object, 100, 200);
        // Replaces the size rolled on creation, so that the expected factors are fixed.
        if (c.scale > 0) SetVar(prop, "scale", RValue::Real(c.scale));
        SetVar(prop, "direction", RValue::Real(90));
        if (std::string(c.object) == "obj_palm_tree") vtl_Object_obj_palm_tree_Draw_0(prop, prop);
        if (std::string(c.object) == "obj_pine_tree") vtl_Object_obj_pine_tree_Draw_0(prop, prop);
        if (std::string(c.object) == "obj_tree") vtl_Object_obj_tree_Draw_0(prop, prop);
        if (std::string(c.object) == "obj_beach_umbrella")
            vtl_Object_obj_beach_umbrella_Draw_0(prop, prop);
        // The order decides the result. After a turn of 90 the palm's own x axis lies along the
        // room's y, so it is stretched by 3.9 and not by 4.1. Moving comes last, or the stretch
        // would also multiply the position 100, 200.
        const std::vector<std::string> transform = {
            "d3d_transform_set_rotation_z 90",
            "d3d_transform_add_scaling " + Number(c.sx) + " " + Number(c.sy) + " " + Number(c.sz),
            "d3d_transform_add_translation 100 200 0"};
        std::vector<std::string> drawn;
        // Filtered by hand, since Drawn does not keep transform calls. Comparing the whole list
        // also means that one draw may make these three transform calls and no others.
        for (const std::string& call : HarnessAnswers.calls)
            if (call.rfind("d3d_transform", 0) == 0) drawn.push_back(call);
        EXPECT_EQ(drawn, transform);
        HarnessAnswers.calls.clear();
    }
}

}  // namespace
