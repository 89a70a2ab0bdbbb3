// The input latch: view input block -> step state, record and playback,
// virtual buttons and their saved block.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "engine/graphics/debug_overlay.h"
#include "engine/graphics/device.h"
#include "engine/room/room.h"
#include "engine/room/room_table.h"
#include "engine/room/run_rooms.h"
#include "engine/run/frame_loop.h"
#include "engine/run/input_state.h"
#include "engine/run/keyboard_mouse.h"
#include "engine/runtime/command_line.h"
#include "engine/runtime/console.h"
#include "engine/script/constants.h"
#include "engine/script/error_report.h"
#include "tests/common/temp_dir.h"

namespace {

constexpr int32_t kRightKey = 39;

class InputStateTest : public ::testing::Test {
protected:
    void SetUp() override { Start(""); }
    void TearDown() override {
        IO_End();
        ViewInput_Reset();
        CommandLine_ResetAll();
        ClearConstants();
    }
    void Start(const std::string& commandLine) {
        IO_End();
        ViewInput_Reset();
        CommandLine_ResetAll();
        if (!commandLine.empty()) ProcessCommandLine(commandLine.c_str());
        IO_Init();
    }
    // One step's state of a key: pressed, down, released.
    static std::string KeyState(int32_t key) {
        return std::string(IO_KeyPressed(key) ? "p" : "-") + (IO_KeyCheck(key) ? "d" : "-") +
               (IO_KeyReleased(key) ? "r" : "-");
    }
    // Press the key before step 1, let go before step 3; the states of steps 1-4.
    static std::vector<std::string> PressHoldRelease(int32_t key) {
        std::vector<std::string> states;
        for (int step = 1; step <= 4; ++step) {
            if (step == 1) FakeKeyDown(key);
            if (step == 3) FakeKeyUp(key);
            IO_Update();
            states.push_back(KeyState(key));
        }
        return states;
    }
    TempDir dir;
};

const std::vector<std::string> kPressHoldRelease = {"pd-", "-d-", "--r", "---"};

TEST_F(InputStateTest, AKeyIsPressedOnceHeldAndReleasedTheStepAfter) {
    EXPECT_EQ(PressHoldRelease(kRightKey), kPressHoldRelease);
    // Key 255 never reaches the tables.
    EXPECT_EQ(PressHoldRelease(255), (std::vector<std::string>{"---", "---", "---", "---"}));
}

TEST_F(InputStateTest, MouseButtonsAndWheelAreLatchedOnDeviceZero) {
    ViewInput_MouseButton(1, true, false, 12, 34);
    ViewInput_Wheel(1);
    IO_Update();
    EXPECT_TRUE(IO_MouseButtonPressed(1, 0));
    EXPECT_TRUE(IO_MouseButtonDown(1, 0));
    EXPECT_TRUE(IO_WheelUp(0));
    EXPECT_EQ(IO_PointerX(0), 12);
    EXPECT_EQ(IO_PointerY(0), 34);
    ViewInput_MouseButton(1, false, false, 12, 34);
    IO_Update();
    EXPECT_TRUE(IO_MouseButtonReleased(1, 0));
    EXPECT_FALSE(IO_MouseButtonDown(1, 0));
    EXPECT_FALSE(IO_WheelUp(0));
    // Invalid devices and buttons read false.
    EXPECT_FALSE(IO_MouseButtonReleased(4, 0));
    EXPECT_FALSE(IO_MouseButtonReleased(1, 10));
}

// A touchpad tap sends the press and the release together, between two
// steps: the step sees it pressed and down, the next one released, as it sees
// a slow click; a recording keeps it so and plays it back the same.
TEST_F(InputStateTest, AClickShorterThanAStepIsPressedThenReleased) {
    struct Row {
        int32_t desktopButton;
        bool controlHeld;
        int32_t button;  // as the game reads it
        bool tap;        // down and up before the same step, else one step apart
    };
    const Row rows[] = {{1, false, 1, true}, {3, false, 2, true}, {1, true, 2, true},
                        {1, false, 1, false}, {3, false, 2, false}};
    const auto state = [](int32_t button) {
        return std::string(IO_MouseButtonPressed(button, 0) ? "p" : "-") +
               (IO_MouseButtonDown(button, 0) ? "d" : "-") +
               (IO_MouseButtonReleased(button, 0) ? "r" : "-");
    };
    const auto click = [&](const Row& r) {
        std::vector<std::string> states;
        for (int step = 1; step <= 3; ++step) {
            if (step == 1) ViewInput_MouseButton(r.desktopButton, true, r.controlHeld, 5, 5);
            if (step == (r.tap ? 1 : 2))
                ViewInput_MouseButton(r.desktopButton, false, r.controlHeld, 5, 5);
            ViewInput_UpdateMouseEvents();
            IO_Update();
            states.push_back(state(r.button));
        }
        return states;
    };
    const std::vector<std::string> pressedThenReleased = {"pd-", "--r", "---"};
    for (const Row& r : rows)
        EXPECT_EQ(click(r), pressedThenReleased)
            << "button " << r.desktopButton << (r.tap ? " tapped" : " clicked");

    const std::string file = dir.File("tap.rec");
    Start("-record " + file);
    EXPECT_EQ(click(rows[0]), pressedThenReleased);
    Start("-playback " + file);
    std::vector<std::string> played;
    for (int step = 1; step <= 3; ++step) {
        IO_Update();
        played.push_back(state(1));
    }
    EXPECT_EQ(played, pressedThenReleased);

    // A tap on a virtual button presses its key for the step, then lets go.
    Start("");
    IO_AddVirtualButton(10, 10, 20, 20, kRightKey);
    std::vector<std::string> keyStates;
    for (int step = 1; step <= 3; ++step) {
        if (step == 1) {
            ViewInput_MouseButton(1, true, false, 15, 15);
            ViewInput_MouseButton(1, false, false, 15, 15);
        }
        ViewInput_UpdateMouseEvents();
        IO_Update();
        keyStates.push_back(KeyState(kRightKey));
    }
    EXPECT_EQ(keyStates, (std::vector<std::string>{"p--", "--r", "---"}));

    // The click that answered a dialog does not reach the game.
    ViewInput_MouseButton(1, true, false, 5, 5);
    ViewInput_MouseButton(1, false, false, 5, 5);
    IO_Clear();
    IO_Update();
    EXPECT_EQ(state(1), "---");
}

// Keys held while an error was reported do not act afterwards.
TEST_F(InputStateTest, AnErrorReportClearsTheInput) {
    FakeKeyDown(kRightKey);
    ViewInput_MouseButton(1, true, false, 5, 5);
    IO_Update();
    ASSERT_TRUE(IO_KeyCheck(kRightKey));
    ASSERT_TRUE(IO_MouseButtonDown(1, 0));
    Error_SetHeadless(true);
    ShowErrorMessage("trouble", false);
    Error_Reset();
    EXPECT_FALSE(IO_KeyCheck(kRightKey));
    EXPECT_FALSE(IO_MouseButtonDown(1, 0));
}

TEST_F(InputStateTest, ARecordedFilePlaysBackAsPressHeldRelease) {
    const std::string file = dir.File("input.rec");
    Start("-record " + file);
    EXPECT_EQ(PressHoldRelease(kRightKey), kPressHoldRelease);
    IO_End();
    std::ifstream in(file, std::ios::binary | std::ios::ate);
    EXPECT_EQ(static_cast<size_t>(in.tellg()), 4 * IO_RECORD_SIZE);

    // Live input is not taken while playing back.
    Start("-playback " + file);
    std::vector<std::string> states;
    for (int step = 1; step <= 5; ++step) {
        FakeKeyDown(65);
        IO_Update();
        states.push_back(KeyState(kRightKey));
        EXPECT_FALSE(IO_KeyCheck(65));
    }
    EXPECT_EQ(states, (std::vector<std::string>{"pd-", "-d-", "--r", "---", "---"}));
}

TEST_F(InputStateTest, DamagedPlaybackFilesAreCheckedBeforeUse) {
    IO_SetKeyboardString("abc");
    uint8_t record[IO_RECORD_SIZE];
    IO_EncodeFrame(record);
    // Every byte flipped: the values are forced into range.
    for (uint8_t& b : record) b = static_cast<uint8_t>(~b);
    const std::string file = dir.File("bad.rec");
    {
        std::ofstream out(file, std::ios::binary);
        out.write(reinterpret_cast<const char*>(record), sizeof record);
        // A cut-short second record.
        out.write(reinterpret_cast<const char*>(record), 100);
    }
    Start("-playback " + file);
    ASSERT_TRUE(Input.playback);
    IO_Update();
    EXPECT_EQ(Input.keyboardString[IO_STRING_UNITS - 1], 0);
    EXPECT_LT(Input.keyboardStringLength, IO_STRING_UNITS);
    EXPECT_GE(IO_GetLastKey(), 0);
    EXPECT_LT(IO_GetLastKey(), IO_KEYS);
    for (int32_t d = 0; d < IO_DEVICES; ++d) {
        EXPECT_GE(IO_GetMouseButton(d), 0);
        EXPECT_LE(IO_GetMouseButton(d), 3);
    }
    EXPECT_EQ(Input.keyDown[10], 1);
    EXPECT_NE(IO_GetKeyboardString(), nullptr);
    // The cut-short record ends the playback; the state stays as it was.
    IO_Update();
    EXPECT_EQ(Input.recordFile, nullptr);
    EXPECT_EQ(Input.keyDown[10], 1);

    // A missing playback file falls back to live input.
    Start("-playback " + dir.File("missing.rec"));
    EXPECT_FALSE(Input.playback);
    EXPECT_EQ(PressHoldRelease(kRightKey), kPressHoldRelease);
    // Both options: the file is only read.
    Start("-record " + file + " -playback " + file);
    EXPECT_TRUE(Input.playback);
    EXPECT_FALSE(Input.recording);
}

TEST_F(InputStateTest, AVirtualButtonIsPressedThenDownThenReleased) {
    // Slot 40 reacts too: the hit mask covers all 128 slots.
    for (int32_t i = 0; i < 40; ++i) IO_AddVirtualButton(1000, 1000, 1, 1, 0);
    const int32_t handle = IO_AddVirtualButton(10, 10, 20, 20, kRightKey);
    ASSERT_EQ(handle, 41);
    // A key given wins over a mouse button.
    Input.slots[handle - 1].button = 2;
    const int32_t mouseButton = IO_AddVirtualButton(100, 10, 20, 20, 0);
    Input.slots[mouseButton - 1].button = 2;
    std::vector<std::string> states;
    const int32_t positions[][2] = {{15, 15}, {16, 16}, {200, 200}, {200, 200}};
    for (const auto& p : positions) {
        ViewInput_MouseButton(1, true, false, p[0], p[1]);
        ViewInput_UpdateMouseEvents();
        IO_Update();
        states.push_back(KeyState(kRightKey));
    }
    EXPECT_EQ(states, (std::vector<std::string>{"p--", "-d-", "--r", "---"}));
    // A shown button freed leaves its slot free for the next one.
    IO_ShowVirtualButton(handle - 1, true);
    IO_FreeVirtualButton(handle - 1);
    EXPECT_EQ(IO_AddVirtualButton(10, 10, 20, 20, kRightKey), handle);

    ViewInput_MouseButton(1, true, false, 105, 15);
    ViewInput_UpdateMouseEvents();
    IO_Update();
    EXPECT_TRUE(IO_MouseButtonPressed(2, 0));
    // Freed buttons no longer react.
    IO_FreeAllVirtualButtons();
    ViewInput_UpdateMouseEvents();
    IO_Update();
    EXPECT_FALSE(IO_MouseButtonDown(2, 0));
}

TEST_F(InputStateTest, OptionsFileDefinesButtonsByKeyName) {
    AddRealConstant("vk_space", 32);
    AddRealConstant("mb_right", 2);
    dir.Write("options.ini",
              "[IO_VIRTUAL_BUTTONS]\nNUM_BUTTONS=4\nTEXTURE=pad.png\n"
              "[IO_BUTTON_0]\nX=1\nY=2\nW=3\nH=4\nKEY=VK_SPACE\n"
              "[IO_BUTTON_1]\nKEY=a\n"
              "[IO_BUTTON_2]\nKEY=MB_LEFT\nBUTTON=MB_RIGHT\n"
              "[IO_BUTTON_3]\nKEY=MB_LEFT\nBUTTON=VK_SPACE\n"
              "[IPAD_OPTIONS]\nCLICK_ON_TAP=1\n");
    IO_ReadVirtualButtonOptions(dir.File("options.ini").c_str());
    EXPECT_EQ(Input.buttonTexture, "pad.png");
    EXPECT_EQ(Input.clickOnTap, 1);
    EXPECT_EQ(Input.slots[0].key, 32);
    EXPECT_EQ(Input.slots[0].right, 4);
    EXPECT_EQ(Input.slots[0].bottom, 6);
    EXPECT_EQ(Input.slots[1].key, 'a');
    EXPECT_EQ(Input.slots[2].key, 0);
    EXPECT_EQ(Input.slots[2].button, 2);
    // A button must be named by an "MB_" constant.
    EXPECT_EQ(Input.slots[3].button, 0);
    EXPECT_EQ(Input.slots[4].flags, 0);
    EXPECT_EQ(IO_KeyFromName(" A"), 0);
    EXPECT_EQ(IO_KeyFromName("VK_NOSUCH"), 0);
}

TEST_F(InputStateTest, OptionsFileButtonsReadBeforeStartUpTakeTheirSlots) {
    // The game loads (and reads the options file) before the input starts.
    dir.Write("options.ini",
              "[IO_VIRTUAL_BUTTONS]\nNUM_BUTTONS=1\n"
              "[IO_BUTTON_0]\nX=10\nY=10\nW=20\nH=20\nKEY=A\n");
    IO_End();
    IO_ReadVirtualButtonOptions(dir.File("options.ini").c_str());
    IO_Init();
    EXPECT_EQ(Input.slots[0].flags, 1);
    EXPECT_EQ(IO_AddVirtualButton(0, 0, 1, 1, 0), 2);
    ViewInput_MouseButton(1, true, false, 15, 15);
    ViewInput_UpdateMouseEvents();
    IO_Update();
    EXPECT_EQ(KeyState('A'), "p--");
    // They last until a room ends, and are not placed again by a new start.
    IO_FreeAllVirtualButtons();
    IO_End();
    IO_Init();
    EXPECT_EQ(Input.slots[0].flags, 0);
}

TEST_F(InputStateTest, ButtonsAreHitInGuiSpace) {
    // A GUI of half the window's size: GUI units are two window pixels.
    GraphicsDevice.windowWidth = 640;
    GraphicsDevice.windowHeight = 480;
    Room_DisplayState().guiWidth = 320;
    Room_DisplayState().guiHeight = 240;
    IO_AddVirtualButton(10, 10, 20, 20, kRightKey);
    const struct { int32_t x, y; } touches[] = {{30, 30}, {58, 58}, {15, 15}, {200, 200}};
    std::vector<std::string> states;
    for (const auto& t : touches) {
        ViewInput_MouseButton(1, true, false, t.x, t.y);
        ViewInput_UpdateMouseEvents();
        IO_Update();
        states.push_back(KeyState(kRightKey));
    }
    // GUI (15, 15), (29, 29): in; (7, 7): out.
    EXPECT_EQ(states, (std::vector<std::string>{"p--", "-d-", "--r", "---"}));
    Room_DisplayState() = RoomDisplayState{};
    GraphicsDevice = CGraphicsDevice();
}

int g_padUpdates = 0;

TEST_F(InputStateTest, PadsAreReadInTheInputStepButNotDuringPlayback) {
    void (*const saved)() = FrameLoopHooks.updateGamepads;
    FrameLoopHooks.updateGamepads = [] { ++g_padUpdates; };
    g_padUpdates = 0;
    IO_Update();
    IO_Update();
    EXPECT_EQ(g_padUpdates, 2);

    const std::string file = dir.File("pads.rec");
    Start("-record " + file);
    IO_Update();
    Start("-playback " + file);
    ASSERT_TRUE(Input.playback);
    g_padUpdates = 0;
    IO_Update();
    IO_Update();
    EXPECT_EQ(g_padUpdates, 0);
    FrameLoopHooks.updateGamepads = saved;
}

TEST_F(InputStateTest, APlaybackOrRecordPathThatIsADirectoryIsRefused) {
    for (const char* option : {"-playback ", "-record "}) {
        Console_SetSilent(false);
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        Start(option + dir.Path());
        const std::string said =
            testing::internal::GetCapturedStdout() + testing::internal::GetCapturedStderr();
        Console_SetSilent(true);
        EXPECT_NE(said.find(dir.Path() + " is a directory; the live input is used"),
                  std::string::npos)
            << option << said;
        EXPECT_FALSE(Input.playback || Input.recording) << option;
        EXPECT_EQ(PressHoldRelease(kRightKey), kPressHoldRelease) << option;
    }
}

// A FIFO would block the open for ever and /dev/zero would play endless
// zero records: a playback takes only a regular file.
TEST_F(InputStateTest, APlaybackPathThatIsNotARegularFileIsRefused) {
    const std::string fifo = dir.File("pipe");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    for (const std::string& path : {fifo, std::string("/dev/zero")}) {
        Console_SetSilent(false);
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        Start("-playback " + path);
        const std::string said =
            testing::internal::GetCapturedStdout() + testing::internal::GetCapturedStderr();
        Console_SetSilent(true);
        EXPECT_NE(said.find("Input playback: " + path +
                            " is not a regular file; the live input is used"),
                  std::string::npos)
            << said;
        EXPECT_FALSE(Input.playback) << path;
        EXPECT_EQ(PressHoldRelease(kRightKey), kPressHoldRelease) << path;
    }
}

TEST_F(InputStateTest, SavedButtonBlocksAreRefusedUnlessWhole) {
    IO_AddVirtualButton(1, 2, 3, 4, 65);
    std::vector<uint8_t> block;
    IO_SaveVirtualButtons(&block);
    IO_FreeAllVirtualButtons();
    size_t used = 0;
    ASSERT_TRUE(IO_LoadVirtualButtons(block.data(), block.size(), &used));
    EXPECT_EQ(used, block.size());
    EXPECT_EQ(Input.slots[0].key, 65);
    EXPECT_EQ(Input.slots[0].flags, 1);

    const struct {
        const char* what;
        size_t at;
        uint8_t value;
        size_t length;
    } bad[] = {
        {"not 851", 0, 0x54, block.size()},
        {"129 slots", 4, 129, block.size()},
        {"negative count", 7, 0x80, block.size()},
        {"cut short", 0, 0x53, block.size() - 1},
    };
    for (const auto& c : bad) {
        std::vector<uint8_t> b = block;
        b[c.at] = c.value;
        Input.slots[0].key = 7;
        EXPECT_FALSE(IO_LoadVirtualButtons(b.data(), c.length, nullptr)) << c.what;
        EXPECT_EQ(Input.slots[0].key, 7) << c.what;
    }
}

TEST_F(InputStateTest, KeyboardStringKeepsTheFirst1024Characters) {
    IO_SetKeyboardString(std::string(2000, 'x').c_str());
    EXPECT_EQ(std::string(IO_GetKeyboardString()), std::string(1024, 'x'));
    // Typing goes on from it in the view.
    EXPECT_EQ(ViewInput.state.keyboardStringLength, 1024);
    IO_SetKeyboardString(nullptr);
    EXPECT_STREQ(IO_GetKeyboardString(), "");
    IO_SetKeyMap(65, 66);
    EXPECT_EQ(IO_GetKeyMap(65), 66);
    EXPECT_EQ(IO_GetKeyMap(300), 300);
    IO_ResetKeyMap();
    EXPECT_EQ(IO_MapKey(65), 65);
}

// io_clear (and every dialog): the keyboard, and the buttons and wheel of
// the system mouse; the touch devices keep theirs. The view forgets its
// current and last key, so the next step does not bring them back.
TEST_F(InputStateTest, ClearingEmptiesTheKeyboardAndTheSystemMouseOnly) {
    FakeKeyDown(kRightKey);
    AppendToIOString('a');
    ViewInput_MouseButton(1, true, false, 5, 5);
    ViewInput_Wheel(1);
    ViewInput_UpdateMouseEvents();
    IO_Update();
    IO_SetMouseButton(1, 0);
    IO_SetMouseLastButton(2, 0);
    IO_SetMouseButton(3, 1);
    IO_SetMouseLastButton(3, 1);
    Input.buttonDown[1][0] = Input.buttonPressed[1][0] = Input.buttonReleased[1][1] = 1;
    Input.wheelUp[1] = Input.wheelDown[1] = 1;
    ASSERT_EQ(KeyState(kRightKey), "pd-");
    ASSERT_TRUE(IO_MouseButtonPressed(1, 0) && IO_WheelUp(0));
    ASSERT_EQ(IO_GetLastChar(), 'a');

    IO_Clear();
    EXPECT_EQ(KeyState(kRightKey), "---");
    EXPECT_EQ(IO_GetLastKey(), 0);
    EXPECT_EQ(IO_GetCurrentKey(), 0);
    EXPECT_EQ(IO_GetLastChar(), 0);
    EXPECT_STREQ(IO_GetKeyboardString(), "");
    EXPECT_EQ(IO_GetMouseButton(0), 0);
    EXPECT_EQ(IO_GetMouseLastButton(0), 0);
    EXPECT_FALSE(IO_MouseButtonDown(1, 0) || IO_MouseButtonPressed(1, 0));
    EXPECT_FALSE(IO_WheelUp(0));
    // Device 1 is untouched.
    EXPECT_EQ(IO_GetMouseButton(1), 3);
    EXPECT_EQ(IO_GetMouseLastButton(1), 3);
    EXPECT_TRUE(IO_MouseButtonDown(1, 1) && IO_MouseButtonPressed(1, 1));
    EXPECT_TRUE(IO_MouseButtonReleased(2, 1));
    EXPECT_TRUE(IO_WheelUp(1) && IO_WheelDown(1));

    // The key is still held in the view, so it reads down again; the view's
    // current and last key stay cleared.
    IO_Update();
    EXPECT_EQ(KeyState(kRightKey), "-d-");
    EXPECT_EQ(IO_GetLastKey(), 0);
    EXPECT_EQ(IO_GetCurrentKey(), 0);
}

// What each step takes from the view beside the key tables: the current and
// last key, the last character, and one wheel direction (up when both).
TEST_F(InputStateTest, TheStepTakesTheViewsKeysCharacterAndOneWheelDirection) {
    FakeKeyDown(65);
    FakeKeyDown(kRightKey);
    FakeKeyUp(kRightKey);
    AppendToIOString('q');
    ViewInput_Wheel(1);
    ViewInput_Wheel(-1);
    IO_Update();
    EXPECT_EQ(IO_GetCurrentKey(), kRightKey);
    EXPECT_EQ(IO_GetLastKey(), kRightKey);
    EXPECT_EQ(IO_GetLastChar(), 'q');
    EXPECT_STREQ(IO_GetKeyboardString(), "q");
    EXPECT_TRUE(IO_WheelUp(0));
    EXPECT_FALSE(IO_WheelDown(0));
    // The view's wheel was consumed; down alone reads down.
    ViewInput_Wheel(-1);
    IO_Update();
    EXPECT_FALSE(IO_WheelUp(0));
    EXPECT_TRUE(IO_WheelDown(0));
    IO_Update();
    EXPECT_FALSE(IO_WheelUp(0) || IO_WheelDown(0));
}

// The script-facing setters: keyboard_clear drops all three flags until the
// next step; keyboard_key takes 0-255 only; keyboard_lastkey and
// keyboard_lastchar reach the view, so the next step keeps them;
// mouse_button and mouse_lastbutton take buttons 1-3 only.
TEST_F(InputStateTest, ScriptSettersKeepTheirRangesAndReachTheView) {
    FakeKeyDown(65);
    IO_Update();
    ASSERT_EQ(KeyState(65), "pd-");
    IO_ClearKey(65);
    EXPECT_EQ(KeyState(65), "---");
    IO_Update();
    EXPECT_EQ(KeyState(65), "-d-");

    IO_SetCurrentKey(70);
    EXPECT_EQ(IO_GetCurrentKey(), 70);
    for (int32_t key : {-1, 256, 1000}) {
        IO_SetCurrentKey(key);
        EXPECT_EQ(IO_GetCurrentKey(), 70) << key;
    }

    // 65 is still held; setting the last key takes the view's current key.
    IO_SetLastKey(77);
    EXPECT_EQ(IO_GetLastKey(), 77);
    IO_SetLastChar('z');
    EXPECT_EQ(IO_GetLastChar(), 'z');
    IO_Update();
    EXPECT_EQ(IO_GetLastKey(), 77);
    EXPECT_EQ(IO_GetCurrentKey(), 0);
    EXPECT_EQ(IO_GetLastChar(), 'z');

    const struct {
        int32_t device, button, current, last;
    } rows[] = {
        {0, 2, 2, 2}, {0, 0, 2, 2}, {0, 4, 2, 2}, {0, -1, 2, 2}, {3, 3, 3, 3}, {10, 1, 0, 0},
    };
    for (const auto& r : rows) {
        IO_SetMouseButton(2, r.device);
        IO_SetMouseLastButton(2, r.device);
        IO_SetMouseButton(r.button, r.device);
        IO_SetMouseLastButton(r.button, r.device);
        EXPECT_EQ(IO_GetMouseButton(r.device), r.current) << r.device << " " << r.button;
        EXPECT_EQ(IO_GetMouseLastButton(r.device), r.last) << r.device << " " << r.button;
    }
}

// The record file's layout, field by field at its offset.
TEST_F(InputStateTest, ARecordHoldsEachFieldAtItsOffset) {
    Input.lastChar = 0x1234;
    IO_SetKeyboardString("Ab");
    Input.lastKey = 0x01020304;
    Input.currentKey = 0x05060708;
    Input.keyDown[10] = Input.keyReleased[11] = Input.keyPressed[12] = 1;
    Input.lastButton[1] = 0x0A0B0C0D;
    Input.currentButton[2] = 0x0E0F1011;
    Input.buttonDown[3][1] = Input.buttonReleased[4][2] = Input.buttonPressed[5][0] = 1;
    Input.wheelUp[6] = Input.wheelDown[7] = 1;
    Input.pointerX[0] = 0x21222324;
    Input.pointerY[0] = 0x31323334;
    uint8_t record[IO_RECORD_SIZE];
    std::memset(record, 0xEE, sizeof record);
    IO_EncodeFrame(record);
    const auto word = [&](size_t at, size_t size) {
        uint32_t v = 0;
        for (size_t i = 0; i < size; ++i) v |= static_cast<uint32_t>(record[at + i]) << (8 * i);
        return v;
    };
    const struct {
        size_t at, size;
        uint32_t value;
    } rows[] = {
        {0, 2, 0x1234},        {2, 2, 'A'},           {4, 2, 'b'},
        {6, 2, 0},             {2052, 4, 0x01020304}, {2056, 4, 0x05060708},
        {2060 + 10, 1, 1},     {2060 + 11, 1, 0},     {2316 + 11, 1, 1},
        {2316 + 12, 1, 0},     {2572 + 12, 1, 1},     {2572 + 10, 1, 0},
        {2828 + 4, 4, 0x0A0B0C0D}, {2868 + 8, 4, 0x0E0F1011}, {2908 + 3 * 3 + 1, 1, 1},
        {2938 + 4 * 3 + 2, 1, 1},  {2968 + 5 * 3 + 0, 1, 1},  {2998 + 6, 1, 1},
        {3008 + 7, 1, 1},      {3018, 4, 0},          {3022, 4, 0},
        {3026, 4, 0x21222324}, {3030, 4, 0x31323334},
    };
    for (const auto& r : rows) EXPECT_EQ(word(r.at, r.size), r.value) << "offset " << r.at;
}

TEST_F(InputStateTest, OverlayTapsAreReleasesScaledToTheRoomOrFirstPort) {
    ASSERT_NE(DebugOverlayHooks.tap, nullptr);
    GraphicsDevice.windowWidth = 640;
    GraphicsDevice.windowHeight = 480;
    CRoom room;
    room.m_width = 1280;
    room.m_height = 960;
    room.m_Views[0].portWidth = 320;
    room.m_Views[0].portHeight = 240;
    struct Case {
        const char* name;
        CRoom* current;
        bool views, visible;
        float x, y;
    } cases[] = {
        {"outside a room", nullptr, false, false, 320, 240},
        {"the room's size", &room, false, true, 640, 480},
        {"the first port", &room, true, true, 160, 120},
        {"a hidden first view", &room, true, false, 640, 480},
    };
    Input.pointerX[0] = 320;
    Input.pointerY[0] = 240;
    for (const Case& c : cases) {
        RunRooms.current = c.current;
        room.m_enableViews = c.views;
        room.m_Views[0].visible = c.visible;
        float x = 0, y = 0;
        Input.buttonReleased[0][0] = 1;
        EXPECT_TRUE(DebugOverlayHooks.tap(&x, &y)) << c.name;
        EXPECT_EQ(x, c.x) << c.name;
        EXPECT_EQ(y, c.y) << c.name;
        Input.buttonReleased[0][0] = 0;
        EXPECT_FALSE(DebugOverlayHooks.tap(&x, &y)) << c.name;
    }
    RunRooms.current = nullptr;
    GraphicsDevice = CGraphicsDevice();
}

}  // namespace
