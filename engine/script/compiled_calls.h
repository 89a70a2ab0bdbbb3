// Calls from compiled code into built-ins and scripts.
//
// Compiled code names a built-in through its CompiledFunctionRef, whose index
// the runner binds by name at start-up, and reads the index at every call:
//
//   static CompiledFunctionRef s_ref_point_distance = {"point_distance", 0};
//   CallBuiltin(s_ref_point_distance, self, other, result, x1, y1, x2, y2);
//
// Scripts are called directly, with pointers to their argument values:
//
//   CallScript(vtl_Script_scr_move, self, other, result, speed);
#pragma once

#include <cstdint>

#include "engine/runtime/rvalue.h"
#include "engine/script/compiled_link.h"

class CInstance;

// Calls the built-in at a table position with argc arguments (args[i] points
// at argument i). The built-in receives bitwise copies of the arguments (no
// references are taken, nothing is released); the result is released and set
// to undefined first. An index outside the built-in table raises "built-in %s
// is not available" and leaves the result undefined. Returns result.
RValue* CallBuiltinByIndex(CInstance* self, CInstance* other, RValue* result, int argc, int index,
                           RValue** args);
// The same error for a reference whose name no registry had at binding.
void Builtin_NotAvailable(const char* name, RValue* result);

// Sets the result to the number 0 and, when the script exists and has a
// compiled function, calls it with the argument pointers.
RValue* CallScriptByIndex(CInstance* self, CInstance* other, RValue* result, int argc,
                          int scriptIndex, RValue** args);

// True for a position of the built-in table.
bool Builtin_IndexValid(int32_t index);

template <typename... Args>
inline RValue& CallBuiltin(const CompiledFunctionRef& ref, CInstance* self, CInstance* other,
                           RValue& result, const Args&... args) {
    RValue* argv[sizeof...(Args) + 1] = {const_cast<RValue*>(&args)..., nullptr};
    if (!Builtin_IndexValid(ref.index)) {
        Builtin_NotAvailable(ref.name, &result);
        return result;
    }
    CallBuiltinByIndex(self, other, &result, static_cast<int>(sizeof...(Args)), ref.index, argv);
    return result;
}

template <typename... Args>
inline RValue& CallScript(CompiledScriptFn script, CInstance* self, CInstance* other,
                          RValue& result, const Args&... args) {
    RValue* argv[sizeof...(Args) + 1] = {const_cast<RValue*>(&args)..., nullptr};
    script(self, other, &result, static_cast<int>(sizeof...(Args)), argv);
    return result;
}
