// Variable names and variable ids.
//
// Ids: 0 ... 9999 a built-in variable (its position in the built-in variable
// table); 100000 + slot a user variable, the slot indexing the global
// object's or an instance's variable storage. The same slot number names the
// same variable in the global object and in every instance.
//
// Registries: the global names (item i = global slot i), the instance names
// (item i = instance slot i) with a map from name to slot, the flat list of
// the older data format (id = 100000 + position), and each script's local
// names. The data-format switch (Header_IsBytecodeFormat) selects the newer
// registries (set) or the flat list (clear) for name lookups by id.
//
// Keys: a name first met as a key of parsed text (JSON.parse) gets a key id
// of its own, 2^28 and up, which ordinary objects keep it under; it takes no
// instance slot until an instance or the global object keeps it. Parsing
// any number of distinct keys therefore never grows the instance names, by
// which every instance's saved variables and every call's locals are sized.
#pragma once

#include <cstddef>
#include <cstdint>

class CDataView;
class ZKObjectBase;

constexpr int32_t VARIABLE_ID_USER_BASE = 100000;
constexpr int32_t VARIABLE_ID_BUILTIN_LIMIT = 10000;

// Scopes passed with names and ids. In name lookups -1, -9, -11 and any value
// above 100000 (an instance id) all mean "instance".
enum : int32_t {
    VARIABLE_SCOPE_INSTANCE = -1,
    VARIABLE_SCOPE_GLOBAL = -5,
    VARIABLE_SCOPE_ANY = -6,
    VARIABLE_SCOPE_LOCAL = -7,
    VARIABLE_SCOPE_LOCAL_ALT = -12,
};

// Frees every global and instance name, sizes the global array to hold
// exactly globalCount names and the instance array instanceCount names (both
// empty), and starts a new, empty instance-name map. The local count of the
// variable chunk is accepted and not used by these registries.
void InitVariableNames(int32_t globalCount, int32_t instanceCount, int32_t localCount = 0);

// Registers a name by scope and gives its id:
//  -1 the instance slot (stored when slot < the instance capacity; always
//     entered in the name map) -> 100000 + slot;
//  -5 the global slot -> 100000 + slot, or -1 (nothing stored) for a slot
//     outside the global capacity given to InitVariableNames;
//  -6 nothing stored: a global name, else an instance name, else the
//     built-in variable index, else -1;
//  any other scope: nothing stored, 100000 + slot.
int32_t AddVariableName(const char* name, int32_t scope, int32_t slot);

// The built-in variable index of the name, else 100000 + its position in the
// flat list (appended when new). Never fails.
int32_t BindVariableName(const char* name);
// 100000 + the name's flat-list position, or -1; nothing is added.
int32_t FindFlatVariableId(const char* name);
int32_t FlatVariableCount();

// The slot the instance-name map holds for the name, or -1.
int32_t FindInstanceVariableSlot(const char* name);

// The name's slot in an object, or -1; nothing is added. The global object
// (while the script object runtime is off) uses the global names; instances,
// the global object otherwise, objects with a slot array and a null object
// the instance slots; every other object the name's object id (its instance
// slot, or its key id).
int32_t FindVariableSlot(ZKObjectBase* object, const char* name);
// As FindVariableSlot, but a name the object cannot find takes the first
// free slot of the global or instance array (and, for instances, a map
// entry).
int32_t GetOrAddVariableSlot(ZKObjectBase* object, const char* name);
// The id ordinary objects keep a parsed key under: the name's object id when
// it has one, else a new key id.
int32_t Variable_KeySlot(const char* name);
// Number of key ids given since the names were last reset.
int32_t Variable_KeyCount();
// Stores a copy of the name in the first free slot of the global array
// (growing it when full) and gives the slot.
int32_t Variable_AddGlobalName(const char* name);
// Number of instance slots in use (the slot count of new plain objects).
int32_t Variable_InstanceNameCount();
int32_t Variable_GlobalNameCount();

// The name of a variable id in a scope, "<unknown variable>" when none.
// scriptName selects the local names for scopes -7 and -12.
const char* GetVariableName(const char* scriptName, int32_t scope, int32_t id);
// The name of an instance slot in either data format (the instance names,
// then the name map) or of a key id, or null.
const char* Variable_InstanceSlotName(int32_t slot);
// Ids below 100000 through the built-in variable table, others as above.
const char* GetVariableOrBuiltinName(const char* scriptName, int32_t scope, int32_t id);

// Reads the code-locals table at an image offset: an int32 record count,
// then per record an int32 local count n, the offset of the code's name and
// n pairs {int32 (unused), offset of the local's name}; 0 offsets mean no
// text. Every text is copied. False, with the view's error set and nothing
// kept, when the table does not lie inside the current chunk.
bool LoadScriptLocalNames(CDataView& view, size_t tableOffset);
int32_t Variable_ScriptLocalsCount();

// Frees every registry (global, instance, map, flat list, locals): the
// process-exit release, also used between tests and game loads.
void Variable_FreeAll();
// Changes whenever a name may come to stand for another slot (the names are
// reset, or the data file gives an instance name its slot), so that a slot
// kept for a name is good while this is unchanged.
uint32_t Variable_NamesEpoch();
