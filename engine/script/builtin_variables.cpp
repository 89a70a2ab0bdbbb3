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

namespace {

constexpr int32_t kNameMapCapacity = 128;

struct BuiltinVariableTable {
    BuiltinVariableEntry entries[BUILTIN_VARIABLE_CAPACITY] = {};
    int32_t count = 0;
    // The number of instance built-ins: entries below it are instance variables.
    int32_t firstGlobal = 0;
    // Keys are the entries' own name copies, so the map never outlives the
    // texts it points at: both are emptied together.
    CHashMap<const char*, int32_t>* names = nullptr;

    ~BuiltinVariableTable() { Clear(); }

    void Clear() {
        for (BuiltinVariableEntry& e : entries) {
            MemoryManager::Free(e.name);
            e = BuiltinVariableEntry{};
        }
        count = 0;
        firstGlobal = 0;
        delete names;
        names = nullptr;
    }
};

BuiltinVariableTable g_table;

CHashMap<const char*, int32_t>& NameMap() {
    if (!g_table.names) g_table.names = new CHashMap<const char*, int32_t>(kNameMapCapacity);
    return *g_table.names;
}

}  // namespace

void BuiltinVariables_Clear() {
    g_table.Clear();
    NameMap();
}

int32_t BuiltinVariables_FirstGlobal() {
    return g_table.firstGlobal;
}

void BuiltinVariables_StartGlobals() {
    g_table.firstGlobal = g_table.count;
}

void AddBuiltinVariable(const char* name, BuiltinVariableGetter getter,
                        BuiltinVariableSetter setter, bool /*flag*/) {
    if (g_table.count >= BUILTIN_VARIABLE_CAPACITY) {
        Error_ShowWindow("INTERNAL ERROR: Adding too many variables");
        return;
    }
    BuiltinVariableEntry& e = g_table.entries[g_table.count];
    MemoryManager::Free(e.name);
    e.name = DuplicateString(name ? name : "");
    e.getter = getter;
    e.setter = setter;
    e.canSet = setter != nullptr;
    NameMap().InsertName(e.name, g_table.count);
    ++g_table.count;
}

int32_t FindBuiltinVariable(const char* name) {
    if (!name || !g_table.names) return -1;
    const int32_t* id = g_table.names->Find(name);
    return id ? *id : -1;
}

const BuiltinVariableEntry* GetBuiltinVariable(int32_t id) {
    return (id >= 0 && id < g_table.count) ? &g_table.entries[id] : nullptr;
}

const char* GetBuiltinVariableName(int32_t id) {
    const BuiltinVariableEntry* e = GetBuiltinVariable(id);
    return e ? e->name : "<unknown built-in variable>";
}

int32_t BuiltinVariableCount() {
    return g_table.count;
}

void FreeBuiltinVariables() {
    g_table.Clear();
    FreeGlobalVarDeclared();
}

double BuiltinValue_Real(const RValue* value) {
    return value->Kind() == VALUE_REAL ? value->val : ValueToReal(value);
}

int32_t BuiltinValue_Int(const RValue* value) {
    // nearbyint rounds halves to even in the default rounding mode.
    return DoubleToInt32(std::nearbyint(BuiltinValue_Real(value)));
}

float BuiltinValue_Float(const RValue* value) {
    return static_cast<float>(BuiltinValue_Real(value));
}

bool BuiltinValue_Flag(const RValue* value) {
    return BuiltinValue_Int(value) > 0;
}
