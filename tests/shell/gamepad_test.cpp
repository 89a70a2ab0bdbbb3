// The gamepad layer: the pad's queries (dead zones, axes read as buttons,
// thresholds), the translation of the gp_ codes per profile, the pause press,
// connection events, and a whole round through SDL2 with a virtual joystick.
#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <tuple>

#include "engine/runtime/console.h"
#include "engine/runtime/platform_services.h"
#include "engine/shell/gamepad.h"
#include "platform/input/gamepads.h"
#include "platform/sdl_events.h"
#include "tests/shell/posted_events.h"

namespace {

constexpr int32_t kFace1 = 32769, kShoulderLB = 32775, kStart = 32778, kPadU = 32781;
constexpr int32_t kAxisLH = 32785, kAxisLV = 32786, kSelect = 32777;

// A controller source the test sets by hand.
class TScriptedGamepads final : public IGamepads {
public:
    GamepadsKind Kind() const override { return GamepadsKind::Null; }
    bool Open(const std::string&, std::string*) override { return open = true; }
    void Close() override { open = false; }
    bool IsOpen() const override { return open; }
    int32_t Poll(GamepadSnapshot* out, int32_t capacity) override {
        const int32_t n = static_cast<int32_t>(pads.size());
        for (int32_t i = 0; i < n && i < capacity; ++i) out[i] = pads[static_cast<size_t>(i)];
        return n;
    }
    bool open = false;
    std::vector<GamepadSnapshot> pads;
};

GamepadSnapshot Extended() {
    GamepadSnapshot s;
    s.id = 1;
    s.mapped = s.hasSticks = s.hasTriggers = true;
    return s;
}

class GamepadTest : public testing::Test {
protected:
    void SetUp() override {
        Console_SetSilent(true);
        auto owned = std::make_unique<TScriptedGamepads>();
        source = owned.get();
        Engine.gamepads = std::move(owned);
        GamepadInitM();
        TakePostedEvents();
    }
    void TearDown() override {
        GamepadQuitM();
        Engine.gamepads.reset();
        TakePostedEvents();
        Console_SetSilent(false);
    }
    TScriptedGamepads* source = nullptr;
};

TEST(GamepadPad, DeadZoneAndNegationFollowTheTable) {
    VTGamePad pad(0, 1);
    pad.SetConnected(true);
    TakePostedEvents();
    struct Case {
        float deadZone, value;
        int32_t code;
        float expected;
    } cases[] = {
        {0.25f, 0.2f, 0, 0.0f},      {0.25f, 0.25f, 0, 0.0f},        {0.25f, 1.0f, 0, 1.0f},
        {0.25f, -0.625f, 0, -0.5f},  {0.25f, -0.625f, 0x8000, 0.5f}, {0.0f, 0.3f, 0, 0.3f},
        {0.0f, 0.3f, 0x8000, -0.3f}, {1.0f, 1.0f, 0, 1.0f},          {1.0f, -1.0f, 0x8000, 1.0f},
        {0.25f, 1.0f, 1, 0.0f},  // no axis 1
        {0.25f, 1.0f, -1, 0.0f},
    };
    for (const Case& c : cases) {
        pad.axisDeadZone = c.deadZone;
        const float axes[1] = {c.value};
        pad.Update(nullptr, axes);
        EXPECT_FLOAT_EQ(pad.AxisValue(c.code), c.expected)
            << "dz " << c.deadZone << " v " << c.value << " code " << c.code;
    }
}

TEST(GamepadPad, AxesReadAsButtonsAndThresholds) {
    VTGamePad pad(2, 2);
    pad.SetConnected(true);
    TakePostedEvents();
    const float buttons[2] = {0.4f, 1.0f};
    float axes[2] = {0.0f, -0.7f};
    pad.Update(buttons, axes);
    // 0x3001: the negative side of axis 1.
    EXPECT_TRUE(pad.ButtonDown(0x3001));
    EXPECT_FLOAT_EQ(pad.ButtonValue(0x3001), 0.7f);
    EXPECT_FALSE(pad.ButtonDown(0x1001));
    axes[1] = -0.3f;
    pad.Update(buttons, axes);
    EXPECT_FLOAT_EQ(pad.ButtonValue(0x3001), 0.3f);
    EXPECT_FALSE(pad.ButtonDown(0x3001));
    EXPECT_TRUE(pad.ButtonReleased(0x3001));
    // Button 0 at 0.4 is under the threshold of 0.5, over one of 0.4.
    EXPECT_FALSE(pad.ButtonDown(0));
    pad.buttonThreshold = 0.4f;
    EXPECT_TRUE(pad.ButtonDown(0));
    // Out of range and negative codes are neutral.
    EXPECT_FALSE(pad.ButtonDown(2));
    EXPECT_FALSE(pad.ButtonDown(-1));
    EXPECT_FLOAT_EQ(pad.ButtonValue(0x1002), 0.0f);
    EXPECT_FLOAT_EQ(pad.AxisValue(0x1001), 1.0f);  // button 1 read as an axis
    // The dead zone bounds both sides of an axis read as a button: the
    // negative side counts only below -dz, the positive side above -dz.
    pad.axisDeadZone = 0.25f;
    for (const auto& [axis, negative, positive] :
         {std::tuple{-0.2f, 0.0f, -0.2f}, std::tuple{-0.3f, 0.3f, 0.0f},
          std::tuple{0.1f, 0.0f, 0.1f}}) {
        axes[1] = axis;
        pad.Update(buttons, axes);
        EXPECT_FLOAT_EQ(pad.ButtonValue(0x3001), negative) << axis;
        EXPECT_FLOAT_EQ(pad.ButtonValue(0x1001), positive) << axis;
    }
    pad.axisDeadZone = 0.0f;
    pad.SetMotorSpeeds(1.5f, -0.2f);
    EXPECT_EQ(pad.leftMotor, 1.0f);
    EXPECT_EQ(pad.rightMotor, 0.0f);
    // A text of 600 bytes keeps 511 and its terminator.
    pad.SetDeviceId(std::string(600, 'x').c_str());
    EXPECT_EQ(pad.DeviceId().size(), 511u);
}

TEST_F(GamepadTest, ProfilesDecideTheTranslation) {
    GamepadSnapshot standard;
    standard.id = 2;
    standard.mapped = true;
    source->pads = {Extended(), standard};
    GamepadUpdateM();
    EXPECT_EQ(TranslateGamepadButtonM(0, kFace1), 11);
    EXPECT_EQ(TranslateGamepadButtonM(0, kShoulderLB), 21);
    EXPECT_EQ(TranslateGamepadButtonM(0, kStart), 6);
    EXPECT_EQ(TranslateGamepadButtonM(0, kPadU + 3), 20);
    EXPECT_EQ(TranslateGamepadButtonM(0, kSelect), -1);
    EXPECT_EQ(TranslateGamepadAxisM(0, kAxisLV), 1);
    EXPECT_EQ(TranslateGamepadButtonM(1, kShoulderLB), -1);
    EXPECT_EQ(TranslateGamepadAxisM(1, kAxisLH), -1);
    EXPECT_EQ(VTGamePad::Slot(1)->AxisCount(), 0);
    EXPECT_EQ(VTGamePad::Slot(1)->ButtonCount(), 21);
    EXPECT_EQ(VTGamePad::Slot(1)->DeviceId(), "iOS Standard Controller");
    // No controller, or a slot beyond the table: every gp_ code is missing.
    EXPECT_EQ(TranslateGamepadButtonM(2, kFace1), -1);
    EXPECT_EQ(TranslateGamepadButtonM(7, kFace1), -1);
    EXPECT_EQ(TranslateGamepadButtonM(2, 5), 5);
}

TEST_F(GamepadTest, StartGivesOnePauseAndConnectionsAreAnnounced) {
    GamepadSnapshot pad = Extended();
    source->pads = {pad};
    GamepadUpdateM();
    auto events = TakePostedEvents();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].subtype, 75);
    EXPECT_EQ(events[0].eventType, "gamepad discovered");
    EXPECT_EQ(events[0].padIndex, 0);

    VTGamePad* slot = VTGamePad::Slot(0);
    const int32_t start = TranslateGamepadButtonM(0, kStart);
    source->pads[0].buttons[kPadStart] = 1.0f;
    GamepadUpdateM();
    EXPECT_TRUE(slot->ButtonPressed(start));
    GamepadUpdateM();  // still held: no second pause
    EXPECT_TRUE(slot->ButtonReleased(start));
    EXPECT_FALSE(slot->ButtonDown(start));

    // A restart announces the pads still connected.
    GamePadRestart();
    events = TakePostedEvents();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].eventType, "gamepad discovered");

    source->pads[0].axes[kPadLeftX] = 0.9f;
    GamepadUpdateM();
    source->pads.clear();
    GamepadUpdateM();
    events = TakePostedEvents();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].eventType, "gamepad lost");
    EXPECT_EQ(events[0].padIndex, 0);
    EXPECT_FALSE(slot->Connected());
    EXPECT_EQ(slot->AxisCount(), 0);
    slot->SetConnected(true);  // the values stay zeroed
    TakePostedEvents();
    EXPECT_FLOAT_EQ(slot->AxisValue(0), 0.0f);
}

TEST_F(GamepadTest, AnUnmappedDeviceIsConnectedWithZeroValues) {
    GamepadSnapshot raw;
    raw.id = 9;
    raw.buttons[kPadA] = 1.0f;
    source->pads = {raw};
    GamepadUpdateM();
    VTGamePad* slot = VTGamePad::Slot(0);
    EXPECT_TRUE(slot->Connected());
    EXPECT_EQ(slot->DeviceId(), "Unrecognised Controller");
    EXPECT_EQ(TranslateGamepadButtonM(0, kFace1), -1);
    EXPECT_FALSE(slot->ButtonDown(11));
}

// SDL2 with a virtual controller: attach, a held face button, a stick inside
// and outside the dead zone, detach. Skipped only when SDL cannot start.
TEST(GamepadSdl, VirtualControllerFromAttachToDetach) {
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    Console_SetSilent(true);
    std::unique_ptr<IGamepads> sdl = Gamepads_Create(GamepadsKind::Sdl);
    std::string error;
    if (!sdl->Open("", &error)) GTEST_SKIP() << error;
    Engine.gamepads = std::move(sdl);
    GamepadInitM();
    TakePostedEvents();

    SDL_VirtualJoystickDesc desc;
    SDL_zero(desc);
    desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
    desc.naxes = SDL_CONTROLLER_AXIS_MAX;
    desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
    const int device = SDL_JoystickAttachVirtualEx(&desc);
    ASSERT_GE(device, 0) << SDL_GetError();
    SDL_Joystick* joystick = SDL_JoystickOpen(device);
    ASSERT_NE(joystick, nullptr) << SDL_GetError();

    GamepadUpdateM();
    auto events = TakePostedEvents();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].eventType, "gamepad discovered");
    EXPECT_EQ(events[0].padIndex, 0);
    VTGamePad* pad = VTGamePad::Slot(0);
    ASSERT_TRUE(pad->Connected());
    EXPECT_EQ(pad->AxisCount(), 4);

    SDL_JoystickSetVirtualButton(joystick, SDL_CONTROLLER_BUTTON_A, 1);
    // 0.2 of full deflection to the right.
    SDL_JoystickSetVirtualAxis(joystick, SDL_CONTROLLER_AXIS_LEFTX, 6553);
    GamepadUpdateM();
    EXPECT_TRUE(pad->ButtonDown(TranslateGamepadButtonM(0, kFace1)));
    EXPECT_FALSE(pad->ButtonDown(TranslateGamepadButtonM(0, kFace1 + 1)));
    pad->axisDeadZone = 0.25f;
    const int32_t lh = TranslateGamepadAxisM(0, kAxisLH);
    EXPECT_FLOAT_EQ(pad->AxisValue(lh), 0.0f);
    SDL_JoystickSetVirtualAxis(joystick, SDL_CONTROLLER_AXIS_LEFTX, 32767);
    GamepadUpdateM();
    EXPECT_FLOAT_EQ(pad->AxisValue(lh), 1.0f);
    EXPECT_TRUE(pad->ButtonDown(TranslateGamepadButtonM(0, kFace1)));
    // Without a window the read pumped, and left no device events queued.
    EXPECT_EQ(
        SDL_PeepEvents(nullptr, 0, SDL_PEEKEVENT, SDL_JOYAXISMOTION, SDL_CONTROLLERSENSORUPDATE),
        0);

    // A window's drain pumps first: the read takes that pump's state and
    // does not pump a second time.
    SDL_JoystickSetVirtualButton(joystick, SDL_CONTROLLER_BUTTON_B, 1);
    SdlEvents_Pump();
    const uint64_t pumps = SdlEventPump.pumps;
    GamepadUpdateM();
    EXPECT_EQ(SdlEventPump.pumps, pumps);
    EXPECT_TRUE(pad->ButtonDown(TranslateGamepadButtonM(0, kFace1 + 1)));
    SdlEvents_DropDeviceEvents();

    SDL_JoystickClose(joystick);
    SDL_JoystickDetachVirtual(device);
    GamepadUpdateM();
    events = TakePostedEvents();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].eventType, "gamepad lost");
    EXPECT_EQ(events[0].padIndex, 0);
    EXPECT_FALSE(pad->Connected());
    EXPECT_FLOAT_EQ(pad->AxisValue(lh), 0.0f);
    EXPECT_FLOAT_EQ(pad->ButtonValue(11), 0.0f);

    GamepadQuitM();
    Engine.gamepads.reset();
    Console_SetSilent(false);
}

}  // namespace
