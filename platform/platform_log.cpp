/*
 * Formats a line for the installed writer, or standard output without one.
 */
#include "platform/platform_log.h"

#include <cstdarg>
#include <cstdio>

CPlatformLog PlatformLog;

void PlatformLog_Line(const char* fmt, ...) {
    char line[1024];
    va_list args;
    va_start(args, fmt);
    // Longer text is cut at 1023 characters, losing its line break.
    std::vsnprintf(line, sizeof line, fmt, args);
    va_end(args);
    if (PlatformLog.write) {
        PlatformLog.write(line);
    } else {
        std::fputs(line, stdout);
    }
}
