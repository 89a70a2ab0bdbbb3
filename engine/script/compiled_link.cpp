// The kept link record and the binding of the compiled game's name records.
#include "engine/script/compiled_link.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "engine/runtime/console.h"
#include "engine/runtime/string_values.h"
#include "engine/script/builtin_functions.h"
#include "engine/script/builtin_variables.h"
#include "engine/script/global_object.h"
#include "engine/script/stack_trace.h"
#include "engine/script/variable_names.h"

namespace {
// The kept link record, the code count it gave, and the names of the built-ins
// its calls could not bind, each listed once.
struct CompiledLinkState {
    CompiledGameLink* current = nullptr;
    int32_t codeCount = 0;
    std::vector<std::string> unbound;
};
CompiledLinkState g_link;
}  // namespace

CompiledGameLink* CompiledGame_CurrentLink() {
    return g_link.current;
}

void CompiledGame_SetCurrentLink(CompiledGameLink* link) {
    g_link.current = link;
}

const CompiledScriptEntry* CompiledGame_Entry(int32_t codeIndex) {
    if (!g_link.current || !g_link.current->compiledFunctions) return nullptr;
    if (codeIndex < 0 || codeIndex >= g_link.current->compiledFunctionCount) return nullptr;
    return &g_link.current->compiledFunctions[codeIndex];
}

int32_t CompiledGame_FunctionCount() {
    return g_link.current ? g_link.current->compiledFunctionCount : 0;
}

std::string CompiledGame_OutOfStepText(int32_t codeIndex) {
    char text[200];
    std::snprintf(text, sizeof text,
                  "code index %d has no compiled function (the compiled game has %d); the data "
                  "file and the compiled game are out of step",
                  codeIndex, CompiledGame_FunctionCount());
    return text;
}

void CompiledGame_ReceiveLink(CompiledGameLink* link) {
    g_link.current = link;
    StackTrace_SetTopAddress(link ? link->stackTraceTop : nullptr);
    if (link) g_link.codeCount = link->compiledFunctionCount;
}

int32_t Code_GetCount() {
    return g_link.codeCount;
}

void Code_SetCount(int32_t count) {
    g_link.codeCount = count;
}

void CompiledGame_BindFirstPass(CompiledGameLink* link, int32_t* globalCount,
                                int32_t* instanceCount) {
    if (!link) return;
    if (!g_pGlobal && link->globalVariableCount > 0) *globalCount = link->globalVariableCount;
    if (link->instanceVariableCount > 0) *instanceCount = link->instanceVariableCount;
    InitVariableNames(*globalCount, *instanceCount);

    CompiledVariableRef** refs = link->variableRefs;
    if (!refs) return;
    for (int32_t i = 0; i < *instanceCount && refs[i]; ++i) {
        AddVariableName(refs[i]->name, VARIABLE_SCOPE_INSTANCE, i);
    }
    // The global array is empty here, so name i lands in slot i.
    for (int32_t i = 0; i < *globalCount && refs[i]; ++i) Variable_AddGlobalName(refs[i]->name);
    for (CompiledVariableRef** r = refs; *r; ++r) {
        if ((*r)->id == -1) (*r)->id = FindBuiltinVariable((*r)->name);
    }
}

void CompiledGame_BindSecondPass(CompiledGameLink* link) {
    g_link.unbound.clear();
    if (!link) return;
    if (link->variableRefs) {
        for (CompiledVariableRef** r = link->variableRefs; *r; ++r) {
            (*r)->id = BindVariableName((*r)->name);
        }
    }
    if (!link->functionRefs) return;
    for (CompiledFunctionRef** r = link->functionRefs; *r; ++r) {
        int32_t index = -1;
        FindBuiltinFunction((*r)->name, &index);
        (*r)->index = index;
        if (index >= 0) continue;
        const char* name = (*r)->name ? (*r)->name : "";
        bool listed = false;
        for (const std::string& u : g_link.unbound) listed = listed || u == name;
        if (listed) continue;
        g_link.unbound.emplace_back(name);
        ReleaseConsole.Output("Compiled game calls built-in %s, which is not available\n", name);
    }
}

int32_t CompiledGame_UnboundBuiltinCount() {
    return static_cast<int32_t>(g_link.unbound.size());
}

const char* CompiledGame_UnboundBuiltin(int32_t i) {
    return (i >= 0 && i < CompiledGame_UnboundBuiltinCount())
               ? g_link.unbound[static_cast<size_t>(i)].c_str()
               : nullptr;
}
