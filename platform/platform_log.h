// Where the platform layers report what the user should know (a back end that
// would not open, a fallback taken). The engine's log console sits above the
// platform and installs itself here at start-up; until then lines go to
// standard output.
#pragma once

struct CPlatformLog {
    // Writes one line (its text ends with its own line break).
    void (*write)(const char* line) = nullptr;
};
extern CPlatformLog PlatformLog;

void PlatformLog_Line(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
