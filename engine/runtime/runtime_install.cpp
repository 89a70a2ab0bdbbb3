/*
 * Sends the platform layer's log lines to the release console.
 */
#include "engine/runtime/runtime_install.h"

#include "engine/runtime/console.h"
#include "platform/platform_log.h"

namespace {

void WriteToReleaseConsole(const char* line) {
    // A percent sign in line stays literal.
    ReleaseConsole.Output("%s", line);
}

}  // namespace

void Runtime_Install() {
    PlatformLog.write = WriteToReleaseConsole;
}
