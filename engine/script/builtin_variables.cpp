// The built-in variable table and its name map.
#include "engine/script/builtin_variables.h"

#include <cmath>
#include <cstring>

#include "engine/runtime/hash_map.h"
#include "engine/runtime/memory_manager.h"
#include "engine/runtime/rvalue.h"
#include "engine/runtime/string_values.h"
#include "engine/runtime/value_conversions.h"
#include "engine/script/declared_globals.h"
#include "engine/script/error_report.h"

CBuiltinVariables BuiltinVariables;

namespace {

constexpr int32_t kNameMapCapacity = 128;

// The name map beside the table. Keys are the entries' own name copies, so
// the map never outlives the texts it points at: both are emptied together.
struct BuiltinVariableNames {
    // Null until the first NameMap call, and again after Clear.
    CHashMap<const char*, int32_t>* names = nullptr;

    ~BuiltinVariableNames() { Clear(); }

    // Walks the whole table, not just the first count entries, and leaves each slot zeroed so that
    // no freed name can be freed twice.
    void Clear() {
        for (BuiltinVariableEntry& e : BuiltinVariables.entries) {
            MemoryManager::Free(e.name);
            e = BuiltinVariableEntry{};
        }
        BuiltinVariables.count = 0;
        BuiltinVariables.firstGlobal = 0;
        delete names;
        names = nullptr;
    }
};

// Defined after BuiltinVariables, so it is destroyed first and its destructor still finds the
// entries it frees.
BuiltinVariableNames g_table;

CHashMap<const char*, int32_t>& NameMap() {
    if (!g_table.names) g_table.names = new CHashMap<const char*, int32_t>(kNameMapCapacity);
    return *g_table.names;
}

}  // namespace

void BuiltinVariables_Clear() {
    g_table.Clear();
    // Creates the new map at once, since Clear leaves none.
    NameMap();
}

void BuiltinVariables_StartGlobals() {
    BuiltinVariables.firstGlobal = BuiltinVariables.count;
}

void AddBuiltinVariable(const char* name, BuiltinVariableGetter getter,
                        BuiltinVariableSetter setter, bool /*flag*/) {
    if (BuiltinVariables.count >= BUILTIN_VARIABLE_CAPACITY) {
        Error_ShowWindow("INTERNAL ERROR: Adding too many variables");
        return;
    }
    BuiltinVariableEntry& e = BuiltinVariables.entries[BuiltinVariables.count];
    MemoryManager::Free(e.name);
    // A null name is stored as an empty string, so a registered entry has text to serve as its map
    // key.
    e.name = DuplicateString(name ? name : "");
    e.getter = getter;
    e.setter = setter;
    e.canSet = setter != nullptr;
    e.shared = false;
    // The id is the count before the increment, which is the entry's position.
    NameMap().InsertName(e.name, BuiltinVariables.count);
    ++BuiltinVariables.count;
}

void AddSharedInstanceVariable(const char* name, BuiltinVariableGetter getter) {
    const int32_t id = BuiltinVariables.count;
    AddBuiltinVariable(name, getter, nullptr, false);
    // The count grows only if the entry was added. With a full table id is 500, one past the last
    // entry, and must not be written.
    if (BuiltinVariables.count > id) BuiltinVariables.entries[id].shared = true;
}

int32_t FindBuiltinVariable(const char* name) {
    // A lookup before registration or after freeing finds no map and gives -1 without creating
    // one.
    if (!name || !g_table.names) return -1;
    const int32_t* id = g_table.names->Find(name);
    return id ? *id : -1;
}

const char* GetBuiltinVariableName(int32_t id) {
    const BuiltinVariableEntry* e = GetBuiltinVariable(id);
    return e ? e->name : "<unknown built-in variable>";
}

int32_t BuiltinVariableCount() {
    return BuiltinVariables.count;
}

void FreeBuiltinVariables() {
    // No new map is made here; the next AddBuiltinVariable creates it.
    g_table.Clear();
    FreeGlobalVarDeclared();
}

int32_t BuiltinValue_Int(const RValue* value) {
    // nearbyint rounds halves to even in the default rounding mode.
    return NearestToInt32(BuiltinValue_Real(value));
}

// Rounding comes first: 0.5 becomes 0 and is false, 0.6 becomes 1 and is true, and negative
// numbers are false.
bool BuiltinValue_Flag(const RValue* value) {
    return BuiltinValue_Int(value) > 0;
}
