// Built-in and script calls by index.
#include "engine/script/compiled_calls.h"

#include <cstdio>
#include <cstring>
#include <new>
#include <vector>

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

void Builtin_NotAvailable(const char* name, RValue* result) {
    if (result) ClearResult(result);
    RuntimeError("built-in %s is not available", name ? name : "");
}

void Builtin_ReplaceWithReal(RValue* result, double value) {
    *result = RValue::Real(value);
}

// The result's previous value is held aside while the entry runs on the
// cleared record, and released afterwards.
void Builtin_RunEntryOverValue(const BuiltinFunctionEntry* entry, CInstance* self, CInstance* other,
                               RValue* result, int argc, RValue* copies) {
    const RValueBits previous{result->v64, result->flags, result->kind};
    if (result->Kind() == VALUE_ARRAY && result->pArray && result->pArray->m_Owner == result)
        result->pArray->m_Owner = nullptr;
    result->SetCleared();
    Builtin_RunEntry(entry, self, other, result, argc, copies);
    RValue::DropCopy(previous);
}

namespace {

// The copies in a block of slots values: inline up to kInlineArguments.
class ArgumentBlock {
public:
    explicit ArgumentBlock(int slots) {
        if (slots > kInlineArguments)
            m_heap = MemoryManager::Alloc(sizeof(RValue) * static_cast<size_t>(slots), __FILE__,
                                          __LINE__, false);
    }
    ~ArgumentBlock() {
        if (m_heap) MemoryManager::Free(m_heap);
    }
    ArgumentBlock(const ArgumentBlock&) = delete;
    ArgumentBlock& operator=(const ArgumentBlock&) = delete;
    RValue* Values() { return static_cast<RValue*>(m_heap ? m_heap : m_inline); }

private:
    alignas(RValue) unsigned char m_inline[sizeof(RValue) * kInlineArguments];
    void* m_heap = nullptr;
};

// A fixed-count built-in reads its arguments by position without looking
// at the count: a call with fewer arguments gets undefined values up to the
// registered count, never memory past the caller's arguments.
int Slots(const BuiltinFunctionEntry* entry, int argc) {
    return entry->argumentCount > argc ? entry->argumentCount : argc;
}

}  // namespace

namespace {

// The arguments are copied first, so a result that is also an argument is
// read before it is written; the copies are released afterwards.
// False, touching nothing, for an unbound id.
bool CallExtension(int32_t id, RValue* result, int argc, RValue** args) {
    std::vector<RValue> copies;
    copies.reserve(argc > 0 ? argc : 0);
    for (int i = 0; i < argc; ++i) copies.push_back(*args[i]);
    RValue value;
    if (!BuiltinFunctions.callExtensionFunction(id, argc, copies.data(), &value)) return false;
    *result = value;
    return true;
}

}  // namespace

RValue* Builtin_CallByIndexSlow(CInstance* self, CInstance* other, RValue* result, int argc,
                                int index, RValue** args) {
    if (!Builtin_IndexValid(index) && index >= FUNCTION_INDEX_EXTENSION_BASE &&
        BuiltinFunctions.callExtensionFunction &&
        CallExtension(index - FUNCTION_INDEX_EXTENSION_BASE, result, argc, args))
        return result;
    if (!Builtin_IndexValid(index)) {
        char name[32];
        std::snprintf(name, sizeof name, "index %d", index);
        Builtin_NotAvailable(name, result);
        return result;
    }
    const BuiltinFunctionEntry* entry = &BuiltinFunctions.entries[index];
    if (argc < 0) argc = 0;
    const int slots = Slots(entry, argc);
    // Bitwise copies: the built-in borrows what the caller's values own.
    ArgumentBlock block(slots);
    RValue* copies = block.Values();
    for (int i = 0; i < argc; ++i) Builtin_CopyArgument(&copies[i], *args[i]);
    for (int i = argc; i < slots; ++i) new (&copies[i]) RValue();
    Builtin_RunEntry(entry, self, other, result, argc, copies);
    return result;
}

namespace {

// The copies moved into a block with room for the padding (kept out of the
// common path, which needs no block).
[[gnu::noinline]] void RunPadded(const BuiltinFunctionEntry* entry, CInstance* self,
                                 CInstance* other, RValue* result, int argc, RValue* copies) {
    const int slots = Slots(entry, argc);
    ArgumentBlock block(slots);
    RValue* padded = block.Values();
    std::memcpy(static_cast<void*>(padded), copies, sizeof(RValue) * static_cast<size_t>(argc));
    for (int i = argc; i < slots; ++i) new (&padded[i]) RValue();
    Builtin_RunEntry(entry, self, other, result, argc, padded);
}

}  // namespace

void Builtin_CallWithCopies(int32_t index, CInstance* self, CInstance* other, RValue* result,
                            int argc, RValue* copies) {
    const BuiltinFunctionEntry* entry = &BuiltinFunctions.entries[index];
    if (entry->argumentCount > argc)
        RunPadded(entry, self, other, result, argc, copies);
    else
        Builtin_RunEntry(entry, self, other, result, argc, copies);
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
