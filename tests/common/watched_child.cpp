#include "tests/common/watched_child.h"

#include <signal.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

constexpr const char* kChildVariable = "VT_WATCHED_CHILD";
// gdb attaching to a process of many threads under a sanitizer is slow; one
// that is itself stuck is given up on.
constexpr auto kStackDumpLimit = std::chrono::seconds(60);

// Whether the process ended by the deadline. It is not reaped yet, so its
// id (its process group's) stays its own until the caller has killed the
// group.
bool EndsBy(pid_t pid, Clock::time_point deadline) {
    for (;;) {
        siginfo_t info{};
        if (waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) != 0)
            return true;
        if (info.si_pid == pid) return true;
        if (Clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

// Kills what is left of the process's group (the process itself included,
// when it still runs) and reaps the process: its wait status.
int EndGroup(pid_t pid) {
    kill(-pid, SIGKILL);
    int status = 0;
    waitpid(pid, &status, 0);
    return status;
}

pid_t Spawn(const std::vector<std::string>& args, const std::vector<std::string>& env,
            bool ownGroup) {
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (const std::string& e : env) envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    if (ownGroup) {
        posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP);
        posix_spawnattr_setpgroup(&attr, 0);
    }
    pid_t pid = -1;
    const int r = posix_spawnp(&pid, argv[0], nullptr, &attr, argv.data(), envp.data());
    posix_spawnattr_destroy(&attr);
    return r == 0 ? pid : -1;
}

bool Named(const std::string& setting, const std::string& name) {
    return setting.rfind(name + "=", 0) == 0;
}

std::vector<std::string> Environment(bool child, bool checkLeaks = true) {
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        const std::string setting = *e;
        if (Named(setting, kChildVariable) || (!checkLeaks && Named(setting, "ASAN_OPTIONS")))
            continue;
        env.push_back(setting);
    }
    if (!checkLeaks) {
        // The sanitizer's own flags are kept; a later setting of a flag wins.
        const char* flags = std::getenv("ASAN_OPTIONS");
        env.push_back(std::string("ASAN_OPTIONS=") +
                      (flags && *flags ? flags + std::string(":") : "") + "detect_leaks=0");
    }
    if (child) env.push_back(std::string(kChildVariable) + "=1");
    return env;
}

// The stacks of every thread of the stalled child, on the test's output.
void PrintStacks(pid_t pid) {
    std::fflush(nullptr);
    const pid_t gdb =
        Spawn({"gdb", "-p", std::to_string(pid), "-batch", "-nx", "-ex", "thread apply all bt"},
              Environment(false), true);
    if (gdb < 0) {
        std::printf("(gdb is not installed: no stacks of the stalled run)\n");
        return;
    }
    if (!EndsBy(gdb, Clock::now() + kStackDumpLimit))
        std::printf("(gdb did not finish: the stacks are incomplete)\n");
    EndGroup(gdb);
}

}  // namespace

bool WatchedChild_InChild() {
    const char* v = std::getenv(kChildVariable);
    const bool child = v && *v == '1';
    // Under a restricted ptrace policy only an ancestor, or a tracer the
    // process names, may attach: the gdb the watching test starts is neither.
    if (child) prctl(PR_SET_PTRACER, PR_SET_PTRACER_ANY, 0, 0, 0);
    return child;
}

testing::AssertionResult WatchedChild_RunThisTest(std::chrono::seconds limit, int attempts,
                                                  bool checkLeaks) {
    const testing::TestInfo* test = testing::UnitTest::GetInstance()->current_test_info();
    const std::string name = std::string(test->test_suite_name()) + "." + test->name();
    std::string stalls;
    for (int attempt = 1; attempt <= attempts; ++attempt) {
        std::fflush(nullptr);
        const pid_t child = Spawn({"/proc/self/exe", "--gtest_filter=" + name},
                                  Environment(true, checkLeaks), true);
        if (child < 0) return testing::AssertionFailure() << "the child run did not start";
        if (EndsBy(child, Clock::now() + limit)) {
            // Whatever the child started and left behind goes with it.
            const int status = EndGroup(child);
            if (WIFEXITED(status) && WEXITSTATUS(status) == 0) {
                if (!stalls.empty())
                    std::printf("%s: passed after %s\n", name.c_str(), stalls.c_str());
                return testing::AssertionSuccess();
            }
            return testing::AssertionFailure()
                   << "the child run of " << name << " failed (wait status " << status << ")"
                   << (stalls.empty() ? "" : ", after " + stalls);
        }
        std::printf("%s: run %d has not ended after %lld s; its threads:\n", name.c_str(), attempt,
                    static_cast<long long>(limit.count()));
        PrintStacks(child);
        EndGroup(child);
        stalls += (stalls.empty() ? "" : ", ") + std::string("run ") + std::to_string(attempt) +
                  " stalled";
    }
    return testing::AssertionFailure() << name << ": every run stalled (" << stalls << ")";
}
