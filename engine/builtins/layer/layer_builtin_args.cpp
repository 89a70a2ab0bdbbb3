// Argument checks and lookups shared by the layer family's built-ins.
#include "engine/builtins/layer/layer_builtin_args.h"

#include <strings.h>

#include <string>

#include "engine/room/run_rooms.h"
#include "engine/runtime/ref_array.h"
#include "engine/script/builtin_args.h"
#include "engine/script/error_report.h"

// The match is exact, so a built-in with optional arguments has to test argc itself. Callers store
// their failure result before this call, because they return as soon as it says false.
bool LayerArgCountIs(int argc, int wanted, const char* name) {
    if (argc == wanted) return true;
    ShowErrorMessage((std::string(name) + "() - wrong number of arguments").c_str(), false);
    return false;
}

CLayer* LayerArg(CRoom* room, RValue* args, int n) {
    if (!room) return nullptr;
    // A string is not tried as a number: "12" looks for a layer with that name, not for id 12.
    if (args[n].Kind() == VALUE_STRING) return Layer_FindByName(room, GetArgString(args, n));
    return Layer_FindById(room, GetArgInt32(args, n));
}

CLayerElementBase* LayerElementArg(CRoom* room, RValue* args, int32_t type, int n,
                                   CLayer** layerOut) {
    // Cleared before the first return, so a failed lookup cannot leave the caller with an old
    // layer.
    if (layerOut) *layerOut = nullptr;
    if (!room) return nullptr;
    CLayer* layer = nullptr;
    CLayerElementBase* e = Layer_FindElement(room, GetArgInt32(args, n), &layer);
    if (!e || e->m_type != type) return nullptr;
    if (layerOut) *layerOut = layer;
    return e;
}

const CLayerElementBase* LayerNewestWithId(const CLayer* layer, int32_t id) {
    // Walking back from m_last makes the newest element win when several share an id.
    for (const CLayerElementBase* e = layer ? layer->m_last : nullptr; e; e = e->m_prev) {
        if (e->m_id == id) return e;
    }
    return nullptr;
}

const CLayerElementBase* LayerNewestNamed(const CLayer* layer, const char* name) {
    if (!name) return nullptr;
    for (const CLayerElementBase* e = layer ? layer->m_last : nullptr; e; e = e->m_prev) {
        if (e->m_name && strcasecmp(e->m_name, name) == 0) return e;
    }
    return nullptr;
}

bool LayerRoomIsRunning(const CRoom* room) {
    // The null test matters when no room is current, as two null pointers would compare equal.
    return room && room == RunRooms.current;
}

void LayerRealArrayResult(RValue& result, const std::vector<double>& values) {
    // The old value is released before kind and pArray are overwritten, or its storage could no
    // longer be reached.
    result.Free();
    result.kind = VALUE_ARRAY;
    result.flags = 0;
    result.pArray = CreateArray(&result);
    for (size_t i = 0; i < values.size(); ++i) {
        const RValue v = RValue::Real(values[i]);
        SetArrayElement(&result, &v, static_cast<int32_t>(i));
    }
}
