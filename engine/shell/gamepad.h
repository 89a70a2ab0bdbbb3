// The gamepad layer: one VTGamePad per pad slot, filled once per step from
// the engine's gamepad back end (platform/input/gamepads.h), and the
// translation of the gp_ control codes into a pad's own indices.
//
// Four slots; the controller attached i-th serves slot i. Each pad keeps 23
// button values and 4 axis values:
//   buttons 0-3 A, B, X, Y value; 4, 5 left and right shoulder value;
//   6 pause (1.0 on the one update after the start button went down);
//   7-10 d-pad up, down, left, right value; 11-14 A, B, X, Y pressed;
//   15, 16 shoulders pressed; 17-20 d-pad pressed;
//   21, 22 left and right trigger value (extended profile only);
//   axes 0 left x, 1 left y, 2 right x, 3 right y (up and left negative).
// A controller with both sticks has the extended profile (2), one without
// them the standard profile (1: buttons 0-20, no axes); a device no mapping
// knows is connected as "Unrecognised Controller" with zero values (0).
//
// Control codes given to the queries (after translation):
//   plain: a button index (button queries) or an axis index (axis queries);
//   0x1000 on a button query: an axis read as a button, the axis index being
//     the code without 0x1000, 0x2000 and 0x4000; 0x2000 its negative side;
//   0x1000 on an axis query: the button of the code without 0x1000;
//   0x8000 on an axis query: the axis negated.
// Connecting and disconnecting post the asynchronous system event (75) with
// the map {"event_type": "gamepad discovered" | "gamepad lost",
// "pad_index": slot}.
//
// Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class VTGamePad {
public:
    VTGamePad() = default;
    VTGamePad(int32_t buttons, int32_t axes);

    // Resizes the slot table to n slots; new slots are empty, existing pads
    // stay where they are.
    static void SetGamePadCount(int32_t n);
    static int32_t GamePadCount();
    // The pad of a slot, or null (no such slot, or an empty one).
    static VTGamePad* Slot(int32_t slot);

    // On a change, posts the connection event with the pad's slot (-1 when
    // it is in none); a disconnected pad's values are zeroed.
    void SetConnected(bool connected);
    bool Connected() const { return m_connected; }
    // At most 511 bytes are kept.
    void SetDeviceId(const char* text);
    const std::string& DeviceId() const { return m_deviceId; }
    void UpdateCounts(int32_t buttons, int32_t axes);
    // previous := current, then current := the given values.
    void Update(const float* buttons, const float* axes);
    void Clear();

    // The counts while connected, else 0.
    int32_t ButtonCount() const;
    int32_t AxisCount() const;
    bool ButtonDown(int32_t code) const;
    bool ButtonPressed(int32_t code) const;
    bool ButtonReleased(int32_t code) const;
    float ButtonValue(int32_t code) const;
    // The axis-as-button value of code read from values instead of the axes.
    float GetButtonValueFromAxis(int32_t code, const float* values) const;
    float AxisValue(int32_t code) const;
    // Each clamped to 0..1 and kept; no device vibrates.
    void SetMotorSpeeds(float left, float right);
    void SetColour(int32_t index, int32_t colour) {}

    float buttonThreshold = 0.5f;
    float axisDeadZone = 0.0f;
    float leftMotor = 0.0f;
    float rightMotor = 0.0f;

private:
    // The code is a button index below the button count, or (with 0x1000)
    // an axis index below the axis count.
    bool NamesControl(int32_t code) const;
    // The value of a button code from the given button and axis arrays.
    float CodeValue(int32_t code, const std::vector<float>& buttons,
                    const std::vector<float>& axes) const;

    bool m_connected = false;
    int32_t m_buttonCount = 0;
    int32_t m_axisCount = 0;
    std::vector<float> m_previousButtons;
    std::vector<float> m_buttons;
    std::vector<float> m_axes;
    std::vector<float> m_previousAxes;
    std::string m_deviceId;
};

constexpr int32_t kGamepadSlots = 4;
constexpr int32_t kGamepadButtons = 23;
constexpr int32_t kGamepadAxes = 4;
// The asynchronous event sub-type of connection changes.
constexpr int32_t kGamepadEventSubtype = 75;

// The layer's record: the slot table, and per slot the profile of its
// controller (0 none or unrecognised, 1 standard, 2 extended), the pending
// pause press and the start button's last state.
struct CGamepadLayer {
    std::vector<std::unique_ptr<VTGamePad>> slots;
    int32_t profile[kGamepadSlots] = {};
    bool pausePending[kGamepadSlots] = {};
    bool startHeld[kGamepadSlots] = {};
};
extern CGamepadLayer GamepadLayer;

// Start-up (end of the gamepad family's registration): four empty pads, and
// the engine's gamepad back end opened with "gamecontrollerdb.txt" from the
// save area or the bundle when there is one.
void GamepadInitM();
// Shutdown: the pads go and the back end is closed.
void GamepadQuitM();
// Once per step, before the input latch: the pads take the controllers' state.
void GamepadUpdateM();
bool GamepadSupportedM();
void GamepadPollM();
// The pad index of a control code for a slot; -1 when the control does not
// exist. Codes below 0x8000 are returned unchanged.
int32_t TranslateGamepadButtonM(int32_t slot, int32_t code);
int32_t TranslateGamepadAxisM(int32_t slot, int32_t code);
// Every pad disconnected.
void ForgetAllGamePads();
// Game restart: every connected pad is announced again as discovered.
void GamePadRestart();
