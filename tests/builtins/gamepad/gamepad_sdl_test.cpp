// The Gamepad family over SDL2 with a virtual controller whose mapping comes
// from a "gamecontrollerdb.txt" in the save area: the mapping swaps the A and
// B buttons, so the built-ins see the fixture's layout, and the database
// lists the file's line. Skipped only when SDL cannot start.
#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "engine/builtins/gamepad/gamepad_builtins.h"
#include "engine/runtime/console.h"
#include "engine/runtime/platform_services.h"
#include "engine/script/builtin_functions.h"
#include "engine/shell/gamepad.h"
#include "engine/shell/gamepad_mappings.h"
#include "platform/input/gamepads.h"
#include "platform/sdl_events.h"
#include "tests/common/builtin_call.h"
#include "tests/common/file_areas.h"
#include "tests/shell/posted_events.h"

namespace sdl_fixture {

constexpr int32_t kFace1 = 32769, kFace2 = 32770, kAxisLH = 32785;

double Call(const char* name, std::vector<RValue> args) {
    return CallBuiltin(name, std::move(args)).val;
}

TEST(GamepadSdlBuiltins, AVirtualControllerIsReadThroughTheFixturesMapping) {
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    Console_SetSilent(true);
    if (SDL_InitSubSystem(SDL_INIT_JOYSTICK) != 0) GTEST_SKIP() << SDL_GetError();
    SDL_VirtualJoystickDesc desc;
    SDL_zero(desc);
    desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
    desc.naxes = 4;
    desc.nbuttons = 8;
    desc.name = "Fixture Pad";
    // A vendor and product make the GUID one a mapping line can name (a
    // GUID made from the name alone is matched only by SDL's own mapping).
    desc.vendor_id = 0x1234;
    desc.product_id = 0x5678;
    const int device = SDL_JoystickAttachVirtualEx(&desc);
    ASSERT_GE(device, 0) << SDL_GetError();
    char guid[64];
    SDL_JoystickGetGUIDString(SDL_JoystickGetDeviceGUID(device), guid, sizeof guid);

    ScopedFileAreas areas;
    const std::string line = std::string(guid) +
                             ",Fixture Pad,a:b1,b:b0,x:b2,y:b3,start:b6,leftx:a0,lefty:a1,"
                             "rightx:a2,righty:a3,platform:Linux,";
    areas.save.Write("gamecontrollerdb.txt", "# fixture\n" + line + "\n");
    Engine.gamepads = Gamepads_Create(GamepadsKind::Sdl);
    FreeBuiltinFunctions();
    InitGamepadFunctions();
    ASSERT_TRUE(Engine.gamepads->IsOpen());
    TakePostedEvents();
    const std::string mappings = ResultText(CallBuiltin("gamepad_get_hardware_mappings"));
    EXPECT_EQ(mappings.find(std::string(guid) + ",Fixture Pad,platform:linux,a:b1,b:b0,"), 0u)
        << mappings;

    SDL_Joystick* joystick = SDL_JoystickOpen(device);
    ASSERT_NE(joystick, nullptr) << SDL_GetError();
    GamepadUpdateM();
    EXPECT_EQ(Call("gamepad_is_connected", {N(0)}), 1);
    EXPECT_EQ(Call("gamepad_axis_count", {N(0)}), 4);
    // Raw button 0 is the fixture's B.
    SDL_JoystickSetVirtualButton(joystick, 0, 1);
    SDL_JoystickSetVirtualAxis(joystick, 0, 32767);
    GamepadUpdateM();
    EXPECT_EQ(Call("gamepad_button_check", {N(0), N(kFace2)}), 1);
    EXPECT_EQ(Call("gamepad_button_check_pressed", {N(0), N(kFace2)}), 1);
    EXPECT_EQ(Call("gamepad_button_check", {N(0), N(kFace1)}), 0);
    EXPECT_EQ(Call("gamepad_axis_value", {N(0), N(kAxisLH)}), 1);
    GamepadUpdateM();
    EXPECT_EQ(Call("gamepad_button_check_pressed", {N(0), N(kFace2)}), 0);
    SDL_JoystickSetVirtualButton(joystick, 1, 1);
    GamepadUpdateM();
    EXPECT_EQ(Call("gamepad_button_check_pressed", {N(0), N(kFace1)}), 1);
    // A mapping added by a script takes over the open controller: raw
    // button 0 is A again.
    SDL_JoystickSetVirtualButton(joystick, 1, 0);
    CallBuiltin("gamepad_add_hardware_mapping_from_string",
                {S(std::string(guid) + ",Fixture Pad,a:b0,b:b1,leftx:a0,lefty:a1,rightx:a2,"
                                       "righty:a3,platform:Linux,")});
    GamepadUpdateM();
    EXPECT_EQ(Call("gamepad_button_check", {N(0), N(kFace1)}), 1);
    EXPECT_EQ(Call("gamepad_button_check", {N(0), N(kFace2)}), 0);
    SdlEvents_DropDeviceEvents();

    SDL_JoystickClose(joystick);
    SDL_JoystickDetachVirtual(device);
    GamepadUpdateM();
    EXPECT_EQ(Call("gamepad_is_connected", {N(0)}), 0);
    EXPECT_EQ(Call("gamepad_button_check", {N(0), N(kFace2)}), 0);
    GamepadQuitM();
    Engine.gamepads.reset();
    GamepadMappings_Clear();
    FreeBuiltinFunctions();
    TakePostedEvents();
    SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
    Console_SetSilent(false);
}

}  // namespace sdl_fixture
