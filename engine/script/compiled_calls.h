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
#include "engine/script/builtin_args.h"
#include "engine/script/builtin_functions.h"
#include "engine/script/compiled_link.h"

class CInstance;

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

// The call by index (below) for a valid index whose caller has made the bitwise
// copies itself, argc of them in one array (padded here when the entry reads
// more).
void Builtin_CallWithCopies(int32_t index, CInstance* self, CInstance* other, RValue* result,
                            int argc, RValue* copies);
// Builtin_RunEntry for a result that owns memory (kept out of line).
void Builtin_RunEntryOverValue(const BuiltinFunctionEntry* entry, CInstance* self, CInstance* other,
                               RValue* result, int argc, RValue* copies);
// The call by index (below) for every call its inline part does not take:
// an index outside the table, more than kBuiltinInlineArguments values, or padding.
RValue* Builtin_CallByIndexSlow(CInstance* self, CInstance* other, RValue* result, int argc,
                                int index, RValue** args);

// Runs the entry on argument copies that hold at least as many values as the
// entry reads (the arguments, then undefined padding): the result is undefined
// while it runs, the entry is current, and the converted texts made meanwhile
// are freed afterwards. What the result held is released only after the call
// (compiled code may name one value record both as the result and as an
// argument, and the copies borrow it): a result owning nothing, the common
// case, takes the inline road.
inline void Builtin_RunEntry(const BuiltinFunctionEntry* entry, CInstance* self, CInstance* other,
                             RValue* result, int argc, RValue* copies) {
    if (result->OwnsMemory()) {
        Builtin_RunEntryOverValue(entry, self, other, result, argc, copies);
        return;
    }
    result->SetCleared();
    const BuiltinFunctionEntry* saved = BuiltinFunctions.current;
    BuiltinFunctions.current = entry;
    {
        BuiltinTextScope texts;
        entry->function(*result, self, other, argc, copies);
    }
    BuiltinFunctions.current = saved;
}

// The bitwise copy of an argument, read in the widths its fields are written
// in (payload, flags, kind word). A single 16-byte read of a value whose
// fields were just stored one by one (compiled code setting a number, then
// passing it) cannot be served from the pending stores and waits for them to
// reach the cache; reads of the fields' own widths can.
inline void Builtin_CopyArgument(RValue* to, const RValue& from) {
    int64_t payload;
    uint32_t flags, kind;
    std::memcpy(&payload, &from.v64, sizeof payload);
    flags = from.flags;
    kind = from.kind;
    // Keeps the compiler from merging the three reads into one wide read.
    asm("" : "+r"(payload), "+r"(flags), "+r"(kind));
    std::memcpy(static_cast<void*>(to), &payload, sizeof payload);
    to->flags = flags;
    to->kind = kind;
}

// The arguments a call by index copies without a heap block, padding included.
constexpr int kBuiltinInlineArguments = 8;

// Calls the built-in at a table position with argc arguments (args[i] points
// at argument i). The built-in receives bitwise copies of the arguments (no
// references are taken, nothing is released), followed by undefined values up
// to its registered argument count when argc is smaller; its argc stays the
// number passed. The result is released and set to undefined first. An index
// outside the built-in table raises "built-in %s is not available" and leaves
// the result undefined. An extension function's index (500000 + id) calls it
// on copies of the arguments: the result is the function's; an unbound id
// raises the error above. Returns result.
inline RValue* CallBuiltinByIndex(CInstance* self, CInstance* other, RValue* result, int argc,
                                  int index, RValue** args) {
    if (!Builtin_IndexValid(index) || argc < 0 || argc > kBuiltinInlineArguments)
        return Builtin_CallByIndexSlow(self, other, result, argc, index, args);
    const BuiltinFunctionEntry* entry = &BuiltinFunctions.entries[index];
    if (entry->argumentCount > argc)
        return Builtin_CallByIndexSlow(self, other, result, argc, index, args);
    alignas(RValue) unsigned char copies[sizeof(RValue) * kBuiltinInlineArguments];
    RValue* values = reinterpret_cast<RValue*>(copies);
    for (int i = 0; i < argc; ++i) Builtin_CopyArgument(&values[i], *args[i]);
    Builtin_RunEntry(entry, self, other, result, argc, values);
    return result;
}

// The call by index as compiled code makes it: the copies are made here,
// where their number is known, and a call that needs no padding runs the
// entry inline.
template <typename... Args>
inline RValue& CallBuiltin(const CompiledFunctionRef& ref, CInstance* self, CInstance* other,
                           RValue& result, const Args&... args) {
    static_assert((std::is_same_v<Args, RValue> && ...), "built-in arguments are values");
    constexpr size_t kCount = sizeof...(Args);
    const int32_t index = ref.index;
    if (!Builtin_IndexValid(index)) {
        if (index >= FUNCTION_INDEX_EXTENSION_BASE) {
            RValue* argv[kCount + 1] = {const_cast<RValue*>(&args)..., nullptr};
            Builtin_CallByIndexSlow(self, other, &result, static_cast<int>(kCount), index, argv);
        } else {
            Builtin_NotAvailable(ref.name, &result);
        }
        return result;
    }
    alignas(RValue) unsigned char copies[sizeof(RValue) * (kCount ? kCount : 1)];
    RValue* values = reinterpret_cast<RValue*>(copies);
    [[maybe_unused]] size_t at = 0;
    (Builtin_CopyArgument(&values[at++], args), ...);
    const BuiltinFunctionEntry* entry = &BuiltinFunctions.entries[index];
    if (entry->argumentCount > static_cast<int32_t>(kCount))
        Builtin_CallWithCopies(index, self, other, &result, static_cast<int>(kCount), values);
    else
        Builtin_RunEntry(entry, self, other, &result, static_cast<int>(kCount), values);
    return result;
}

template <typename... Args>
inline RValue& CallScript(CompiledScriptFn script, CInstance* self, CInstance* other,
                          RValue& result, const Args&... args) {
    RValue* argv[sizeof...(Args) + 1] = {const_cast<RValue*>(&args)..., nullptr};
    script(self, other, &result, static_cast<int>(sizeof...(Args)), argv);
    return result;
}
