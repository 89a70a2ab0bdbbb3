#include "platform/video/x11_display_loss.h"

#include <X11/Xlib.h>
#include <signal.h>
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
    // Xlib writes to the server's socket without MSG_NOSIGNAL: once the
    // server is gone, a write that comes before the read that sees the end
    // would kill the process with SIGPIPE before the handler could say why.
    // Ignored, the write fails with EPIPE and Xlib calls the handler.
    signal(SIGPIPE, SIG_IGN);
    XSetIOErrorHandler(DisplayLost);
}
