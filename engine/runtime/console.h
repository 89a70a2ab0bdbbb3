// Log consoles. Every log line is one printf-style Output call with its own
// line break. ReleaseConsole and ErrorConsole share one TConsole (standard
// output, plus the "-debugoutput" file when named); DebugConsole discards until
// "-debugoutput" switches it on, then prints to standard output and to the
// "-output" file when named. The first failed write to each destination (a
// full disk, a closed stream) is reported on standard error.
#pragma once

#include <atomic>
#include <cstdarg>
#include <string>

struct tagIConsole {
    virtual ~tagIConsole() = default;
    virtual bool IsReady() { return true; }
    virtual void Output(const char* fmt, ...) __attribute__((format(printf, 2, 3))) = 0;
    virtual void OutputV(const char* fmt, va_list args) = 0;
};

// Prints to standard output (unless silenced) and appends to the log file its
// selector picks: true the "-debugoutput" file, false the "-output" file.
class TConsole : public tagIConsole {
public:
    explicit constexpr TConsole(bool debugFileSelector) : m_debugFileSelector(debugFileSelector) {}
    void Output(const char* fmt, ...) override __attribute__((format(printf, 2, 3)));
    void OutputV(const char* fmt, va_list args) override;

private:
    bool m_debugFileSelector;
};

// Discards everything until Enable() turns it into a TConsole writing to the
// "-output" file (the in-place switch "-debugoutput" performs).
class DummyConsole : public tagIConsole {
public:
    void Output(const char* fmt, ...) override __attribute__((format(printf, 2, 3)));
    void OutputV(const char* fmt, va_list args) override;
    void Enable(bool on) { m_enabled.store(on, std::memory_order_relaxed); }
    bool Enabled() const { return m_enabled.load(std::memory_order_relaxed); }

private:
    std::atomic<bool> m_enabled{false};  // read by every thread that prints
    TConsole m_target{false};
};

extern tagIConsole& ReleaseConsole;
extern tagIConsole& ErrorConsole;
extern tagIConsole& DebugConsole;

// Console routing set by the command line: "-output FILE", "-debugoutput FILE"
// (also switches DebugConsole on) and "-headless" (silences standard output).
// A null or empty file name changes nothing.
void Console_SetOutputFile(const char* path);
void Console_SetDebugOutputFile(const char* path);
void Console_SetSilent(bool silent);
// Back to the start-up routing (no files, stdout on, DebugConsole off).
void Console_Reset();

// Where the log goes: the files, the silence, and which destinations already
// reported a failed write.
struct ConsoleDestinations {
    bool silent = false;
    std::string outputFile;
    std::string debugOutputFile;
    bool stdoutFailed = false;
    bool outputFileFailed = false;
    bool debugOutputFileFailed = false;
};
// The routing as a whole, DebugConsole's switch with it. The runner's restart
// keeps it over the fresh engine it starts on: the log is the process's, not
// the game's.
struct ConsoleRoutingCopy {
    ConsoleDestinations destinations;
    bool debugLines = false;
};
ConsoleRoutingCopy Console_Routing();
void Console_SetRouting(const ConsoleRoutingCopy& routing);

// Prints "Spine Error:%s\n" on the ReleaseConsole.
void ReportSpineError(const char* text);
