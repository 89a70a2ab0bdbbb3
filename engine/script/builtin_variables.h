// The built-in variable table: a fixed table of 500 entries {name, getter,
// setter, can-set}, a variable's id being its position. Ids are given in
// registration order at start-up (instance variables, then globals, then the
// operating-system variables) and never move, so the ids the compiled game was
// bound to stay valid for the whole run. A name map turns names into ids.
#pragma once

#include <cstdint>

#include "engine/runtime/rvalue.h"
#include "engine/runtime/value_conversions.h"

class CInstance;

constexpr int32_t BUILTIN_VARIABLE_CAPACITY = 500;
// The array index of an access without an index.
constexpr uint32_t BUILTIN_NO_INDEX = 0x80000000u;

// self is the object read or written (an instance, or the global object for
// global variables, which ignore it). The getter writes out; both return true
// on success.
using BuiltinVariableGetter = bool (*)(CInstance* self, uint32_t arrayIndex, RValue* out);
using BuiltinVariableSetter = bool (*)(CInstance* self, uint32_t arrayIndex, const RValue* value);

struct BuiltinVariableEntry {
    char* name;  // the table's own copy
    BuiltinVariableGetter getter;
    BuiltinVariableSetter setter;  // null: read-only
    bool canSet;                   // setter != null
    // An instance variable whose value is the same for every instance
    // (async_load, delta_time ...): it reads without one.
    bool shared;
};

// The table: entry id for each id below count. Variable reads and writes
// look entries up at every access, so the lookup is inline.
struct CBuiltinVariables {
    BuiltinVariableEntry entries[BUILTIN_VARIABLE_CAPACITY] = {};
    int32_t count = 0;
    // The number of instance built-ins: entries below it are instance variables.
    int32_t firstGlobal = 0;
};
extern CBuiltinVariables BuiltinVariables;

inline int32_t BuiltinVariables_FirstGlobal() {
    return BuiltinVariables.firstGlobal;
}
// The global registration starts: the count so far becomes the first global.
void BuiltinVariables_StartGlobals();
// Empties the table and starts a new name map (the registration of the
// built-in variable families fills it again).
void BuiltinVariables_Clear();

// Appends an entry; the flag is accepted and ignored (a variable can be
// written exactly when it has a setter). A full table shows "INTERNAL ERROR:
// Adding too many variables" in the error window and adds nothing.
void AddBuiltinVariable(const char* name, BuiltinVariableGetter getter,
                        BuiltinVariableSetter setter, bool flag);
// AddBuiltinVariable for an instance variable that reads the same for every
// instance, read-only.
void AddSharedInstanceVariable(const char* name, BuiltinVariableGetter getter);
// Whether the getter of a valid id may be called with no instance: global
// variables and shared instance variables. Every other instance variable's
// getter reads its instance's fields.
inline bool BuiltinVariable_ReadsWithoutInstance(int32_t id) {
    return id >= BuiltinVariables.firstGlobal || BuiltinVariables.entries[id].shared;
}
// The id of the built-in variable with that name, or -1.
int32_t FindBuiltinVariable(const char* name);
// The entry of an id, or null outside the table.
inline const BuiltinVariableEntry* GetBuiltinVariable(int32_t id) {
    // One unsigned comparison: a negative id wraps above any count.
    return static_cast<uint32_t>(id) < static_cast<uint32_t>(BuiltinVariables.count)
               ? &BuiltinVariables.entries[id]
               : nullptr;
}
// The name of an id, or "<unknown built-in variable>".
const char* GetBuiltinVariableName(int32_t id);
int32_t BuiltinVariableCount();
// Frees every name, empties the table and the name map, and frees the
// declared-global flags. Also gives tests an empty table to register into.
void FreeBuiltinVariables();

// Setter conventions. A setter takes its value as a number: the payload of a
// number, any other kind through ValueToReal. Integer fields store the nearest
// integer with halves to even, float fields the single-precision number,
// boolean fields nearest > 0.
inline double BuiltinValue_Real(const RValue* value) {
    return value->Kind() == VALUE_REAL ? value->val : ValueToReal(value);
}
int32_t BuiltinValue_Int(const RValue* value);
inline float BuiltinValue_Float(const RValue* value) {
    return static_cast<float>(BuiltinValue_Real(value));
}
bool BuiltinValue_Flag(const RValue* value);
// Indexed variables: an index outside 0 ... count - 1 (the no-index value
// included) selects 0.
inline uint32_t BuiltinValue_Index(uint32_t arrayIndex, uint32_t count) {
    return arrayIndex < count ? arrayIndex : 0u;
}
