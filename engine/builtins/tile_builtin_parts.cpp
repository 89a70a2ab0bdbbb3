// Argument checks and lookups shared by the tile map and tile element
// built-ins.
#include <string>

#include "engine/builtins/tile_builtin_parts.h"
#include "engine/room/layers.h"
#include "engine/runtime/console.h"
#include "engine/script/builtin_args.h"
#include "engine/script/error_report.h"

// Shared checks for the tile built-ins: the count checks report a mismatch and return false,
// leaving the caller to stop, while the lookups return null without reporting anything.
bool TileArgCount(int argc, int wanted, const char* text) {
    if (argc == wanted) return true;
    ShowErrorMessage(text, false);
    return false;
}

bool TileArgCountOf(int argc, int wanted, const char* name) {
    if (argc == wanted) return true;
    // The temporary string lives until the call ends, so the text must not be kept beyond it.
    ShowErrorMessage((std::string(name) + "() - wrong number of arguments").c_str(), false);
    return false;
}

CLayer* TileLayerArg(CRoom* room, RValue* args, int n) {
    if (!room) return nullptr;
    if (args[n].Kind() == VALUE_STRING) return Layer_FindByName(room, GetArgString(args, n));
    return Layer_FindById(room, GetArgInt32(args, n));
}

CLayerElementBase* TileElementArg(CRoom* room, RValue* args, int n, int32_t type,
                                  CLayer** layerOut) {
    // Cleared first so that each failure path leaves the caller a null layer, not a stale one.
    if (layerOut) *layerOut = nullptr;
    if (!room) return nullptr;
    CLayer* layer = nullptr;
    CLayerElementBase* e = Layer_FindElement(room, GetArgInt32(args, n), &layer);
    if (!e || e->m_type != type) return nullptr;
    if (layerOut) *layerOut = layer;
    return e;
}

void TileConsoleLine(const char* name, const char* what) {
    DebugConsole.Output("%s() - %s\n", name, what);
}
