// The menu button parent and the menu screen parent on a three-button test
// room (keys of the naming keyboard, whose press only types their letter, in
// one centred column at y 100, 160 and 220 of a 640 x 480 menu room):
// navigation with wrap, the single sideways probe, the pressed look of a
// confirm, a pointer drag, the back handshake, the pointer's box, the room
// width by the window's aspect, and the release of the level models.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/graphics/device.h"
#include "engine/script/compiled_calls.h"
#include "game/game_names.h"
#include "tests/game/game_harness.h"
#include "tests/game/harness_answers.h"

namespace {

class MenuButtonsTest : public GameHarness {
protected:
    void SetUp() override {
        GameHarness::SetUp();
        // A screen that takes the blank room's 1280 x 720 window unscaled:
        // the edge points below land on whole window pixels at its scale.
        savedDevice = GraphicsDevice;
        GraphicsDevice.displayWidth = 1920;
        GraphicsDevice.displayHeight = 1080;
        GotoRoom(kBlankRoom);
        CInstance* c = Controller();
        SetVar(c, "room_width", RValue::Real(640));
        SetVar(c, "room_height", RValue::Real(480));
        SetGlobal("is_menu", 1);
        SetGlobal("ok_to_switch_to_mouse", 1);
        SetGlobal("input_mode", 0);
        SetGlobal("new_user_name", RValue::Text(""));
        const char* letters[] = {"A", "B", "C"};
        for (int k = 0; k < 3; ++k) {
            CInstance* key = Create("obj_btn_letter", 320, 100 + 60 * k);
            SetVar(key, "my_letter", RValue::Text(letters[k]));
            buttons.push_back(key);
        }
    }
    // The pointer's position in window pixels for a room point, by the
    // room point the window's far corner maps to.
    std::string At(double x, double y) {
        if (roomPerPixelX == 0) {
            Input("1 mouse move 1280 720\n");
            Step(1);
            roomPerPixelX = Real(Controller(), "mouse_x") / 1280;
            roomPerPixelY = Real(Controller(), "mouse_y") / 720;
        }
        // Whole pixels: the room points below are chosen to land on them.
        return std::to_string(std::lround(x / roomPerPixelX)) + " " +
               std::to_string(std::lround(y / roomPerPixelY));
    }
    void TearDown() override {
        GameHarness::TearDown();
        GraphicsDevice = savedDevice;
    }
    CGraphicsDevice savedDevice;
    double roomPerPixelX = 0, roomPerPixelY = 0;
    CInstance* Controller() const { return First("obj_score_control"); }
    void Select(int k) {
        for (CInstance* b : buttons) SetVar(b, "image_index", RValue::Real(0));
        SetVar(buttons[k], "image_index", RValue::Real(1));
    }
    std::vector<double> Looks() const {
        std::vector<double> looks;
        for (CInstance* b : buttons) looks.push_back(Real(b, "image_index"));
        return looks;
    }
    std::string Typed() const {
        const RValue name = Global("new_user_name");
        return name.Kind() == VALUE_STRING ? name.pString->Text() : "";
    }
    // A key pressed and let go in the next two steps.
    void Key(const std::string& key) {
        Input("1 key down " + key + "\n2 key up " + key + "\n");
        Step(2);
    }
    std::vector<CInstance*> buttons;
};

using Look = std::vector<double>;

TEST_F(MenuButtonsTest, DownFromTheLowestWrapsToTheTopAndUpBack) {
    Select(2);
    Key("down");
    EXPECT_EQ(Looks(), (Look{1, 0, 0}));
    Key("up");
    EXPECT_EQ(Looks(), (Look{0, 0, 1}));
    Key("up");
    EXPECT_EQ(Looks(), (Look{0, 1, 0}));
    // One press moves once, whichever button steps first.
    Key("down");
    EXPECT_EQ(Looks(), (Look{0, 0, 1}));
}

TEST_F(MenuButtonsTest, DisabledButtonsAreSkipped) {
    SetVar(buttons[1], "btn_disabled", RValue::Real(1));
    Select(0);
    Key("down");
    EXPECT_EQ(Looks(), (Look{0, 0, 1}));
}

// Left and right probe once, sprite_width / 2 + 32 beside the centre: a key
// 84 to the side is found, one 130 to the side is not.
TEST_F(MenuButtonsTest, LeftAndRightTakeOneProbe) {
    CInstance* near = Create("obj_btn_letter", 320 - 84, 220);
    CInstance* far = Create("obj_btn_letter", 320 + 130, 220);
    Select(2);
    Key("left");
    EXPECT_EQ(Real(near, "image_index"), 1);
    EXPECT_EQ(Real(buttons[2], "image_index"), 0);
    SetVar(near, "image_index", RValue::Real(0));
    Select(2);
    Key("right");
    EXPECT_EQ(Real(far, "image_index"), 0);
    EXPECT_EQ(Real(buttons[2], "image_index"), 1);
}

// Confirm held shows 2; its release presses, and 1 returns two steps later.
TEST_F(MenuButtonsTest, ConfirmShowsThePressedLookForTwoSteps) {
    Select(1);
    Input("1 key down enter\n2 key up enter\n");
    Step(1);
    EXPECT_EQ(Real(buttons[1], "image_index"), 2);
    EXPECT_EQ(Typed(), "");
    Step(1);
    EXPECT_EQ(Typed(), "B");
    EXPECT_EQ(Real(buttons[1], "image_index"), 2);
    Step(1);
    EXPECT_EQ(Real(buttons[1], "image_index"), 2);
    Step(1);
    EXPECT_EQ(Real(buttons[1], "image_index"), 1);
}

TEST_F(MenuButtonsTest, APointerDragReleasedOverTheSecondButtonPressesIt) {
    SetGlobal("input_mode", 3);
    Input("1 mouse move " + At(320, 100) + "\n1 mouse down left\n");
    Step(1);
    EXPECT_EQ(Looks(), (Look{2, 0, 0}));
    Input("1 mouse move " + At(320, 160) + "\n");
    Step(1);
    EXPECT_EQ(Looks(), (Look{0, 2, 0}));
    Input("1 mouse up left\n");
    Step(1);
    EXPECT_EQ(Typed(), "B");
    EXPECT_EQ(Looks(), (Look{0, 1, 0}));
}

// Every bound of the box is strict: a pointer exactly on the edge is
// outside. The key is 80 wide (sprite_width) and 32 high.
TEST_F(MenuButtonsTest, APointerOnTheEdgeIsOutside) {
    SetGlobal("input_mode", 3);
    const struct {
        double x, y;
        bool inside;
    } cases[] = {{320, 160, true},  {281.25, 160, true}, {280, 160, false}, {360, 160, false},
                 {320, 144, false}, {320, 176, false},   {320, 174, true}};
    for (const auto& c : cases) {
        Select(0);
        Input("1 mouse move " + At(c.x, c.y) + "\n");
        Step(1);
        EXPECT_EQ(Real(buttons[1], "image_index"), c.inside ? 1 : 0) << c.x << " " << c.y;
    }
}

// Back to a menu with keys: the button leading to the room just left is
// selected and went_back cleared; with the mouse nothing is.
TEST_F(MenuButtonsTest, TheBackHandshakeReselectsTheButtonLeadingBack) {
    const double rooms[] = {3, 6, 7};
    for (int k = 0; k < 3; ++k) SetVar(buttons[k], "my_room", RValue::Real(rooms[k]));
    for (double mode : {0.0, 3.0}) {
        Select(0);
        SetGlobal("input_mode", mode);
        SetGlobal("went_back", 1);
        SetGlobal("prev_room", 6);
        for (CInstance* b : buttons) vtl_Object_obj_par_button_Other_4(b, b);
        if (mode == 0) {
            EXPECT_EQ(Looks(), (Look{0, 1, 0}));
            EXPECT_EQ(GlobalReal("went_back"), 0);
        } else {
            EXPECT_EQ(Looks(), (Look{1, 0, 0}));
            EXPECT_EQ(GlobalReal("went_back"), 1);
        }
    }
}

TEST_F(MenuButtonsTest, TheDefaultIsShownOnlyWithKeysOrPad) {
    for (double mode : {0.0, 1.0, 2.0, 3.0}) {
        SetVar(buttons[0], "image_index", RValue::Real(0));
        SetGlobal("input_mode", mode);
        RValue r;
        CallScript(vtl_Script_scr_select_by_default, buttons[0], buttons[0], r);
        EXPECT_EQ(Real(buttons[0], "is_default"), 1);
        EXPECT_EQ(Real(buttons[0], "image_index"), mode < 2 ? 1 : 0) << mode;
    }
}

// The room is 480 high and 480 x aspect wide, kept between 4:3 and 1.9:1;
// outside that band the surface keeps the band's shape.
TEST_F(MenuButtonsTest, TheRoomWidthFollowsTheWindowsAspect) {
    CInstance* screen = Create("obj_mnu_about", 0, 0);
    const struct {
        double w, h, roomWidth, portW, portH;
    } cases[] = {{640, 480, 640, 640, 480},
                 {1280, 720, 853.333333, 1280, 720},
                 {2520, 1080, 912, 2052, 1080},
                 {1280, 1024, 639.84, 1280, 960}};
    for (const auto& c : cases) {
        HarnessAnswers.windowWidth = c.w;
        HarnessAnswers.windowHeight = c.h;
        Step(1);
        // The engine keeps the room's width in whole pixels.
        EXPECT_NEAR(Real(screen, "room_width"), c.roomWidth, 0.5) << c.w << "x" << c.h;
        EXPECT_NEAR(Real(screen, "w_port"), c.portW, 1e-4) << c.w << "x" << c.h;
        EXPECT_NEAR(Real(screen, "h_port"), c.portH, 1e-4) << c.w << "x" << c.h;
    }
    // A window of zero size keeps the last width.
    HarnessAnswers.windowWidth = 0;
    HarnessAnswers.windowHeight = 0;
    Step(1);
    EXPECT_NEAR(Real(screen, "room_width"), 639.84, 0.5);
    // The buttons re-centre on the width.
    EXPECT_EQ(Real(buttons[0], "x"), Real(screen, "room_width") / 2);
}

// Entering a menu releases every built level model once; an array of models
// is released only when its top element is built (the lower elements of one
// whose top is -1 stay as they are); a second entry releases nothing.
TEST_F(MenuButtonsTest, LevelModelsAreReleasedExactlyOnce) {
    CInstance* screen = Create("obj_mnu_about", 0, 0);
    HarnessAnswers_RecordRendering();
    const auto model = [&] {
        RValue r;
        return CallScript(vtl_Script_d3d_model_create_2, screen, screen, r);
    };
    SetGlobal("mod_water", model());
    for (int k = 0; k < 4; ++k) SetGlobal("mod_floor", model(), k);  // 4-8 never built
    for (int k = 0; k < 5; ++k) SetGlobal("mod_block", model(), k);
    HarnessAnswers.calls.clear();
    vtl_Object_obj_par_title_Other_4(screen, screen);
    const size_t released = HarnessAnswers_Calls("vertex_delete_buffer").size() +
                            HarnessAnswers_Calls("d3d_model_destroy").size();
    EXPECT_EQ(released, 6u);
    EXPECT_EQ(GlobalReal("mod_water"), -1);
    for (int k = 0; k < 4; ++k) EXPECT_NE(GlobalReal("mod_floor", k), -1) << k;
    for (int k = 4; k < 9; ++k) EXPECT_EQ(GlobalReal("mod_floor", k), -1) << k;
    for (int k = 0; k < 5; ++k) EXPECT_EQ(GlobalReal("mod_block", k), -1) << k;
    HarnessAnswers.calls.clear();
    vtl_Object_obj_par_title_Other_4(screen, screen);
    EXPECT_EQ(HarnessAnswers_Calls("vertex_delete_buffer").size() +
                  HarnessAnswers_Calls("d3d_model_destroy").size(),
              0u);
}

// An option button (obj_par_button_arrowed's child, its own events aside):
// right and left on keys press the arrows while it shows 1, for 4 steps; the
// pointer hovers an arrow in its zone and presses it on the button's press.
TEST_F(MenuButtonsTest, TheArrowsAnswerKeysAndThePointer) {
    CInstance* option = Create("obj_btn_op_music", 320, 400);
    vtl_Object_obj_par_button_arrowed_Create_0(option, option);
    for (CInstance* b : buttons) SetVar(b, "image_index", RValue::Real(0));
    SetVar(option, "image_index", RValue::Real(1));
    Key("right");
    EXPECT_EQ(Real(option, "b_right"), 2);
    EXPECT_EQ(Real(option, "b_left"), 0);
    Step(3);
    EXPECT_EQ(Real(option, "b_right"), 0);
    Key("left");
    EXPECT_EQ(Real(option, "b_left"), 2);
    Step(3);
    EXPECT_EQ(Real(option, "b_left"), 0);
    // The pointer: the left zone is x - 96 < px < x - 64.
    SetVar(option, "image_index", RValue::Real(0));
    SetGlobal("input_mode", 3);
    Input("1 mouse move " + At(240, 400) + "\n");
    Step(1);
    EXPECT_EQ(Real(option, "b_left"), 1);
    Input("1 mouse down left\n");
    Step(1);
    EXPECT_EQ(Real(option, "b_left"), 2);
    Input("1 mouse up left\n1 mouse move " + At(400, 400) + "\n");
    Step(1);
    EXPECT_EQ(Real(option, "b_left"), 0);
    EXPECT_EQ(Real(option, "b_right"), 1);
    // A disabled option ignores everything.
    SetVar(option, "btn_disabled", RValue::Real(1));
    Input("1 mouse down left\n");
    Step(1);
    EXPECT_EQ(Real(option, "b_right"), 1);
}

}  // namespace
