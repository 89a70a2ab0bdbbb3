// The built-in function registry: every built-in that scripts can call is
// registered once at start-up by name; its position in the table is its
// function index. Function indices share one space with scripts and
// extension functions:
//   0 ... count - 1   built-ins (table positions)
//   100000 + s        script s
//   500000 + e        extension function e
// Entries are never removed or moved while the game runs.
#pragma once

#include <cstdint>

class CInstance;
struct RValue;

constexpr int32_t FUNCTION_INDEX_SCRIPT_BASE = 100000;
constexpr int32_t FUNCTION_INDEX_EXTENSION_BASE = 500000;
// script_execute in code that runs as bytecode: the machine calls the script
// itself, in the same frame, rather than through the built-in.
constexpr int32_t FUNCTION_INDEX_SCRIPT_EXECUTE = 499999;

// A built-in: writes its result; args holds argc values.
using BuiltinFunction = void (*)(RValue& result, CInstance* self, CInstance* other, int argc,
                                 RValue* args);

// A built-in's typed form: the same computation on native arguments, which a
// call whose arguments are all numbers (kind real), exactly as many as the
// entry registers, runs instead of the built-in; the result is a number. Given
// only for a built-in that on such arguments raises no error, converts no text
// and calls no other built-in: nothing it does can see whether its entry is
// current, so the call skips that step. The signature names the member of the
// function that is set; each reads its arguments as the built-in's getters
// read a real (float: narrowed; target: GetArgInt32's truncation). Compiled
// code may also name a form of reals and run it inline while the entry holds
// it (compiled_typed_calls.h).
enum BuiltinTypedSignature : uint8_t {
    BUILTIN_TYPED_NONE,
    BUILTIN_TYPED_REAL1,   // double (double)
    BUILTIN_TYPED_REAL2,   // double (double, double)
    BUILTIN_TYPED_REAL3,   // double (double, double, double)
    BUILTIN_TYPED_REAL4,   // double (double, double, double, double)
    BUILTIN_TYPED_REAL5,   // double (double, double, double, double, double)
    BUILTIN_TYPED_FLOAT2,  // float (float, float)
    BUILTIN_TYPED_FLOAT4,  // float (float, float, float, float)
    BUILTIN_TYPED_TARGET,  // bool (self, other, int32 target): 1 or 0
    // bool (self, other, int32 target, double* out): false where the
    // built-in's result is not a number (the built-in then runs instead)
    BUILTIN_TYPED_MEASURE,
};
union BuiltinTypedFunction {
    double (*real1)(double);
    double (*real2)(double, double);
    double (*real3)(double, double, double);
    double (*real4)(double, double, double, double);
    double (*real5)(double, double, double, double, double);
    float (*float2)(float, float);
    float (*float4)(float, float, float, float);
    bool (*target)(CInstance* self, CInstance* other, int32_t target);
    bool (*measure)(CInstance* self, CInstance* other, int32_t target, double* out);
};
struct BuiltinTypedForm {
    BuiltinTypedSignature signature = BUILTIN_TYPED_NONE;
    BuiltinTypedFunction function = {nullptr};
};
// The typed forms of each signature.
constexpr BuiltinTypedForm BuiltinTypedReal1(double (*f)(double)) {
    BuiltinTypedForm t;
    t.signature = BUILTIN_TYPED_REAL1;
    t.function.real1 = f;
    return t;
}
constexpr BuiltinTypedForm BuiltinTypedReal2(double (*f)(double, double)) {
    BuiltinTypedForm t;
    t.signature = BUILTIN_TYPED_REAL2;
    t.function.real2 = f;
    return t;
}
constexpr BuiltinTypedForm BuiltinTypedReal3(double (*f)(double, double, double)) {
    BuiltinTypedForm t;
    t.signature = BUILTIN_TYPED_REAL3;
    t.function.real3 = f;
    return t;
}
constexpr BuiltinTypedForm BuiltinTypedReal4(double (*f)(double, double, double, double)) {
    BuiltinTypedForm t;
    t.signature = BUILTIN_TYPED_REAL4;
    t.function.real4 = f;
    return t;
}
constexpr BuiltinTypedForm BuiltinTypedReal5(double (*f)(double, double, double, double, double)) {
    BuiltinTypedForm t;
    t.signature = BUILTIN_TYPED_REAL5;
    t.function.real5 = f;
    return t;
}
constexpr BuiltinTypedForm BuiltinTypedFloat2(float (*f)(float, float)) {
    BuiltinTypedForm t;
    t.signature = BUILTIN_TYPED_FLOAT2;
    t.function.float2 = f;
    return t;
}
constexpr BuiltinTypedForm BuiltinTypedFloat4(float (*f)(float, float, float, float)) {
    BuiltinTypedForm t;
    t.signature = BUILTIN_TYPED_FLOAT4;
    t.function.float4 = f;
    return t;
}
constexpr BuiltinTypedForm BuiltinTypedTarget(bool (*f)(CInstance*, CInstance*, int32_t)) {
    BuiltinTypedForm t;
    t.signature = BUILTIN_TYPED_TARGET;
    t.function.target = f;
    return t;
}
constexpr BuiltinTypedForm BuiltinTypedMeasure(bool (*f)(CInstance*, CInstance*, int32_t,
                                                         double*)) {
    BuiltinTypedForm t;
    t.signature = BUILTIN_TYPED_MEASURE;
    t.function.measure = f;
    return t;
}
// The number of arguments of a signature (0 for none).
constexpr int32_t BuiltinTypedArity(BuiltinTypedSignature signature) {
    switch (signature) {
        case BUILTIN_TYPED_REAL1:
        case BUILTIN_TYPED_TARGET:
        case BUILTIN_TYPED_MEASURE:
            return 1;
        case BUILTIN_TYPED_REAL2:
        case BUILTIN_TYPED_FLOAT2:
            return 2;
        case BUILTIN_TYPED_REAL3:
            return 3;
        case BUILTIN_TYPED_REAL4:
        case BUILTIN_TYPED_FLOAT4:
            return 4;
        case BUILTIN_TYPED_REAL5:
            return 5;
        default:
            return 0;
    }
}

struct BuiltinFunctionEntry {
    char* name;  // the registry's own copy, of any length
    BuiltinFunction function;
    int32_t argumentCount;  // -1: any number of arguments
    bool flag;              // kept for GetBuiltinFunctionInfo, acted on by nothing
    int32_t reserved;       // -1, never read
    // The label of the family whose registration added the entry ("Game..",
    // "Math.." ...), null for an entry added outside the families.
    const char* family;
    // The typed form (signature none: none); dropped when the function is
    // replaced. Its arity is the argument count.
    BuiltinTypedForm typedForm;
};

// The registry's record. The table is read and extended through the
// functions below.
struct CBuiltinFunctionTable {
    BuiltinFunctionEntry* entries = nullptr;
    int32_t count = 0;
    int32_t capacity = 0;
    // The entry whose function is running (the innermost built-in call), or
    // the last one called; null before the first call. Argument errors name it.
    const BuiltinFunctionEntry* current = nullptr;
    // The id of the first native extension function of that name, or -1;
    // filled in by the native extensions (engine/net) when installed.
    int32_t (*findExtensionFunction)(const char* name) = nullptr;
    // Calls extension function id with argc values; false when the id is
    // unbound. Filled in with the lookup above.
    bool (*callExtensionFunction)(int32_t id, int32_t argc, const RValue* args,
                                  RValue* result) = nullptr;
    // The argument count of extension function id. Filled in with the lookup above.
    int32_t (*extensionArgumentCount)(int32_t id) = nullptr;
    // The label of the family registering now (a string that outlives the
    // table), given to every entry added meanwhile; null outside the families.
    const char* registeringFamily = nullptr;

    ~CBuiltinFunctionTable();
};
extern CBuiltinFunctionTable BuiltinFunctions;

// Appends an entry (no duplicate check: lookups find the first of a name).
// Built-in families register through this during the header pre-scan.
void AddBuiltinFunction(const char* name, BuiltinFunction function, int32_t argumentCount,
                        bool flag);
// Gives the entry at a table position its typed form; nothing for any other
// index or for a form whose arity is not the entry's argument count.
void SetBuiltinTypedForm(int32_t index, BuiltinTypedForm form);
// Replaces the function of the first entry with exactly that name, if any,
// and its typed form (which computed the replaced function) with the one
// given: none by default, or none when its arity is not the entry's count.
void ReplaceBuiltinFunction(const char* name, BuiltinFunction function, BuiltinTypedForm form = {});
// The function index of a name: a script (100000 + index), else an extension
// function (500000 + id), else the first built-in of that exact name. False
// with index -1 for a null or empty name or a name nothing has.
bool FindBuiltinFunction(const char* name, int32_t* index);
// For a built-in table position: its name, function, argument count and flag
// (any out pointer may be null); false, writing nothing, for any other index.
bool GetBuiltinFunctionInfo(int32_t index, const char** name, BuiltinFunction* function,
                            int32_t* argumentCount, bool* flag);
// The argument count of a function index: from 500000 the extension
// function's own count, from 100000 (a script) -1, an index outside the
// built-in table -100, else the entry's count (-1: any number).
int32_t BuiltinFunctionArgumentCount(int32_t index);
// The entry of a table position, or null.
const BuiltinFunctionEntry* GetBuiltinFunctionEntry(int32_t index);
int32_t BuiltinFunctionCount();
// The first position before index whose entry has the same function (the
// name index is an alias of), or -1.
int32_t BuiltinFunctionSharedWith(int32_t index);
// Frees the entries from position count on; the earlier ones stay.
void TruncateBuiltinFunctions(int32_t count);
// Shutdown: frees every name and the table.
void FreeBuiltinFunctions();

// The kind of a value as the typeof built-in names it: "number", "string",
// "array", "ptr", "vec3", "undefined", "method" (a function object) or
// "object", "int32", "vec4", "vec44", "int64", "accessor", "null", "bool",
// "iterator", else "unknown".
const char* GetValueKindName(const RValue* value);
