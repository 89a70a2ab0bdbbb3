#include "platform/video/x11_display_loss.h"

#include <X11/Xlib.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

// Writes the whole text to standard error, retrying short writes.
void WriteError(const char* text) {
    size_t left = std::strlen(text);
    while (left > 0) {
        const ssize_t n = write(STDERR_FILENO, text, left);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        text += n;
        left -= static_cast<size_t>(n);
    }
}

// Xlib calls this once the connection is unusable; returning would make it
// call exit() itself, so it never returns.
int DisplayLost(Display* display) {
    std::fflush(nullptr);
    char line[256];
    const char* name = display ? DisplayString(display) : nullptr;
    std::snprintf(line, sizeof line, "%s: the display was lost (%s); the run ends\n",
                  program_invocation_short_name, name && *name ? name : "X server");
    WriteError(line);
    _exit(1);
}

}  // namespace

void X11_EndOnDisplayLoss() {
    XSetIOErrorHandler(DisplayLost);
}
