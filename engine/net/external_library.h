// Native functions of dynamic libraries: one table of defined functions, each
// a symbol of a library with a fixed argument count, a type (real or text) for
// each argument and the result, and a call type. Extension packages and the
// external-function built-ins define entries here and call them by index.
//
// Libraries are native code, so they are loaded only from the game's own
// folder (the bundle): a library name is a plain file name (letters, digits
// and "._+-", no folder, no leading "."), the file must lie inside the bundle
// after its links are resolved, and never inside the save area, which games
// and downloads write into. Anything else is refused with a line on the error
// console, like a library the loader cannot open; a missing symbol is refused
// without one. Nothing of a refused library runs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct RValue;

constexpr int32_t EXTERNAL_MAX_ARGUMENTS = 16;
// Texts may be mixed with reals only up to this many arguments.
constexpr int32_t EXTERNAL_MAX_MIXED_ARGUMENTS = 4;

// Makes the native call of one signature: the address, the arguments as
// numbers and as texts (each position read in its own type), the result.
using ExternalInvoker = void (*)(void* address, const double* numbers, const char* const* texts,
                                 double* realResult, const char** textResult);

// Makes the native call of a signature of reals only with a real result,
// reading each argument value as a number itself (External_NumberOf): no
// argument array is filled and the result is returned.
using ExternalRealInvoker = double (*)(void* address, const RValue* args);

struct CExternalFunction {
    std::string libraryPath;  // the resolved path the library was opened with
    void* handle = nullptr;   // null once the library has been freed
    std::string functionName;
    void* address = nullptr;
    int32_t callType = 0;
    int32_t argumentCount = 0;
    bool argumentIsText[EXTERNAL_MAX_ARGUMENTS] = {};
    bool resultIsText = false;
    bool anyText = false;  // some argument is a text
    ExternalInvoker invoke = nullptr;
    // For reals only with a real result (null otherwise): the call above
    // without the argument arrays.
    ExternalRealInvoker invokeReals = nullptr;
};

// Indexes are handed out in definition order from 0 and never reused.
struct CExternalFunctions {
    std::vector<std::unique_ptr<CExternalFunction>> entries;
};
extern CExternalFunctions ExternalFunctions;

// External_Call's road for a bound function of reals only with a real
// result, called with its argument count: true after the call with the
// result written (last: the arguments may share storage with it); false,
// touching nothing, for any other call, which External_Call makes.
inline bool External_CallReals(int32_t index, int32_t argc, const RValue* args, double* result) {
    if (index < 0 || static_cast<size_t>(index) >= ExternalFunctions.entries.size()) return false;
    const CExternalFunction* f = ExternalFunctions.entries[static_cast<size_t>(index)].get();
    if (!f || !f->invokeReals || argc != f->argumentCount || !f->handle) return false;
    *result = f->invokeReals(f->address, args);
    return true;
}

// The path of a library name inside the bundle, or "" with the reason in
// *error for a name or file that may not be loaded.
std::string External_LibraryPath(const char* name, std::string* error);
// Opens (or reuses) the library of that name; null when refused or not opened
// (after "error trying to load %s - %s\n" on the error console).
void* External_LoadLibrary(const char* name, std::string* path);
// Defines a function; its index, or -1 when the signature breaks the limits,
// the library cannot be had or the symbol is missing. A function whose name
// contains "RegisterCallbacks" is called once at once with the four runner
// services (post an async event with a ds map, make a ds map of pairs, add a
// real, add a text).
int32_t External_Define(const char* library, const char* function, int32_t callType,
                        int32_t argumentCount, const bool* argumentIsText, bool resultIsText);
// Calls a defined function. The result is the real 0 when the index names no
// entry, the count differs from the defined count or the library was freed;
// then nothing is called. Text arguments reach the function as copies, so a
// function that writes into one changes no script string.
void External_Call(int32_t index, int32_t argc, const RValue* args, RValue* result);
// Closes the library of that name or resolved path once and unbinds every
// entry opened from it; later calls of those entries give 0.
void External_Free(const char* library);
void External_FreeAll();
// Test and shutdown: unbinds and closes everything and empties the table.
void External_Reset();

// The routine of a signature (external_calls.cpp); null for one the limits
// refuse.
// The routine of a count of real arguments with a real result; null beyond
// the limit.
ExternalRealInvoker External_FindRealInvoker(int32_t argumentCount);
// An argument as a native call reads a real: real and bool their value;
// string, object, int32 and int64 converted; 0 for the others.
double External_NumberOf(const RValue& value);
ExternalInvoker External_FindInvoker(int32_t argumentCount, const bool* argumentIsText,
                                     bool resultIsText);
// The four services handed over by "RegisterCallbacks" (external_services.cpp).
void External_RegisterCallbacks(void* address);
