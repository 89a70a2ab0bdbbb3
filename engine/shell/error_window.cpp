/*
 * Prints each message on the error console and keeps a copy in a list that grows until it is
 * cleared.
 */
#include "engine/shell/error_window.h"

#include "engine/runtime/console.h"

namespace {
std::vector<std::string> g_shown;
}

void ShowErrorWindowM(const char* message) {
    const char* text = message ? message : "";
    ErrorConsole.Output("%s\n", text);
    g_shown.emplace_back(text);
}

const std::vector<std::string>& ErrorWindow_Shown() {
    return g_shown;
}

void ErrorWindow_ClearShown() {
    g_shown.clear();
}
