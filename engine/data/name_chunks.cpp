// "VARI" and "FUNC": the names the bytecode uses, resolved to ids and written
// into the bytecode through their occurrence chains.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engine/builtins/game_end.h"
#include "engine/data/code_chunks.h"
#include "engine/data/data_view.h"
#include "engine/data/game_header.h"
#include "engine/data/loader_hooks.h"
#include "engine/data/occurrence_chain.h"
#include "engine/runtime/console.h"
#include "engine/script/error_report.h"
#include "engine/script/runtime_error.h"

namespace {

int32_t g_globalCount = 0;
int32_t g_instanceCount = 0;
int32_t g_localCount = 0;
size_t g_variData = 0;    // image offset of the last "VARI" body
int32_t g_variWords = 0;  // its length / 4

constexpr size_t kMinVariChunk = 32;
constexpr uint32_t kMaxVariableCount = 1000000;
constexpr int32_t kArgumentsId = 10000000;
constexpr int32_t kMaxSlot = INT32_MAX - 100000;
constexpr int32_t kScopeInstance = -1;
constexpr int32_t kScopeGlobal = -5;
constexpr int32_t kScopeBuiltin = -6;

// A name that cannot be resolved ends the game: the launched game, or the
// process. Tests record the error instead and the load reports failure.
void FatalLoadError(const char* text) {
    ShowErrorMessage(text, true);
    if (RuntimeError_GetPolicy() == RuntimeErrorPolicy::Record) return;
    if (LaunchedGameFlag) {
        game_end_direct();
        return;
    }
    std::exit(1);
}

bool LoadNewVariables(CDataView& v) {
    const size_t base = v.ChunkBegin(), end = v.ChunkEnd();
    g_globalCount = g_instanceCount = g_localCount = 0;
    if (!v.CheckInChunk(base, 12, "variable counts")) return false;
    const uint32_t globals = v.U32(base, "global count");
    uint32_t instances = v.U32(base + 4, "instance count");
    const uint32_t locals = v.U32(base + 8, "local count");
    if (instances == 0) instances = 2;
    // The counts size the name registries: a count past any real game is a
    // damaged header, not a big game.
    if (globals > kMaxVariableCount || instances > kMaxVariableCount || locals > kMaxVariableCount)
        return v.Fail("variable counts", "counts %u/%u/%u are out of range", globals, instances,
                      locals);
    g_globalCount = static_cast<int32_t>(globals);
    g_instanceCount = static_cast<int32_t>(instances);
    g_localCount = static_cast<int32_t>(locals);
    Loader_InitVariableNames(g_globalCount, g_instanceCount, g_localCount);
    DebugConsole.Output("got %d global variables\n", g_globalCount);
    DebugConsole.Output("got %d instance variables\n", g_instanceCount);
    DebugConsole.Output("got %d local variables\n", g_localCount);
    Loader_AddVariableName("arguments", kScopeInstance, kArgumentsId);

    for (size_t at = base + 12; end - at >= 20; at += 20) {
        const uint32_t nameAt = v.U32(at, "variable name");
        if (nameAt == 0) break;
        const char* name = v.String(nameAt, "variable name");
        const int32_t scope = v.I32(at + 4, "variable scope");
        const int32_t slot = v.I32(at + 8, "variable id");
        const int32_t count = v.I32(at + 12, "occurrence count");
        const uint32_t first = v.U32(at + 16, "first occurrence");
        if (v.Failed()) return false;
        if (scope == kScopeGlobal && (slot < 0 || slot >= g_globalCount))
            return v.Fail("variable id", "global %s has slot %d outside 0..%d", name, slot,
                          g_globalCount - 1);
        // Every other scope's id is 100000 + slot, which must stay an id.
        if (scope != kScopeBuiltin && (slot < 0 || slot > kMaxSlot))
            return v.Fail("variable id", "variable %s has slot %d", name, slot);
        int32_t id;
        if (scope == kScopeBuiltin) {
            id = std::strcmp(name, "arguments") == 0
                     ? Loader_AddVariableName("arguments", kScopeInstance, kArgumentsId)
                     : Loader_AddVariableName(name, kScopeBuiltin, kScopeBuiltin);
        } else {
            id = Loader_AddVariableName(name, scope, slot);
        }
        if (id < 0) {
            RuntimeError("Error on load\nUnable to find variable %s\n", name);
            return false;
        }
        if (!Occurrence_PatchChain(v, count, first, id, ChainRule::Variable28,
                                   "variable occurrence"))
            return false;
    }
    return true;
}

bool LoadOldVariables(CDataView& v) {
    g_globalCount = g_instanceCount = g_localCount = 0;
    const size_t end = v.ChunkEnd();
    for (size_t at = v.ChunkBegin(); end - at >= 12; at += 12) {
        const uint32_t nameAt = v.U32(at, "variable name");
        if (nameAt == 0) break;
        const char* name = v.String(nameAt, "variable name");
        const int32_t count = v.I32(at + 4, "occurrence count");
        const uint32_t first = v.U32(at + 8, "first occurrence");
        if (v.Failed()) return false;
        const int32_t id = Loader_BindVariableName(name);
        if (id < 0) {
            char text[1024];
            std::snprintf(text, sizeof text, "Error on load\nUnable to find variable %s\n", name);
            FatalLoadError(text);
            return false;
        }
        if (!Occurrence_PatchChain(v, count, first, id, ChainRule::Variable29,
                                   "variable occurrence"))
            return false;
    }
    return true;
}

bool LoadFunctionRecord(CDataView& v, size_t at) {
    const char* name = v.String(v.U32(at, "function name"), "function name");
    const int32_t count = v.I32(at + 4, "occurrence count");
    const uint32_t first = v.U32(at + 8, "first occurrence");
    if (v.Failed()) return false;
    if (!name) return v.Fail("function name", "record at %zu has no name", at);
    const int32_t index = Loader_FindBuiltinFunction(name);
    if (index < 0) {
        char text[1024];
        std::snprintf(text, sizeof text, "Error on load\nUnable to find function %s\n", name);
        FatalLoadError(text);
        return false;
    }
    return Occurrence_PatchChain(v, count, first, index, ChainRule::Function,
                                 "function occurrence");
}

// The code-locals table: count, then per record {local count n, code name,
// n x {index, local name}}; every field inside the chunk.
bool CheckLocalsTable(CDataView& v, size_t at) {
    const size_t end = v.ChunkEnd();
    if (!v.CheckInChunk(at, 4, "code locals count")) return false;
    const int32_t records = v.I32(at, "code locals count");
    if (records < 0 || static_cast<uint64_t>(records) > (end - at - 4) / 8)
        return v.Fail("code locals count", "count %d does not fit in the chunk", records);
    at += 4;
    for (int32_t r = 0; r < records; ++r) {
        if (!v.CheckInChunk(at, 8, "code locals record")) return false;
        const uint32_t n = v.U32(at, "code local count");
        v.String(v.U32(at + 4, "code name"), "code name");
        at += 8;
        if (!v.CheckList(at, n, 8, "code locals")) return false;
        for (uint32_t k = 0; k < n; ++k)
            v.String(v.U32(at + 8 * size_t{k} + 4, "local name"), "local name");
        if (v.Failed()) return false;
        at += 8 * size_t{n};
    }
    return true;
}

}  // namespace

bool VARI_Load(CDataView& v) {
    DebugConsole.Output("VARI_Load()\n");
    if (v.ChunkEnd() - v.ChunkBegin() < kMinVariChunk) return true;  // ignored, counts kept
    g_variData = v.ChunkBegin();
    g_variWords = static_cast<int32_t>((v.ChunkEnd() - v.ChunkBegin()) / 4);
    return Header_BytecodeFormat() ? LoadNewVariables(v) : LoadOldVariables(v);
}

bool FuncChunk_Load(CDataView& v) {
    const size_t base = v.ChunkBegin(), end = v.ChunkEnd();
    if (!Header_BytecodeFormat()) {
        for (size_t at = base; end - at >= 12; at += 12)
            if (!LoadFunctionRecord(v, at)) return false;
        return true;
    }
    const uint32_t count = v.ListCount(base, 12, "function count");
    if (v.Failed()) return false;
    for (uint32_t i = 0; i < count; ++i)
        if (!LoadFunctionRecord(v, base + 4 + 12 * size_t{i})) return false;
    const size_t table = base + 4 + 12 * size_t{count};
    if (table == end) return true;  // no code-locals table
    if (!CheckLocalsTable(v, table)) return false;
    Loader_LoadScriptLocalNames(v, table);
    return true;
}

int32_t Vari_GlobalCount() {
    return g_globalCount;
}
int32_t Vari_InstanceCount() {
    return g_instanceCount;
}
int32_t Vari_LocalCount() {
    return g_localCount;
}

void Vari_SetCounts(int32_t globals, int32_t instances) {
    g_globalCount = globals;
    g_instanceCount = instances;
}

size_t Vari_DataOffset() {
    return g_variData;
}
int32_t Vari_WordCount() {
    return g_variWords;
}

void VariCounts_Reset() {
    g_globalCount = g_instanceCount = g_localCount = 0;
    g_variData = 0;
    g_variWords = 0;
}
