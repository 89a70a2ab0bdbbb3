// The input state of one game step: keyboard, mouse (devices 0-9; 0 is the
// system mouse) and the virtual (on-screen) buttons. Once per step IO_Update
// clears the one-step flags and latches what the view's input block
// collected since the previous step, or reads the step from a -playback
// file; with -record every step's state is appended to the file.
//
// Record file: headerless 3034-byte records, one per step, integers
// little-endian:
//      0   2  last character (UTF-16 unit)
//      2 2050 keyboard string, 1025 UTF-16 units
//   2052   4  last key          2056   4  current key
//   2060 256  key down          2316 256  key released      2572 256  key pressed
//   2828  40  last button, 10 devices      2868  40  current button
//   2908  30  button down, 10 devices x 3 buttons
//   2938  30  button released   2968  30  button pressed
//   2998  10  wheel up          3008  10  wheel down
//   3018   8  reserved (zero)   3026   4  pointer x        3030   4  pointer y
// Played-back values are forced into range (keys 0-255, buttons 0-3, flags
// 0/1, the string terminated) before they are used; a cut-short record ends
// the playback with a message.
//
// Main thread only.
#pragma once

#include <bitset>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

constexpr int32_t IO_KEYS = 256;
constexpr int32_t IO_STRING_UNITS = 1025;  // 1024 characters and the terminator
constexpr int32_t IO_DEVICES = 10;
constexpr int32_t IO_BUTTONS = 3;
constexpr int32_t IO_VIRTUAL_BUTTONS = 128;
constexpr size_t IO_RECORD_SIZE = 3034;

struct VirtualButton {
    uint16_t flags = 0;  // bit 0 in use, bit 1 shown
    uint16_t index = 0;
    int32_t x = 0, y = 0, right = 0, bottom = 0, w = 0, h = 0, u = 0, v = 0;
    int32_t key = 0;     // key raised, 0 none
    int32_t button = 0;  // mouse button 1-3 of device 0 raised when key is 0
};

// The input module's record.
struct CInputState {
    // The key map starts as identity, also before IO_Init.
    CInputState() {
        for (int32_t k = 0; k < IO_KEYS; ++k) keyMap[k] = k;
    }

    uint16_t lastChar = 0;
    uint16_t keyboardString[IO_STRING_UNITS] = {};
    int32_t keyboardStringLength = 0;
    int32_t lastKey = 0;
    int32_t currentKey = 0;
    uint8_t keyDown[IO_KEYS] = {};
    uint8_t keyReleased[IO_KEYS] = {};
    uint8_t keyPressed[IO_KEYS] = {};
    int32_t keyMap[IO_KEYS];

    int32_t lastButton[IO_DEVICES] = {};
    int32_t currentButton[IO_DEVICES] = {};
    uint8_t buttonDown[IO_DEVICES][IO_BUTTONS] = {};
    uint8_t buttonReleased[IO_DEVICES][IO_BUTTONS] = {};
    uint8_t buttonPressed[IO_DEVICES][IO_BUTTONS] = {};
    uint8_t wheelUp[IO_DEVICES] = {};
    uint8_t wheelDown[IO_DEVICES] = {};
    // Pointer positions in window pixels, per device.
    int32_t pointerX[IO_DEVICES] = {};
    int32_t pointerY[IO_DEVICES] = {};
    int32_t previousButtonMask = 0;

    bool recording = false;
    bool playback = false;
    std::string recordPath;
    FILE* recordFile = nullptr;

    bool slotsAllocated = false;
    VirtualButton slots[IO_VIRTUAL_BUTTONS];
    // The options file's buttons: read while the game loads, before IO_Init
    // makes the slots, and placed in free slots once they exist.
    std::vector<VirtualButton> optionButtons;
    std::string buttonTexture;
    int32_t clickOnTap = 0;
    std::bitset<IO_VIRTUAL_BUTTONS> previousHits;

    std::string keyboardStringUtf8;  // the buffer IO_GetKeyboardString hands out
};
extern CInputState Input;

// --- Life cycle and the step -------------------------------------------------
// Start-up: cleared, the key map set to identity, the -record or -playback
// file opened (playback wins when both are given), the slots made and the
// options file's buttons placed in them.
void IO_Init();
// Shutdown: the file closed, the slots and the options file's buttons freed.
void IO_End();
// IO_End, then the record as a fresh process has it (nothing held, the key
// map the identity).
void IO_Reset();
// The input phase of every step: the one-step flags cleared, then either the
// -playback file's record, or the view's input, the gamepads' state and the
// virtual buttons' hits; then the -record file's record.
void IO_Update();
// io_clear, and after every dialog and error message.
void IO_Clear();
// The steps of IO_Update.
void IO_LatchViewState();
void IO_UpdateVirtualButtons();
// False at the end of the file or when no file is open.
bool IO_ReadFrame();
void IO_WriteFrame();
// One record of the current state, and the state from a record.
void IO_EncodeFrame(uint8_t* record);
void IO_DecodeFrame(const uint8_t* record);
// After every step: the shown virtual buttons as opaque white rectangles over
// the window, placed from GUI space as the application surface is.
void IO_DrawVirtualButtons();

// --- Keyboard (keys outside 0-255 read false or are ignored) -----------------
bool IO_KeyCheck(int32_t key);
// The keyboard check of the built-ins: key 0 (no key) true while no key 0-255
// is down, key 1 (any key) while one is, keys 2-255 while that key is, any
// other key false.
bool IO_KeyboardCheck(int32_t key);
// The same rule for the pressed and released flags of this step.
bool IO_KeyboardCheckPressed(int32_t key);
bool IO_KeyboardCheckReleased(int32_t key);
bool IO_KeyPressed(int32_t key);
bool IO_KeyReleased(int32_t key);
void IO_ClearKey(int32_t key);
int32_t IO_GetCurrentKey();
void IO_SetCurrentKey(int32_t key);
int32_t IO_GetLastKey();
void IO_SetLastKey(int32_t key);
uint16_t IO_GetLastChar();
void IO_SetLastChar(uint16_t character);
// The typed string as UTF-8, in a buffer the next call reuses.
const char* IO_GetKeyboardString();
// At most 1024 characters; null empties it. The view's string follows.
void IO_SetKeyboardString(const char* text);
int32_t IO_GetKeyMap(int32_t key);
int32_t IO_MapKey(int32_t key);
void IO_SetKeyMap(int32_t key, int32_t value);
void IO_ResetKeyMap();

// --- Mouse (device 0-9, button 1-3) ---------------------------------------------
bool IO_MouseButtonDown(int32_t button, int32_t device);
bool IO_MouseButtonPressed(int32_t button, int32_t device);
bool IO_MouseButtonReleased(int32_t button, int32_t device);
// The mouse checks of the built-ins on one device: button -1 asks for any of
// buttons 1-3, 0 for none of them, 1-3 for that one; any other button or
// device answers false.
bool IO_MouseCheckDown(int32_t button, int32_t device);
bool IO_MouseCheckPressed(int32_t button, int32_t device);
bool IO_MouseCheckReleased(int32_t button, int32_t device);
void IO_ClearMouseButton(int32_t button, int32_t device);
bool IO_WheelUp(int32_t device);
bool IO_WheelDown(int32_t device);
int32_t IO_GetMouseButton(int32_t device);
int32_t IO_GetMouseLastButton(int32_t device);
void IO_SetMouseButton(int32_t button, int32_t device);
void IO_SetMouseLastButton(int32_t button, int32_t device);
// The pointer's window position of a device (0 outside 0-9).
int32_t IO_PointerX(int32_t device);
int32_t IO_PointerY(int32_t device);

// --- Virtual buttons ---------------------------------------------------------
// virtual_key_add: the handle (slot + 1), or -1 when no slot is free.
int32_t IO_AddVirtualButton(int32_t x, int32_t y, int32_t w, int32_t h, int32_t key);
// The first free slot, or -1.
int32_t IO_FindFreeVirtualButton();
void IO_FreeVirtualButton(int32_t slot);
void IO_ShowVirtualButton(int32_t slot, bool shown);
// Room end: every slot freed.
void IO_FreeAllVirtualButtons();
// The options file's "IO_VIRTUAL_BUTTONS", "IO_BUTTON_%d" and "IPAD_OPTIONS";
// the buttons take free slots at once when the slots exist, else at IO_Init.
void IO_ReadVirtualButtonOptions(const char* optionsPath);
// The options file's buttons into the first free slots; those beyond the
// free slots are skipped.
void IO_PlaceOptionButtons();
// The "KEY" rule: "VK_" and "MB_" names, else the first byte.
int32_t IO_KeyFromName(const char* text);
// The saved-game block: 851, the slot count, then the slots. Load refuses a
// block without 851 or with more slots than exist, changing nothing.
void IO_SaveVirtualButtons(std::vector<uint8_t>* out);
bool IO_LoadVirtualButtons(const uint8_t* data, size_t length, size_t* used);
