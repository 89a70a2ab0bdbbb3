// RuntimeError, the error policy and the stack-trace top.
#include "engine/script/runtime_error.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>

#include "engine/builtins/game_end.h"
#include "engine/script/error_report.h"
#include "engine/script/stack_trace.h"

bool RuntimeErrorFlag = false;
bool SuppressErrors = false;
bool LaunchedGameFlag = false;

namespace {

// Messages are cut at this size (the report itself has no such limit).
constexpr size_t kMessageCapacity = 1024;

RuntimeErrorPolicy g_policy = RuntimeErrorPolicy::ExitProcess;
std::vector<std::string> g_messages;

std::vector<std::string> g_reports;
StackTraceFrame* g_ownTop = nullptr;

}  // namespace

// Points at the variable that holds the top frame, so readers follow one address wherever the top
// is kept; it is g_ownTop until another is set.
StackTraceFrame** g_StackTraceTopAddress = &g_ownTop;

void RuntimeError(const char* fmt, ...) {
    if (SuppressErrors) {
        // The message is neither formatted nor recorded; the flag is the only trace of the error.
        RuntimeErrorFlag = true;
        return;
    }
    char message[kMessageCapacity];
    va_list args;
    va_start(args, fmt);
    // A long message is cut to 1023 characters and a terminating zero, so it cannot run past the
    // array.
    std::vsnprintf(message, sizeof message, fmt, args);
    va_end(args);

    // The bare message is kept apart from the full report, which arrives through
    // RuntimeError_RecordReport.
    if (g_policy == RuntimeErrorPolicy::Record) g_messages.emplace_back(message);
    RaiseError(message, true);
    RuntimeError_EndGame();
}

void RuntimeError_EndGame() {
    if (g_policy == RuntimeErrorPolicy::Record) return;
    if (LaunchedGameFlag) {
        // Control can return to the caller from here, unlike after std::exit, so code behind a
        // RuntimeError call must be able to go on.
        game_end_direct();
        return;
    }
    std::exit(1);
}

void RuntimeError_SetPolicy(RuntimeErrorPolicy policy) {
    g_policy = policy;
}
RuntimeErrorPolicy RuntimeError_GetPolicy() {
    return g_policy;
}
const std::vector<std::string>& RuntimeError_RecordedMessages() {
    return g_messages;
}
const std::vector<std::string>& RuntimeError_RecordedReports() {
    return g_reports;
}
void RuntimeError_RecordReport(const char* report) {
    g_reports.emplace_back(report ? report : "");
}
void RuntimeError_ClearRecorded() {
    g_messages.clear();
    g_reports.clear();
}

void StackTrace_SetTopAddress(StackTraceFrame** top) {
    // Null puts the own top back, so this call does not leave a null address behind.
    g_StackTraceTopAddress = top ? top : &g_ownTop;
}
