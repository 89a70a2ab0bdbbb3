// The DS family's registration, ds_set_precision, ds_exists and the list
// lookup of the query built-ins.
#include "engine/builtins/ds/ds_builtin_parts.h"
#include "engine/builtins/ds/ds_builtins.h"
#include "engine/support/ds_list.h"

namespace {

// Registers the DS built-ins with the script engine and answers the two questions that belong to
// no single kind of structure: the comparison precision setting and whether a handle is live.
// Engine code that fills a list goes through the lookup at the end.
DS_BUILTIN(F_DsSetPrecision) {
    SetDsPrecision(GetArgReal(args, 0));
}

// No message: a wrong kind or a free handle simply does not exist.
DS_BUILTIN(F_DsExists) {
    DsLock lock;
    const int32_t handle = GetArgInt32(args, 0);
    bool exists = false;
    // Each kind has its own table, so the same number may be live as a list and free as a map; an
    // unknown kind answers 0.
    switch (GetArgInt32(args, 1)) {
        case DS_TYPE_MAP:
            exists = Ds.maps.Get(handle) != nullptr;
            break;
        case DS_TYPE_LIST:
            exists = Ds.lists.Get(handle) != nullptr;
            break;
        case DS_TYPE_STACK:
            exists = Ds.stacks.Get(handle) != nullptr;
            break;
        case DS_TYPE_QUEUE:
            exists = Ds.queues.Get(handle) != nullptr;
            break;
        case DS_TYPE_GRID:
            exists = Ds.grids.Get(handle) != nullptr;
            break;
        case DS_TYPE_PRIORITY:
            exists = Ds.priorities.Get(handle) != nullptr;
            break;
        default:
            break;
    }
    DsSetReal(result, exists ? 1.0 : 0.0);
}

}  // namespace

void RegisterDataStructureFunctions() {
    AddBuiltinFunction("ds_set_precision", F_DsSetPrecision, 1, true);
    AddBuiltinFunction("ds_exists", F_DsExists, 2, true);
    RegisterDsStackQueueFunctions();
    RegisterDsListFunctions();
    RegisterDsMapFunctions();
    RegisterDsPriorityFunctions();
    RegisterDsGridFunctions();
}

// Gives the table's own list, not a copy, so filling it changes what scripts see. Callers must
// test for null.
CDS_List* DS_GetList(int32_t handle) {
    CDS_List* list = Ds.lists.Get(handle);
    if (!list) DsMissing();
    return list;
}
