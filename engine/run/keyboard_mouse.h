// The keyboard and mouse block of the game view: the keyboard and mouse
// input the window's events leave for the step's input state
// (input_state.h), which latches it once per frame and clears what it
// consumes. The application shell feeds the desktop's events in through the
// handlers below; tests and scripted input may call them too. The display
// reports the view's size in points and pixels (DisplayHooks) for scaling
// the pointer.
//
// Keys are numbered as virtual keys 0-255. A physical key arrives as its USB
// HID usage (SDL's scancode numbering), which is mapped first to the desktop
// key code the games were made for and then through that desktop's
// virtual-key table, so that every key reads as it did there (including its
// quirks: "=" reads 24, "-" reads 109). Keys outside 0-255 after the input
// layer's key map are ignored.
//
// Main thread. The handlers and the latch take the view's lock, so that a
// latch never sees half of a key event.
#pragma once

#include <cstdint>
#include <mutex>

// The pointer record the input layer reads as the first row of its pointer
// table: state 0x80000002 while a button is held, with bit 0 set in the frame
// a button went down; x, y in render pixels.
struct ViewPointerEvent {
    int32_t state = 0;
    int32_t x = 0;
    int32_t y = 0;
};

struct ViewInputState {
    static constexpr int32_t kKeys = 256;
    static constexpr int32_t kStringUnits = 1025;  // with the terminator

    uint8_t keyDown[kKeys] = {};
    uint8_t keyPressed[kKeys] = {};
    uint8_t keyReleased[kKeys] = {};
    int32_t currentKey = 0;  // held, 0 none
    int32_t lastKey = 0;     // last to go down
    int32_t lastChar = 0;    // last typed, 0 none
    uint16_t keyboardString[kStringUnits] = {};
    int32_t keyboardStringLength = 0;
    int32_t mouseX = 0, mouseY = 0;  // render pixels
    int32_t mouseButtons = 0;        // bit 0 left, bit 1 right
    // The buttons that went down, and that came up, since the step last
    // latched them: a press and its release can both arrive between two
    // steps (a touchpad tap sends them together), and the level mask alone
    // would then show neither.
    int32_t mouseWentDown = 0;
    int32_t mouseWentUp = 0;
    bool wheelUp = false;
    bool wheelDown = false;
    ViewPointerEvent pointerEvent;
};

// The view's side of the block: what it needs to fill it.
struct CViewInput {
    ViewInputState state;
    bool newMouseDown = false;  // a button went down since the pointer record was made
    // A button went down since the pointer record was made, whether or not it
    // is still held: a tap that began and ended between two records is shown
    // to the record as a press.
    bool wentDownSinceRecord = false;
    // Typed text is taken only after a key went down afresh (not on auto-repeat).
    bool textAccepted = false;
    // The view's size in points and in pixels, for pointer scaling.
    int32_t boundsWidth = 0, boundsHeight = 0;
    int32_t backingWidth = 0, backingHeight = 0;
    std::recursive_mutex lock;
};
extern CViewInput ViewInput;

// What the block asks of the step's input state: its key map (remapped
// keys), filled when the run layer is installed so that the block can be
// used alone; without one every key stands for itself.
struct CViewInputHooks {
    int32_t (*mapKey)(int32_t key) = nullptr;
};
extern CViewInputHooks ViewInputHooks;

// Everything back to a fresh view (the sizes too).
void ViewInput_Reset();
// The view's size in points and its drawable in pixels.
void ViewInput_SetViewSize(int32_t boundsWidth, int32_t boundsHeight, int32_t backingWidth,
                           int32_t backingHeight);

// --- Key table -----------------------------------------------------------------
// The desktop key code of a USB HID usage; -1 for usages without one.
int32_t ViewInput_DesktopKeyCode(int32_t usage);
// The virtual key of a desktop key code 0-127 (getVirtualKeyEquivalent);
// -1 outside that range.
int32_t GetVirtualKeyEquivalent(int32_t keyCode);
// Both steps; -1 for keys without a virtual key.
int32_t ViewInput_VirtualKeyOfUsage(int32_t usage);

// --- Event handlers ------------------------------------------------------------
// A key went down (repeat: the window system's auto-repeat) or up. Modifier
// keys are handled as modifier changes.
void ViewInput_KeyDown(int32_t usage, bool repeat);
void ViewInput_KeyUp(int32_t usage);
// Text typed by the last key that went down (UTF-8); dropped after an
// auto-repeated key-down.
void ViewInput_Text(const char* utf8);
// A modifier key went down or up (flagsChanged): the generic key (Shift 16,
// Control 17, Alt 18; the Super keys have none) and the side's own key
// (160-165, Super 91/92).
void ViewInput_ModifierChanged(int32_t desktopKeyCode, bool down);
// Pointer at (x, y) in view points.
void ViewInput_MouseMove(int32_t x, int32_t y);
// A button (1 left, 2 middle, 3 right) went down or up at (x, y); a left
// click with Control held acts as the right button.
void ViewInput_MouseButton(int32_t button, bool down, bool controlHeld, int32_t x, int32_t y);
// Wheel turned: dy > 0 up (away from the user), < 0 down.
void ViewInput_Wheel(int32_t dy);

// A typed character (appendToIOString): below 32 or above 255 it only clears
// the last character; 127 deletes the last one typed; a full string restarts
// with its last character.
void AppendToIOString(int32_t character);
// keyboard_key_press / keyboard_key_release: a key goes down or up without a
// character.
void FakeKeyDown(int32_t key);
void FakeKeyUp(int32_t key);
// Held, pressed and released keys all cleared.
void ClearKeys();
// Once per frame before the step (updateEvents): the pointer record is made
// from the buttons and position.
void ViewInput_UpdateMouseEvents();
