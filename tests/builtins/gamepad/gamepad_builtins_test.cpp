// The Gamepad family through the table, over pads fed by a controller source
// the test sets by hand: device indices that name no pad, the threshold and
// dead-zone ranges, one-step pressed and released edges, codes that name no
// control, the colour line, and the mapping built-ins.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "engine/builtins/gamepad/gamepad_builtins.h"
#include "engine/runtime/platform_services.h"
#include "engine/script/builtin_functions.h"
#include "engine/shell/gamepad.h"
#include "engine/shell/gamepad_mappings.h"
#include "engine/shell/input_script.h"
#include "platform/input/gamepads.h"
#include "tests/common/builtin_call.h"
#include "tests/common/error_recording.h"
#include "tests/common/file_areas.h"
#include "tests/shell/posted_events.h"

namespace {

// Checks the gamepad built-ins, called by name, against controller states held in memory. A test
// fills the pad list of the source, runs GamepadUpdateM so that the layer takes the list in, and
// then reads the answer with CallBuiltin. Pressed and released answers compare one update with the
// one before, so the number and order of updates are part of each such test. Engine.gamepads owns
// the source, while the fixture keeps a plain pointer to it for setting pads and reading the
// mappings it received.
constexpr int32_t kFace1 = 32769, kFace2 = 32770, kAxisLH = 32785;

// Controller back end with public fields: a test writes pads before an update and reads added
// after a mapping call.
class TScriptedGamepads final : public IGamepads {
public:
    GamepadsKind Kind() const override { return GamepadsKind::Null; }
    // The assignment is also the result, so opening succeeds whatever the arguments are, and the
    // error text is left untouched.
    bool Open(const std::string&, std::string*) override { return open = true; }
    void Close() override { open = false; }
    bool IsOpen() const override { return open; }
    // Copies no more than capacity snapshots but returns the full list size: five pads with room
    // for four write four and return five.
    int32_t Poll(GamepadSnapshot* out, int32_t capacity) override {
        const int32_t n = static_cast<int32_t>(pads.size());
        for (int32_t i = 0; i < n && i < capacity; ++i) out[i] = pads[static_cast<size_t>(i)];
        return n;
    }
    // Keeps the text whole and answers 1 however many lines it has, so a count of 2 seen by a test
    // cannot come from here.
    int32_t AddMappings(const std::string& text) override {
        added.push_back(text);
        return 1;
    }
    bool open = false;
    std::vector<GamepadSnapshot> pads;
    std::vector<std::string> added;
};

class GamepadBuiltins : public RecordErrorsTest {
protected:
    void SetUp() override {
        RecordErrorsTest::SetUp();
        auto owned = std::make_unique<TScriptedGamepads>();
        source = owned.get();
        // The raw pointer has to be taken before this move, which leaves owned null.
        Engine.gamepads = std::move(owned);
        areas = std::make_unique<ScopedFileAreas>();
        FreeBuiltinFunctions();
        InitGamepadFunctions();
        TakePostedEvents();
    }
    void TearDown() override {
        // The layer shuts down while its back end still exists; the reset that follows destroys
        // the object source points to, so source must not be used after it.
        GamepadQuitM();
        Engine.gamepads.reset();
        GamepadMappings_Clear();
        FreeBuiltinFunctions();
        areas.reset();
        TakePostedEvents();
        RecordErrorsTest::TearDown();
    }
    // Slot 0 holds an extended controller with the given face button A and
    // left stick x; one update of the layer.
    void Attach(float a, float leftX = 0.0f) {
        GamepadSnapshot s;
        s.id = 1;
        s.mapped = s.hasSticks = s.hasTriggers = true;
        s.buttons[kPadA] = a;
        s.axes[kPadLeftX] = leftX;
        // Replaces the whole list, so slot 0's pad is the only one. The id stays 1 on each call,
        // which makes a second Attach a later step of the same controller.
        source->pads = {s};
        GamepadUpdateM();
    }
    // Gives only the numeric field of the result; answers that are text go through ResultText
    // instead.
    static double Call(const char* name, std::vector<RValue> args = {}) {
        return CallBuiltin(name, std::move(args)).val;
    }
    TScriptedGamepads* source = nullptr;
    std::unique_ptr<ScopedFileAreas> areas;
};

TEST_F(GamepadBuiltins, SlotsAreCountedConnectedOrNot) {
    EXPECT_EQ(Call("gamepad_is_supported"), 1);
    // The count is already 4 with no controller attached, so it counts slots and not pads.
    EXPECT_EQ(Call("gamepad_get_device_count"), 4);
    EXPECT_EQ(Call("gamepad_is_connected", {N(0)}), 0);
    Attach(0.0f);
    EXPECT_EQ(Call("gamepad_is_connected", {N(0)}), 1);
    EXPECT_EQ(ResultText(CallBuiltin("gamepad_get_description", {N(0)})),
              "iOS Extended Controller");
    EXPECT_EQ(Call("gamepad_button_count", {N(0)}), 23);
    EXPECT_EQ(Call("gamepad_axis_count", {N(0)}), 4);
}

// Device 4 is the first index past the four slots; the others lie far beyond them or below zero.
// Setters answer 0 here just as the readers do.
TEST_F(GamepadBuiltins, ADeviceNamingNoPadReadsZeroAndReadsNoFurtherArgument) {
    Attach(1.0f);
    struct Case {
        const char* name;
        int32_t device;
    } cases[] = {
        {"gamepad_button_check", 5000},
        {"gamepad_button_check_pressed", 4},
        {"gamepad_button_value", -1},
        {"gamepad_axis_value", 5000},
        {"gamepad_set_button_threshold", 5000},
        {"gamepad_set_vibration", 4},
        {"gamepad_set_colour", -7},
    };
    for (const Case& c : cases) {
        // A string where a number belongs: never read, so never an error.
        const RValue r = CallBuiltin(c.name, {N(c.device), S("x"), S("y")});
        EXPECT_EQ(ResultText(r), "0") << c.name;
    }
    EXPECT_EQ(Errors(), "");
    EXPECT_EQ(ResultText(CallBuiltin("gamepad_get_description", {N(5000)})), "");
}

// Both ends of the range are accepted, and NaN is refused along with 1.5 and -0.1. Slot 1 has no
// controller, so the settings belong to the slot.
TEST_F(GamepadBuiltins, ThresholdAndDeadZoneOutsideZeroToOneAreRefused) {
    struct Case {
        double value;
        bool taken;
    } cases[] = {{1.5, false}, {1.0, true}, {0.0, true}, {-0.1, false}, {NAN, false}, {0.3, true}};
    for (const Case& c : cases) {
        VTGamePad* pad = VTGamePad::Slot(1);
        // Starting each case from 0.5 shows that a refused value changes nothing: after 1.5 the
        // getters still read 0.5, after 1.0 they read 1.
        pad->buttonThreshold = 0.5f;
        pad->axisDeadZone = 0.5f;
        CallBuiltin("gamepad_set_button_threshold", {N(1), N(c.value)});
        EXPECT_EQ(Raised("Button threshold is outside the accepted range"), !c.taken) << c.value;
        CallBuiltin("gamepad_set_axis_deadzone", {N(1), N(c.value)});
        EXPECT_EQ(Raised("Axis dead zone is outside the accepted range"), !c.taken) << c.value;
        const float expected = c.taken ? static_cast<float>(c.value) : 0.5f;
        // Compared as floats because the pad stores floats: 0.3 does not survive the trip from
        // double unchanged.
        EXPECT_FLOAT_EQ(static_cast<float>(Call("gamepad_get_button_threshold", {N(1)})), expected);
        EXPECT_FLOAT_EQ(static_cast<float>(Call("gamepad_get_axis_deadzone", {N(1)})), expected);
    }
}

TEST_F(GamepadBuiltins, PressedAndReleasedAreTrueForExactlyOneStep) {
    Attach(0.0f);
    Attach(1.0f);
    EXPECT_EQ(Call("gamepad_button_check_pressed", {N(0), N(kFace1)}), 1);
    EXPECT_EQ(Call("gamepad_button_check_pressed", {N(0), N(kFace1)}), 1);  // same step
    EXPECT_EQ(Call("gamepad_button_check_pressed", {N(0), N(kFace2)}), 0);
    // A second update with the button still held ends the pressed edge, while the plain check
    // stays 1.
    Attach(1.0f);
    EXPECT_EQ(Call("gamepad_button_check", {N(0), N(kFace1)}), 1);
    EXPECT_EQ(Call("gamepad_button_check_pressed", {N(0), N(kFace1)}), 0);
    Attach(0.0f);
    EXPECT_EQ(Call("gamepad_button_check_released", {N(0), N(kFace1)}), 1);
    Attach(0.0f);
    EXPECT_EQ(Call("gamepad_button_check_released", {N(0), N(kFace1)}), 0);
    // A raw index reaches the pad unchanged: 0 is the A value.
    Attach(0.75f);
    EXPECT_EQ(Call("gamepad_button_value", {N(0), N(0)}), 0.75);
}

TEST_F(GamepadBuiltins, CodesNamingNoControlAreNeverDownEvenAtThresholdZero) {
    // Slot 2 has no controller: its pad reads 0 everywhere.
    CallBuiltin("gamepad_set_button_threshold", {N(2), N(0)});
    // Below the button count, 0 >= 0 reads down.
    EXPECT_EQ(Call("gamepad_button_check", {N(2), N(3)}), 1);
    // The count is 23, so 22 is the last raw index and 23 the first that names nothing. With the
    // threshold at 0, a code merely read as value 0 would count as down, so these must be turned
    // away before the comparison. kFace1 is among them because this slot has no controller.
    struct Case {
        int32_t code;
    } cases[] = {{23}, {500}, {-1}, {0x1000 | 9}, {0x7FFF}, {kFace1}, {0x7FFFFFFF}};
    for (const Case& c : cases) {
        EXPECT_EQ(Call("gamepad_button_check", {N(2), N(c.code)}), 0) << c.code;
        EXPECT_EQ(Call("gamepad_button_check_pressed", {N(2), N(c.code)}), 0) << c.code;
        EXPECT_EQ(Call("gamepad_button_value", {N(2), N(c.code)}), 0) << c.code;
        EXPECT_EQ(Call("gamepad_axis_value", {N(2), N(c.code)}), 0) << c.code;
    }
}

TEST_F(GamepadBuiltins, AxisValuesFollowTheDeadZone) {
    Attach(0.0f, 0.2f);
    EXPECT_FLOAT_EQ(static_cast<float>(Call("gamepad_axis_value", {N(0), N(kAxisLH)})), 0.2f);
    // No update follows this call, so the dead zone is applied when the axis is read: the stored
    // 0.2 is below 0.25 and now reads 0.
    CallBuiltin("gamepad_set_axis_deadzone", {N(0), N(0.25)});
    EXPECT_EQ(Call("gamepad_axis_value", {N(0), N(kAxisLH)}), 0);
    Attach(0.0f, -1.0f);
    EXPECT_EQ(Call("gamepad_axis_value", {N(0), N(kAxisLH)}), -1);
}

TEST_F(GamepadBuiltins, ColourIsLoggedWithItsFlagAndVibrationIsClamped) {
    RValue result;
    const std::string line = Logged([&] {
        result = CallBuiltin("gamepad_set_colour", {N(0), N(255)});
    });
    // The flag is bit 24, set above the 24 colour bits: 255 gives 0x1000000 + 0xff. For -1 the
    // colour is cut to 0xffffff, giving 0x1ffffff.
    EXPECT_EQ(line, "setting pad color to 0x10000ff\n");
    EXPECT_EQ(ResultText(result), "0");
    EXPECT_EQ(Logged([] {
                  CallBuiltin("gamepad_set_color", {N(0), N(-1)});
              }),
              "setting pad color to 0x1ffffff\n");
    // Motor strengths are held to 0 to 1, so 2 becomes 1 and -1 becomes 0.
    CallBuiltin("gamepad_set_vibration", {N(0), N(2), N(-1)});
    EXPECT_EQ(VTGamePad::Slot(0)->leftMotor, 1.0f);
    EXPECT_EQ(VTGamePad::Slot(0)->rightMotor, 0.0f);
}

TEST_F(GamepadBuiltins, MappingsAddedByScriptsComeFirst) {
    const std::string bad = Logged([] {
        EXPECT_EQ(ResultText(CallBuiltin("gamepad_add_hardware_mapping_from_string",
                                         {S("0300aa,Only One Comma")})),
                  "undefined");
    });
    EXPECT_EQ(bad, "Unable to parse mapping string - 0300aa,Only One Comma\n");
    CallBuiltin("gamepad_add_hardware_mapping_from_string",
                {S("0300AA,Script Pad,B:b2,platform:MAC OS X,a:b0")});
    const std::string text = ResultText(CallBuiltin("gamepad_get_hardware_mappings"));
    // Only the first line is compared, since other mappings may follow it. The stored form is
    // normalised: platform moves ahead of the controls, its name is respelled, and B:b2 becomes
    // b:b2 after a:b0.
    EXPECT_EQ(text.substr(0, text.find('\n') + 1),
              "0300AA,Script Pad,platform:Mac OS X,a:b0,b:b2,\n");
    // The comment and the blank line are not counted, CRLF and LF endings mix, and the last line
    // has no ending, yet both mappings are found.
    areas->save.Write("pads.txt", "# two pads\r\n\r\n01,One,a:b1\n02,Two,a:b2");
    EXPECT_EQ(Call("gamepad_add_hardware_mapping_from_file", {S("pads.txt")}), 2);
    EXPECT_EQ(Call("gamepad_add_hardware_mapping_from_file", {S("missing.txt")}), 0);
    // What made entries also reaches the controller back end; the refused
    // line does not.
    EXPECT_EQ(source->added,
              (std::vector<std::string>{"0300AA,Script Pad,B:b2,platform:MAC OS X,a:b0",
                                        "# two pads\r\n\r\n01,One,a:b1\n02,Two,a:b2"}));
}

}  // namespace

namespace {

// The description is the controller's own name when the back end gives one
// (the game tells pad families by it), the profile's label otherwise.
TEST_F(GamepadBuiltins, TheDescriptionIsTheControllersName) {
    GamepadSnapshot s;
    s.id = 1;
    // hasTriggers stays unset here, and the axis count is still 4.
    s.mapped = s.hasSticks = true;
    s.name = "PS4 Controller";
    source->pads = {s};
    GamepadUpdateM();
    EXPECT_EQ(ResultText(CallBuiltin("gamepad_get_description", {N(0)})), "PS4 Controller");
    EXPECT_EQ(Call("gamepad_axis_count", {N(0)}), 4);
    // A slot past the layer's count answers 0 and the empty text.
    EXPECT_EQ(Call("gamepad_axis_count", {N(4)}), 0);
    EXPECT_EQ(Call("gamepad_axis_value", {N(4), N(32785)}), 0);
    EXPECT_EQ(ResultText(CallBuiltin("gamepad_get_description", {N(9)})), "");
}

// --input pad events take the slot over as a mapped controller with sticks.
TEST_F(GamepadBuiltins, ScriptedPadEventsDriveTheirSlot) {
    std::vector<InputScriptEvent> events;
    std::string error;
    ASSERT_TRUE(
        InputScript_Parse("1 pad 1 axis 2 1.0\n1 pad 1 down 0\n2 pad 1 axis 2 -0.5\n"
                          "2 pad 7 axis 0 1\n",
                          &events, &error))
        << error;
    // Cursor into events, moved on by each feed: the first takes the events of step 1, the second
    // goes on with those of step 2.
    size_t next = 0;
    InputScript_Feed(events, &next, 1);
    GamepadUpdateM();
    EXPECT_EQ(Call("gamepad_is_connected", {N(1)}), 1);
    // Code 32787 is kAxisLH + 2, matching axis 2 in the script lines.
    EXPECT_EQ(Call("gamepad_axis_value", {N(1), N(32787)}), 1.0);
    EXPECT_EQ(Call("gamepad_button_check", {N(1), N(32769)}), 1);
    EXPECT_EQ(ResultText(CallBuiltin("gamepad_get_description", {N(1)})), "Scripted Gamepad");
    InputScript_Feed(events, &next, 2);
    GamepadUpdateM();
    EXPECT_EQ(Call("gamepad_axis_value", {N(1), N(32787)}), -0.5);
    // The event for pad 7, past the four slots, parses but must not end up in slot 0.
    EXPECT_EQ(Call("gamepad_is_connected", {N(0)}), 0);
}

}  // namespace
