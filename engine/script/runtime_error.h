// Runtime errors raised by compiled code and built-ins.
//
// RuntimeError formats its message (bounded to 1024 bytes) and hands it to
// RaiseError as fatal. What happens then is the process-wide error policy:
// by default the process ends with status 1 (or, for a game launched by
// another game, that game ends); tests select the record policy, which keeps
// each message and report and lets the caller continue, as it does while
// errors are suppressed.
#pragma once

#include <string>
#include <vector>

// Set when a runtime error was raised while errors are suppressed; cleared
// before any code object runs.
extern bool RuntimeErrorFlag;
// While set, runtime errors are not reported (only RuntimeErrorFlag is set).
extern bool SuppressErrors;
// The running game was launched by another game with a way back.
extern bool LaunchedGameFlag;

void RuntimeError(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
// The end of a fatal error once it has been shown, by the error policy: a
// launched game ends (game_end_direct) or the process exits with status 1;
// under the record policy nothing happens and the caller continues.
void RuntimeError_EndGame();

enum class RuntimeErrorPolicy {
    ExitProcess,  // the game's behaviour: a fatal error ends the process (status 1)
    Record,       // keep the message and the report, and return to the caller
};
void RuntimeError_SetPolicy(RuntimeErrorPolicy policy);
RuntimeErrorPolicy RuntimeError_GetPolicy();
// Messages and full reports kept by the record policy, oldest first.
const std::vector<std::string>& RuntimeError_RecordedMessages();
const std::vector<std::string>& RuntimeError_RecordedReports();
void RuntimeError_ClearRecorded();
// Keeps a shown report (called by ShowErrorMessage under the record policy).
void RuntimeError_RecordReport(const char* report);
