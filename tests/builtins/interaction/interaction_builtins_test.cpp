// The Interaction family through the table: keyboard and mouse checks with
// their pseudo-keys over input driven through the view's input block, the
// high-score places and rows, the log lines of the stubs, and the cancelled
// file panel.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "engine/builtins/interaction/interaction_builtins.h"
#include "engine/run/dialog_requests.h"
#include "engine/run/high_score.h"
#include "engine/run/input_state.h"
#include "engine/run/keyboard_mouse.h"
#include "engine/run/run_state.h"
#include "engine/runtime/platform_services.h"
#include "engine/script/builtin_functions.h"
#include "engine/shell/message_window.h"
#include "engine/support/async_requests.h"
#include "engine/support/save_area.h"
#include "tests/common/builtin_call.h"
#include "platform/video/video.h"
#include "tests/common/error_recording.h"
#include "tests/common/temp_dir.h"

namespace {

// Two ordinary keys inside 0-255, clear of the pseudo-keys 0 and 1.
constexpr int32_t kKeyA = 65, kKeyB = 66;

// Gives each test a freshly filled function table, empty input and a reset high-score table, all
// of which are shared by the whole process. Input is fed in through the view or the key built-ins,
// Step turns it into the state of one game step, and the checks then read that state.
class InteractionBuiltins : public RecordErrorsTest {
protected:
    void SetUp() override {
        RecordErrorsTest::SetUp();
        FreeBuiltinFunctions();
        InitInteractionFunctions();
        ViewInput_Reset();
        IO_Init();
        HighScore_Init();
    }
    // The shared state is reset here too, so that tests with other fixtures don't meet this one's
    // keys or scores.
    void TearDown() override {
        IO_End();
        ViewInput_Reset();
        HighScore_Init();
        FreeBuiltinFunctions();
        RecordErrorsTest::TearDown();
    }
    // One game step's input phase.
    static void Step() { IO_Update(); }
    // Reads the numeric field only; string and undefined results go through ResultText instead.
    static double Call(const char* name, std::vector<RValue> args = {}) {
        return CallBuiltin(name, std::move(args)).val;
    }
};

// Key 0 asks whether no key is down and key 1 whether any is, so the two answers swap once A is
// held.
TEST_F(InteractionBuiltins, PseudoKeysAskAboutEveryKey) {
    Step();
    EXPECT_EQ(Call("keyboard_check", {N(0)}), 1);
    EXPECT_EQ(Call("keyboard_check", {N(1)}), 0);
    FakeKeyDown(kKeyA);
    Step();
    // Besides the pseudo-keys, the rows hold one held key, one that is up, and numbers on both
    // sides of the key range, which must answer 0.
    struct Case {
        int32_t key;
        double down;
    } cases[] = {{0, 0}, {1, 1}, {kKeyA, 1}, {kKeyB, 0}, {256, 0}, {-1, 0}, {1000000, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(Call("keyboard_check", {N(c.key)}), c.down) << "key " << c.key;
    // Keys given as strings are read through the number conversion.
    EXPECT_EQ(Call("keyboard_check", {S("65")}), 1);
    // 256 is past the last key: whatever the flags after the key table
    // hold, it is no key held, pressed or released.
    Input.keyReleased[0] = Input.keyPressed[0] = 1;
    // All four bytes of the entry are 1, so a one-byte flag read from any part of it would count
    // as set.
    Input.keyMap[0] = 0x01010101;
    for (const char* check : {"keyboard_check", "keyboard_check_pressed", "keyboard_check_released"})
        EXPECT_EQ(Call(check, {N(256)}), 0) << check;
    // The marks are taken out again so that no later input phase works on them.
    Input.keyReleased[0] = Input.keyPressed[0] = 0;
    Input.keyMap[0] = 0;
}

TEST_F(InteractionBuiltins, PressedAndReleasedHoldForExactlyOneStep) {
    CallBuiltin("keyboard_key_press", {N(kKeyA)});
    Step();
    EXPECT_EQ(Call("keyboard_check_pressed", {N(kKeyA)}), 1);
    EXPECT_EQ(Call("keyboard_check_pressed", {N(1)}), 1);
    // Key 0 asks here whether no key was pressed in this step, and A was.
    EXPECT_EQ(Call("keyboard_check_pressed", {N(0)}), 0);
    Step();
    EXPECT_EQ(Call("keyboard_check", {N(kKeyA)}), 1);
    EXPECT_EQ(Call("keyboard_check_pressed", {N(kKeyA)}), 0);
    // A is still held but was pressed a step ago, so this step has no new press and key 0 answers
    // 1.
    EXPECT_EQ(Call("keyboard_check_pressed", {N(0)}), 1);
    CallBuiltin("keyboard_key_release", {N(kKeyA)});
    Step();
    EXPECT_EQ(Call("keyboard_check_released", {N(kKeyA)}), 1);
    EXPECT_EQ(Call("keyboard_check_released", {N(1)}), 1);
    // In the step of the release the key already counts as up.
    EXPECT_EQ(Call("keyboard_check", {N(kKeyA)}), 0);
    Step();
    EXPECT_EQ(Call("keyboard_check_released", {N(kKeyA)}), 0);
}

TEST_F(InteractionBuiltins, KeyMapAndClear) {
    // The map works on incoming keys: A is pressed below, and B is the key that reads as held.
    CallBuiltin("keyboard_set_map", {N(kKeyA), N(kKeyB)});
    EXPECT_EQ(Call("keyboard_get_map", {N(kKeyA)}), kKeyB);
    // Outside 0-255 the key itself.
    EXPECT_EQ(Call("keyboard_get_map", {N(300)}), 300);
    CallBuiltin("keyboard_key_press", {N(kKeyA)});
    Step();
    EXPECT_EQ(Call("keyboard_check", {N(kKeyB)}), 1);
    // Clearing takes the key after mapping, so B is named here and not A. The negative key that
    // follows is no key at all, and B must still read as up after it.
    CallBuiltin("keyboard_clear", {N(kKeyB)});
    CallBuiltin("keyboard_clear", {N(-5)});
    EXPECT_EQ(Call("keyboard_check", {N(kKeyB)}), 0);
    // Without a map each key stands for itself again, so A gives A.
    CallBuiltin("keyboard_unset_map");
    EXPECT_EQ(Call("keyboard_get_map", {N(kKeyA)}), kKeyA);
}

// For the mouse, 0 asks whether no button is down and -1 whether any is.
TEST_F(InteractionBuiltins, MousePseudoButtonsOnTheFirstDevice) {
    Step();
    EXPECT_EQ(Call("mouse_check_button", {N(0)}), 1);
    EXPECT_EQ(Call("mouse_check_button", {N(-1)}), 0);
    // The view's button 3 is button 2 to the built-ins, as the rows below show.
    ViewInput_MouseButton(3, true, false, 10, 10);  // the right button alone
    Step();
    // The last row asks for button 0 among the releases: nothing was let go in this step, so the
    // answer is 1 although a button is held.
    struct Case {
        const char* name;
        int32_t button;
        double answer;
    } cases[] = {
        {"mouse_check_button", -1, 1},         {"mouse_check_button", 0, 0},
        {"mouse_check_button", 2, 1},          {"mouse_check_button", 1, 0},
        {"mouse_check_button", 4, 0},          {"mouse_check_button_pressed", 2, 1},
        {"mouse_check_button_pressed", -1, 1}, {"mouse_check_button_released", 0, 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Call(c.name, {N(c.button)}), c.answer) << c.name << " " << c.button;
    Step();
    // A step later the press is over while the button is still held.
    EXPECT_EQ(Call("mouse_check_button_pressed", {N(2)}), 0);
    EXPECT_EQ(Call("mouse_check_button", {N(2)}), 1);
    // Clearing -1 clears whichever button is held, here the right one.
    CallBuiltin("mouse_clear", {N(-1)});
    EXPECT_EQ(Call("mouse_check_button", {N(-1)}), 0);
    ViewInput_Wheel(1);
    Step();
    EXPECT_EQ(Call("mouse_wheel_up"), 1);
    EXPECT_EQ(Call("mouse_wheel_down"), 0);
}

TEST_F(InteractionBuiltins, HighScoresArePlacedBelowEqualScores) {
    for (int32_t score : {100, 50, 50}) CallBuiltin("highscore_add", {S("x"), N(score)});
    // The table reads 100, 50, 50, so a further 50 goes below its equals to place 4.
    CallBuiltin("highscore_add", {S("new"), N(50)});
    EXPECT_EQ(ResultText(CallBuiltin("highscore_name", {N(4)})), "new");
    EXPECT_EQ(Call("highscore_value", {N(4)}), 50);
    EXPECT_EQ(HighScores.newestPlace, 4);
    // Four scores are in, so six more fill all ten places, the last with 10.
    for (int32_t i = 0; i < 6; ++i) CallBuiltin("highscore_add", {S("fill"), N(10)});
    EXPECT_EQ(Call("highscore_value", {N(10)}), 10);
    // Not above the tenth score: the table stays as it is.
    HighScores.changed = false;
    // Going below its equals, this 10 would take place 11, so it is not entered. The flag was
    // lowered just before because the earlier additions may have raised it.
    CallBuiltin("highscore_add", {S("late"), N(10)});
    EXPECT_FALSE(HighScores.changed);
    EXPECT_EQ(ResultText(CallBuiltin("highscore_name", {N(10)})), "fill");
    // Places outside 1-10 read 0 and "".
    for (int32_t place : {0, 11, -1, 2147483647}) {
        EXPECT_EQ(Call("highscore_value", {N(place)}), 0);
        EXPECT_EQ(ResultText(CallBuiltin("highscore_name", {N(place)})), "");
    }
    // 75 belongs between the 100 and the first 50, which is place 2.
    RunState.score = 75;
    CallBuiltin("highscore_add_current");
    EXPECT_EQ(ResultText(CallBuiltin("highscore_name", {N(2)})), "DEFAULT");
    // The score is shared run state, so it goes back to 0 for later tests.
    RunState.score = 0;
}

TEST_F(InteractionBuiltins, ClearUsesTheCurrentNobodyName) {
    CallBuiltin("highscore_add", {S("ann"), N(5)});
    // The first string is the caption, the second the name given to empty places. It must be set
    // before the clear, which writes it into all ten places with a score of 0.
    CallBuiltin("highscore_set_strings", {S("Best"), S("-empty-"), S("esc")});
    CallBuiltin("highscore_clear");
    for (int32_t place = 1; place <= 10; ++place) {
        EXPECT_EQ(ResultText(CallBuiltin("highscore_name", {N(place)})), "-empty-");
        EXPECT_EQ(Call("highscore_value", {N(place)}), 0);
    }
    EXPECT_EQ(HighScores.caption, "Best");
}

TEST_F(InteractionBuiltins, HighScoreRowsAreATenthApartInWholePixels) {
    // The step is the height divided by ten with the fraction dropped: 95 gives 9, so place 10 is
    // at 9 * 9 = 81, where unrounded steps would give 85.5.
    EXPECT_EQ(HighScore_RowY(0, 95, 1), 0);
    EXPECT_EQ(HighScore_RowY(0, 95, 2), 9);
    EXPECT_EQ(HighScore_RowY(0, 95, 10), 81);
    // Steps count from the top edge: (120 - 20) / 10 is 10, and place 3 is two steps down, at 20 +
    // 20 = 40.
    EXPECT_EQ(HighScore_RowY(20, 120, 3), 40);
    // Far-apart rows from a script do not overflow.
    EXPECT_EQ(HighScore_RowY(-2000000000, 2000000000, 2), -1600000000);
}

TEST_F(InteractionBuiltins, StubsWriteTheirLinesExactly) {
    // Lines are compared whole, with their spelling and newline, and an empty line means the stub
    // must log nothing. Results are compared as text, which tells undefined, 0 and the empty
    // string apart.
    struct Case {
        const char* name;
        int args;
        const char* line;
        const char* result;
    } cases[] = {
        {"message_size", 2, "message_size(w,h)not impleneted\n", "undefined"},
        {"message_alpha", 1, "message_alpha(alpha) not impleneted\n", "undefined"},
        {"show_info", 0, "show_info(str) not supported\n", "undefined"},
        {"load_info", 1, "load_info(str) not supported\n", "0"},
        {"get_color", 1, "get_color(def) is not implemented\n", "0"},
        {"show_menu_pos", 4, "show_menu_pos(X,Y,str,default) not implemented.\n", "0"},
        {"get_directory", 1, "get_directory(dname) not implemented.\n", ""},
        {"joystick_exists", 1, "", "undefined"},
        {"gpio_get", 1, "", "undefined"},
        {"keyboard_check_direct", 1, "", "undefined"},
        {"keyboard_get_numlock", 0, "", "undefined"},
        {"mouse_wait", 0, "", "undefined"},
        {"io_handle", 0, "", "undefined"},
        {"message_caption", 2, "message_caption(show,str) not impleneted\n", "undefined"},
        {"show_menu", 2, "show_menu(str,default) not implemented.\n", "0"},
        {"get_directory_alt", 2, "get_directory_alt(capt,root) not implemented.\n", ""},
    };
    for (const Case& c : cases) {
        RValue result;
        // The call runs inside Logged so that its output is caught, and its result is carried out
        // through the captured variable.
        const std::string logged = Logged([&] {
            result = CallBuiltin(c.name, std::vector<RValue>(static_cast<size_t>(c.args), N(1)));
        });
        EXPECT_EQ(logged, c.line) << c.name;
        EXPECT_EQ(ResultText(result), c.result) << c.name;
    }
}

TEST_F(InteractionBuiltins, ACancelledFilePanelAnswersEmptyAndAllowsNothing) {
    // Without a window the panel answers as cancelled.
    FileAreas_ClearAllowed();
    EXPECT_EQ(ResultText(CallBuiltin("get_open_filename", {S("*.txt"), S("a.txt")})), "");
    EXPECT_EQ(
        ResultText(CallBuiltin("get_save_filename_ext", {S(""), S("b.sav"), S("/tmp"), S("Save")})),
        "");
    char path[512];
    // The path was never chosen and the lists were emptied at the start, so the file layer must
    // refuse it.
    EXPECT_FALSE(MakeBundlePath(path, sizeof path, "/nowhere/a.txt"));
}

// A window whose file chooser is a stand-in on the search path that
// prints the file it was asked to start at.
class WindowedVideo : public IVideo {
public:
    // The kind stays Null although HasWindow answers true: no real window is opened, and drawing
    // calls have nothing to show.
    VideoBackendKind Kind() const override { return VideoBackendKind::Null; }
    bool Open(const VideoConfig&, std::string*) override { return true; }
    void Close() override {}
    bool IsOpen() const override { return true; }
    void GetDrawableSize(int32_t* width, int32_t* height) const override {
        *width = 640;
        *height = 480;
    }
    void Present(int32_t) override {}
    double RefreshRate() const override { return 60; }
    // This is the answer that matters here: without a window the file panel counts as cancelled
    // and no chooser is started.
    bool HasWindow() const override { return true; }
};

// A chosen path is the result and joins the paths the file layer may read
// (open) or write (save); the extended forms start in their directory.
TEST_F(InteractionBuiltins, AChosenPathIsTheResultAndJoinsItsList) {
    TempDir bin, files;
    // The script prints what follows --filename= in its arguments, so the path it is asked to
    // start at comes back as the user's choice.
    bin.Write("zenity",
              "#!/bin/sh\nfor a in \"$@\"; do case \"$a\" in --filename=*) echo "
              "\"${a#--filename=}\";; esac; done\n");
    // The script must be executable to be started by name. This ASSERT stands before the search
    // path and the video are changed, so stopping here leaves both as they were.
    ASSERT_EQ(chmod(bin.File("zenity").c_str(), 0755), 0);
    const std::string oldPath = std::getenv("PATH") ? std::getenv("PATH") : "";
    // The script's directory goes in front so that it is found before an installed chooser, and
    // the old path stays behind it for the shell.
    setenv("PATH", (bin.Path() + ":" + oldPath).c_str(), 1);
    // The engine owns its video, so the old one is moved aside and moved back at the end.
    std::unique_ptr<IVideo> oldVideo = std::move(Engine.video);
    Engine.video = std::make_unique<WindowedVideo>();
    FileAreas_ClearAllowed();

    // The extended form is given directory and name apart, and the result must be the two joined.
    const std::string opened = files.File("in.txt");
    EXPECT_EQ(ResultText(CallBuiltin("get_open_filename_ext",
                                     {S(""), S("in.txt"), S(files.Path()), S("Open")})),
              opened);
    const std::string saved = files.File("out.sav");
    EXPECT_EQ(ResultText(CallBuiltin("get_save_filename", {S(""), S(saved)})), saved);
    char path[512];
    // Each path is tried against both lists: the opened file may be read but not saved to, and the
    // saved one the other way round.
    EXPECT_TRUE(MakeBundlePath(path, sizeof path, opened.c_str()));
    EXPECT_FALSE(MakeBundlePath(path, sizeof path, saved.c_str()));
    EXPECT_TRUE(MakeSaveAreaPath(path, sizeof path, saved.c_str()));
    EXPECT_FALSE(MakeSaveAreaPath(path, sizeof path, opened.c_str()));

    // Later tests count on an engine without a window and on empty lists, so everything changed
    // above is put back.
    FileAreas_ClearAllowed();
    Engine.video = std::move(oldVideo);
    setenv("PATH", oldPath.c_str(), 1);
}

// A whole number is shown without decimals and any other with two: 3 gives 3, and 2.5 gives 2.50.
// The text is searched for, not compared whole, so other output around it doesn't matter.
TEST_F(InteractionBuiltins, ShowMessageShowsTheTextOfItsValue) {
    // Without a window the error window's text goes to the error console.
    EXPECT_NE(Logged([] { CallBuiltin("show_message", {N(3)}); }).find("3\n"), std::string::npos);
    EXPECT_NE(Logged([] { CallBuiltin("show_message", {N(2.5)}); }).find("2.50\n"),
              std::string::npos);
    // The keys held before are cleared.
    FakeKeyDown(kKeyA);
    Step();
    CallBuiltin("show_message", {S("hello")});
    // A was held before the message and no step has run since, so the message itself cleared it.
    EXPECT_EQ(Call("keyboard_check", {N(kKeyA)}), 0);
}

TEST_F(InteractionBuiltins, WhatShowsOrQueuesADialogLeavesNoInputBehind) {
    struct Case {
        const char* name;
        std::vector<RValue> args;
        bool clears;
    };
    const Case cases[] = {
        {"splash_show_video", {S("v.mp4"), N(0)}, true},
        {"splash_show_image", {S("i.png"), N(5)}, true},
        {"splash_show_text", {S("t.txt"), N(5)}, true},
        {"show_image", {S("i.png"), N(0), N(5)}, true},
        {"show_video", {S("v.mp4"), N(0), N(0)}, true},
        {"show_text", {S("t.txt"), N(0), N(0), N(5)}, true},
        {"show_message_async", {S("m")}, true},
        {"show_question", {S("q?")}, true},
        {"show_question_async", {S("q?")}, true},
        {"get_string", {S("p"), S("d")}, true},
        {"get_integer", {S("p"), N(1)}, true},
        {"show_message_ext", {S("m"), S("a"), S("b"), S("c")}, true},
        {"get_open_filename", {S(""), S("a.txt")}, true},
        {"get_save_filename_ext", {S(""), S("b.sav"), S("/tmp"), S("Save")}, true},
        {"highscore_show", {N(5)}, true},
        {"highscore_add_current", {}, true},
        // The entry dialogs leave the input as it is.
        {"get_string_async", {S("p"), S("d")}, false},
        {"get_integer_async", {S("p"), N(1)}, false},
        {"get_login_async", {S("u"), S("p")}, false},
    };
    // Each row presses A afresh, because the row before may have cleared it.
    for (const Case& c : cases) {
        FakeKeyDown(kKeyA);
        Step();
        // Without this check a key that never went down would let the clearing rows pass for
        // nothing.
        ASSERT_EQ(Call("keyboard_check", {N(kKeyA)}), 1) << c.name;
        CallBuiltin(c.name, c.args);
        EXPECT_EQ(Call("keyboard_check", {N(kKeyA)}), c.clears ? 0 : 1) << c.name;
        // The release and its step end the row, so the next FakeKeyDown is a new press.
        FakeKeyUp(kKeyA);
        Step();
    }
    // The rows that queue a dialog can leave requests waiting, so both queues are emptied for the
    // next test.
    InputQuery_Reset();
    AsyncRequest_FreeAll();
}

TEST_F(InteractionBuiltins, SplashSettingsAreStoredAndTheShowsSetFullScreen) {
    CallBuiltin("splash_set_caption", {S("Intro")});
    CallBuiltin("splash_set_size", {N(320), N(200)});
    CallBuiltin("show_text", {S("intro.txt"), N(1), N(255), N(10)});
    // A reference to the live settings, so the scale read at the end is the current one even after
    // the loop has replaced the contents.
    const CSplashSettings& s = InteractionFamily.splash;
    EXPECT_EQ(s.caption, "Intro");
    EXPECT_EQ(s.width, 320);
    EXPECT_TRUE(s.fullscreen);
    EXPECT_FALSE(s.main);
    EXPECT_EQ(s.colour, 255);
    // The dialogs have a caption of their own: the one set for the splash doesn't show up in it.
    EXPECT_STREQ(Interaction_DialogCaption(), "Made with Vantor: Kadmor");
    // Each flag goes to its own setting; the scale is a real.
    using S = CSplashSettings;
    // Each name is paired with a pointer to its member, so one loop can test all the setters. From
    // here to the end of the test S means the settings type and hides the string helper, so the
    // calls below pass numbers only.
    const struct {
        const char* name;
        bool S::*flag;
    } flags[] = {
        {"splash_set_fullscreen", &S::fullscreen}, {"splash_set_border", &S::border},
        {"splash_set_adapt", &S::adapt},           {"splash_set_top", &S::top},
        {"splash_set_main", &S::main},             {"splash_set_cursor", &S::cursor},
        {"splash_set_interrupt", &S::interrupt},   {"splash_set_stop_key", &S::stopKey},
        {"splash_set_stop_mouse", &S::stopMouse},
    };
    for (const auto& f : flags) {
        InteractionFamily.splash = CSplashSettings{};
        CallBuiltin(f.name, {N(1)});
        int set = 0;
        // Counts how many flags are set. Exactly one shows that a setter reached its own flag and
        // no other, which works because the default settings have all of these off.
        for (const auto& g : flags) set += InteractionFamily.splash.*g.flag;
        EXPECT_TRUE(InteractionFamily.splash.*f.flag) << f.name;
        EXPECT_EQ(set, 1) << f.name;
    }
    CallBuiltin("splash_set_scale", {N(0.5)});
    EXPECT_EQ(s.scale, 0.5);
}

// A message window background or button names a resource that exists: a
// background that does not is kept as none, a missing button sprite
// changes nothing.
TEST_F(InteractionBuiltins, MessageStylingKeepsOnlyResourcesThatExist) {
    // Both start at 5, neither the none value -1 nor the 3 asked for, so a reset and an untouched
    // setting can be told apart below.
    WindowMessage.background = 5;
    WindowMessage.buttonSprite = 5;
    CallBuiltin("message_background", {N(3)});
    CallBuiltin("message_button", {N(3)});
    EXPECT_EQ(WindowMessage.background, -1);
    EXPECT_EQ(WindowMessage.buttonSprite, 5);
    // The background already ended as none; the button sprite kept its 5 and is put back by hand.
    WindowMessage.buttonSprite = -1;
}

// show_error raises its message, fatal when asked to abort.
TEST_F(InteractionBuiltins, ShowErrorIsFatalOnlyWhenItAborts) {
    CallBuiltin("show_error", {S("soft"), N(0)});
    EXPECT_EQ(Error_RecordedAborts(), 0);
    EXPECT_TRUE(Raised("soft"));
    Error_SetDialogsOn(false);  // as the fixture leaves them
    CallBuiltin("show_error", {S("hard"), N(1)});
    // The count runs over both calls, so 1 means that only the second one asked to abort.
    EXPECT_EQ(Error_RecordedAborts(), 1);
    EXPECT_TRUE(Raised("hard"));
}

}  // namespace
