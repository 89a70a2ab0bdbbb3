// The built-in function table.
#include "engine/script/builtin_functions.h"

#include <cstring>

#include "engine/runtime/memory_manager.h"
#include "engine/runtime/rvalue.h"
#include "engine/runtime/script_objects.h"
#include "engine/runtime/string_values.h"
#include "engine/script/code.h"
#include "engine/script/scripts.h"

namespace {

// The table grows by this many entries whenever a registration finds it full.
constexpr int32_t kTableStep = 500;

// Zeroing count and capacity along with the pointer leaves a table that can be filled again: the
// next registration finds 0 == 0 and allocates afresh. The current pointer is left to the caller.
void FreeTable(CBuiltinFunctionTable& t) {
    for (int32_t i = 0; i < t.count; ++i) MemoryManager::Free(t.entries[i].name);
    MemoryManager::Free(t.entries);
    t.entries = nullptr;
    t.count = 0;
    t.capacity = 0;
}

}  // namespace

CBuiltinFunctionTable BuiltinFunctions;

// Runs at process exit for the global table, so the memory manager must still work then.
CBuiltinFunctionTable::~CBuiltinFunctionTable() {
    FreeTable(*this);
}

// Appends without looking for duplicates; a lookup by name finds the earliest entry. The index of
// an entry is its order of registration.
void AddBuiltinFunction(const char* name, BuiltinFunction function, int32_t argumentCount,
                        bool flag) {
    CBuiltinFunctionTable& t = BuiltinFunctions;
    if (t.count == t.capacity) {
        const int32_t capacity = t.capacity + kTableStep;
        // Growing from 500 to 1000 entries may move them all, so keep an index rather than an
        // entry pointer across registrations. The result goes to a separate variable because a
        // failure must leave the old table intact; the new function is then dropped silently.
        auto* grown = static_cast<BuiltinFunctionEntry*>(MemoryManager::Realloc(
            t.entries, sizeof(BuiltinFunctionEntry) * static_cast<size_t>(capacity), __FILE__,
            __LINE__));
        if (!grown) return;
        t.entries = grown;
        t.capacity = capacity;
    }
    BuiltinFunctionEntry& e = t.entries[t.count++];
    // The table owns this copy and frees it on truncation or teardown. A null name becomes empty
    // text, which keeps later strcmp calls valid.
    e.name = DuplicateString(name ? name : "");
    e.function = function;
    e.argumentCount = argumentCount;
    e.flag = flag;
    e.reserved = -1;
    // Taken from the table's state at this moment, so the family has to be set before its
    // functions are registered.
    e.family = t.registeringFamily;
    e.typedForm = BuiltinTypedForm{};
}

void SetBuiltinTypedForm(int32_t index, BuiltinTypedForm form) {
    if (index < 0 || index >= BuiltinFunctions.count) return;
    BuiltinFunctionEntry& e = BuiltinFunctions.entries[index];
    // A form whose arity differs from the registered argument count is ignored, and the entry
    // keeps the form it had.
    if (BuiltinTypedArity(form.signature) == e.argumentCount) e.typedForm = form;
}

void ReplaceBuiltinFunction(const char* name, BuiltinFunction function, BuiltinTypedForm form) {
    if (!name) return;
    for (int32_t i = 0; i < BuiltinFunctions.count; ++i) {
        if (std::strcmp(BuiltinFunctions.entries[i].name, name) == 0) {
            BuiltinFunctions.entries[i].function = function;
            // The old typed form belongs to the replaced implementation, so it is cleared first.
            // If the new form is then refused for its arity, the entry has none rather than a
            // stale one. Name, index and argument count stay as registered.
            BuiltinFunctions.entries[i].typedForm = BuiltinTypedForm{};
            SetBuiltinTypedForm(i, form);
            return;
        }
    }
}

bool FindBuiltinFunction(const char* name, int32_t* index) {
    *index = -1;
    if (!name || !*name) return false;
    // Scripts come first, then extension functions, then the table, so a script hides a built-in
    // of the same name. The base added to each result tells later code which group an index
    // belongs to.
    const int32_t script = Script_Find(name);
    if (script >= 0) {
        *index = FUNCTION_INDEX_SCRIPT_BASE + script;
        return true;
    }
    const int32_t extension =
        BuiltinFunctions.findExtensionFunction ? BuiltinFunctions.findExtensionFunction(name) : -1;
    if (extension >= 0) {
        *index = FUNCTION_INDEX_EXTENSION_BASE + extension;
        return true;
    }
    // Only without the compiled switch does this name get its special index; otherwise it is
    // looked up in the table like the rest.
    if (!Code_CompiledSwitch() && std::strcmp(name, "script_execute") == 0) {
        *index = FUNCTION_INDEX_SCRIPT_EXECUTE;
        return true;
    }
    for (int32_t i = 0; i < BuiltinFunctions.count; ++i) {
        if (std::strcmp(BuiltinFunctions.entries[i].name, name) == 0) {
            *index = i;
            return true;
        }
    }
    return false;
}

// The pointer holds until the table grows, is truncated below the index or is freed.
const BuiltinFunctionEntry* GetBuiltinFunctionEntry(int32_t index) {
    return (index >= 0 && index < BuiltinFunctions.count) ? &BuiltinFunctions.entries[index]
                                                          : nullptr;
}

// Each output may be null when not wanted, and none is written when the index is out of range. The
// name still belongs to the table.
bool GetBuiltinFunctionInfo(int32_t index, const char** name, BuiltinFunction* function,
                            int32_t* argumentCount, bool* flag) {
    const BuiltinFunctionEntry* e = GetBuiltinFunctionEntry(index);
    if (!e) return false;
    if (name) *name = e->name;
    if (function) *function = e->function;
    if (argumentCount) *argumentCount = e->argumentCount;
    if (flag) *flag = e->flag;
    return true;
}

int32_t BuiltinFunctionArgumentCount(int32_t index) {
    constexpr int32_t kNoFunction = -100;
    // Extensions are tested before scripts because the script test has no upper bound and would
    // otherwise claim indexes above it.
    if (index >= FUNCTION_INDEX_EXTENSION_BASE) {
        return BuiltinFunctions.extensionArgumentCount
                   ? BuiltinFunctions.extensionArgumentCount(index - FUNCTION_INDEX_EXTENSION_BASE)
                   : kNoFunction;
    }
    // Scripts answer -1 without a check that the script exists, which differs from the -100 of an
    // unknown function.
    if (index >= FUNCTION_INDEX_SCRIPT_BASE) return -1;
    const BuiltinFunctionEntry* e = GetBuiltinFunctionEntry(index);
    return e ? e->argumentCount : kNoFunction;
}

int32_t BuiltinFunctionCount() {
    return BuiltinFunctions.count;
}

int32_t BuiltinFunctionSharedWith(int32_t index) {
    const BuiltinFunctionEntry* e = GetBuiltinFunctionEntry(index);
    if (!e) return -1;
    // Looks only at lower indexes: if entries 4, 9 and 12 share a function, 9 and 12 give 4, while
    // 4 itself gives -1.
    for (int32_t i = 0; i < index; ++i)
        if (BuiltinFunctions.entries[i].function == e->function) return i;
    return -1;
}

void TruncateBuiltinFunctions(int32_t count) {
    CBuiltinFunctionTable& t = BuiltinFunctions;
    if (count < 0 || count >= t.count) return;
    for (int32_t i = count; i < t.count; ++i) MemoryManager::Free(t.entries[i].name);
    // Has to come before count is lowered, since the old count bounds the range being dropped. The
    // capacity stays, so later registrations reuse the slots.
    if (t.current >= t.entries + count && t.current < t.entries + t.count) t.current = nullptr;
    t.count = count;
}

void FreeBuiltinFunctions() {
    // FreeTable doesn't touch this pointer, which would otherwise be left pointing into the freed
    // entries.
    BuiltinFunctions.current = nullptr;
    FreeTable(BuiltinFunctions);
}

const char* GetValueKindName(const RValue* value) {
    switch (value->Kind()) {
        case VALUE_REAL:
            return "number";
        case VALUE_STRING:
            return "string";
        case VALUE_ARRAY:
            return "array";
        case VALUE_PTR:
            return "ptr";
        case VALUE_VEC3:
            return "vec3";
        case VALUE_UNDEFINED:
            return "undefined";
        case VALUE_OBJECT:
            // Without the hook, function objects are also called "object".
            return ScriptObjects.isFunctionObject && ScriptObjects.isFunctionObject(value->pObj)
                       ? "method"
                       : "object";
        case VALUE_INT32:
            return "int32";
        case VALUE_VEC4:
            return "vec4";
        case VALUE_VEC44:
            return "vec44";
        case VALUE_INT64:
            return "int64";
        case VALUE_ACCESSOR:
            return "accessor";
        case VALUE_NULL:
            return "null";
        case VALUE_BOOL:
            return "bool";
        case VALUE_ITERATOR:
            return "iterator";
        default:
            return "unknown";
    }
}
