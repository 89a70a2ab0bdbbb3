// "VARI" and "FUNC": the names the bytecode uses, resolved to ids and written
// into the bytecode through their occurrence chains.
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "engine/data/code_chunks.h"
#include "engine/data/game_header.h"
#include "engine/data/occurrence_chain.h"
#include "engine/runtime/console.h"
#include "engine/runtime/data_view.h"
#include "engine/runtime/header_flags.h"
#include "engine/runtime/runtime_error.h"
#include "engine/script/builtin_functions.h"
#include "engine/script/error_report.h"
#include "engine/script/variable_names.h"

namespace {

// The variable counts of the last "VARI" (or those the compiled game set)
// and where that chunk lies.
struct VariableChunkState {
    int32_t globalCount = 0;
    int32_t instanceCount = 0;
    int32_t localCount = 0;
    size_t dataOffset = 0;  // image offset of the last "VARI" body
    int32_t wordCount = 0;  // its length / 4
};
VariableChunkState g_vari;

// Enough for the three counts and one record of the bytecode layout, 12 + 20 bytes.
constexpr size_t kMinVariChunk = 32;
constexpr uint32_t kMaxVariableCount = 1000000;
// Used both when "arguments" is registered up front and when a record names it, so the two agree
// on one id.
constexpr int32_t kArgumentsId = 10000000;
// The highest slot whose id, base plus slot, still fits an int32; with a base of 100000 that is
// 2147383647.
constexpr int32_t kMaxSlot = INT32_MAX - VARIABLE_ID_USER_BASE;

// A name that cannot be resolved ends the game: the launched game, or the
// process. Tests record the error instead and the load reports failure.
void FatalLoadError(const char* text) {
    ShowErrorMessage(text, true);
    RuntimeError_EndGame();
}

// Reads three counts, sizes the name registries by them, then takes 20-byte records of name,
// scope, slot, occurrence count and first occurrence. Each name gets an id, which is written into
// the bytecode along its chain. A failure part way leaves the earlier records registered and
// patched.
bool LoadNewVariables(CDataView& v) {
    const size_t base = v.ChunkBegin(), end = v.ChunkEnd();
    // Cleared first, so a chunk rejected for its counts leaves zeros and not the numbers of the
    // previous game.
    g_vari.globalCount = g_vari.instanceCount = g_vari.localCount = 0;
    if (!v.CheckInChunk(base, 12, "variable counts")) return false;
    const uint32_t globals = v.U32(base, "global count");
    uint32_t instances = v.U32(base + 4, "instance count");
    const uint32_t locals = v.U32(base + 8, "local count");
    // A count of zero is raised to 2 before the range check and before the registries are sized.
    if (instances == 0) instances = 2;
    // The counts size the name registries: a count past any real game is a
    // damaged header, not a big game.
    if (globals > kMaxVariableCount || instances > kMaxVariableCount || locals > kMaxVariableCount)
        return v.Fail("variable counts", "counts %u/%u/%u are out of range", globals, instances,
                      locals);
    g_vari.globalCount = static_cast<int32_t>(globals);
    g_vari.instanceCount = static_cast<int32_t>(instances);
    g_vari.localCount = static_cast<int32_t>(locals);
    // Has to precede the AddVariableName calls, which fill the registries set up here.
    InitVariableNames(g_vari.globalCount, g_vari.instanceCount, g_vari.localCount);
    DebugConsole.Output("got %d global variables\n", g_vari.globalCount);
    DebugConsole.Output("got %d instance variables\n", g_vari.instanceCount);
    DebugConsole.Output("got %d local variables\n", g_vari.localCount);
    AddVariableName("arguments", VARIABLE_SCOPE_INSTANCE, kArgumentsId);

    // at never passes end, since 12 bytes were checked above and each step uses 20 that are known
    // to be left; the unsigned subtraction can't wrap. With 57 bytes remaining, two records are
    // read and the last 17 bytes ignored. A zero name offset ends the list early.
    for (size_t at = base + 12; end - at >= 20; at += 20) {
        const uint32_t nameAt = v.U32(at, "variable name");
        if (nameAt == 0) break;
        const char* name = v.String(nameAt, "variable name");
        const int32_t scope = v.I32(at + 4, "variable scope");
        const int32_t slot = v.I32(at + 8, "variable id");
        const int32_t count = v.I32(at + 12, "occurrence count");
        const uint32_t first = v.U32(at + 16, "first occurrence");
        // Tested before the name is compared or printed and before the numbers are used, as a
        // failed read gives no usable value.
        if (v.Failed()) return false;
        // Globals are held to the declared count: with 5 globals, slots 0 to 4 pass and 5 fails
        // the load.
        if (scope == VARIABLE_SCOPE_GLOBAL && (slot < 0 || slot >= g_vari.globalCount))
            return v.Fail("variable id", "global %s has slot %d outside 0..%d", name, slot,
                          g_vari.globalCount - 1);
        // Every other scope's id is 100000 + slot, which must stay an id.
        if (scope != VARIABLE_SCOPE_ANY && (slot < 0 || slot > kMaxSlot))
            return v.Fail("variable id", "variable %s has slot %d", name, slot);
        int32_t id;
        // For this scope the slot in the record is ignored and the name alone decides. "arguments"
        // is the exception and goes to the instance scope under its fixed id.
        if (scope == VARIABLE_SCOPE_ANY) {
            id = std::strcmp(name, "arguments") == 0
                     ? AddVariableName("arguments", VARIABLE_SCOPE_INSTANCE, kArgumentsId)
                     : AddVariableName(name, VARIABLE_SCOPE_ANY, VARIABLE_SCOPE_ANY);
        } else {
            id = AddVariableName(name, scope, slot);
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

// This layout has no counts, scopes or slots, just 12-byte records of name, occurrence count and
// first occurrence from the chunk's start. The id comes from binding the name, and a name that
// can't be bound ends the load.
bool LoadOldVariables(CDataView& v) {
    g_vari.globalCount = g_vari.instanceCount = g_vari.localCount = 0;
    const size_t end = v.ChunkEnd();
    for (size_t at = v.ChunkBegin(); end - at >= 12; at += 12) {
        const uint32_t nameAt = v.U32(at, "variable name");
        if (nameAt == 0) break;
        const char* name = v.String(nameAt, "variable name");
        const int32_t count = v.I32(at + 4, "occurrence count");
        const uint32_t first = v.U32(at + 8, "first occurrence");
        if (v.Failed()) return false;
        const int32_t id = BindVariableName(name);
        if (id < 0) {
            char text[1024];
            // snprintf cuts an overlong name to fit the buffer and still ends it with a zero.
            std::snprintf(text, sizeof text, "Error on load\nUnable to find variable %s\n", name);
            FatalLoadError(text);
            // Reached when ending the game returns, so the failure still has to be passed up.
            return false;
        }
        if (!Occurrence_PatchChain(v, count, first, id, ChainRule::Variable29,
                                   "variable occurrence"))
            return false;
    }
    return true;
}

// Shared by both layouts of the function chunk. The name is looked up among the built-in
// functions, and the index found there is what gets written into the bytecode along the chain.
bool LoadFunctionRecord(CDataView& v, size_t at) {
    const char* name = v.String(v.U32(at, "function name"), "function name");
    const int32_t count = v.I32(at + 4, "occurrence count");
    const uint32_t first = v.U32(at + 8, "first occurrence");
    if (v.Failed()) return false;
    // A null name is turned into a view failure here, before it could reach the lookup or the
    // message.
    if (!name) return v.Fail("function name", "record at %zu has no name", at);
    int32_t index = -1;
    if (!FindBuiltinFunction(name, &index)) {
        char text[1024];
        std::snprintf(text, sizeof text, "Error on load\nUnable to find function %s\n", name);
        FatalLoadError(text);
        return false;
    }
    return Occurrence_PatchChain(v, count, first, index, ChainRule::Function,
                                 "function occurrence");
}

}  // namespace

bool VARI_Load(CDataView& v) {
    DebugConsole.Output("VARI_Load()\n");
    if (v.ChunkEnd() - v.ChunkBegin() < kMinVariChunk) return true;  // ignored, counts kept
    g_vari.dataOffset = v.ChunkBegin();
    // Rounds down, so a 50-byte chunk counts as 12 words.
    g_vari.wordCount = static_cast<int32_t>((v.ChunkEnd() - v.ChunkBegin()) / 4);
    return Header_IsBytecodeFormat() ? LoadNewVariables(v) : LoadOldVariables(v);
}

bool FuncChunk_Load(CDataView& v) {
    const size_t base = v.ChunkBegin(), end = v.ChunkEnd();
    if (!Header_IsBytecodeFormat()) {
        // The old layout has no count word; records run to the chunk's end, and a rest shorter
        // than 12 bytes is ignored.
        for (size_t at = base; end - at >= 12; at += 12)
            if (!LoadFunctionRecord(v, at)) return false;
        return true;
    }
    const uint32_t count = v.ListCount(base, 12, "function count");
    if (v.Failed()) return false;
    for (uint32_t i = 0; i < count; ++i)
        if (!LoadFunctionRecord(v, base + 4 + 12 * size_t{i})) return false;
    // The locals table starts right after the records: with 3 functions that is base + 4 + 36 =
    // base + 40. The size_t arithmetic keeps a large count from overflowing 32 bits.
    const size_t table = base + 4 + 12 * size_t{count};
    if (table == end) return true;  // no code-locals table
    return LoadScriptLocalNames(v, table);
}

int32_t Vari_GlobalCount() {
    return g_vari.globalCount;
}
int32_t Vari_InstanceCount() {
    return g_vari.instanceCount;
}
int32_t Vari_LocalCount() {
    return g_vari.localCount;
}

// Leaves the local count and the chunk's position alone. A later VARI_Load of a chunk that is long
// enough replaces these counts.
void Vari_SetCounts(int32_t globals, int32_t instances) {
    g_vari.globalCount = globals;
    g_vari.instanceCount = instances;
}

size_t Vari_DataOffset() {
    return g_vari.dataOffset;
}
int32_t Vari_WordCount() {
    return g_vari.wordCount;
}

// Resets just the numbers kept here; names already registered are not touched.
void VariCounts_Reset() {
    g_vari.globalCount = g_vari.instanceCount = g_vari.localCount = 0;
    g_vari.dataOffset = 0;
    g_vari.wordCount = 0;
}
