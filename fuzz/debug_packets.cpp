// Fuzz target: hostile bytes through the remote debugger's packet reader and
// request handling, with no socket: the input is a stream of requests as a
// tool would send them after its login. Requests are handled in turn until
// the stream ends, a header is refused (the server would close the
// connection there) or a request is incomplete. A little game state is there
// for the requests to reach: an instance with a variable and an array, a
// global, a ds list, map and grid, and a buffer; watches run under the
// machine's step limit and value writes change that state.
#include <cstddef>
#include <cstdint>
#include <string>

#include "app/engine_modules.h"
#include "engine/net/debug_protocol.h"
#include "engine/net/debug_requests.h"
#include "engine/net/debugger_hooks.h"
#include "engine/runtime/console.h"
#include "engine/runtime/instance.h"
#include "engine/runtime/runtime_error.h"
#include "engine/script/error_report.h"
#include "engine/script/global_object.h"
#include "engine/script/variable_access.h"
#include "engine/script/variable_names.h"
#include "engine/script/vm/vm_frame.h"
#include "engine/support/buffer_table.h"
#include "engine/support/ds_grid.h"
#include "engine/support/ds_handles.h"
#include "engine/support/ds_list.h"
#include "engine/support/ds_map.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    Engine_InstallHooks();
    RuntimeError_SetPolicy(RuntimeErrorPolicy::Record);
    Console_SetSilent(true);
    Error_SetDialogsOn(false);
    // Watches that loop stop here instead of at the debugger's own bound.
    VMState.stepLimit = 5000;
    return 0;
}

namespace {

// The state the seeds name: instance 100000 (variable 100000, array
// 100001), global 100000, list, map and grid 0, buffer 0.
void MakeState(CInstance* instance) {
    InitVariableNames(4, 4, 0);
    AddVariableName("hp", VARIABLE_SCOPE_INSTANCE, 0);
    AddVariableName("loot", VARIABLE_SCOPE_INSTANCE, 1);
    AddVariableName("score", VARIABLE_SCOPE_GLOBAL, 0);
    GlobalObject_Create(4);
    InstanceIdMap().Insert(instance->i_id, instance);
    const RValue hp = RValue::Real(3);
    SetVariableById(instance, 100000, 0x80000000u, &hp);
    SetVariableById(instance, 100001, 32000 + 2, &hp);
    SetGlobalVariable(100000, 0x80000000u, &hp);
    auto* list = new CDS_List();
    list->Add(&hp);
    Ds.lists.Store(list);
    auto* map = new CDS_Map();
    DsMapAddKeyValue(map, "k", "v", 0);
    Ds.maps.Store(map);
    DS_CreateGrid(2, 2);
    CreateBuffer(16, 0, 1);
}

void FreeState(CInstance* instance) {
    InstanceIdMap().Delete(instance->i_id);
    GlobalObject_Release();
    DS_FreeAll();
    FreeAllBuffers();
    Variable_FreeAll();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Debug_Reset();
    CInstance instance(1.0f, 2.0f, 100000, 0, false);
    MakeState(&instance);
    CDebugWriter reply;
    for (size_t at = 0; at < size;) {
        CDebugRequestHeader header;
        std::string error;
        if (Debug_ReadRequestHeader(data + at, size - at, &header, &error) !=
            DebugHeaderResult::Complete)
            break;
        if (Debug_HandleRequest(data + at, header.size, &reply)) {
            // A reply is framed: its size word is the bytes written.
            if (reply.Size() < 8 || reply.Data()[4] + (reply.Data()[5] << 8) +
                                            (reply.Data()[6] << 16) +
                                            (static_cast<size_t>(reply.Data()[7]) << 24) !=
                                        reply.Size())
                __builtin_trap();
        }
        at += header.size;
    }
    FreeState(&instance);
    Debug_Reset();
    RuntimeError_ClearRecorded();
    Error_Reset();
    return 0;
}
