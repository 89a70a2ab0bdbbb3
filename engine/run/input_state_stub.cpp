// Keyboard and mouse state (stand-in until input is built in this folder).
#include "engine/run/input_state_stub.h"

#include <string>
#include <vector>

#include "engine/runtime/utf8.h"

namespace {

constexpr int32_t kMouseDevices = 10;
constexpr size_t kKeyboardStringLimit = 1024;

struct InputState {
    int32_t currentKey = 0;
    int32_t lastKey = 0;
    uint16_t lastChar = 0;
    std::vector<uint16_t> typed;
    int32_t button[kMouseDevices] = {};
    int32_t lastButton[kMouseDevices] = {};
};

InputState g_input;
std::string g_typedText;

bool ValidDevice(int32_t device) {
    return device >= 0 && device < kMouseDevices;
}

bool ValidButton(int32_t button) {
    return button >= 1 && button <= 3;
}

}  // namespace

void IO_Clear() {
    g_input = InputState{};
}

int32_t IO_GetCurrentKey() {
    return g_input.currentKey;
}

void IO_SetCurrentKey(int32_t key) {
    if (static_cast<uint32_t>(key) < 256u) g_input.currentKey = key;
}

int32_t IO_GetLastKey() {
    return g_input.lastKey;
}

void IO_SetLastKey(int32_t key) {
    g_input.lastKey = key;
}

uint16_t IO_GetLastChar() {
    return g_input.lastChar;
}

void IO_SetLastChar(uint16_t character) {
    g_input.lastChar = character;
}

const char* IO_GetKeyboardString() {
    g_typedText.assign(g_input.typed.size() * 3 + 1, '\0');
    char* cursor = g_typedText.data();
    for (uint16_t c : g_input.typed) UTF8_PutChar(&cursor, c);
    g_typedText.resize(static_cast<size_t>(cursor - g_typedText.data()));
    return g_typedText.c_str();
}

void IO_SetKeyboardString(const char* text) {
    g_input.typed.clear();
    if (!text) return;
    const char* cursor = text;
    while (*cursor && g_input.typed.size() < kKeyboardStringLimit) {
        g_input.typed.push_back(UTF8_GetChar(&cursor));
    }
}

int32_t IO_GetMouseButton(int32_t device) {
    return ValidDevice(device) ? g_input.button[device] : 0;
}

int32_t IO_GetMouseLastButton(int32_t device) {
    return ValidDevice(device) ? g_input.lastButton[device] : 0;
}

void IO_SetMouseButton(int32_t button, int32_t device) {
    if (ValidDevice(device) && ValidButton(button)) g_input.button[device] = button;
}

void IO_SetMouseLastButton(int32_t button, int32_t device) {
    if (ValidDevice(device) && ValidButton(button)) g_input.lastButton[device] = button;
}

void IO_Init() {
    IO_Clear();
}
void IO_Update() {}
void IO_DrawVirtualButtons() {}
void IO_FreeAllVirtualButtons() {}
void IO_End() {}
