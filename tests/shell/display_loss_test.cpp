// The runner program in an SDL window on a private X server that is then
// killed: the program says the display was lost and ends with status 1 within
// a few seconds, instead of hanging in the teardown that Xlib's exit() runs.
// The program runs as a child process (its end is what is checked); a child
// still running at the deadline is killed, so the test never hangs.
#include <gtest/gtest.h>
// After GoogleTest: Xlib defines None, which GoogleTest uses as a name.
#include <X11/Xlib.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "tests/common/build_paths.h"
#include "tests/common/temp_dir.h"
#include "tests/common/test_waits.h"
#include "tests/common/xvfb_display.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

// Debug start-up (the game's data file, GL context), and from the server's
// end to the program's: however loaded the machine, only a hang takes this.
constexpr auto kWindowDeadline = kTestPatience;
constexpr auto kEndDeadline = kTestPatience;

// True once the display has a mapped top-level window: the program is past
// its start-up and drawing (no window manager, so the window is the root's
// own child).
bool WindowShown(Display* display) {
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count))
        return false;
    bool shown = false;
    for (unsigned int i = 0; i < count && !shown; ++i) {
        XWindowAttributes attributes;
        shown = XGetWindowAttributes(display, children[i], &attributes) &&
                attributes.map_state == IsViewable;
    }
    if (children) XFree(children);
    return shown;
}

bool WaitForWindow(pid_t child) {
    Display* display = XOpenDisplay(nullptr);
    if (!display) return false;
    const auto deadline = Clock::now() + kWindowDeadline;
    bool shown = false;
    while (!(shown = WindowShown(display)) && Clock::now() < deadline) {
        if (waitpid(child, nullptr, WNOHANG) == child) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    // This process's own connection must be gone before the server is.
    XCloseDisplay(display);
    return shown;
}

// Waits for the child until the deadline; kills it past the deadline (false).
bool WaitForEnd(pid_t child, int* status) {
    const auto deadline = Clock::now() + kEndDeadline;
    while (Clock::now() < deadline) {
        if (waitpid(child, status, WNOHANG) == child) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    kill(child, SIGKILL);
    waitpid(child, status, 0);
    return false;
}

TEST(DisplayLoss, RunnerEndsWithAMessageWhenTheXServerGoesAway) {
    ScopedXDisplay display(1280, 800);
    if (!display.Unavailable().empty()) GTEST_SKIP() << "no X server: " << display.Unavailable();
    if (!display.Private()) GTEST_SKIP() << "DISPLAY is set: this test kills its own X server";
    TempDir home;
    const std::string errors = home.File("stderr.txt");

    // The save area and the program's settings go to the temporary folder.
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        const std::string entry = *e;
        if (entry.rfind("HOME=", 0) != 0 && entry.rfind("XDG_DATA_HOME=", 0) != 0)
            env.push_back(entry);
    }
    env.push_back("HOME=" + home.Path());
    env.push_back("XDG_DATA_HOME=" + home.Path());
    std::vector<char*> envp;
    for (std::string& entry : env) envp.push_back(entry.data());
    envp.push_back(nullptr);

    const char* argv[] = {vttest::RunnerProgram(), "--video=sdl", "--audio=null", "--clock=virtual",
                          "--no-splash", nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", 0x1 /* O_WRONLY */, 0);
    posix_spawn_file_actions_addopen(&actions, 2, errors.c_str(), 0x1 | 0x40 /* O_WRONLY|O_CREAT */,
                                     0644);
    pid_t child = -1;
    const int spawned = posix_spawn(&child, argv[0], &actions, nullptr,
                                    const_cast<char* const*>(argv), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    ASSERT_EQ(spawned, 0) << "could not start " << argv[0];

    if (!WaitForWindow(child)) {
        int status = 0;
        WaitForEnd(child, &status);
        FAIL() << "the program showed no window; it said:\n" << home.Read("stderr.txt");
    }
    // A few frames drawn into the window, then the server goes.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    display.Stop();

    int status = 0;
    const bool ended = WaitForEnd(child, &status);
    const std::string said = home.Read("stderr.txt");
    ASSERT_TRUE(ended) << "still running " << kEndDeadline.count()
                       << " s after its X server ended (killed); it said:\n"
                       << said;
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status) << "; it said:\n"
                                   << said;
    EXPECT_EQ(WEXITSTATUS(status), 1) << said;
    EXPECT_NE(said.find("the display was lost"), std::string::npos) << said;
}

}  // namespace
