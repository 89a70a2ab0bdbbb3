// Built-in and script calls by index.
#include "engine/script/compiled_calls.h"

#include <cstdio>
#include <cstring>

#include "engine/runtime/memory_manager.h"
#include "engine/runtime/runtime_error.h"
#include "engine/script/builtin_args.h"
#include "engine/script/builtin_functions.h"
#include "engine/script/scripts.h"

namespace {

// Arguments copied without a heap block up to this count.
constexpr int kInlineArguments = 16;

void ClearResult(RValue* result) {
    if (result->OwnsMemory()) result->Free();
    result->SetCleared();
}

}  // namespace

bool Builtin_IndexValid(int32_t index) {
    return index >= 0 && index < BuiltinFunctionCount();
}

void Builtin_NotAvailable(const char* name, RValue* result) {
    if (result) ClearResult(result);
    RuntimeError("built-in %s is not available", name ? name : "");
}

RValue* CallBuiltinByIndex(CInstance* self, CInstance* other, RValue* result, int argc, int index,
                           RValue** args) {
    const BuiltinFunctionEntry* entry = GetBuiltinFunctionEntry(index);
    if (!entry) {
        char name[32];
        std::snprintf(name, sizeof name, "index %d", index);
        Builtin_NotAvailable(name, result);
        return result;
    }
    if (argc < 0) argc = 0;

    // Bitwise copies: the built-in borrows what the caller's values own.
    alignas(RValue) unsigned char inlineArgs[sizeof(RValue) * kInlineArguments];
    void* storage = inlineArgs;
    if (argc > kInlineArguments) {
        storage = MemoryManager::Alloc(sizeof(RValue) * static_cast<size_t>(argc), __FILE__,
                                       __LINE__, false);
    }
    auto* copies = static_cast<RValue*>(storage);
    for (int i = 0; i < argc; ++i)
        std::memcpy(static_cast<void*>(&copies[i]), args[i], sizeof(RValue));

    // The result starts undefined, but what it held is released only after
    // the call: compiled code may name one value record both as the result
    // and as an argument (a nested call through one result record), and the
    // argument copies borrow that content.
    RValue previous;
    std::memcpy(static_cast<void*>(&previous), result, sizeof(RValue));
    result->SetCleared();
    if (previous.Kind() == VALUE_ARRAY && previous.pArray && previous.pArray->m_Owner == result) {
        previous.pArray->m_Owner = nullptr;
    }
    const BuiltinFunctionEntry* saved = BuiltinFunctions.current;
    BuiltinFunctions.current = entry;
    {
        BuiltinTextScope texts;
        entry->function(*result, self, other, argc, copies);
    }
    BuiltinFunctions.current = saved;

    if (storage != inlineArgs) MemoryManager::Free(storage);
    return result;
}

RValue* CallScriptByIndex(CInstance* self, CInstance* other, RValue* result, int argc,
                          int scriptIndex, RValue** args) {
    result->ReleaseAndClear();
    result->kind = VALUE_REAL;
    const CScript* script = Script_Get(scriptIndex);
    if (!script || script->m_CodeIndex < 0) return result;
    const CompiledScriptEntry* entry =
        script->m_pCompiled ? script->m_pCompiled : CompiledGame_Entry(script->m_CodeIndex);
    if (!entry || !entry->script) {
        RuntimeError("Script %s has no compiled function", Script_GetName(scriptIndex));
        return result;
    }
    entry->script(self, other, result, argc, args);
    return result;
}
