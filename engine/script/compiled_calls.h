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

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "engine/runtime/rvalue.h"
#include "engine/script/builtin_functions.h"
#include "engine/script/compiled_link.h"

class CInstance;

// Calls the built-in at a table position with argc arguments (args[i] points
// at argument i). The built-in receives bitwise copies of the arguments (no
// references are taken, nothing is released), followed by undefined values up
// to its registered argument count when argc is smaller; its argc stays the
// number passed. The result is released and set to undefined first. An index
// outside the built-in table raises "built-in %s is not available" and leaves
// the result undefined. An extension function's index (500000 + id) calls it
// on copies of the arguments: the result is the function's; an unbound id
// raises the error above. Returns result.
RValue* CallBuiltinByIndex(CInstance* self, CInstance* other, RValue* result, int argc, int index,
                           RValue** args);
// The same error for a reference whose name no registry had at binding.
void Builtin_NotAvailable(const char* name, RValue* result);

// Sets the result to the number 0 and, when the script exists and has a
// compiled function, calls it with the argument pointers.
RValue* CallScriptByIndex(CInstance* self, CInstance* other, RValue* result, int argc,
                          int scriptIndex, RValue** args);

// True for a position of the built-in table.
inline bool Builtin_IndexValid(int32_t index) {
    return index >= 0 && index < BuiltinFunctions.count;
}

// CallBuiltinByIndex for a valid index whose caller has made the bitwise
// copies itself, argc of them in one array (padded here when the entry reads
// more).
void Builtin_CallWithCopies(int32_t index, CInstance* self, CInstance* other, RValue* result,
                            int argc, RValue* copies);

// The call by index as compiled code makes it: the copies are made here,
// where their number is known.
template <typename... Args>
inline RValue& CallBuiltin(const CompiledFunctionRef& ref, CInstance* self, CInstance* other,
                           RValue& result, const Args&... args) {
    static_assert((std::is_same_v<Args, RValue> && ...), "built-in arguments are values");
    constexpr size_t kCount = sizeof...(Args);
    if (!Builtin_IndexValid(ref.index)) {
        if (ref.index >= FUNCTION_INDEX_EXTENSION_BASE) {
            RValue* argv[kCount + 1] = {const_cast<RValue*>(&args)..., nullptr};
            CallBuiltinByIndex(self, other, &result, static_cast<int>(kCount), ref.index, argv);
        } else {
            Builtin_NotAvailable(ref.name, &result);
        }
        return result;
    }
    alignas(RValue) unsigned char copies[sizeof(RValue) * (kCount ? kCount : 1)];
    [[maybe_unused]] size_t at = 0;
    ((std::memcpy(copies + sizeof(RValue) * at++, static_cast<const void*>(&args), sizeof(RValue))),
     ...);
    Builtin_CallWithCopies(ref.index, self, other, &result, static_cast<int>(kCount),
                           reinterpret_cast<RValue*>(copies));
    return result;
}

template <typename... Args>
inline RValue& CallScript(CompiledScriptFn script, CInstance* self, CInstance* other,
                          RValue& result, const Args&... args) {
    RValue* argv[sizeof...(Args) + 1] = {const_cast<RValue*>(&args)..., nullptr};
    script(self, other, &result, static_cast<int>(sizeof...(Args)), argv);
    return result;
}
