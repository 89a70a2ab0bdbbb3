// RuntimeError and the error policy.
#include "engine/runtime/runtime_error.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>

#include "engine/runtime/console.h"

namespace {
// Messages are cut at this size (the report itself has no such limit).
constexpr size_t kMessageCapacity = 1024;
}  // namespace

CRuntimeErrorState RuntimeErrors;

void RuntimeError(const char* fmt, ...) {
    // Tested before any formatting: a suppressed error leaves only the flag behind, with no
    // message kept.
    if (RuntimeErrors.suppress) {
        RuntimeErrors.flag = true;
        return;
    }
    char message[kMessageCapacity];
    va_list args;
    va_start(args, fmt);
    // Writes at most 1023 characters and the NUL, so a 2000-character message loses its tail but
    // stays terminated.
    std::vsnprintf(message, sizeof message, fmt, args);
    va_end(args);

    if (RuntimeErrors.policy == RuntimeErrorPolicy::Record)
        RuntimeErrors.messages.emplace_back(message);
    if (RuntimeErrors.sink.raise) {
        RuntimeErrors.sink.raise(message, true);
    } else {
        ErrorConsole.Output("FATAL ERROR: %s\n", message);
    }
    // Can return, under the record policy or after endLaunchedGame, and then the code after the
    // RuntimeError call runs.
    RuntimeError_EndGame();
}

void RuntimeError_EndGame() {
    if (RuntimeErrors.policy == RuntimeErrorPolicy::Record) return;
    // Both are needed: a launched game without an end hook falls through to the process exit.
    if (RuntimeErrors.launchedGame && RuntimeErrors.sink.endLaunchedGame) {
        RuntimeErrors.sink.endLaunchedGame();
        return;
    }
    std::exit(1);
}

void RuntimeError_SetPolicy(RuntimeErrorPolicy policy) {
    RuntimeErrors.policy = policy;
}
RuntimeErrorPolicy RuntimeError_GetPolicy() {
    return RuntimeErrors.policy;
}
const std::vector<std::string>& RuntimeError_RecordedMessages() {
    return RuntimeErrors.messages;
}
const std::vector<std::string>& RuntimeError_RecordedReports() {
    return RuntimeErrors.reports;
}
void RuntimeError_RecordReport(const char* report) {
    // Null is kept as an empty entry, since a std::string must not be built from null.
    RuntimeErrors.reports.emplace_back(report ? report : "");
}
void RuntimeError_ClearRecorded() {
    RuntimeErrors.messages.clear();
    RuntimeErrors.reports.clear();
}
