#include "engine/script/compiled_link.h"

namespace {
CompiledGameLink* g_currentLink = nullptr;
}

CompiledGameLink* CompiledGame_CurrentLink() { return g_currentLink; }

void CompiledGame_SetCurrentLink(CompiledGameLink* link) { g_currentLink = link; }

const CompiledScriptEntry* CompiledGame_Entry(int32_t codeIndex) {
    if (!g_currentLink || !g_currentLink->compiledFunctions) return nullptr;
    if (codeIndex < 0 || codeIndex >= g_currentLink->compiledFunctionCount) return nullptr;
    return &g_currentLink->compiledFunctions[codeIndex];
}
