// The level camera on the packed game: the field of view per aspect, the
// view fitting table, the lights per weather and co-op, the projection from
// 600 units above the player, the room end's sound stops, and the culling
// by the gap to the nearest player.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "engine/graphics/display_state.h"
#include "engine/graphics/matrices.h"
#include "engine/runtime/instance.h"
#include "engine/script/compiled_calls.h"
#include "game/camera/camera_lens.h"
#include "game/camera/view_fit.h"
#include "game/game_names.h"
#include "game/stub_support.h"
#include "tests/common/build_paths.h"
#include "tests/common/builtin_call.h"
#include "tests/game/game_harness.h"
#include "tests/game/harness_answers.h"

namespace {

TEST(CameraLens, VerticalFieldPerAspect) {
    const struct {
        double aspect, degrees;
    } cases[] = {{4.0 / 3.0, 38.0}, {16.0 / 9.0, 34.1}, {8.0 / 9.0, 45.6}};
    for (const auto& c : cases) {
        const CameraLens lens = CameraLens_ForAspect(c.aspect);
        EXPECT_TRUE(lens.valid);
        EXPECT_NEAR(lens.verticalFov, c.degrees, 0.05) << c.aspect;
    }
    for (double bad : {0.0, -1.0, std::nan(""), std::numeric_limits<double>::infinity()})
        EXPECT_FALSE(CameraLens_ForAspect(bad).valid);
    EXPECT_EQ(CameraLens_NightLightRange(1.8), 500);
    EXPECT_EQ(CameraLens_NightLightRange(1.81), 550);
}

TEST(ViewFit, WindowTable) {
    const struct {
        double w, h;
        bool coop;
        double wview, wport, hport, xport1, surfaceW, surfaceH;
        bool boxed;
    } cases[] = {
        {1280, 720, false, 853.333, 1280, 720, 0, 1280, 720, false},
        {1024, 768, false, 640, 1024, 768, 0, 1024, 768, false},
        {800, 800, false, 639.84, 800, 600, 0, 800, 600, true},
        {2560, 1080, false, 912, 2052, 1080, 0, 2052, 1080, true},
        {2560, 1080, true, 568.889, 1280, 1080, 1280, 2560, 1080, false},
        {4000, 1000, true, 912, 1900, 1000, 1900, 3800, 1000, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h) + (c.coop ? " co-op" : ""));
        const ViewFit fit = ViewFit_ForWindow(c.w, c.h, c.coop);
        ASSERT_EQ(fit.views, c.coop ? 2 : 1);
        EXPECT_EQ(fit.boxed, c.boxed);
        for (int v = 0; v < fit.views; ++v) {
            EXPECT_NEAR(fit.view[v].wview, c.wview, 1e-3);
            EXPECT_NEAR(fit.view[v].wport, c.wport, 1e-3);
            EXPECT_NEAR(fit.view[v].hport, c.hport, 1e-3);
        }
        if (c.coop) {
            EXPECT_NEAR(fit.view[1].xport, c.xport1, 1e-3);
        }
        EXPECT_NEAR(fit.surfaceWidth, c.surfaceW, 1e-3);
        EXPECT_NEAR(fit.surfaceHeight, c.surfaceH, 1e-3);
    }
    // No area: nothing is changed, never a NaN size.
    for (const auto& [w, h] : {std::pair{0.0, 0.0}, std::pair{1280.0, 0.0}, std::pair{-5.0, 720.0}})
        EXPECT_EQ(ViewFit_ForWindow(w, h, false).views, 0);
}

class CameraTest : public GameHarness {
public:
    // Played on the sample board: every floor kind and prop round a player at
    // (640, 360) in rm_onslaught_facility of the test game.
    CameraTest() { gameFile = vttest::BoardGameFile(); }
protected:
    // Enters the level with the weather and co-op given; the lights and
    // projection the camera sets are recorded from then on.
    void Enter(double weather, double coop) {
        SetGlobal("game_mode", 0);
        SetGlobal("weather", weather);
        SetGlobal("coop", coop);
        HarnessAnswers_RecordRendering();
        HarnessAnswers.calls.clear();
        GotoRoom("rm_onslaught_facility");
        StartPlay();
    }
    std::vector<std::string> Lights() const {
        std::vector<std::string> lights;
        for (const std::string& c : HarnessAnswers.calls)
            if (c.rfind("d3d_light_", 0) == 0) lights.push_back(c);
        return lights;
    }
    CInstance* Cam() const { return First("obj_cam"); }
};

TEST_F(CameraTest, LightsPerWeatherAndCoop) {
    const struct {
        double weather, coop;
        std::vector<std::string> lights;
    } cases[] = {
        {0,
         0,
         {"d3d_light_define_direction 1 1 1 -1 16777215",
          "d3d_light_define_direction 2 -1 -1 -1 16777215", "d3d_light_enable 1 1",
          "d3d_light_enable 2 1"}},
        {1,
         0,
         {"d3d_light_define_point 2 -1000 -1000 1000 5 0", "d3d_light_enable 1 1",
          "d3d_light_enable 2 1"}},
        {2,
         0,
         {"d3d_light_define_point 2 -1000 -1000 1000 5 0", "d3d_light_enable 1 1",
          "d3d_light_enable 2 1"}},
        {2, 1, {"d3d_light_enable 1 1", "d3d_light_enable 2 1"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.weather) + (c.coop ? " co-op" : ""));
        GotoRoom(kBlankRoom);
        Enter(c.weather, c.coop);
        EXPECT_EQ(Lights(), c.lights);
        EXPECT_EQ(Instances("obj_fog").size(), c.weather == 1 ? 1u : 0u);
    }
    EXPECT_EQ(Errors(), "");
}

// Creation: an arena whose weather the menus left to chance (3) draws it,
// random(3) below 1 night, below 2 midday, else fog (with the fog layer);
// a mission or a chosen weather keeps what the menus set. The level starts
// in 3D mode, lit, drawing in white, with both power-ups off and turret_pickup at 2.
TEST_F(CameraTest, CreationDrawsAnArenasChanceWeatherAndResetsThePowerups) {
    const struct {
        double mode, selected, drawn, weather;
    } cases[] = {{1, 3, 0.5, 2}, {1, 3, 1.5, 0}, {2, 3, 2.5, 1}, {0, 3, 0.5, 0}, {1, 1, 0.5, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.mode) + " " + std::to_string(c.selected) + " " +
                     std::to_string(c.drawn));
        GotoRoom(kBlankRoom);
        SetGlobal("game_mode", c.mode);
        SetGlobal("weatherSelected", c.selected);
        SetGlobal("weather", 0);
        SetGlobal("coop", 0);
        SetGlobal("one_shot", 1);
        SetGlobal("penetration", 1);
        SetGlobal("turret_pickup", 0);
        HarnessAnswers_RecordRendering();
        HarnessAnswers.calls.clear();
        HarnessAnswers.forcedRandom = {c.drawn};
        GR_D3D_Set_3D_Mode(false);
        Create("obj_cam", 0, 0);
        HarnessAnswers.forcedRandom.clear();
        EXPECT_TRUE(MatrixState.mode3D);
        EXPECT_EQ(GlobalReal("weather"), c.weather);
        EXPECT_EQ(Instances("obj_fog").size(), c.weather == 1 ? 1u : 0u);
        EXPECT_EQ(GlobalReal("one_shot"), 0);
        EXPECT_EQ(GlobalReal("penetration"), 0);
        EXPECT_EQ(GlobalReal("turret_pickup"), 2);
        EXPECT_EQ(HarnessAnswers_Calls("d3d_set_lighting"),
                  std::vector<std::string>{"d3d_set_lighting 1"});
        EXPECT_EQ(HarnessAnswers_Calls("draw_set_colo"),
                  std::vector<std::string>{"draw_set_colour 16777215"});
    }
    EXPECT_EQ(Errors(), "");
}

// Alarm 2 groans only while the game runs and a walking or exploding zombie
// is there: irandom(3) = r plays snd_zombies_(r + 1), index 77 + r.
TEST_F(CameraTest, TheGroansNeedAZombieAndNoPause) {
    Enter(0, 0);
    CInstance* cam = Cam();
    ASSERT_NE(cam, nullptr);
    const struct {
        const char* zombie;  // nullptr: none
        double pause, r;
        const char* sound;   // nullptr: silence
    } cases[] = {{"obj_zombie", 0, 0, "audio_play_sound 77 "},
                 {"obj_zombie_explosive", 0, 3, "audio_play_sound 80 "},
                 {"obj_zombie", 0, 2, "audio_play_sound 79 "},
                 {"obj_zombie", 1, 1, nullptr},
                 {nullptr, 0, 1, nullptr}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.zombie ? c.zombie : "none") + " " + std::to_string(c.r));
        for (const char* kind : {"obj_zombie", "obj_zombie_explosive"})
            for (CInstance* z : Instances(kind)) {
                RValue r;
                CallBuiltin(bf::instance_destroy, z, z, r);
            }
        if (c.zombie) Create(c.zombie, 5000, 5000);
        SetGlobal("pause", c.pause);
        HarnessAnswers.forcedIrandom = {c.r};
        HarnessAnswers.calls.clear();
        vtl_Object_obj_cam_Alarm_2(cam, cam);
        HarnessAnswers.forcedIrandom.clear();
        const std::vector<std::string> groans = HarnessAnswers_Calls("audio_play_sound ");
        if (c.sound) {
            ASSERT_EQ(groans.size(), 1u);
            EXPECT_EQ(groans[0].rfind(c.sound, 0), 0u) << groans[0];
        } else {
            EXPECT_TRUE(groans.empty());
        }
    }
    SetGlobal("pause", 0);
}

// In co-op at fog each view follows its own player: view 0 puts light 1
// over player 1 and looks down on it, view 1 light 2 over player 2, looking
// down on player 2 along player 2's aim. Alone, a view other than 0 draws
// nothing.
TEST_F(CameraTest, InCoopEachViewFollowsItsPlayerWithItsOwnLight) {
    Enter(1, 1);
    CInstance* first = Instances("obj_player").at(0);
    SetGlobal("player1", Real(first, "id"));
    CInstance* second = nullptr;
    for (CInstance* p : Instances("obj_player"))
        if (p != first) second = p;
    ASSERT_NE(second, nullptr);
    SetGlobal("player2", Real(second, "id"));
    SetVar(first, "x", N(300));
    SetVar(first, "y", N(400));
    SetVar(second, "x", N(700));
    SetVar(second, "y", N(200));
    SetVar(second, "direction_aim", N(0));
    SetGlobal("gp_1", -1);
    const struct {
        int view;
        const char *light, *eye;
    } views[] = {{0, "d3d_light_define_point 1 300 400 192 1000 16777215",
                  "d3d_set_projection_ext 300 400 600 300 399 0 0 0 1 "},
                 {1, "d3d_light_define_point 2 700 200 192 1000 16777215",
                  "d3d_set_projection_ext 700 200 600 701 200 0 0 0 1 "}};
    for (const auto& v : views) {
        SCOPED_TRACE(v.view);
        DisplayState.viewCurrent = v.view;
        HarnessAnswers.calls.clear();
        vtl_Object_obj_cam_Draw_0(Cam(), Cam());
        EXPECT_EQ(HarnessAnswers_Calls("d3d_light_define"), std::vector<std::string>{v.light});
        const std::vector<std::string> projection = HarnessAnswers_Calls("d3d_set_projection_ext");
        ASSERT_EQ(projection.size(), 1u);
        EXPECT_EQ(projection[0].rfind(v.eye, 0), 0u) << projection[0];
    }
    EXPECT_EQ(Real(Cam(), "direction2"), 0);
    SetGlobal("coop", 0);
    HarnessAnswers.calls.clear();
    vtl_Object_obj_cam_Draw_0(Cam(), Cam());
    EXPECT_TRUE(HarnessAnswers.calls.empty());
    DisplayState.viewCurrent = 0;
    EXPECT_EQ(Errors(), "");
}

// The groan timer re-arms itself with random(300) steps; a draw of 0.5 or
// less rounds to 0, an alarm that never fires: silent until the next room.
TEST_F(CameraTest, TheGroanTimerRearmsOrFallsSilent) {
    Enter(0, 0);
    CInstance* cam = Cam();
    ASSERT_NE(cam, nullptr);
    const double cases[][2] = {{0.4, 0}, {0.5, 0}, {0.7, 1}, {12.6, 13}};
    for (const auto& [drawn, steps] : cases) {
        HarnessAnswers.forcedRandom = {drawn};
        vtl_Object_obj_cam_Alarm_2(cam, cam);
        EXPECT_EQ(Real(cam, "alarm", 2), steps) << drawn;
    }
    HarnessAnswers.forcedRandom.clear();
    EXPECT_EQ(Errors(), "");
}

TEST_F(CameraTest, ProjectionFromAboveThePlayerAndTheNightLight) {
    Enter(2, 0);
    CInstance* player = First("obj_player");
    SetGlobal("player1", Real(player, "id"));
    SetVar(player, "x", N(300));
    SetVar(player, "y", N(400));
    HarnessAnswers.calls.clear();
    vtl_Object_obj_cam_Draw_0(Cam(), Cam());
    const std::vector<std::string> projection = HarnessAnswers_Calls("d3d_set_projection_ext");
    ASSERT_EQ(projection.size(), 1u);
    // Heading 90: the look-at point one unit towards smaller y.
    EXPECT_EQ(projection[0].substr(0, 50), "d3d_set_projection_ext 300 400 600 300 399 0 0 0 1");
    EXPECT_NE(projection[0].find(" 1 750"), std::string::npos) << projection[0];
    EXPECT_EQ(GlobalReal("cam_rotating"), 0);
    // The room's view is 1280 x 720: aspect 1.78, range 500 (1.8 or less).
    EXPECT_EQ(HarnessAnswers_Calls("d3d_light_define_point"),
              std::vector<std::string>{"d3d_light_define_point 1 300 400 192 500 12303291"});
    EXPECT_EQ(Errors(), "");
}

// View 0 turns with player 1's aim alone on gamepad input, in co-op only
// while player 1 plays on a connected pad (gp_1 -1: keyboard and mouse).
TEST_F(CameraTest, ViewZeroTurnsOnlyForAPadPlayer) {
    Enter(0, 0);
    CInstance* player = First("obj_player");
    ASSERT_NE(player, nullptr);
    SetGlobal("player1", Real(player, "id"));
    SetVar(player, "direction_aim", N(30));
    HarnessAnswers.pads[0].connected = true;
    const struct {
        double coop, inputMode, gp1;
        bool turns;
    } cases[] = {{0, 1, -1, true}, {0, 0, -1, false}, {0, 3, -1, false},
                 {1, 1, -1, false}, {1, 3, 0, true},  {1, 1, 1, false}};  // pad 1 is not there
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.coop) + " " + std::to_string(c.inputMode) + " " +
                     std::to_string(c.gp1));
        SetGlobal("coop", c.coop);
        SetGlobal("gp_1", c.gp1);
        SetGlobal("input_mode", c.inputMode);
        vtl_Object_obj_cam_Draw_0(Cam(), Cam());
        EXPECT_EQ(GlobalReal("cam_rotating"), c.turns ? 1 : 0);
        EXPECT_EQ(Real(Cam(), "direction"), c.turns ? 30 : 90);
    }
    SetGlobal("coop", 0);
    EXPECT_EQ(Errors(), "");
}

TEST_F(CameraTest, RoomEndStopsTheSoundsInOrder) {
    Enter(0, 0);
    const size_t before = HarnessAnswers_Calls("audio_stop_sound ").size();
    vtl_Object_obj_cam_Other_5(Cam(), Cam());
    std::vector<std::string> stops = HarnessAnswers_Calls("audio_stop_sound ");
    stops.erase(stops.begin(), stops.begin() + static_cast<std::ptrdiff_t>(before));
    ASSERT_EQ(stops.size(), 23u);
    EXPECT_EQ(stops[0], "audio_stop_sound 77");
    EXPECT_EQ(stops[8], "audio_stop_sound 71");
    EXPECT_EQ(stops[22], "audio_stop_sound 59");
}

// The gap between bounding boxes against draw_distance: equal hides.
TEST_F(CameraTest, CullingHidesAtTheDrawDistance) {
    Enter(0, 0);
    CInstance* player = First("obj_player");
    ASSERT_NE(player, nullptr);
    SetVar(player, "x", N(1000));
    SetVar(player, "y", N(1000));
    CInstance* prop = Create("obj_water", 1000, 1000);
    // The prop moved along x until its box is the wanted gap from the
    // player's, as the engine measures it.
    SetVar(prop, "x", N(1200));
    const double base = CallBuiltinAs(prop, prop, "distance_to_object", {N(0)}).val;
    ASSERT_GT(base, 0);
    const struct {
        double distance, gap;
        bool visible;
    } cases[] = {{520, 519, true},  {520, 520, false}, {410, 409, true}, {410, 410, false},
                 {410, 450, false}, {520, 450, true},  {410, -10, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.distance) + " " + std::to_string(c.gap));
        SetGlobal("draw_distance", c.distance);
        SetVar(prop, "x", N(1200 - base + c.gap));
        ASSERT_NEAR(CallBuiltinAs(prop, prop, "distance_to_object", {N(0)}).val,
                    c.gap < 0 ? 0 : c.gap, 1e-9);
        RValue r;
        CallScript(vtl_Script_scr_visible_if_close, prop, prop, r);
        EXPECT_EQ(Real(prop, "visible"), c.visible ? 1 : 0);
    }
}

}  // namespace
