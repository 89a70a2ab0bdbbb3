#include "engine/runtime/console.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>

namespace {

// A line is formatted into this many bytes for the log file; standard output
// always receives the whole text.
constexpr size_t kLogLineBytes = 4096;

// Where lines go; a destination whose write failed is reported once (on
// standard error, the one stream left to tell it on), until it is set again.
struct ConsoleRouting : ConsoleDestinations {
    std::mutex lock;  // keeps lines from different threads whole
};

// Constant initialised, so other modules' static constructors can already
// print.
struct ConsoleState {
    // Made on first use. Never destroyed: threads and static destructors may
    // still print at exit.
    ConsoleRouting* routing = nullptr;
    std::once_flag routingMade;
    TConsole main{true};
    DummyConsole debug;
};

constinit ConsoleState g_console;

ConsoleRouting& Routing() {
    std::call_once(g_console.routingMade, [] { g_console.routing = new ConsoleRouting; });
    return *g_console.routing;
}

void ReportFailure(bool* reported, const std::string& what, int error) {
    if (*reported) return;
    *reported = true;
    std::fprintf(stderr, "Log output to %s failed: %s (later failures are not reported)\n",
                 what.c_str(), std::strerror(error));
}

void AppendToFile(const std::string& path, const char* text, bool* failed) {
    if (path.empty()) return;
    FILE* f = std::fopen(path.c_str(), "a+");
    if (!f) return ReportFailure(failed, path, errno);
    const bool put = std::fputs(text, f) >= 0;
    const int putError = errno;
    // The bytes reach the file only when it is closed: a full disk shows there.
    const bool closed = std::fclose(f) == 0;
    if (put && closed) return;
    ReportFailure(failed, path, put ? errno : putError);
}

}  // namespace

tagIConsole& ReleaseConsole = g_console.main;
tagIConsole& ErrorConsole = g_console.main;
tagIConsole& DebugConsole = g_console.debug;

void TConsole::Output(const char* fmt, ...) {
    va_list args;
    va_start(args, fmt);
    OutputV(fmt, args);
    va_end(args);
}

void TConsole::OutputV(const char* fmt, va_list args) {
    if (fmt == nullptr) return;
    ConsoleRouting& r = Routing();
    std::lock_guard<std::mutex> guard(r.lock);
    if (!r.silent) {
        va_list copy;
        va_copy(copy, args);
        const bool printed = std::vfprintf(stdout, fmt, copy) >= 0;
        va_end(copy);
        if ((!printed || std::fflush(stdout) != 0) && !r.stdoutFailed) {
            ReportFailure(&r.stdoutFailed, "standard output", errno);
            std::clearerr(stdout);
        }
    }
    char line[kLogLineBytes];
    va_list copy;
    va_copy(copy, args);
    const int written = std::vsnprintf(line, sizeof line, fmt, copy);
    va_end(copy);
    if (written < 0) return;  // a format the C library refused: nothing to log
    if (m_debugFileSelector)
        AppendToFile(r.debugOutputFile, line, &r.debugOutputFileFailed);
    else
        AppendToFile(r.outputFile, line, &r.outputFileFailed);
}

void DummyConsole::Output(const char* fmt, ...) {
    va_list args;
    va_start(args, fmt);
    OutputV(fmt, args);
    va_end(args);
}

void DummyConsole::OutputV(const char* fmt, va_list args) {
    if (m_enabled) m_target.OutputV(fmt, args);
}

void Console_SetOutputFile(const char* path) {
    if (path == nullptr || *path == 0) return;
    std::lock_guard<std::mutex> guard(Routing().lock);
    Routing().outputFile = path;
    Routing().outputFileFailed = false;
}

void Console_SetDebugOutputFile(const char* path) {
    if (path == nullptr || *path == 0) return;
    {
        std::lock_guard<std::mutex> guard(Routing().lock);
        Routing().debugOutputFile = path;
        Routing().debugOutputFileFailed = false;
    }
    g_console.debug.Enable(true);
}

void Console_SetSilent(bool silent) {
    std::lock_guard<std::mutex> guard(Routing().lock);
    Routing().silent = silent;
}

void Console_Reset() {
    Console_SetRouting(ConsoleRoutingCopy{});
}

ConsoleRoutingCopy Console_Routing() {
    ConsoleRoutingCopy copy;
    {
        std::lock_guard<std::mutex> guard(Routing().lock);
        copy.destinations = Routing();
    }
    copy.debugLines = g_console.debug.Enabled();
    return copy;
}

void Console_SetRouting(const ConsoleRoutingCopy& routing) {
    {
        std::lock_guard<std::mutex> guard(Routing().lock);
        static_cast<ConsoleDestinations&>(Routing()) = routing.destinations;
    }
    g_console.debug.Enable(routing.debugLines);
}

void ReportSpineError(const char* text) {
    ReleaseConsole.Output("Spine Error:%s\n", text ? text : "");
}
