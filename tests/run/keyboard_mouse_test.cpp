// The keyboard and mouse block: the key table, and desktop events as the
// step's input state will find them.
#include "engine/run/keyboard_mouse.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/graphics/display.h"
#include "engine/run/run_install.h"
#include "engine/runtime/platform_services.h"

namespace {

// USB HID usages of the keys used below.
constexpr int32_t kA = 4, kBackspace = 42, kLeftShift = 225, kRightShift = 229, kLeftControl = 224;

class ViewInputTest : public testing::Test {
protected:
    void SetUp() override { ViewInput_Reset(); }
    void TearDown() override {
        ViewInputHooks = CViewInputHooks{};
        ViewInput_Reset();
    }
    static const ViewInputState& S() { return ViewInput.state; }
    static std::string Typed() {
        std::string text;
        for (int32_t i = 0; i < S().keyboardStringLength; ++i)
            text += static_cast<char>(S().keyboardString[i]);
        return text;
    }
};

TEST_F(ViewInputTest, KeyTableGivesTheDesktopsVirtualKeys) {
    struct Row {
        const char* key;
        int32_t usage;
        int32_t vk;
    };
    const Row rows[] = {
        {"A", 4, 65},          {"Z", 29, 90},          {"1", 30, 49},
        {"0", 39, 48},         {"Return", 40, 13},     {"Escape", 41, 27},
        {"Backspace", 42, 8},  {"Tab", 43, 9},         {"Space", 44, 32},
        {"minus", 45, 109},    {"equals", 46, 24},     {"[", 47, 219},
        {"]", 48, 221},        {"semicolon", 51, 186}, {"quote", 52, 222},
        {"comma", 54, 188},    {"F1", 58, 112},        {"F5", 62, 116},
        {"F11", 68, 128},      {"F12", 69, 129},       {"Insert", 73, 45},
        {"Home", 74, 36},      {"Page Up", 75, 33},    {"Delete", 76, 85},
        {"End", 77, 35},       {"Page Down", 78, 34},  {"Right", 79, 39},
        {"Left", 80, 37},      {"Down", 81, 40},       {"Up", 82, 38},
        {"keypad /", 84, 111}, {"keypad *", 85, 106},  {"keypad Enter", 88, 13},
        {"keypad 1", 89, 97},  {"keypad 0", 98, 96},   {"keypad .", 99, 110},
    };
    for (const Row& r : rows) EXPECT_EQ(ViewInput_VirtualKeyOfUsage(r.usage), r.vk) << r.key;
    // Desktop codes: Delete (51) keeps its second assignment; forward delete
    // (117) and other unlisted codes 97-122 fold like lower-case letters.
    EXPECT_EQ(GetVirtualKeyEquivalent(51), 8);
    EXPECT_EQ(GetVirtualKeyEquivalent(117), 85);
    EXPECT_EQ(GetVirtualKeyEquivalent(105), 73);
    EXPECT_EQ(GetVirtualKeyEquivalent(24), 24);
    // Outside the tables: no key.
    for (int32_t usage : {-1, 0, 101, 255, 256, 100000}) {
        EXPECT_EQ(ViewInput_VirtualKeyOfUsage(usage), -1) << usage;
    }
    for (int32_t code : {-1, 128, 200}) EXPECT_EQ(GetVirtualKeyEquivalent(code), -1) << code;
}

TEST_F(ViewInputTest, AutoRepeatNeitherPressesAgainNorTypes) {
    ViewInput_KeyDown(kA, false);
    ViewInput_Text("a");
    EXPECT_EQ(S().keyPressed[65], 1);
    EXPECT_EQ(S().keyDown[65], 1);
    EXPECT_EQ(S().currentKey, 65);
    EXPECT_EQ(S().lastChar, 'a');
    ViewInput.state.keyPressed[65] = 0;  // the latch took it
    ViewInput_KeyDown(kA, true);
    ViewInput_Text("a");
    ViewInput_KeyDown(kA, false);  // a repeat the window system did not mark
    ViewInput_Text("a");
    EXPECT_EQ(S().keyPressed[65], 0);
    EXPECT_EQ(Typed(), "a");
    ViewInput_KeyUp(kA);
    EXPECT_EQ(S().keyReleased[65], 1);
    EXPECT_EQ(S().keyDown[65], 0);
    EXPECT_EQ(S().currentKey, 0);
}

TEST_F(ViewInputTest, ShiftSetsTheGenericAndTheSidesKey) {
    ViewInput_KeyDown(kLeftShift, false);
    EXPECT_EQ(S().keyDown[16], 1);
    EXPECT_EQ(S().keyDown[160], 1);
    EXPECT_EQ(S().keyPressed[16], 1);
    EXPECT_EQ(S().keyPressed[160], 1);
    ViewInput_KeyDown(kRightShift, false);
    EXPECT_EQ(S().keyDown[161], 1);
    // Left goes up while right is held: Shift itself stays down.
    ViewInput_KeyUp(kLeftShift);
    EXPECT_EQ(S().keyReleased[160], 1);
    EXPECT_EQ(S().keyReleased[16], 0);
    EXPECT_EQ(S().keyDown[16], 1);
    ViewInput_KeyUp(kRightShift);
    EXPECT_EQ(S().keyReleased[16], 1);
    EXPECT_EQ(S().keyReleased[161], 1);
    EXPECT_EQ(S().keyDown[16], 0);
    EXPECT_EQ(S().currentKey, 0);
    // The current key is cleared only when it was the released one.
    ViewInput_KeyDown(kLeftShift, false);
    ViewInput_KeyDown(kA, false);
    ViewInput_KeyUp(kLeftShift);
    EXPECT_EQ(S().currentKey, 65);
    // Control and Super: generic 17, own keys 162; Super has no generic key.
    ViewInput_KeyDown(kLeftControl, false);
    EXPECT_EQ(S().keyDown[17] + S().keyDown[162], 2);
    ViewInput_KeyDown(227, false);
    EXPECT_EQ(S().keyDown[92], 1);
    // A modifier going up that was not down reports no release.
    ClearKeys();
    ViewInput_KeyUp(kRightShift);
    EXPECT_EQ(S().keyReleased[161], 0);
    EXPECT_EQ(S().keyReleased[16], 0);
}

TEST_F(ViewInputTest, KeyboardStringDeletesRestartsAndIgnoresControls) {
    for (const char* c : {"h", "(", "i"}) {
        ViewInput_KeyDown(kA, false);
        ViewInput_Text(c);
        ViewInput_KeyUp(kA);
    }
    EXPECT_EQ(Typed(), "h(i");
    ViewInput_KeyDown(kBackspace, false);
    EXPECT_EQ(Typed(), "h(");
    EXPECT_EQ(S().lastChar, 127);
    ViewInput_KeyDown(40, false);  // Return types nothing
    EXPECT_EQ(S().lastChar, 0);
    EXPECT_EQ(Typed(), "h(");
    AppendToIOString(127);
    AppendToIOString(127);
    AppendToIOString(127);  // nothing left to delete
    EXPECT_EQ(S().keyboardStringLength, 0);
    AppendToIOString(0x263A);  // beyond 255: not typed
    EXPECT_EQ(S().lastChar, 0);
    for (int i = 0; i < 1023; ++i) AppendToIOString('a' + i % 26);
    ASSERT_EQ(S().keyboardStringLength, 1023);
    AppendToIOString('Z');
    EXPECT_EQ(S().keyboardStringLength, 2);
    EXPECT_EQ(S().keyboardString[0], 'a' + 1022 % 26);
    EXPECT_EQ(S().keyboardString[1], 'Z');
    EXPECT_EQ(S().keyboardString[2], 0);
}

// The display sits below the run layer and reaches the block only through
// the hook the run layer installs.
TEST_F(ViewInputTest, TheDisplayGivesTheBlockTheViewSizeOnceTheRunLayerIsInstalled) {
    Engine.video = std::make_unique<TNullVideo>();
    Run_Install();
    GR_GL_Set_Display_Size(320, 200);
    EXPECT_EQ(ViewInput.boundsWidth, 320);
    EXPECT_EQ(ViewInput.boundsHeight, 200);
    EXPECT_EQ(ViewInput.backingWidth, 320);
    EXPECT_EQ(ViewInput.backingHeight, 200);
    Engine_ReleasePlatform();
    DisplayHooks = CDisplayHooks{};
}

TEST_F(ViewInputTest, MouseIsScaledToBackingPixelsAndControlClickIsRight) {
    ViewInput_SetViewSize(640, 480, 1280, 960);
    ViewInput_MouseMove(100, 50);
    EXPECT_EQ(S().mouseX, 200);
    EXPECT_EQ(S().mouseY, 100);
    ViewInput_MouseButton(1, true, true, 10, 20);
    EXPECT_EQ(S().mouseButtons, 2);
    ViewInput_UpdateMouseEvents();
    EXPECT_EQ(static_cast<uint32_t>(S().pointerEvent.state), 0x80000003u);
    EXPECT_EQ(S().pointerEvent.x, 20);
    EXPECT_EQ(S().pointerEvent.y, 40);
    ViewInput_UpdateMouseEvents();  // held, no longer new
    EXPECT_EQ(static_cast<uint32_t>(S().pointerEvent.state), 0x80000002u);
    ViewInput_MouseButton(1, false, true, 10, 20);
    EXPECT_EQ(S().mouseButtons, 0);
    ViewInput_MouseButton(1, true, false, 0, 0);
    EXPECT_EQ(S().mouseButtons, 1);
    ViewInput_MouseButton(2, true, false, 0, 0);  // middle: not in the mask
    EXPECT_EQ(S().mouseButtons, 1);
    ViewInput_UpdateMouseEvents();
    ViewInput_MouseButton(1, false, false, 0, 0);
    ViewInput_UpdateMouseEvents();
    EXPECT_EQ(S().pointerEvent.state, 0);
}

TEST_F(ViewInputTest, WheelSetsItsDirection) {
    ViewInput_Wheel(0);
    EXPECT_FALSE(S().wheelUp || S().wheelDown);
    ViewInput_Wheel(2);
    EXPECT_TRUE(S().wheelUp);
    EXPECT_FALSE(S().wheelDown);
    ViewInput_Wheel(-1);
    EXPECT_TRUE(S().wheelDown);
}

TEST_F(ViewInputTest, KeysOutsideTheArraysAreIgnored) {
    for (int32_t key : {-1, 256, 1000, INT32_MIN}) {
        FakeKeyDown(key);
        FakeKeyUp(key);
    }
    // A key map that sends keys out of range.
    ViewInputHooks.mapKey = [](int32_t key) { return key + 1000; };
    ViewInput_KeyDown(kA, false);
    ViewInput_KeyUp(kA);
    FakeKeyDown(65);
    for (int32_t k = 0; k < ViewInputState::kKeys; ++k)
        ASSERT_EQ(S().keyDown[k] + S().keyPressed[k] + S().keyReleased[k], 0) << k;
    ViewInputHooks.mapKey = [](int32_t key) { return key == 65 ? 66 : key; };
    FakeKeyDown(65);
    EXPECT_EQ(S().keyDown[66], 1);
    ClearKeys();
    EXPECT_EQ(S().keyDown[66], 0);
}

}  // namespace
