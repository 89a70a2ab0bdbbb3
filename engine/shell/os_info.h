// What scripts learn of the platform, the device and the user: the
// operating-system built-in variables, the language and region, the display
// density, the network state, the OS version and os_get_info's map. Games see
// the desktop platform they were written for: os_type 1 (os_macosx) and OS
// version 10.15.7; the Linux facts are added to os_get_info's map.
//
// Main thread only.
#pragma once

#include <cstdint>
#include <string>

// The platform code: 1 (os_macosx).
double OS_GetType();
// (major << 24) | ((minor << 12) & 0xfff000) | (bug fix & 0xfff) of the
// version games are told: 10.15.7, 167833607.
double GetOSVersion();
int32_t OS_VersionNumber(int32_t major, int32_t minor, int32_t bugFix);

// The language and region of a locale name such as "es_ES.UTF-8": the first
// two characters ("es") and the country after "_" up to "." or "@" ("ES",
// "" when there is none). "C", "POSIX" and "" read as "en" without a region.
void OS_ParseLocale(const char* locale, std::string* language, std::string* region);
// The user's locale: the first of LC_ALL, LC_MESSAGES and LANG that is set
// and not empty ("" when none is).
std::string OS_UserLocale();
// The language and region of the user's locale, read on first use and kept
// for the rest of the process.
const std::string& OS_GetLanguage();
const std::string& OS_GetRegion();
// Forgets the kept language and region (tests).
void OS_ForgetLocale();

// Dots per inch of the main screen, passed through single precision.
double GetDisplayDpiX();
double GetDisplayDpiY();
// True when an interface other than loopback is up with an address; asked
// afresh on every call.
bool OS_IsNetworkConnected();

// A new ds map (its handle, -1 when none can be had) with string entries in
// this order: "gl_vendor_string", "gl_renderer_string", "gl_version_string"
// (each at most 2047 characters), "udid" (the device id, unless it is
// "NOT YET SUPPORTED"), then the Linux facts "linux_kernel" and
// "linux_machine".
int32_t OS_GetInfoMap();

// Registers os_type, os_device, os_version, os_browser, browser_width and
// browser_height, all read-only, in that order.
void RegisterOSVariables();
// Adds the platform constants (operating systems, devices, browsers,
// achievement, asset, ds, Facebook and keyboard values) through
// AddRealConstant; called last by RegisterBuiltinConstants. os_psp is added
// only for first-generation data and the kbv_ values only for later ones.
void RegisterOSConstants();
