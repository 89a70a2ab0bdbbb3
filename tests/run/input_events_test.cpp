// Keyboard and mouse events from the input state, and a headless run played
// by a --input script.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "engine/data/sprite.h"
#include "engine/data/sprite_table.h"
#include "engine/run/frame_loop.h"
#include "engine/run/input_events.h"
#include "engine/run/input_state.h"
#include "engine/run/keyboard_mouse.h"
#include "engine/runtime/header_flags.h"
#include "engine/runtime/instance.h"
#include "engine/script/event_info.h"
#include "engine/shell/input_script.h"
#include "tests/common/fixture_game.h"
#include "tests/common/game_test.h"
#include "tests/common/loader_fixture.h"
#include "tests/common/temp_dir.h"

namespace {

using Lines = std::vector<std::string>;
// Injects raw keyboard and mouse input, runs the input phases of a step and compares the exact
// order of the events that objects receive. Handlers registered with game.On write their label and
// the instance id to the event log, which tests clear between steps to look at one step alone. The
// later tests feed input from a script instead: one plays a whole headless run, the others check
// which scripts the loader and parser refuse and what they report.
constexpr int32_t kRight = 39;

class InputEventsTest : public GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        IO_Init();
    }
    void TearDown() override {
        // Ends input before the base fixture goes, the reverse of the order in SetUp.
        IO_End();
        GameTest::TearDown();
    }
    // One step's input phases.
    static void Step() {
        ViewInput_UpdateMouseEvents();
        IO_Update();
        // Both dispatches read the state that the two updates above have settled, so input has to
        // be injected before Step is called. Keyboard events come ahead of mouse events.
        HandleKeyboard();
        HandleMouse();
    }
};

TEST_F(InputEventsTest, KeysRaiseTheirEventsAndEveryStepRaisesAnyOrNoKey) {
    const int obj = game.AddObject("obj_a");
    // The number in each label is the event type: 5 for a held key, 9 for a press, 10 for a
    // release. Subtype 0 stands for no key and 1 for any key.
    for (int type : {EVENT_KEYBOARD, EVENT_KEYPRESS, EVENT_KEYRELEASE}) {
        const std::string t = std::to_string(type);
        game.On(obj, type, kRight, t + "/right");
        game.On(obj, type, 0, t + "/none");
        game.On(obj, type, 1, t + "/any");
        // Registered so that the silence of code 5 further down comes from the dispatch and not
        // from a missing handler.
        game.On(obj, type, 5, t + "/five");
    }
    std::string error;
    ASSERT_TRUE(game.Load(&error)) << error;
    const std::string id = std::to_string(game.Spawn(obj)->i_id);
    Step();
    EXPECT_EQ(EventLog(), (Lines{"5/none " + id, "9/none " + id, "10/none " + id}));
    EventLog().clear();
    FakeKeyDown(kRight);
    Step();
    // Each type settles "any" or "none" for itself: the key is held and newly pressed, but nothing
    // was released, so type 10 still reports none. The events of the key itself come before these.
    EXPECT_EQ(EventLog(), (Lines{"5/right " + id, "9/right " + id, "5/any " + id, "9/any " + id,
                                 "10/none " + id}));
    EventLog().clear();
    FakeKeyUp(kRight);
    Step();
    EXPECT_EQ(EventLog(),
              (Lines{"10/right " + id, "5/none " + id, "9/none " + id, "10/any " + id}));
    // Codes 0-7 raise nothing of their own and count as no key.
    for (bool down : {true, false}) {
        EventLog().clear();
        down ? FakeKeyDown(5) : FakeKeyUp(5);
        Step();
        EXPECT_EQ(EventLog(), (Lines{"5/none " + id, "9/none " + id, "10/none " + id}));
    }
    // A key held from an earlier step raises its keyboard events only.
    FakeKeyDown(kRight);
    // Uses up the press, so that the next step sees the key as merely held.
    Step();
    EventLog().clear();
    Step();
    EXPECT_EQ(EventLog(), (Lines{"5/right " + id, "5/any " + id, "9/none " + id, "10/none " + id}));
}

// Every input dispatch passes over instances made while it runs (they take
// part from the next one on) and over deactivated instances.
TEST_F(InputEventsTest, DispatchesSkipInstancesMadeDuringThemAndDeactivatedOnes) {
    const int maker = game.AddObject("obj_maker");
    const int made = game.AddObject("obj_made");
    CInstance* fresh = nullptr;
    game.On(maker, EVENT_KEYBOARD, 0, "maker", [&](CInstance*) {
        // The guard keeps it to one new instance. Without it the second step would make another,
        // and fresh would no longer be the one whose id is expected in the log.
        if (!fresh) fresh = game.Spawn(made);
    });
    game.On(made, EVENT_KEYBOARD, 0, "made");
    std::string error;
    ASSERT_TRUE(game.Load(&error)) << error;
    const std::string m = std::to_string(game.Spawn(maker)->i_id);
    // Of the same object as the fresh instance, so only the deactivated flag can keep it out of
    // the second step's log.
    CInstance* asleep = game.Spawn(made);
    asleep->i_deactivated = true;
    Step();
    // The fresh instance exists by now and handles this very event, yet it is not called until the
    // next dispatch.
    EXPECT_EQ(EventLog(), (Lines{"maker " + m}));
    ASSERT_NE(fresh, nullptr);
    EventLog().clear();
    Step();
    EXPECT_EQ(EventLog(), (Lines{"maker " + m, "made " + std::to_string(fresh->i_id)}));
    asleep->i_deactivated = false;
}

TEST_F(InputEventsTest, MouseEventsGoToInstancesUnderThePointerAndEnterOnce) {
    const int obj = game.AddObject("obj_a");
    game.On(obj, EVENT_MOUSE, EV_LEFT_PRESS, "press");
    game.On(obj, EVENT_MOUSE, EV_GLOBAL_PRESS, "global_press");
    game.On(obj, EVENT_MOUSE, EV_NO_BUTTON, "no_button");
    game.On(obj, EVENT_MOUSE, EV_MOUSE_ENTER, "enter");
    game.On(obj, EVENT_MOUSE, EV_MOUSE_LEAVE, "leave");
    game.On(obj, EVENT_MOUSE, EV_MOUSE_WHEEL_DOWN, "wheel_down");
    std::string error;
    ASSERT_TRUE(game.Load(&error)) << error;
    const int32_t sprite = Sprite_AddNew();
    Sprite_Data(sprite)->m_width = Sprite_Data(sprite)->m_height = 16;
    // The box edges are inclusive. At (0, 0) the sprite covers 0 to 15 and at (100, 100) it covers
    // 100 to 115, so a pointer at (5, 5) is over the first instance only.
    Sprite_Data(sprite)->m_bbox = {0, 0, 15, 15};
    Sprite_Data(sprite)->m_numb = 1;
    CInstance* under = game.Spawn(obj, 0, 0);
    CInstance* away = game.Spawn(obj, 100, 100);
    under->SetSpriteIndex(sprite);
    away->SetSpriteIndex(sprite);
    const std::string u = std::to_string(under->i_id), a = std::to_string(away->i_id);

    ViewInput_MouseMove(5, 5);
    Step();
    EXPECT_EQ(EventLog(), (Lines{"no_button " + u, "enter " + u}));
    EventLog().clear();
    // Two buttons pressed in one step: the global press twice.
    ViewInput_MouseButton(1, true, false, 5, 5);
    ViewInput_MouseButton(3, true, false, 5, 5);
    ViewInput_Wheel(-1);
    Step();
    // The local press goes only to the instance under the pointer. The global press runs through
    // both instances once for each button, which gives under, away, under, away; the wheel event
    // reaches both as well. There is no second enter, because the pointer never left.
    EXPECT_EQ(EventLog(),
              (Lines{"press " + u, "global_press " + u, "global_press " + a, "global_press " + u,
                     "global_press " + a, "wheel_down " + u, "wheel_down " + a}));
    EventLog().clear();
    // The position given with the release also moves the pointer, here off both instances. That
    // raises the leave event, and no_button stays silent because nothing lies under the pointer.
    ViewInput_MouseButton(1, false, false, 200, 200);
    ViewInput_MouseButton(3, false, false, 200, 200);
    Step();
    EXPECT_EQ(EventLog(), (Lines{"leave " + u}));
}

// Local mouse events test the pointer against the precise mask; in one step
// the presses come before the releases; a button that only reads pressed (a
// virtual button's first step) counts as held.
TEST_F(InputEventsTest, LocalEventsUseTheMaskAndPressesComeBeforeReleases) {
    const int obj = game.AddObject("obj_a");
    game.On(obj, EVENT_MOUSE, EV_LEFT_BUTTON, "left");
    game.On(obj, EVENT_MOUSE, EV_NO_BUTTON, "none");
    game.On(obj, EVENT_MOUSE, EV_LEFT_PRESS, "left_press");
    // The release subtypes follow each other by button, so the one after the left is the right
    // button, which is injected as button 3.
    game.On(obj, EVENT_MOUSE, EV_LEFT_RELEASE + 1, "right_release");
    std::string error;
    ASSERT_TRUE(game.Load(&error)) << error;
    // A 16 x 16 sprite whose mask is solid in its left half only.
    const int32_t sprite = Sprite_AddNew();
    CSprite* s = Sprite_Data(sprite);
    s->m_width = s->m_height = 16;
    s->m_bbox = {0, 0, 15, 15};
    s->m_numb = 1;
    s->m_precise = true;
    // One byte per pixel, row by row: pixel (x, y) is at y * 16 + x.
    CMask mask(16 * 16, 0);
    for (int32_t y = 0; y < 16; ++y)
        for (int32_t x = 0; x < 8; ++x) mask[static_cast<size_t>(y) * 16 + x] = 1;
    s->m_masks.push_back(std::move(mask));
    // Marks the masks as already built, since this one is filled in by hand.
    s->m_masksBuilt = true;
    CInstance* under = game.Spawn(obj, 0, 0);
    under->SetSpriteIndex(sprite);
    const std::string u = " " + std::to_string(under->i_id);

    ViewInput_MouseMove(9, 5);  // inside the box, outside the mask
    Step();
    EXPECT_EQ(EventLog(), Lines{});
    // Column 7 is the last solid one. The instance stands at (0, 0), so pointer and mask
    // coordinates are the same.
    ViewInput_MouseMove(7, 5);
    Step();
    EXPECT_EQ(EventLog(), (Lines{"none" + u}));

    // Pressed in a step of its own, so that its release can share the next step with the left
    // press.
    ViewInput_MouseButton(3, true, false, 7, 5);
    Step();
    EventLog().clear();
    ViewInput_MouseButton(3, false, false, 7, 5);
    ViewInput_MouseButton(1, true, false, 7, 5);
    Step();
    // The right release was injected first but is logged last: the order comes from the dispatch,
    // not from the order of the input.
    EXPECT_EQ(EventLog(), (Lines{"left" + u, "left_press" + u, "right_release" + u}));
    // Lets go of the left button, so that the virtual button below is the only source of a left
    // press.
    ViewInput_MouseButton(1, false, false, 7, 5);
    Step();

    // A virtual button standing for the left button: pressed, not yet down.
    const int32_t handle = IO_AddVirtualButton(0, 0, 50, 50, 0);
    // Handles count from 1 and slots from 0.
    Input.slots[handle - 1].button = 1;
    // No handler listens for a right press, so this adds nothing to the log.
    ViewInput_MouseButton(3, true, false, 7, 5);
    EventLog().clear();
    Step();
    // Makes sure the state under test was reached. If the button already read as down, the "left"
    // event would say nothing about a button that is only pressed.
    ASSERT_TRUE(IO_MouseButtonPressed(1, 0) && !IO_MouseButtonDown(1, 0));
    EXPECT_EQ(EventLog(), (Lines{"left" + u, "left_press" + u}));
}

// A click raises the held and the pressed events of its button in the same
// step: held first in legacy rooms, pressed first in the layer format.
TEST_F(InputEventsTest, TheLayerFormatRaisesPressedBeforeHeld) {
    const int obj = game.AddObject("obj_a");
    game.On(obj, EVENT_MOUSE, EV_LEFT_BUTTON, "button");
    game.On(obj, EVENT_MOUSE, EV_LEFT_PRESS, "press");
    game.On(obj, EVENT_MOUSE, EV_GLOBAL_LEFT_BUTTON, "global_button");
    game.On(obj, EVENT_MOUSE, EV_GLOBAL_LEFT_PRESS, "global_press");
    std::string error;
    ASSERT_TRUE(game.Load(&error)) << error;
    const int32_t sprite = Sprite_AddNew();
    Sprite_Data(sprite)->m_width = Sprite_Data(sprite)->m_height = 16;
    Sprite_Data(sprite)->m_bbox = {0, 0, 15, 15};
    Sprite_Data(sprite)->m_numb = 1;
    CInstance* under = game.Spawn(obj, 0, 0);
    under->SetSpriteIndex(sprite);
    const std::string u = std::to_string(under->i_id);
    const struct {
        bool layers;
        Lines log;
    } cases[] = {
        {false, {"button " + u, "global_button " + u, "press " + u, "global_press " + u}},
        {true, {"press " + u, "global_press " + u, "button " + u, "global_button " + u}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.layers ? "layers" : "legacy");
        Header_SetSecondGeneration(c.layers);
        ViewInput_MouseMove(5, 5);
        ViewInput_MouseButton(1, true, false, 5, 5);
        EventLog().clear();
        Step();
        EXPECT_EQ(EventLog(), c.log);
        ViewInput_MouseButton(1, false, false, 5, 5);
        // Takes in the release, so that the next case starts with the button up and its click
        // counts as a new press. What this step logs is cleared before the next check.
        Step();
    }
    // The setting is global and would otherwise reach the tests that run after this one.
    Header_SetSecondGeneration(false);
}

// A headless run of a player object moved by its right-arrow keyboard event,
// played by a script: held in steps 2-4, let go before step 5.
TEST_F(InputEventsTest, AnInputScriptDrivesThePlayerInAHeadlessRun) {
    const int player = game.AddObject("obj_player");
    game.file.AddRoom("rm_a");
    game.Place(0, player, 100, 50);
    // Runs in each step in which the key is held, so the distance moved counts those steps.
    game.On(player, EVENT_KEYBOARD, kRight, "",
            [](CInstance* self) { self->SetPosition(self->i_x + 4, self->i_y); });
    // Key 38 is the up arrow. As a press event it moves the player once per press, however long
    // the key is down.
    game.On(player, EVENT_KEYPRESS, 38, "",
            [](CInstance* self) { self->SetPosition(self->i_x, self->i_y - 10); });
    // Logged at the end of the step, after the input events have moved the player, so each line
    // shows the effect of that step's input.
    game.On(player, EVENT_STEP, EVENT_STEP_END, "", [](CInstance* self) {
        EventLog_Add(std::to_string(FrameLoop.stepsRun) + ": " +
                     std::to_string(static_cast<int>(self->i_x)) + "," +
                     std::to_string(static_cast<int>(self->i_y)));
    });
    // Each line gives a step, a device, an action and a key. Keys are written in several ways on
    // purpose: by name, with the vk_ prefix and as #39, a bare key code. A # can also begin a
    // comment, as in the first and third lines.
    temp.Write("input.txt",
               "# right arrow held for three steps, one tap of up\n"
               "2 key down right\n"
               "4 key down vk_up   # the up arrow\n"
               "4 key up up\n"
               "5 key up #39\n");
    const std::string path = temp.File("game.ios");
    std::string error;
    ASSERT_TRUE(game.file.WriteTo(path, &error)) << error;
    EXPECT_EQ(
        game.RunMain({"tessrift", "-game", path, "--video=null", "--audio=null", "--clock=virtual",
                      "--no-splash", "--max-steps=6", "--input=" + temp.File("input.txt")}),
        0);
    // Steps 2, 3 and 4 each add 4 to x, from 100 to 112, and the release at step 5 comes before
    // that step can add more. Up goes down and up again within step 4 and still counts as one
    // press, taking y from 50 to 40.
    EXPECT_EQ(EventLog(), (Lines{"1: 100,50", "2: 104,50", "3: 108,50", "4: 112,40", "5: 112,40",
                                 "6: 112,40"}));
}

// A FIFO would block the open for ever and /dev/zero has size 0 (an empty
// script): anything but a regular file is refused by name.
TEST(InputScriptTest, AScriptThatIsNotARegularFileIsRefused) {
    TempDir dir;
    const std::string fifo = dir.File("pipe");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    for (const std::string& path : {fifo, std::string("/dev/zero")}) {
        std::vector<InputScriptEvent> events;
        std::string error;
        EXPECT_FALSE(InputScript_Load(path, &events, &error)) << path;
        // Compared whole: the message starts with the path, with no line number, as the script is
        // refused before any line is parsed.
        EXPECT_EQ(error, path + " is not a regular file");
    }
}

TEST(InputScriptTest, BadScriptsAreRefusedWithTheLineNamed) {
    std::vector<InputScriptEvent> events;
    std::string error;
    ASSERT_TRUE(
        InputScript_Parse("1 mouse move 3 4\n1 mouse down left\n2 wheel up\n"
                          "3 pad 0 down 5\n4 pad 1 axis 2 -0.75\n\n# done\n",
                          &events, &error))
        << error;
    // The blank line and the comment line give no event. Two events may share a step, as both
    // mouse lines do.
    ASSERT_EQ(events.size(), 5u);
    EXPECT_EQ(events[4].kind, InputScriptKind::PadAxis);
    // For a pad axis, a is the device, b the axis and value its position. -0.75 is exact in
    // binary, so it can be compared for equality.
    EXPECT_EQ(events[4].a, 1);
    EXPECT_EQ(events[4].b, 2);
    EXPECT_EQ(events[4].value, -0.75f);
    // Each text breaks one rule: steps start at 1 and must not decrease, key names and codes must
    // be known, numbers must parse and fit, and pad devices, axes and axis values have limits. The
    // nan case matters because every ordered comparison with nan is false, so a plain check for
    // below or above the limits would let it pass. Only the start of each message is listed.
    const struct {
        const char* text;
        const char* error;
    } bad[] = {
        {"0 key down a\n", "line 1: a step number"},
        {"1 key down nosuchkey\n", "line 1: unknown key \"nosuchkey\""},
        {"2 key down a\n1 key up a\n", "line 2: steps must not go back"},
        {"1 mouse move 3\n", "line 1: unknown event"},
        {"1 mouse move 3 x\n", "line 1: mouse move X Y expected"},
        {"1 pad 99 down 1\n", "line 1: pad DEVICE"},
        {"1 pad 0 axis 6 0.5\n", "line 1: pad DEVICE axis"},
        {"1 pad 0 axis 2 1.5\n", "line 1: pad DEVICE axis"},
        {"1 pad 0 axis 2 nan\n", "line 1: pad DEVICE axis"},
        {"99999999999999999999 key down a\n", "line 1: a step number"},
        {"1 key down #300\n", "line 1: unknown key"},
        {"1 jump\n", "line 1: a step number"},
    };
    for (const auto& c : bad) {
        error.clear();
        EXPECT_FALSE(InputScript_Parse(c.text, &events, &error)) << c.text;
        // rfind with position 0 can match only at the start, so this tests for a prefix.
        EXPECT_EQ(error.rfind(c.error, 0), 0u) << c.text << " -> " << error;
    }
    // Bad lines are left out and each is named; the good ones around them play.
    error.clear();
    EXPECT_FALSE(InputScript_Parse("1 key down a\n2 jump\n3 key up a\n1 wheel up\n4 wheel down\n",
                                   &events, &error));
    // One message per bad line, joined by a line break with none at the end.
    EXPECT_EQ(error, "line 2: a step number of 1 or more and an event expected\n"
                     "line 4: steps must not go back");
    // The list was used by the calls above and still holds exactly three events, so nothing from
    // earlier scripts is left in it.
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[0].step, 1);
    EXPECT_EQ(events[1].kind, InputScriptKind::KeyUp);
    EXPECT_EQ(events[2].step, 4);
    EXPECT_EQ(InputScript_KeyCode("F5"), 116);
    // A letter gives the code of its capital, whichever case the script uses.
    EXPECT_EQ(InputScript_KeyCode("z"), 'Z');
}

}  // namespace
