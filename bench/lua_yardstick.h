// Lua 5.4 as a yardstick. A benchmark starts Debian's lua5.4 as a child
// (`lua5.4 -e program`) that defines the same work as some of its own rows,
// as Lua functions in the table `works`; the child then runs one pass of
// the work named on each line it reads and answers with the pass's CPU time
// (os.clock), so that a paired row (bench/paired_runs.h) can alternate the
// engine's passes and Lua's pass by pass, as it alternates two sides of its
// own. The child inherits the process's cores (taskset), so both sides run
// on the same ones, and waits on its pipe while the engine's pass runs.
// Without lua5.4 on the path nothing is timed and the benchmark says so.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

extern char** environ;

class LuaChild {
public:
    LuaChild() = default;
    LuaChild(const LuaChild&) = delete;
    LuaChild& operator=(const LuaChild&) = delete;
    ~LuaChild() { Stop(); }

    // Starts lua5.4 with the program, which fills `works`. False with the
    // reason in why() when lua5.4 is missing or does not answer.
    bool Start(const std::string& program) {
        int toChild[2];
        int fromChild[2];
        if (pipe(toChild) != 0) return Fail("no pipe for the lua5.4 child");
        if (pipe(fromChild) != 0) {
            close(toChild[0]);
            close(toChild[1]);
            return Fail("no pipe for the lua5.4 child");
        }
        const std::string text = "local works = {}\n" + program + kServe;
        char* argv[] = {const_cast<char*>("lua5.4"), const_cast<char*>("-e"), const_cast<char*>(text.c_str()),
                        nullptr};
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, toChild[0], 0);
        posix_spawn_file_actions_adddup2(&actions, fromChild[1], 1);
        posix_spawn_file_actions_addclose(&actions, toChild[1]);
        posix_spawn_file_actions_addclose(&actions, fromChild[0]);
        const int spawned = posix_spawnp(&m_child, "lua5.4", &actions, nullptr, argv, environ);
        posix_spawn_file_actions_destroy(&actions);
        close(toChild[0]);
        close(fromChild[1]);
        if (spawned != 0) {
            close(toChild[1]);
            close(fromChild[0]);
            m_child = 0;
            return Fail("lua5.4 is not installed (apt-get install lua5.4): no Lua figures");
        }
        // A child that has died must not end this process on a write.
        signal(SIGPIPE, SIG_IGN);
        m_to = fdopen(toChild[1], "w");
        m_from = fdopen(fromChild[0], "r");
        if (!m_to || !m_from || Pass("ready") < 0) {
            Stop();
            return Fail("lua5.4 did not run the yardstick program");
        }
        return true;
    }

    // One pass of the named work in the child: its CPU seconds, or a
    // negative figure when the child failed.
    double Pass(const char* work) {
        if (!m_to || !m_from) return -1;
        if (std::fprintf(m_to, "%s\n", work) < 0 || std::fflush(m_to) != 0) return -1;
        double seconds = -1;
        if (std::fscanf(m_from, "%lf", &seconds) != 1) return -1;
        return seconds;
    }

    bool running() const { return m_to != nullptr; }
    const std::string& why() const { return m_why; }

private:
    // Answers each line with the CPU seconds of one pass of that work;
    // "ready" is a pass of nothing, which shows the program ran.
    static constexpr const char* kServe = R"lua(
works.ready = function() end
local clock = os.clock
for name in io.lines() do
  local work = works[name]
  if not work then break end
  local t0 = clock()
  work()
  io.write(string.format("%.9f\n", clock() - t0))
  io.flush()
end
)lua";

    bool Fail(const char* why) {
        m_why = why;
        return false;
    }

    void Stop() {
        if (m_to) std::fclose(m_to);
        if (m_from) std::fclose(m_from);
        m_to = nullptr;
        m_from = nullptr;
        if (m_child > 0) {
            int status = 0;
            waitpid(m_child, &status, 0);
        }
        m_child = 0;
    }

    pid_t m_child = 0;
    FILE* m_to = nullptr;
    FILE* m_from = nullptr;
    std::string m_why;
};
