#include "tests/common/xvfb_display.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "tests/common/test_waits.h"

extern char** environ;

namespace {

// How long the server may take to say which display it took, and the
// window manager to take the screen: only a hang takes this.
constexpr int kStartTimeoutMs =
    static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(kTestPatience).count());
constexpr auto kManagerStartTimeout = kTestPatience;

// A window manager that follows the desktop conventions names its check
// window on the root window once it manages the screen; windows mapped
// before then are never placed or decorated by it.
bool ManagerRunning(Display* display) {
    const Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", False);
    Atom type = 0;
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char* data = nullptr;
    const int status = XGetWindowProperty(display, DefaultRootWindow(display), check, 0, 1, False,
                                          XA_WINDOW, &type, &format, &items, &after, &data);
    const bool named = status == Success && type == XA_WINDOW && items == 1;
    if (data) XFree(data);
    return named;
}

bool WaitForManager(const std::string& displayName, pid_t manager) {
    Display* display = XOpenDisplay(displayName.c_str());
    if (!display) return false;
    const auto deadline = std::chrono::steady_clock::now() + kManagerStartTimeout;
    bool running = false;
    while (!(running = ManagerRunning(display)) && std::chrono::steady_clock::now() < deadline) {
        // A manager that failed to start is not waited for.
        if (waitpid(manager, nullptr, WNOHANG) == manager) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    XCloseDisplay(display);
    return running;
}

}  // namespace

ScopedXDisplay::ScopedXDisplay(int32_t screenWidth, int32_t screenHeight, bool windowManager) {
    if (const char* d = std::getenv("DISPLAY"); d && *d) {
        m_savedDisplay = d;
        m_hadDisplay = true;
        return;
    }
    int fds[2];
    if (pipe(fds) != 0) {
        m_why = "no pipe for Xvfb";
        return;
    }
    // Xvfb writes the display number it chose to -displayfd.
    const std::string fd = std::to_string(fds[1]);
    const std::string screen =
        std::to_string(screenWidth) + "x" + std::to_string(screenHeight) + "x24";
    const char* argv[] = {"Xvfb",         "-displayfd", fd.c_str(), "-screen", "0",
                          screen.c_str(), "-nolisten",  "tcp",      nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    // Neither output stays on the test's own: a server left behind by a test
    // killed at its time limit would hold the runner's pipe open, and the
    // test runner would wait on it.
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", 0x1 /* O_WRONLY */, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", 0x1 /* O_WRONLY */, 0);
    const int spawned =
        posix_spawnp(&m_server, "Xvfb", &actions, nullptr, const_cast<char* const*>(argv), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    if (spawned != 0) {
        m_server = -1;
        close(fds[0]);
        m_why = "Xvfb is not installed (scripts/deps.sh installs it)";
        return;
    }
    std::string number;
    pollfd p{fds[0], POLLIN, 0};
    while (poll(&p, 1, kStartTimeoutMs) > 0) {
        char c = 0;
        if (read(fds[0], &c, 1) != 1 || c == '\n') break;
        number += c;
    }
    close(fds[0]);
    if (number.empty()) {
        m_why = "Xvfb did not start";
        return;
    }
    setenv("DISPLAY", (":" + number).c_str(), 1);
    if (!windowManager) return;
    const char* wm[] = {"openbox", nullptr};
    posix_spawn_file_actions_t quiet;
    posix_spawn_file_actions_init(&quiet);
    posix_spawn_file_actions_addopen(&quiet, 1, "/dev/null", 0x1 /* O_WRONLY */, 0);
    posix_spawn_file_actions_addopen(&quiet, 2, "/dev/null", 0x1 /* O_WRONLY */, 0);
    const int started =
        posix_spawnp(&m_manager, "openbox", &quiet, nullptr, const_cast<char* const*>(wm), environ);
    posix_spawn_file_actions_destroy(&quiet);
    if (started != 0) {
        m_manager = -1;
        m_why = "openbox is not installed (scripts/deps.sh installs it)";
        return;
    }
    // It takes the screen before the first window maps.
    if (!WaitForManager(":" + number, m_manager)) {
        m_why = "openbox did not take the screen";
        kill(m_manager, SIGTERM);
        waitpid(m_manager, nullptr, 0);
        m_manager = -1;
    }
}

ScopedXDisplay::~ScopedXDisplay() {
    if (m_hadDisplay) return;
    unsetenv("DISPLAY");
    Stop();
}

namespace {

// Asks a child to end and waits for it; one that is still there after a
// few seconds (an X server busy with a client that stopped reading) is
// killed, so a test never waits on it for ever.
void EndChild(pid_t child) {
    kill(child, SIGTERM);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    while (std::chrono::steady_clock::now() < deadline) {
        if (waitpid(child, nullptr, WNOHANG) == child) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
}

}  // namespace

void ScopedXDisplay::Stop() {
    if (m_manager > 0) {
        EndChild(m_manager);
        m_manager = -1;
    }
    if (m_server <= 0) return;
    EndChild(m_server);
    m_server = -1;
}
