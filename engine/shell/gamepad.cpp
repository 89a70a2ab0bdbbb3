// Sections: [pads] [queries] [the layer] [translation]
#include "engine/shell/gamepad.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/runtime/console.h"
#include "engine/runtime/platform_services.h"
#include "engine/shell/input_script.h"
#include "engine/support/async_requests.h"
#include "engine/support/ds_map.h"
#include "engine/support/save_area.h"

// State shared by the whole layer: the pads, and for each slot its profile, whether start was held
// at the last update and a pause still to be delivered. UpdateSlot writes the profile and the
// translations at the end read it.
CGamepadLayer GamepadLayer;

namespace {

// Flag bits laid over an index. In a button code 0x1001 reads axis 1 as a button and 0x3001 reads
// its negative side. In an axis code the same 0x1000 turns it round: 0x1002 reads button 2 as an
// axis.
constexpr int32_t kAxisAsButton = 0x1000;
constexpr int32_t kNegativeSide = 0x2000;
// Has no effect on the value read; it is masked off so that the bare axis index remains.
constexpr int32_t kAxisFlagUnused = 0x4000;
// Used in axis codes only, where it flips the sign of the result.
constexpr int32_t kNegateAxis = 0x8000;
// Buttons of the standard profile: the extended record without its triggers.
constexpr int32_t kStandardButtons = 21;
constexpr size_t kDeviceIdLimit = 511;

constexpr char kMappingFile[] = "gamecontrollerdb.txt";

// An index outside the list reads as 0, the same as a control at rest.
float At(const std::vector<float>& values, int32_t index) {
    return index >= 0 && static_cast<size_t>(index) < values.size()
               ? values[static_cast<size_t>(index)]
               : 0.0f;
}

void PostConnection(bool connected, int32_t slot) {
    const DsMapPair pairs[] = {
        {"event_type", 0.0, connected ? "gamepad discovered" : "gamepad lost"},
        {"pad_index", static_cast<double>(slot), nullptr},
    };
    const int32_t map = CreateDsMapFromPairs(pairs, 2);
    // A negative map id means there is no map to send, and the event is dropped.
    if (map >= 0) PostDsMapAsyncEvent(map, kGamepadEventSubtype);
}

}  // namespace

// [pads] ----------------------------------------------------------------------

VTGamePad::VTGamePad(int32_t buttons, int32_t axes) {
    UpdateCounts(buttons, axes);
    DebugConsole.Output("GAMEPAD: %d axis values (last) at 0x%x\n", m_axisCount,
                        static_cast<unsigned>(reinterpret_cast<uintptr_t>(m_previousAxes.data())));
}

void VTGamePad::SetGamePadCount(int32_t n) {
    ReleaseConsole.Output("Attempting to set gamepadcount to %d\n", n);
    if (n < 0) n = 0;
    // Growing adds empty slots that must be filled afterwards; shrinking destroys the pads past
    // the new end, so pointers to them from Slot become invalid.
    GamepadLayer.slots.resize(static_cast<size_t>(n));
}

int32_t VTGamePad::GamePadCount() {
    return static_cast<int32_t>(GamepadLayer.slots.size());
}

// Null for an index out of range and also for a slot that holds no pad yet, so callers test the
// result.
VTGamePad* VTGamePad::Slot(int32_t slot) {
    if (slot < 0 || slot >= GamePadCount()) return nullptr;
    return GamepadLayer.slots[static_cast<size_t>(slot)].get();
}

void VTGamePad::SetConnected(bool connected) {
    const bool changed = connected != m_connected;
    m_connected = connected;
    // Only a real change is announced, so repeating the same state posts nothing. A pad that sits
    // in no slot is announced with index -1.
    if (changed) {
        int32_t slot = -1;
        for (int32_t i = 0; i < GamePadCount(); ++i)
            if (Slot(i) == this) slot = i;
        PostConnection(connected, slot);
    }
    // Clears the previous values along with the current ones, so a pad lost with a button down
    // leaves no release edge behind.
    if (!connected) Clear();
}

void VTGamePad::SetDeviceId(const char* text) {
    if (!text) return;
    // Longer names are cut to 511 bytes; null was turned away above and keeps the old name.
    std::string id(text, std::min(std::strlen(text), kDeviceIdLimit));
    if (id != m_deviceId) m_deviceId = std::move(id);
}

// The values are reset only when a count changes. UpdateSlot calls this at each update, and an
// unconditional reset would wipe the previous values that the press and release edges are measured
// against.
void VTGamePad::UpdateCounts(int32_t buttons, int32_t axes) {
    buttons = std::max(buttons, 0);
    axes = std::max(axes, 0);
    if (buttons != m_buttonCount) {
        m_buttonCount = buttons;
        m_buttons.assign(static_cast<size_t>(buttons), 0.0f);
        m_previousButtons.assign(static_cast<size_t>(buttons), 0.0f);
    }
    if (axes != m_axisCount) {
        m_axisCount = axes;
        m_axes.assign(static_cast<size_t>(axes), 0.0f);
        m_previousAxes.assign(static_cast<size_t>(axes), 0.0f);
    }
}

// Shifts the current values to previous before taking the new ones. Each non-null array must hold
// at least as many values as the pad's count. A null array leaves the current values alone, so
// previous equals current and no edge arises.
void VTGamePad::Update(const float* buttons, const float* axes) {
    m_previousButtons = m_buttons;
    m_previousAxes = m_axes;
    if (buttons) std::copy(buttons, buttons + m_buttonCount, m_buttons.begin());
    if (axes && m_axisCount > 0) std::copy(axes, axes + m_axisCount, m_axes.begin());
}

void VTGamePad::Clear() {
    std::fill(m_buttons.begin(), m_buttons.end(), 0.0f);
    std::fill(m_previousButtons.begin(), m_previousButtons.end(), 0.0f);
    std::fill(m_axes.begin(), m_axes.end(), 0.0f);
    std::fill(m_previousAxes.begin(), m_previousAxes.end(), 0.0f);
}

void VTGamePad::SetMotorSpeeds(float left, float right) {
    leftMotor = std::clamp(left, 0.0f, 1.0f);
    rightMotor = std::clamp(right, 0.0f, 1.0f);
}

// [queries] -------------------------------------------------------------------

int32_t VTGamePad::ButtonCount() const {
    // The stored count outlives a disconnection, but a pad that is not connected reports none.
    return m_connected ? m_buttonCount : 0;
}

int32_t VTGamePad::AxisCount() const {
    return m_connected ? m_axisCount : 0;
}

float VTGamePad::CodeValue(int32_t code, const std::vector<float>& buttons,
                           const std::vector<float>& axes) const {
    // The values are passed in so that one rule serves both the current and the previous frame.
    // Negative codes, such as the -1 of a failed translation, read as 0.
    if (code < 0) return 0.0f;
    if ((code & kAxisAsButton) == 0) return code < m_buttonCount ? At(buttons, code) : 0.0f;
    const int32_t axis = code & ~(kAxisAsButton | kNegativeSide | kAxisFlagUnused);
    if (axis >= m_axisCount) return 0.0f;
    const float v = At(axes, axis);
    const float dz = axisDeadZone;
    // With a dead zone of 0.2, a value of -0.6 answers 0.6, while -0.1 answers 0.
    if (code & kNegativeSide) return v < -dz ? std::fabs(v) : 0.0f;
    return v > -dz ? v : 0.0f;
}

float VTGamePad::GetButtonValueFromAxis(int32_t code, const float* values) const {
    if (!values) return 0.0f;
    // values must hold as many floats as the pad has axes. The flag is forced on below, so code 1
    // and code 0x1001 mean the same here.
    const std::vector<float> axes(values, values + m_axisCount);
    return CodeValue(code | kAxisAsButton, m_buttons, axes);
}

bool VTGamePad::NamesControl(int32_t code) const {
    if (code < 0) return false;
    if ((code & kAxisAsButton) == 0) return code < m_buttonCount;
    return (code & ~(kAxisAsButton | kNegativeSide | kAxisFlagUnused)) < m_axisCount;
}

// A code naming no control of the pad is never down, whatever the threshold
// (a threshold of 0 would otherwise count its value 0 as down).
bool VTGamePad::ButtonDown(int32_t code) const {
    return NamesControl(code) && CodeValue(code, m_buttons, m_axes) >= buttonThreshold;
}

bool VTGamePad::ButtonPressed(int32_t code) const {
    // With a threshold of 0.5, going from 0.4 to 0.7 is a press and staying at 0.7 is not. Both
    // frames are judged by the present threshold, so changing it alone makes no edge while the
    // value stands still.
    return NamesControl(code) && CodeValue(code, m_buttons, m_axes) >= buttonThreshold &&
           CodeValue(code, m_previousButtons, m_previousAxes) < buttonThreshold;
}

bool VTGamePad::ButtonReleased(int32_t code) const {
    return NamesControl(code) && CodeValue(code, m_buttons, m_axes) < buttonThreshold &&
           CodeValue(code, m_previousButtons, m_previousAxes) >= buttonThreshold;
}

float VTGamePad::ButtonValue(int32_t code) const {
    return CodeValue(code, m_buttons, m_axes);
}

float VTGamePad::AxisValue(int32_t code) const {
    if (code < 0) return 0.0f;
    if (code & kAxisAsButton) {
        const int32_t button = code & ~kAxisAsButton;
        return button < m_buttonCount ? At(m_buttons, button) : 0.0f;
    }
    const float m = (code & kNegateAxis) ? -1.0f : 1.0f;
    const int32_t axis = code & ~kNegateAxis;
    if (axis >= m_axisCount) return 0.0f;
    const float v = At(m_axes, axis);
    const float dz = axisDeadZone;
    // The range past the dead zone is stretched back to 0 to 1, so the value does not jump at the
    // edge: with 0.2, an input of 0.2 gives 0, 0.6 gives 0.4 / 0.8 = 0.5, and 1 gives 1.
    if (dz <= 0.0f) return v * m;
    if (std::fabs(v) < dz) return 0.0f;
    const float s = v >= 0.0f ? 1.0f : -1.0f;
    // Must come before the division, whose divisor would be 0 at a dead zone of 1; a value that
    // got this far counts as full deflection.
    if (dz >= 1.0f) return s * m;
    return s * (std::fabs(v) - dz) / (1.0f - dz) * m;
}

// [the layer] -----------------------------------------------------------------

namespace {

// The save area's mapping file, else the bundle's; "" when neither has one.
std::string MappingFilePath() {
    char path[2048];
    // When the path cannot be built, the search goes on to the bundle as if the file were missing.
    if (SaveFileExists(kMappingFile) && MakeSaveAreaPath(path, sizeof path, kMappingFile))
        return path;
    if (BundleFileExists(kMappingFile) && MakeBundlePath(path, sizeof path, kMappingFile))
        return path;
    return "";
}

// Pads played by --input: a scripted slot takes the place of whatever the
// back end reports there, as a mapped controller with sticks and triggers.
struct ScriptedPads {
    bool active[kGamepadSlots] = {};
    GamepadSnapshot snapshot[kGamepadSlots];
};
ScriptedPads g_scripted;

// The first scripted input switches the slot on, so its pad connects at the next GamepadUpdateM.
// The slot then stays scripted until GamepadInitM makes a fresh record.
GamepadSnapshot& ScriptedSlot(int32_t slot) {
    GamepadSnapshot& s = g_scripted.snapshot[slot];
    if (!g_scripted.active[slot]) {
        g_scripted.active[slot] = true;
        s = GamepadSnapshot{};
        s.id = 1000 + slot;
        s.mapped = s.hasSticks = s.hasTriggers = true;
        s.name = "Scripted Gamepad";
    }
    return s;
}

// Buttons of the standard layout (0 A ... 14 d-pad right); devices past the
// slots and other buttons are dropped.
void ScriptedButton(int32_t device, int32_t button, bool down) {
    if (device < 0 || device >= kGamepadSlots || button < 0 || button >= kPadButtonCount) return;
    ScriptedSlot(device).buttons[button] = down ? 1.0f : 0.0f;
}

void ScriptedAxis(int32_t device, int32_t axis, float value) {
    if (device < 0 || device >= kGamepadSlots || axis < 0 || axis >= kPadAxisCount) return;
    ScriptedSlot(device).axes[axis] = value;
}

// The 23 buttons and 4 axes of a controller's snapshot.
void FillRecord(const GamepadSnapshot& s, float pause, float* b, float* a) {
    // Face, shoulder and d-pad buttons are stored twice: raw in 0-5 and 7-10, and as 0 or 1, cut
    // at 0.5, in 11-20. A raw 0.4 on X gives b[2] = 0.4 and b[13] = 0. Entry 6 is the pause and
    // 21-22 are the triggers. TranslateGamepadButtonM relies on this order.
    const int32_t faces[4] = {kPadA, kPadB, kPadX, kPadY};
    const int32_t pad[4] = {kPadDpadUp, kPadDpadDown, kPadDpadLeft, kPadDpadRight};
    for (int32_t i = 0; i < 4; ++i) {
        b[i] = s.buttons[faces[i]];
        b[7 + i] = s.buttons[pad[i]];
        b[11 + i] = s.buttons[faces[i]] >= 0.5f ? 1.0f : 0.0f;
        b[17 + i] = s.buttons[pad[i]] >= 0.5f ? 1.0f : 0.0f;
    }
    b[4] = s.buttons[kPadLeftShoulder];
    b[5] = s.buttons[kPadRightShoulder];
    b[6] = pause;
    b[15] = b[4] >= 0.5f ? 1.0f : 0.0f;
    b[16] = b[5] >= 0.5f ? 1.0f : 0.0f;
    b[21] = s.axes[kPadLeftTrigger];
    b[22] = s.axes[kPadRightTrigger];
    a[0] = s.axes[kPadLeftX];
    a[1] = s.axes[kPadLeftY];
    a[2] = s.axes[kPadRightX];
    a[3] = s.axes[kPadRightY];
}

// Brings one pad in line with its snapshot and picks the profile: 2 for a mapped controller with
// sticks, 1 for a mapped one without, 0 for an unmapped or absent one. Null means nothing is
// attached, and the pad is disconnected once.
void UpdateSlot(int32_t slot, VTGamePad& pad, const GamepadSnapshot* s) {
    int32_t& profile = GamepadLayer.profile[slot];
    bool& startHeld = GamepadLayer.startHeld[slot];
    if (!s) {
        profile = 0;
        startHeld = false;
        GamepadLayer.pausePending[slot] = false;
        if (pad.Connected()) {
            pad.SetDeviceId("");
            pad.SetConnected(false);
        }
        return;
    }
    // The start button acts as the pause button: one press, one pause.
    const bool start = s->buttons[kPadStart] >= 0.5f;
    // Set only when start goes down. The pause then reads 1 for a single update, so holding start
    // for ten updates gives a press in the first and a release in the second.
    if (start && !startHeld) GamepadLayer.pausePending[slot] = true;
    startHeld = start;
    float pause = 0.0f;
    if (GamepadLayer.pausePending[slot]) {
        pause = 1.0f;
        GamepadLayer.pausePending[slot] = false;
    }
    float buttons[kGamepadButtons] = {};
    float axes[kGamepadAxes] = {};
    FillRecord(*s, pause, buttons, axes);
    if (s->mapped && s->hasSticks) {
        profile = 2;
        // The counts come before Update, which copies as many values as the pad counts, and before
        // the connection is announced.
        pad.UpdateCounts(kGamepadButtons, kGamepadAxes);
        if (!pad.Connected()) {
            pad.SetDeviceId(s->name.empty() ? "iOS Extended Controller" : s->name.c_str());
            pad.SetConnected(true);
        }
        // Without triggers these two entries read 0 whatever the snapshot's axes hold.
        if (!s->hasTriggers) buttons[21] = buttons[22] = 0.0f;
        pad.Update(buttons, axes);
    } else if (s->mapped) {
        profile = 1;
        // 21 buttons leave out the trigger entries 21 and 22, and with no axes Update can be given
        // null for them.
        pad.UpdateCounts(kStandardButtons, 0);
        if (!pad.Connected()) {
            pad.SetDeviceId(s->name.empty() ? "iOS Standard Controller" : s->name.c_str());
            pad.SetConnected(true);
        }
        pad.Update(buttons, nullptr);
    } else {
        // An unmapped controller shows as connected but is given no values here, and profile 0
        // makes the gp codes translate to -1.
        profile = 0;
        if (!pad.Connected()) {
            pad.SetDeviceId("Unrecognised Controller");
            pad.SetConnected(true);
        }
    }
}

}  // namespace

void GamepadInitM() {
    ReleaseConsole.Output("GamepadInitM\n");
    // Replacing the layer drops any earlier pads, so the slots are sized and filled again below;
    // the scripted pads start afresh too.
    GamepadLayer = CGamepadLayer{};
    g_scripted = ScriptedPads{};
    InputScriptHooks.padButton = ScriptedButton;
    InputScriptHooks.padAxis = ScriptedAxis;
    VTGamePad::SetGamePadCount(kGamepadSlots);
    for (auto& slot : GamepadLayer.slots) {
        slot = std::make_unique<VTGamePad>(kGamepadButtons, kGamepadAxes);
        slot->SetConnected(false);
    }
    if (IGamepads* source = Engine.gamepads.get()) {
        std::string error;
        // A source that is already open is left as it is. A failed open is only logged, and the
        // layer stays up for scripted pads.
        if (!source->IsOpen() && !source->Open(MappingFilePath(), &error))
            ReleaseConsole.Output("Gamepads unavailable: %s\n", error.c_str());
    }
}

void GamepadQuitM() {
    // Nothing to end where the layer never started (tools, early failures).
    if (GamepadLayer.slots.empty()) return;
    InputScriptHooks.padButton = nullptr;
    InputScriptHooks.padAxis = nullptr;
    if (Engine.gamepads) Engine.gamepads->Close();
    GamepadLayer.slots.clear();
    VTGamePad::SetGamePadCount(0);
    ReleaseConsole.Output("GamepadQuitM\n");
}

void GamepadUpdateM() {
    IGamepads* source = Engine.gamepads.get();
    GamepadSnapshot snapshots[kGamepadSlots];
    // Without a back end nothing counts as attached, yet scripted slots still work.
    const int32_t attached = source ? source->Poll(snapshots, kGamepadSlots) : 0;
    for (int32_t slot = 0; slot < kGamepadSlots; ++slot) {
        VTGamePad* pad = VTGamePad::Slot(slot);
        if (!pad) continue;
        const GamepadSnapshot* s = slot < attached ? &snapshots[slot] : nullptr;
        // Applied after the attached test, so a scripted slot connects even where the back end
        // reports no controller.
        if (g_scripted.active[slot]) s = &g_scripted.snapshot[slot];
        UpdateSlot(slot, *pad, s);
    }
}

bool GamepadSupportedM() {
    return true;
}

// Nothing to do here: GamepadUpdateM polls the back end.
void GamepadPollM() {}

// Posts a loss for each connected pad. A controller still attached is found again by the next
// GamepadUpdateM, which announces it as discovered.
void ForgetAllGamePads() {
    for (auto& pad : GamepadLayer.slots)
        if (pad) pad->SetConnected(false);
}

// Announces the connected pads once more without touching their state; the others send nothing.
void GamePadRestart() {
    for (int32_t slot = 0; slot < VTGamePad::GamePadCount(); ++slot) {
        const VTGamePad* pad = VTGamePad::Slot(slot);
        if (pad && pad->Connected()) PostConnection(true, slot);
    }
}

// [translation] ---------------------------------------------------------------

namespace {

// gp_face1 .. gp_axisrv.
constexpr int32_t kGpFirst = 0x8001;
// The first two lead to the trigger entries 21 and 22; the digital shoulder entries 15 and 16
// belong to 0x8005 and 0x8006.
constexpr int32_t kGpShoulderLB = 0x8007, kGpShoulderRB = 0x8008, kGpStart = 0x800A;
constexpr int32_t kGpPadU = 0x800D;
constexpr int32_t kGpAxisLH = 0x8011, kGpAxisRV = 0x8014;

// A slot out of range counts as profile 0, so its gp codes translate to -1.
int32_t SlotProfile(int32_t slot) {
    return slot >= 0 && slot < kGamepadSlots ? GamepadLayer.profile[slot] : 0;
}

}  // namespace

int32_t TranslateGamepadButtonM(int32_t slot, int32_t code) {
    // Codes below 0x8000 are already raw and pass unchanged, negative ones included.
    if (code < 0x8000) return code;
    const int32_t profile = SlotProfile(slot);
    if (profile == 0) return -1;
    // Faces go to the digital copies, not the raw values: 0x8003 gives 13.
    if (code >= kGpFirst && code < kGpFirst + 4) return 11 + (code - kGpFirst);
    if (code == kGpFirst + 4 || code == kGpFirst + 5) return 15 + (code - kGpFirst - 4);
    // 0x8008 gives 22 under profile 2, but -1 under profile 1, whose pad ends at button 20.
    if (code == kGpShoulderLB || code == kGpShoulderRB)
        return profile == 2 ? 21 + (code - kGpShoulderLB) : -1;
    // Entry 6 is the one-update pause, so start reads as a short pulse however long it is held.
    if (code == kGpStart) return 6;
    if (code >= kGpPadU && code < kGpPadU + 4) return 17 + (code - kGpPadU);
    // Codes with no counterpart, such as 0x8009, end as -1, which the button queries treat as
    // never down.
    return -1;
}

int32_t TranslateGamepadAxisM(int32_t slot, int32_t code) {
    if (code < 0x8000) return code;
    // Only profile 2 has axes. There 0x8013 gives axis 2, and the -1 of the other cases makes
    // AxisValue answer 0.
    if (SlotProfile(slot) != 2) return -1;
    if (code >= kGpAxisLH && code <= kGpAxisRV) return code - kGpAxisLH;
    return -1;
}
