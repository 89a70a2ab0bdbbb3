#include "engine/runtime/console.h"

#include <cstdio>
#include <mutex>
#include <string>

namespace {

// A line is formatted into this many bytes for the log file; standard output
// always receives the whole text.
constexpr size_t kLogLineBytes = 4096;

struct ConsoleRouting {
    std::mutex lock;  // keeps lines from different threads whole
    bool silent = false;
    std::string outputFile;
    std::string debugOutputFile;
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

void AppendToFile(const std::string& path, const char* text) {
    if (path.empty()) return;
    if (FILE* f = std::fopen(path.c_str(), "a+")) {
        std::fputs(text, f);
        std::fclose(f);
    }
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
        std::vfprintf(stdout, fmt, copy);
        va_end(copy);
    }
    char line[kLogLineBytes];
    va_list copy;
    va_copy(copy, args);
    const int written = std::vsnprintf(line, sizeof line, fmt, copy);
    va_end(copy);
    std::fflush(stdout);
    if (written < 0) return;  // a format the C library refused: nothing to log
    AppendToFile(m_debugFileSelector ? r.debugOutputFile : r.outputFile, line);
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
}

void Console_SetDebugOutputFile(const char* path) {
    if (path == nullptr || *path == 0) return;
    {
        std::lock_guard<std::mutex> guard(Routing().lock);
        Routing().debugOutputFile = path;
    }
    g_console.debug.Enable(true);
}

void Console_SetSilent(bool silent) {
    std::lock_guard<std::mutex> guard(Routing().lock);
    Routing().silent = silent;
}

void Console_Reset() {
    {
        std::lock_guard<std::mutex> guard(Routing().lock);
        Routing().silent = false;
        Routing().outputFile.clear();
        Routing().debugOutputFile.clear();
    }
    g_console.debug.Enable(false);
}

void ReportSpineError(const char* text) {
    ReleaseConsole.Output("Spine Error:%s\n", text ? text : "");
}
