// Runtime errors raised by compiled code, built-ins and the runtime core.
//
// RuntimeError formats its message (bounded to 1024 bytes) and hands it to
// the error sink as fatal. The sink is the error report, which lives above
// the runtime and installs itself at start-up; without it the message is
// printed on the error console. What happens then is the process-wide error
// policy: by default the process ends with status 1 (or, for a game launched
// by another game, that game ends); tests select the record policy, which
// keeps each message and report and lets the caller continue, as it does
// while errors are suppressed.
#pragma once

#include <string>
#include <vector>

enum class RuntimeErrorPolicy {
    ExitProcess,  // the game's behaviour: a fatal error ends the process (status 1)
    Record,       // keep the message and the report, and return to the caller
};

// Where raised errors go; filled in at start-up by the modules that own the
// report and the game end (an empty entry is skipped).
struct RuntimeErrorSink {
    // Builds, shows and records the report of the message.
    void (*raise)(const char* message, bool fatal) = nullptr;
    // Ends the running game when it was launched by another game.
    void (*endLaunchedGame)() = nullptr;
};

// The error module's record.
struct CRuntimeErrorState {
    // Set when a runtime error was raised while errors are suppressed;
    // cleared before any code object runs.
    bool flag = false;
    // While set, runtime errors are not reported (only flag is set).
    bool suppress = false;
    // The running game was launched by another game with a way back.
    bool launchedGame = false;
    RuntimeErrorPolicy policy = RuntimeErrorPolicy::ExitProcess;
    // Messages and full reports kept by the record policy, oldest first.
    std::vector<std::string> messages;
    std::vector<std::string> reports;
    RuntimeErrorSink sink;
};
extern CRuntimeErrorState RuntimeErrors;

void RuntimeError(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
// The end of a fatal error once it has been shown, by the error policy: a
// launched game ends or the process exits with status 1; under the record
// policy nothing happens and the caller continues.
void RuntimeError_EndGame();

void RuntimeError_SetPolicy(RuntimeErrorPolicy policy);
RuntimeErrorPolicy RuntimeError_GetPolicy();
const std::vector<std::string>& RuntimeError_RecordedMessages();
const std::vector<std::string>& RuntimeError_RecordedReports();
void RuntimeError_ClearRecorded();
// Keeps a shown report (called by the error report under the record policy).
void RuntimeError_RecordReport(const char* report);
