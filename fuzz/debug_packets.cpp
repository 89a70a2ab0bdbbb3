// Fuzz target: hostile bytes through the remote debugger's packet reader and
// request handling, with no socket: the input is a stream of requests as a
// tool would send them after its login (the target logs the tool in first).
// Requests are handled in turn until the stream ends, a header is refused
// (the server would close the connection there) or a request is incomplete.
// A little game state is there for the requests to reach: an instance with a
// variable and an array, a global, a ds list, map and grid, and a buffer;
// watches run under the machine's step limit and value writes change that
// state. After each request the game runs a code of its own (code index 0,
// three source lines), so breakpoints and steps the requests set stop it in
// the machine's debug run; with no server to wait on, each stop goes on at
// once.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "app/engine_modules.h"
#include "engine/net/debug_protocol.h"
#include "engine/net/debug_requests.h"
#include "engine/net/debugger_hooks.h"
#include "engine/runtime/console.h"
#include "engine/runtime/instance.h"
#include "engine/runtime/runtime_error.h"
#include "engine/script/code.h"
#include "engine/script/error_report.h"
#include "engine/script/global_object.h"
#include "engine/script/variable_access.h"
#include "engine/script/variable_names.h"
#include "engine/script/vm/vm_buffer.h"
#include "engine/script/vm/vm_frame.h"
#include "engine/support/buffer_table.h"
#include "engine/support/ds_grid.h"
#include "engine/support/ds_handles.h"
#include "engine/support/ds_list.h"
#include "engine/support/ds_map.h"

namespace {

// hp += 1 (line 1), hp += 1 (line 2), return hp (line 3); lines start at
// bytes 0, 32 and 64.
constexpr uint32_t kPushHp[] = {0x4005FFFFu, 0xA0000000u | 100000u};
constexpr uint32_t kPushOne[] = {0x40000000u, 0x00000000u, 0x3FF00000u};
constexpr uint32_t kAdd = 0x0C500000u;  // add.d.v
constexpr uint32_t kPopHp[] = {0x4555FFFFu, 0xA0000000u | 100000u};
constexpr uint32_t kReturn = 0x1C050000u;  // return.v

// Made for each input, after the variable names its references name.
std::unique_ptr<CCode> MakeGameCode() {
    auto* code = new VMWriteBuffer();
    for (int line = 0; line < 2; ++line) {
        for (uint32_t w : kPushHp) code->WriteWord(w);
        for (uint32_t w : kPushOne) code->WriteWord(w);
        code->WriteWord(kAdd);
        for (uint32_t w : kPopHp) code->WriteWord(w);
    }
    for (uint32_t w : kPushHp) code->WriteWord(w);
    code->WriteWord(kReturn);
    auto* lines = new VMWriteBuffer();
    for (uint32_t entry : {0u, 0u, 32u, 2u, 64u, 4u}) lines->WriteWord(entry);
    auto game = std::make_unique<CCode>(0, 0);
    game->m_pName = "fuzz_game";
    game->m_pSource = "a\nb\nc\n";
    game->m_pVMBuffer = code;
    game->m_pVMDebug = lines;
    if (!VMPrepareCode(code)) __builtin_trap();
    return game;
}

}  // namespace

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
    const std::unique_ptr<CCode> game = MakeGameCode();
    Debug_SetConnected(true);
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
        RValue result;
        VMExecute(game.get(), &instance, &instance, &result, nullptr, 0, nullptr);
    }
    FreeState(&instance);
    Debug_Reset();
    RuntimeError_ClearRecorded();
    Error_Reset();
    return 0;
}
