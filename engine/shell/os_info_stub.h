// Operating-system facts that scripts see (stand-in until the OS services are
// built in this folder). Games see the desktop platform they were written
// for: os_type 1 (os_macosx) and OS version 10.15.7; the Linux facts belong
// in logs and os_get_info.
#pragma once

#include <cstdint>

// The platform code: 1 (os_macosx).
double OS_GetType();
// (major << 24) | ((minor << 12) & 0xfff000) | (bug fix & 0xfff) of the
// version games are told: 10.15.7.
double GetOSVersion();
// The window's current drawable size in pixels (0 before a window exists).
int32_t Window_GetDrawableWidth();
int32_t Window_GetDrawableHeight();
void Window_SetDrawableSize(int32_t width, int32_t height);
// Registers os_type, os_device, os_version, os_browser, browser_width and
// browser_height, all read-only, in that order.
void RegisterOSVariables();
