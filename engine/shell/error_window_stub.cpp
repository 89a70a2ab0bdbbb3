/*
 * Prints the message on the error console; null gives an empty line.
 */
#include "engine/shell/error_window_stub.h"

#include "engine/runtime/console.h"

void ShowErrorWindowM(const char* message) {
    ErrorConsole.Output("%s\n", message ? message : "");
}
