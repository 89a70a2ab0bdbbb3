// The key tables: USB HID usage -> desktop key code -> virtual key.
#include <array>

#include "engine/run/keyboard_mouse.h"

namespace {

constexpr int32_t kDesktopCodes = 128;
constexpr int32_t kUsages = 256;

// {USB HID usage, desktop key code} for every key of a full keyboard the
// desktop has a code for.
constexpr int32_t kUsageToDesktop[][2] = {
    // Letters A-Z.
    {4, 0},
    {5, 11},
    {6, 8},
    {7, 2},
    {8, 14},
    {9, 3},
    {10, 5},
    {11, 4},
    {12, 34},
    {13, 38},
    {14, 40},
    {15, 37},
    {16, 46},
    {17, 45},
    {18, 31},
    {19, 35},
    {20, 12},
    {21, 15},
    {22, 1},
    {23, 17},
    {24, 32},
    {25, 9},
    {26, 13},
    {27, 7},
    {28, 16},
    {29, 6},
    // Digits 1-9, 0.
    {30, 18},
    {31, 19},
    {32, 20},
    {33, 21},
    {34, 23},
    {35, 22},
    {36, 26},
    {37, 28},
    {38, 25},
    {39, 29},
    // Return, Escape, Backspace, Tab, Space, - = [ ] \ #~ ; ' ` , . /, Caps Lock.
    {40, 36},
    {41, 53},
    {42, 51},
    {43, 48},
    {44, 49},
    {45, 27},
    {46, 24},
    {47, 33},
    {48, 30},
    {49, 42},
    {50, 42},
    {51, 41},
    {52, 39},
    {53, 50},
    {54, 43},
    {55, 47},
    {56, 44},
    {57, 57},
    // F1-F12, then Print Screen, Scroll Lock and Pause as F13-F15.
    {58, 122},
    {59, 120},
    {60, 99},
    {61, 118},
    {62, 96},
    {63, 97},
    {64, 98},
    {65, 100},
    {66, 101},
    {67, 109},
    {68, 103},
    {69, 111},
    {70, 105},
    {71, 107},
    {72, 113},
    // Insert (Help), Home, Page Up, Delete, End, Page Down, Right, Left, Down, Up.
    {73, 114},
    {74, 115},
    {75, 116},
    {76, 117},
    {77, 119},
    {78, 121},
    {79, 124},
    {80, 123},
    {81, 125},
    {82, 126},
    // Keypad: Num Lock (Clear), / * - + Enter 1-9 0 . and the non-US \ key, =.
    {83, 71},
    {84, 75},
    {85, 67},
    {86, 78},
    {87, 69},
    {88, 76},
    {89, 83},
    {90, 84},
    {91, 85},
    {92, 86},
    {93, 87},
    {94, 88},
    {95, 89},
    {96, 91},
    {97, 92},
    {98, 82},
    {99, 65},
    {100, 10},
    {103, 81},
    // Left Control, Shift, Alt, Super; right Control, Shift, Alt, Super.
    {224, 59},
    {225, 56},
    {226, 58},
    {227, 55},
    {228, 62},
    {229, 60},
    {230, 61},
    {231, 54},
};

// The desktop's assignments over the simple table (createVKeyLookUps). Key
// code 51 was assigned 46 and then 8 there; it keeps 8.
constexpr int32_t kDesktopToVirtual[][2] = {
    {0, 65},    {1, 83},    {2, 68},    {3, 70},   {4, 72},   {5, 71},   {6, 90},    {7, 88},
    {8, 67},    {9, 86},    {11, 66},   {12, 81},  {13, 87},  {14, 69},  {15, 82},   {16, 89},
    {17, 84},   {18, 49},   {19, 50},   {20, 51},  {21, 52},  {22, 54},  {23, 53},   {25, 57},
    {26, 55},   {27, 109},  {28, 56},   {29, 48},  {30, 221}, {31, 79},  {32, 85},   {33, 219},
    {34, 73},   {35, 80},   {36, 13},   {37, 76},  {38, 74},  {39, 222}, {40, 75},   {41, 186},
    {42, 220},  {43, 188},  {44, 191},  {45, 78},  {46, 77},  {47, 190}, {48, 9},    {49, 32},
    {51, 8},    {53, 27},   {65, 110},  {67, 106}, {69, 107}, {75, 111}, {76, 13},   {78, 109},
    {82, 96},   {83, 97},   {84, 98},   {85, 99},  {86, 100}, {87, 101}, {88, 102},  {89, 103},
    {91, 104},  {92, 105},  {96, 116},  {97, 117}, {98, 118}, {99, 114}, {100, 119}, {101, 120},
    {103, 128}, {109, 121}, {111, 129}, {114, 45}, {115, 36}, {116, 33}, {118, 115}, {119, 35},
    {120, 113}, {121, 34},  {122, 112}, {123, 37}, {124, 39}, {125, 40}, {126, 38},
};

struct KeyTables {
    std::array<int16_t, kUsages> desktopOfUsage{};
    std::array<int16_t, kDesktopCodes> virtualOfDesktop{};

    KeyTables() {
        desktopOfUsage.fill(-1);
        for (const auto& pair : kUsageToDesktop)
            desktopOfUsage[pair[0]] = static_cast<int16_t>(pair[1]);
        // The simple table: every code stands for itself, lower-case letter
        // codes for their capitals.
        for (int32_t i = 0; i < kDesktopCodes; ++i)
            virtualOfDesktop[i] = static_cast<int16_t>(i >= 97 && i <= 122 ? i - 32 : i);
        for (const auto& pair : kDesktopToVirtual)
            virtualOfDesktop[pair[0]] = static_cast<int16_t>(pair[1]);
    }
};

const KeyTables& Tables() {
    static const KeyTables tables;
    return tables;
}

}  // namespace

int32_t ViewInput_DesktopKeyCode(int32_t usage) {
    if (usage < 0 || usage >= kUsages) return -1;
    return Tables().desktopOfUsage[usage];
}

int32_t GetVirtualKeyEquivalent(int32_t keyCode) {
    if (keyCode < 0 || keyCode >= kDesktopCodes) return -1;
    return Tables().virtualOfDesktop[keyCode];
}

int32_t ViewInput_VirtualKeyOfUsage(int32_t usage) {
    return GetVirtualKeyEquivalent(ViewInput_DesktopKeyCode(usage));
}
