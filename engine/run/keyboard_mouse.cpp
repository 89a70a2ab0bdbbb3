// The keyboard and mouse handlers: desktop events into the view's block.
#include "engine/run/keyboard_mouse.h"

#include <cstring>

#include "engine/runtime/utf8.h"

// Turns desktop key, text and pointer events into per-key flags, a typed string and pointer values
// held in one shared block under one lock. A key's usage becomes a desktop key code, which either
// takes the modifier path or goes through the virtual-key table and the optional key map before
// its flags change. A fresh press of a text key arms the text handler, so the text event has to
// come after its key-down. ViewInput_UpdateMouseEvents later folds the accumulated button state
// into the pointer record.
CViewInput ViewInput;
CViewInputHooks ViewInputHooks;

namespace {

using Lock = std::lock_guard<std::recursive_mutex>;

constexpr int32_t kDeleteChar = 127;
constexpr int32_t kLeftButton = 1, kRightButton = 2;

// A modifier's desktop key code, its generic virtual key (0 none) and its
// side's own.
struct Modifier {
    int32_t keyCode;
    int32_t generic;
    int32_t side;
    int32_t otherSideKeyCode;
};
// Modifiers take their virtual keys from here and so bypass the key map. The two rows of a pair
// name each other, which lets a release look up the opposite side.
constexpr Modifier kModifiers[] = {
    {56, 16, 160, 60}, {60, 16, 161, 56},  // Shift left, right
    {59, 17, 162, 62}, {62, 17, 163, 59},  // Control
    {58, 18, 164, 61}, {61, 18, 165, 58},  // Alt (Option)
    {55, 0, 92, 54},   {54, 0, 91, 55},    // Super (Command)
};

const Modifier* FindModifier(int32_t keyCode) {
    for (const Modifier& m : kModifiers)
        if (m.keyCode == keyCode) return &m;
    return nullptr;
}

// Backspace: the key that types the delete character.
constexpr int32_t kBackspaceUsage = 42;

// Keys that type text through a following text event: letters, digits,
// space and punctuation, the keypad's characters.
bool TypesText(int32_t usage) {
    return (usage >= 4 && usage <= 39) || (usage >= 44 && usage <= 56) ||
           (usage >= 84 && usage <= 87) || (usage >= 89 && usage <= 100) || usage == 103;
}

// The hook also receives -1 for a key without a virtual key; only its result is range-checked, by
// ValidKey.
int32_t MapKey(int32_t key) {
    return ViewInputHooks.mapKey ? ViewInputHooks.mapKey(key) : key;
}

bool ValidKey(int32_t key) {
    return key >= 0 && key < ViewInputState::kKeys;
}

// The caller holds the lock and has a valid k. The pressed flag depends on the old down flag, so
// it is set first; a second press of a held key adds no new edge.
void Press(ViewInputState& s, int32_t k) {
    s.currentKey = s.lastKey = k;
    if (!s.keyDown[k]) s.keyPressed[k] = 1;
    s.keyDown[k] = 1;
}

// With onlyIfDown, a key that was not held records no release. lastKey survives, and currentKey
// drops to 0 even if other keys are still held.
void Release(ViewInputState& s, int32_t k, bool onlyIfDown) {
    if (!onlyIfDown || s.keyDown[k]) s.keyReleased[k] = 1;
    s.keyDown[k] = 0;
    if (s.currentKey == k) s.currentKey = 0;
}

// Scales in float and truncates toward zero: 100 points in a view 1440 points and 2880 pixels wide
// give 200. Until a size is known the value passes through unchanged.
int32_t Scale(int32_t value, int32_t pixels, int32_t points) {
    if (points <= 0) return value;
    return static_cast<int32_t>(static_cast<float>(pixels) * static_cast<float>(value) /
                                static_cast<float>(points));
}

}  // namespace

void ViewInput_Reset() {
    Lock lock(ViewInput.lock);
    ViewInput.state = ViewInputState{};
    ViewInput.newMouseDown = false;
    ViewInput.textAccepted = false;
    ViewInput.boundsWidth = ViewInput.boundsHeight = 0;
    ViewInput.backingWidth = ViewInput.backingHeight = 0;
}

void ViewInput_SetViewSize(int32_t boundsWidth, int32_t boundsHeight, int32_t backingWidth,
                           int32_t backingHeight) {
    Lock lock(ViewInput.lock);
    ViewInput.boundsWidth = boundsWidth;
    ViewInput.boundsHeight = boundsHeight;
    ViewInput.backingWidth = backingWidth;
    ViewInput.backingHeight = backingHeight;
}

void ViewInput_KeyDown(int32_t usage, bool repeat) {
    const int32_t keyCode = ViewInput_DesktopKeyCode(usage);
    // Modifiers leave before textAccepted is touched, so they neither arm nor disarm text.
    if (FindModifier(keyCode)) {
        ViewInput_ModifierChanged(keyCode, true);
        return;
    }
    const int32_t k = MapKey(GetVirtualKeyEquivalent(keyCode));
    // AppendToIOString takes this lock again further down, which is why the mutex must be
    // recursive.
    Lock lock(ViewInput.lock);
    // Disarmed before the range check, so text after an ignored or repeated key is dropped too.
    ViewInput.textAccepted = false;
    if (!ValidKey(k)) return;
    ViewInputState& s = ViewInput.state;
    s.currentKey = s.lastKey = k;
    if (!s.keyDown[k] && !repeat) {
        s.keyPressed[k] = 1;
        // The key's character: text keys send theirs in the text event that
        // follows; Backspace types delete; other keys type nothing.
        if (TypesText(usage))
            ViewInput.textAccepted = true;
        else
            AppendToIOString(usage == kBackspaceUsage ? kDeleteChar : 0);
    }
    s.keyDown[k] = 1;
}

void ViewInput_KeyUp(int32_t usage) {
    const int32_t keyCode = ViewInput_DesktopKeyCode(usage);
    if (FindModifier(keyCode)) {
        ViewInput_ModifierChanged(keyCode, false);
        return;
    }
    const int32_t k = MapKey(GetVirtualKeyEquivalent(keyCode));
    if (!ValidKey(k)) return;
    Lock lock(ViewInput.lock);
    Release(ViewInput.state, k, false);
}

void ViewInput_Text(const char* utf8) {
    if (!utf8) return;
    Lock lock(ViewInput.lock);
    if (!ViewInput.textAccepted) return;
    // One key-down admits one text event, though that event may carry several characters.
    ViewInput.textAccepted = false;
    const char* cursor = utf8;
    while (*cursor) AppendToIOString(static_cast<int32_t>(UTF8_GetChar(&cursor)));
}

void ViewInput_ModifierChanged(int32_t desktopKeyCode, bool down) {
    const Modifier* m = FindModifier(desktopKeyCode);
    if (!m) return;
    Lock lock(ViewInput.lock);
    ViewInputState& s = ViewInput.state;
    if (down) {
        if (m->generic) Press(s, m->generic);
        Press(s, m->side);
        return;
    }
    Release(s, m->side, true);
    // The generic key stays down while the other side's key is held.
    const Modifier* other = FindModifier(m->otherSideKeyCode);
    // With both Shifts held, releasing code 56 clears 160 but finds 161 down, so 16 stays;
    // releasing code 60 then clears 161 and 16.
    if (m->generic && !(other && s.keyDown[other->side])) Release(s, m->generic, true);
}

void ViewInput_MouseMove(int32_t x, int32_t y) {
    Lock lock(ViewInput.lock);
    ViewInput.state.mouseX = Scale(x, ViewInput.backingWidth, ViewInput.boundsWidth);
    ViewInput.state.mouseY = Scale(y, ViewInput.backingHeight, ViewInput.boundsHeight);
}

void ViewInput_MouseButton(int32_t button, bool down, bool controlHeld, int32_t x, int32_t y) {
    int32_t bit = 0;
    if (button == 1) bit = controlHeld ? kRightButton : kLeftButton;
    if (button == 3) bit = kRightButton;
    // A button without a bit, such as the middle one, does not move the pointer either.
    if (bit == 0) return;
    ViewInput_MouseMove(x, y);
    Lock lock(ViewInput.lock);
    ViewInputState& s = ViewInput.state;
    if (down) {
        if (!(s.mouseButtons & bit)) s.mouseWentDown |= bit;
        s.mouseButtons |= bit;
        ViewInput.wentDownSinceRecord = true;
    } else {
        if (s.mouseButtons & bit) s.mouseWentUp |= bit;
        s.mouseButtons &= ~bit;
    }
    // A release clears this even when the press was never recorded; wentDownSinceRecord still
    // remembers that press.
    ViewInput.newMouseDown = down;
}

void ViewInput_Wheel(int32_t dy) {
    Lock lock(ViewInput.lock);
    if (dy > 0) ViewInput.state.wheelUp = true;
    if (dy < 0) ViewInput.state.wheelDown = true;
}

void AppendToIOString(int32_t c) {
    Lock lock(ViewInput.lock);
    ViewInputState& s = ViewInput.state;
    // The typed string is left as it is here.
    if (c < 32 || c > 255) {
        s.lastChar = 0;
        return;
    }
    s.lastChar = c;
    // The string holds at most 1023 characters. At that length the last one moves to the front
    // before c is applied, so typing a letter leaves two.
    if (s.keyboardStringLength > ViewInputState::kStringUnits - 3) {
        s.keyboardString[0] = s.keyboardString[s.keyboardStringLength - 1];
        s.keyboardStringLength = 1;
    }
    if (c == kDeleteChar) {
        // Delete takes back the last character; with none there is nothing to do.
        if (s.keyboardStringLength > 0) --s.keyboardStringLength;
    } else {
        s.keyboardString[s.keyboardStringLength++] = static_cast<uint16_t>(c);
    }
    s.keyboardString[s.keyboardStringLength] = 0;
}

void FakeKeyDown(int32_t key) {
    const int32_t k = MapKey(key);
    if (!ValidKey(k)) return;
    Lock lock(ViewInput.lock);
    Press(ViewInput.state, k);
}

void FakeKeyUp(int32_t key) {
    const int32_t k = MapKey(key);
    if (!ValidKey(k)) return;
    Lock lock(ViewInput.lock);
    // currentKey is left alone here, unlike in Release.
    ViewInput.state.keyReleased[k] = 1;
    ViewInput.state.keyDown[k] = 0;
}

void ClearKeys() {
    Lock lock(ViewInput.lock);
    std::memset(ViewInput.state.keyDown, 0, sizeof ViewInput.state.keyDown);
    std::memset(ViewInput.state.keyPressed, 0, sizeof ViewInput.state.keyPressed);
    std::memset(ViewInput.state.keyReleased, 0, sizeof ViewInput.state.keyReleased);
}

void ViewInput_UpdateMouseEvents() {
    Lock lock(ViewInput.lock);
    ViewInputState& s = ViewInput.state;
    // A tap (down and up since the last record) reads as a fresh press for
    // this one record, so that it is not lost between two frames.
    const bool tapped = ViewInput.wentDownSinceRecord && s.mouseButtons == 0;
    // A held button gives 0x80000003 in its first record and 0x80000002 afterwards; a tap gives
    // 0x80000003 once, then 0.
    s.pointerEvent.state =
        s.mouseButtons != 0 || tapped
            ? static_cast<int32_t>(0x80000002u | (ViewInput.newMouseDown || tapped ? 1u : 0u))
            : 0;
    s.pointerEvent.x = s.mouseX;
    s.pointerEvent.y = s.mouseY;
    // Cleared only after the record is built, so a press counts as new in a single record.
    ViewInput.newMouseDown = false;
    ViewInput.wentDownSinceRecord = false;
}
