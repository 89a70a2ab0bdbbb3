/*
 * Swaps the engine's error window for one that prints each text and appends it to a single
 * process-wide list, which the accessors share by reference.
 */
#include "tests/common/error_window_recorder.h"

#include "engine/runtime/console.h"
#include "engine/script/error_report.h"

namespace {

std::vector<std::string>& Shown() {
    static std::vector<std::string> shown;
    return shown;
}

void RecordWindow(const char* text) {
    ErrorConsole.Output("%s\n", text ? text : "");
    // A null text is kept as an empty entry.
    Shown().emplace_back(text ? text : "");
}

}  // namespace

void ErrorWindowRecorder_Install() {
    ErrorReportHooks.showWindow = RecordWindow;
}

const std::vector<std::string>& ErrorWindow_Shown() {
    return Shown();
}

void ErrorWindow_ClearShown() {
    Shown().clear();
}
