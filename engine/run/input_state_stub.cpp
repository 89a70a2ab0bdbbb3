// Keyboard and mouse state (stand-in until input is built in this folder).
#include "engine/run/input_state_stub.h"

#include <string>
#include <vector>

#include "engine/runtime/utf8.h"

namespace {

constexpr int32_t kMouseDevices = 10;
constexpr size_t kKeyboardStringLimit = 1024;

// Everything IO_Clear resets is kept in this one struct, so a field added here with a default
// value is cleared without further code.
struct InputState {
    int32_t currentKey = 0;
    int32_t lastKey = 0;
    uint16_t lastChar = 0;
    // UTF-16 units without a terminator; the size is the length.
    std::vector<uint16_t> typed;
    int32_t button[kMouseDevices] = {};
    int32_t lastButton[kMouseDevices] = {};
};

// The input module: the state a clear resets, and the buffer of the last
// keyboard string, which a clear leaves so that text already handed out stays
// readable.
struct InputModuleState {
    InputState state;
    std::string typedText;
};
InputModuleState g_input;

bool ValidDevice(int32_t device) {
    return device >= 0 && device < kMouseDevices;
}

bool ValidButton(int32_t button) {
    return button >= 1 && button <= 3;
}

}  // namespace

void IO_Clear() {
    g_input.state = InputState{};
}

int32_t IO_GetCurrentKey() {
    return g_input.state.currentKey;
}

void IO_SetCurrentKey(int32_t key) {
    // The unsigned cast covers both ends of the range in one test: -1 becomes 4294967295 and is
    // ignored, just as 256 is.
    if (static_cast<uint32_t>(key) < 256u) g_input.state.currentKey = key;
}

int32_t IO_GetLastKey() {
    return g_input.state.lastKey;
}

void IO_SetLastKey(int32_t key) {
    // Unlike the current key, this is stored without a range check.
    g_input.state.lastKey = key;
}

uint16_t IO_GetLastChar() {
    return g_input.state.lastChar;
}

void IO_SetLastChar(uint16_t character) {
    g_input.state.lastChar = character;
}

const char* IO_GetKeyboardString() {
    // Three bytes is the most UTF-8 needs for a 16-bit unit, so the buffer fits the worst case and
    // is then cut to the bytes written.
    g_input.typedText.assign(g_input.state.typed.size() * 3 + 1, '\0');
    char* cursor = g_input.typedText.data();
    for (uint16_t c : g_input.state.typed) UTF8_PutChar(&cursor, c);
    g_input.typedText.resize(static_cast<size_t>(cursor - g_input.typedText.data()));
    return g_input.typedText.c_str();
}

void IO_SetKeyboardString(const char* text) {
    // Null and empty text both leave the string empty. Text beyond 1024 units is dropped.
    g_input.state.typed.clear();
    if (!text) return;
    const char* cursor = text;
    while (*cursor && g_input.state.typed.size() < kKeyboardStringLimit) {
        g_input.state.typed.push_back(UTF8_GetChar(&cursor));
    }
}

int32_t IO_GetMouseButton(int32_t device) {
    return ValidDevice(device) ? g_input.state.button[device] : 0;
}

int32_t IO_GetMouseLastButton(int32_t device) {
    return ValidDevice(device) ? g_input.state.lastButton[device] : 0;
}

void IO_SetMouseButton(int32_t button, int32_t device) {
    // Button 0 is ignored, so only IO_Clear brings the value back to none.
    if (ValidDevice(device) && ValidButton(button)) g_input.state.button[device] = button;
}

void IO_SetMouseLastButton(int32_t button, int32_t device) {
    if (ValidDevice(device) && ValidButton(button)) g_input.state.lastButton[device] = button;
}

void IO_Init() {
    IO_Clear();
}
// Nothing is polled here, so the state changes only through the setters and IO_Clear.
void IO_Update() {}
void IO_DrawVirtualButtons() {}
void IO_FreeAllVirtualButtons() {}
void IO_End() {}
