// The "sdl" gamepad back end on SDL2's GameController.
#include <SDL2/SDL.h>

#include <climits>
#include <cstdlib>
#include <vector>

#include "platform/input/gamepads.h"
#include "platform/platform_log.h"
#include "platform/sdl_events.h"

namespace {

// One attached device: a game controller when a mapping knows it, else a
// bare joystick (reported unmapped).
struct OpenPad {
    SDL_JoystickID id = -1;
    SDL_GameController* controller = nullptr;
    SDL_Joystick* joystick = nullptr;
};

constexpr SDL_GameControllerButton kButtons[kPadButtonCount] = {
    SDL_CONTROLLER_BUTTON_A,
    SDL_CONTROLLER_BUTTON_B,
    SDL_CONTROLLER_BUTTON_X,
    SDL_CONTROLLER_BUTTON_Y,
    SDL_CONTROLLER_BUTTON_BACK,
    SDL_CONTROLLER_BUTTON_GUIDE,
    SDL_CONTROLLER_BUTTON_START,
    SDL_CONTROLLER_BUTTON_LEFTSTICK,
    SDL_CONTROLLER_BUTTON_RIGHTSTICK,
    SDL_CONTROLLER_BUTTON_LEFTSHOULDER,
    SDL_CONTROLLER_BUTTON_RIGHTSHOULDER,
    SDL_CONTROLLER_BUTTON_DPAD_UP,
    SDL_CONTROLLER_BUTTON_DPAD_DOWN,
    SDL_CONTROLLER_BUTTON_DPAD_LEFT,
    SDL_CONTROLLER_BUTTON_DPAD_RIGHT,
};
constexpr SDL_GameControllerAxis kAxes[kPadAxisCount] = {
    SDL_CONTROLLER_AXIS_LEFTX,  SDL_CONTROLLER_AXIS_LEFTY,       SDL_CONTROLLER_AXIS_RIGHTX,
    SDL_CONTROLLER_AXIS_RIGHTY, SDL_CONTROLLER_AXIS_TRIGGERLEFT, SDL_CONTROLLER_AXIS_TRIGGERRIGHT,
};

constexpr Uint32 kStateEvents[] = {
    SDL_JOYAXISMOTION,
    SDL_JOYBALLMOTION,
    SDL_JOYHATMOTION,
    SDL_JOYBUTTONDOWN,
    SDL_JOYBUTTONUP,
    SDL_JOYBATTERYUPDATED,
    SDL_CONTROLLERAXISMOTION,
    SDL_CONTROLLERBUTTONDOWN,
    SDL_CONTROLLERBUTTONUP,
    SDL_CONTROLLERTOUCHPADDOWN,
    SDL_CONTROLLERTOUCHPADMOTION,
    SDL_CONTROLLERTOUCHPADUP,
    SDL_CONTROLLERSENSORUPDATE,
};

// -32768..32767 to -1..1, so that full deflection reads exactly 1 both ways.
float AxisValue(Sint16 raw) {
    return raw < 0 ? static_cast<float>(raw) / 32768.0f : static_cast<float>(raw) / 32767.0f;
}

class TSdlGamepads final : public IGamepads {
public:
    ~TSdlGamepads() override { Close(); }
    GamepadsKind Kind() const override { return GamepadsKind::Sdl; }
    bool Open(const std::string& mappingFile, std::string* error) override;
    void Close() override;
    bool IsOpen() const override { return m_open; }
    int32_t Poll(GamepadSnapshot* snapshots, int32_t capacity) override;
    int32_t AddMappings(const std::string& text) override;

private:
    void Refresh();
    static void Fill(const OpenPad& pad, GamepadSnapshot* out);

    bool m_open = false;
    uint64_t m_lastPump = 0;      // the pump count at the last read
    std::vector<OpenPad> m_pads;  // attach order
};

bool TSdlGamepads::Open(const std::string& mappingFile, std::string* error) {
    if (m_open) return true;
    if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0) {
        if (error) *error = std::string("no game controller service: ") + SDL_GetError();
        return false;
    }
    m_open = true;
    if (!mappingFile.empty()) {
        const int added = SDL_GameControllerAddMappingsFromFile(mappingFile.c_str());
        if (added < 0)
            PlatformLog_Line("gamepads: %s not read: %s\n", mappingFile.c_str(), SDL_GetError());
    }
    // SDL read the variable before the file; read again, it wins over it.
    if (const char* env = std::getenv("SDL_GAMECONTROLLERCONFIG"); env && *env)
        SDL_GameControllerAddMappingsFromRW(
            SDL_RWFromConstMem(env, static_cast<int>(SDL_strlen(env))), 1);
    // State is read, not its events: motion and button events stay out of
    // the queue. Hot-plug events stay on, since SDL's pump updates the
    // controllers only while some joystick event is wanted.
    for (const Uint32 type : kStateEvents) SDL_EventState(type, SDL_IGNORE);
    m_lastPump = SdlEventPump.pumps;
    return true;
}

void TSdlGamepads::Close() {
    for (OpenPad& pad : m_pads) {
        if (pad.controller) SDL_GameControllerClose(pad.controller);
        if (pad.joystick) SDL_JoystickClose(pad.joystick);
    }
    m_pads.clear();
    if (m_open) {
        SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
        m_open = false;
    }
}

void TSdlGamepads::Refresh() {
    // The pump is what updates the controllers and finds new and vanished
    // ones; without a window nothing else pumps.
    if (SdlEventPump.pumps == m_lastPump) {
        SdlEvents_Pump();
        SdlEvents_DropDeviceEvents();
    }
    m_lastPump = SdlEventPump.pumps;
    for (size_t i = 0; i < m_pads.size();) {
        OpenPad& pad = m_pads[i];
        const bool attached = pad.controller ? SDL_GameControllerGetAttached(pad.controller)
                                             : SDL_JoystickGetAttached(pad.joystick);
        if (attached) {
            ++i;
            continue;
        }
        if (pad.controller) SDL_GameControllerClose(pad.controller);
        if (pad.joystick) SDL_JoystickClose(pad.joystick);
        m_pads.erase(m_pads.begin() + static_cast<std::ptrdiff_t>(i));
    }
    const int count = SDL_NumJoysticks();
    for (int device = 0; device < count; ++device) {
        const SDL_JoystickID id = SDL_JoystickGetDeviceInstanceID(device);
        bool known = false;
        for (const OpenPad& pad : m_pads) known = known || pad.id == id;
        if (known || id < 0) continue;
        OpenPad pad;
        pad.id = id;
        if (SDL_IsGameController(device))
            pad.controller = SDL_GameControllerOpen(device);
        else
            pad.joystick = SDL_JoystickOpen(device);
        if (pad.controller || pad.joystick) m_pads.push_back(pad);
    }
}

void TSdlGamepads::Fill(const OpenPad& pad, GamepadSnapshot* out) {
    *out = GamepadSnapshot{};
    out->id = pad.id;
    if (!pad.controller) {
        const char* name = SDL_JoystickName(pad.joystick);
        out->name = name ? name : "";
        return;
    }
    SDL_GameController* c = pad.controller;
    const char* name = SDL_GameControllerName(c);
    out->name = name ? name : "";
    out->mapped = true;
    out->hasSticks = SDL_GameControllerHasAxis(c, SDL_CONTROLLER_AXIS_LEFTX) &&
                     SDL_GameControllerHasAxis(c, SDL_CONTROLLER_AXIS_LEFTY) &&
                     SDL_GameControllerHasAxis(c, SDL_CONTROLLER_AXIS_RIGHTX) &&
                     SDL_GameControllerHasAxis(c, SDL_CONTROLLER_AXIS_RIGHTY);
    out->hasTriggers = SDL_GameControllerHasAxis(c, SDL_CONTROLLER_AXIS_TRIGGERLEFT) &&
                       SDL_GameControllerHasAxis(c, SDL_CONTROLLER_AXIS_TRIGGERRIGHT);
    for (int32_t b = 0; b < kPadButtonCount; ++b)
        out->buttons[b] = SDL_GameControllerGetButton(c, kButtons[b]) ? 1.0f : 0.0f;
    for (int32_t a = 0; a < kPadAxisCount; ++a) {
        const float v = AxisValue(SDL_GameControllerGetAxis(c, kAxes[a]));
        // Triggers rest at 0 and never go below it.
        out->axes[a] = a >= kPadLeftTrigger && v < 0.0f ? 0.0f : v;
    }
}

// SDL keeps the lines for its own platform ("platform:Linux") and skips the
// others; controllers attached later, and those already open as controllers,
// use the new mapping.
int32_t TSdlGamepads::AddMappings(const std::string& text) {
    if (!m_open || text.empty() || text.size() > static_cast<size_t>(INT32_MAX)) return 0;
    const int added = SDL_GameControllerAddMappingsFromRW(
        SDL_RWFromConstMem(text.data(), static_cast<int>(text.size())), 1);
    return added > 0 ? added : 0;
}

int32_t TSdlGamepads::Poll(GamepadSnapshot* snapshots, int32_t capacity) {
    if (!m_open) return 0;
    Refresh();
    const int32_t count = static_cast<int32_t>(m_pads.size());
    for (int32_t i = 0; i < count && i < capacity; ++i)
        Fill(m_pads[static_cast<size_t>(i)], &snapshots[i]);
    return count;
}

}  // namespace

std::unique_ptr<IGamepads> Gamepads_CreateSdl() {
    return std::make_unique<TSdlGamepads>();
}
