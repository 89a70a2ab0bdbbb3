// OS facts and the operating-system built-in variables (stand-in until the
// OS services are built in this folder).
#include "engine/shell/os_info_stub.h"

#include "engine/runtime/rvalue.h"
#include "engine/script/builtin_variables.h"

namespace {

// GetOSVersion packs these three into one number. The minor and bug fix parts get twelve bits
// each, so either one above 4095 would lose its high bits there.
constexpr int32_t kOSVersionMajor = 10;
constexpr int32_t kOSVersionMinor = 15;
constexpr int32_t kOSVersionBugFix = 7;
constexpr double kDeviceNone = -1.0;          // device_ios_unknown
constexpr double kBrowserNotABrowser = -1.0;  // browser_not_a_browser

// Both sides start at 0 and change only through Window_SetDrawableSize, which stores them
// unchecked. browser_width and browser_height read them at each access, so scripts see a new size
// at once.
struct DrawableSize {
    int32_t width = 0;
    int32_t height = 0;
};
DrawableSize g_drawable;

// The six getters share this signature so that AddBuiltinVariable can take them. They ignore the
// instance and the index, write a real through out, which must not be null, and report success in
// every case.
bool Get_OSType(CInstance*, uint32_t, RValue* out) {
    *out = RValue::Real(OS_GetType());
    return true;
}
bool Get_OSDevice(CInstance*, uint32_t, RValue* out) {
    *out = RValue::Real(kDeviceNone);
    return true;
}
bool Get_OSVersion(CInstance*, uint32_t, RValue* out) {
    *out = RValue::Real(GetOSVersion());
    return true;
}
bool Get_OSBrowser(CInstance*, uint32_t, RValue* out) {
    *out = RValue::Real(kBrowserNotABrowser);
    return true;
}
bool Get_BrowserWidth(CInstance*, uint32_t, RValue* out) {
    *out = RValue::Real(Window_GetDrawableWidth());
    return true;
}
bool Get_BrowserHeight(CInstance*, uint32_t, RValue* out) {
    *out = RValue::Real(Window_GetDrawableHeight());
    return true;
}

}  // namespace

double OS_GetType() {
    return 1.0;
}

double GetOSVersion() {
    // 10 << 24 is 167772160, 15 << 12 is 61440 and the bug fix adds 7, which gives 167833607. A
    // double holds that integer exactly.
    return static_cast<double>((kOSVersionMajor << 24) | ((kOSVersionMinor << 12) & 0xfff000) |
                               (kOSVersionBugFix & 0xfff));
}

int32_t Window_GetDrawableWidth() {
    return g_drawable.width;
}

int32_t Window_GetDrawableHeight() {
    return g_drawable.height;
}

void Window_SetDrawableSize(int32_t width, int32_t height) {
    g_drawable.width = width;
    g_drawable.height = height;
}

void RegisterOSVariables() {
    // The null in the setter's place goes with the false flag: these variables have a getter and
    // nothing to write through.
    AddBuiltinVariable("os_type", Get_OSType, nullptr, false);
    AddBuiltinVariable("os_device", Get_OSDevice, nullptr, false);
    AddBuiltinVariable("os_version", Get_OSVersion, nullptr, false);
    AddBuiltinVariable("os_browser", Get_OSBrowser, nullptr, false);
    AddBuiltinVariable("browser_width", Get_BrowserWidth, nullptr, false);
    AddBuiltinVariable("browser_height", Get_BrowserHeight, nullptr, false);
}
