// Argument checks and lookups shared by the tile map and tile element
// built-ins.
#include <string>

#include "engine/builtins/layer/tile_builtin_parts.h"
#include "engine/runtime/console.h"
#include "engine/script/error_report.h"

bool TileArgCount(int argc, int wanted, const char* text) {
    if (argc == wanted) return true;
    ShowErrorMessage(text, false);
    return false;
}

void TileConsoleLine(const char* name, const char* what) {
    DebugConsole.Output("%s() - %s\n", name, what);
}
