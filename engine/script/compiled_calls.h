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
//
// A built-in whose typed form the caller knows may also be called through
// that form (compiled_typed_calls.h).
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
    // One unsigned comparison: a negative index wraps above any count.
    return static_cast<uint32_t>(index) < static_cast<uint32_t>(BuiltinFunctions.count);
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

// A typed form's result written over a result that owns memory (out of line).
void Builtin_ReplaceWithReal(RValue* result, double value);

// The result of a typed form: a number, whatever the record held released.
inline void Builtin_SetRealResult(RValue* result, double value) {
    if (result->OwnsMemory()) {
        Builtin_ReplaceWithReal(result, value);
        return;
    }
    result->val = value;
    result->flags = 0;
    result->kind = VALUE_REAL;
}

// Runs the entry's typed form on N number arguments when it has one of that
// arity (the entry's argument count): true with *out its result.
template <int N>
inline bool Builtin_RunTypedForm(const BuiltinFunctionEntry* entry, CInstance* self,
                                 CInstance* other, const double* v, double* out) {
    const BuiltinTypedFunction& f = entry->typedForm.function;
    const BuiltinTypedSignature signature = entry->typedForm.signature;
    if constexpr (N == 1) {
        if (signature == BUILTIN_TYPED_REAL1) {
            *out = f.real1(v[0]);
            return true;
        }
        if (signature == BUILTIN_TYPED_TARGET) {
            *out = f.target(self, other, Builtin_RealToInt32(v[0])) ? 1.0 : 0.0;
            return true;
        }
        if (signature == BUILTIN_TYPED_MEASURE)
            return f.measure(self, other, Builtin_RealToInt32(v[0]), out);
    } else if constexpr (N == 2) {
        if (signature == BUILTIN_TYPED_FLOAT2) {
            *out = f.float2(static_cast<float>(v[0]), static_cast<float>(v[1]));
            return true;
        }
        if (signature == BUILTIN_TYPED_REAL2) {
            *out = f.real2(v[0], v[1]);
            return true;
        }
    } else if constexpr (N == 3) {
        if (signature == BUILTIN_TYPED_REAL3) {
            *out = f.real3(v[0], v[1], v[2]);
            return true;
        }
    } else if constexpr (N == 4) {
        if (signature == BUILTIN_TYPED_FLOAT4) {
            *out = f.float4(static_cast<float>(v[0]), static_cast<float>(v[1]),
                            static_cast<float>(v[2]), static_cast<float>(v[3]));
            return true;
        }
        if (signature == BUILTIN_TYPED_REAL4) {
            *out = f.real4(v[0], v[1], v[2], v[3]);
            return true;
        }
    } else if constexpr (N == 5) {
        if (signature == BUILTIN_TYPED_REAL5) {
            *out = f.real5(v[0], v[1], v[2], v[3], v[4]);
            return true;
        }
    }
    return false;
}

// The most arguments a typed form takes.
constexpr int kBuiltinTypedFormArguments = 5;

// Builtin_RunTypedForm for a count known only at run time.
inline bool Builtin_RunTypedFormOf(int argc, const BuiltinFunctionEntry* entry, CInstance* self,
                                   CInstance* other, const double* v, double* out) {
    switch (argc) {
        case 1:
            return Builtin_RunTypedForm<1>(entry, self, other, v, out);
        case 2:
            return Builtin_RunTypedForm<2>(entry, self, other, v, out);
        case 3:
            return Builtin_RunTypedForm<3>(entry, self, other, v, out);
        case 4:
            return Builtin_RunTypedForm<4>(entry, self, other, v, out);
        case 5:
            return Builtin_RunTypedForm<5>(entry, self, other, v, out);
        default:
            return false;
    }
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
// raises the error above. A built-in with a typed form called with numbers
// only, as many as it registers, runs that form (the entry is not made
// current: nothing in the form can see it). Returns result.
inline RValue* CallBuiltinByIndex(CInstance* self, CInstance* other, RValue* result, int argc,
                                  int index, RValue** args) {
    if (!Builtin_IndexValid(index))
        return Builtin_CallByIndexSlow(self, other, result, argc, index, args);
    const BuiltinFunctionEntry* entry = &BuiltinFunctions.entries[index];
    // Numbers only, as many as registered (a typed form's arity, 1 ... 4): the
    // typed form.
    if (entry->typedForm.signature != BUILTIN_TYPED_NONE && entry->argumentCount == argc &&
        argc <= kBuiltinTypedFormArguments) {
        double reals[kBuiltinTypedFormArguments];
        int i = 0;
        for (; i < argc && args[i]->Kind() == VALUE_REAL; ++i) reals[i] = args[i]->val;
        double value;
        if (i == argc && Builtin_RunTypedFormOf(argc, entry, self, other, reals, &value)) {
            Builtin_SetRealResult(result, value);
            return result;
        }
    }
    if (static_cast<uint32_t>(argc) > static_cast<uint32_t>(kBuiltinInlineArguments) ||
        entry->argumentCount > argc)
        return Builtin_CallByIndexSlow(self, other, result, argc, index, args);
    alignas(RValue) unsigned char copies[sizeof(RValue) * kBuiltinInlineArguments];
    RValue* values = reinterpret_cast<RValue*>(copies);
    for (int i = 0; i < argc; ++i) Builtin_CopyArgument(&values[i], *args[i]);
    Builtin_RunEntry(entry, self, other, result, argc, values);
    return result;
}

// The call by index as compiled code makes it: the copies are made here,
// where their number is known; a call that needs no padding runs the entry
// inline, and one of numbers only runs the entry's typed form when it has one.
template <typename... Args>
inline RValue& CallBuiltin(const CompiledFunctionRef& ref, CInstance* self, CInstance* other,
                           RValue& result, const Args&... args) {
    static_assert((std::is_same_v<Args, RValue> && ...), "built-in arguments are values");
    constexpr size_t kCount = sizeof...(Args);
    const int32_t index = ref.index;
    if (!Builtin_IndexValid(index)) {
        if (index >= FUNCTION_INDEX_EXTENSION_BASE) {
            // Pointers to bitwise copies, never to the caller's values: with
            // no address of theirs taken anywhere in the call, numbers built
            // for it stay in registers and need no release afterwards.
            alignas(RValue) unsigned char copies[sizeof(RValue) * (kCount ? kCount : 1)];
            RValue* values = reinterpret_cast<RValue*>(copies);
            RValue* argv[kCount + 1] = {};
            [[maybe_unused]] size_t at = 0;
            ((Builtin_CopyArgument(&values[at], args), argv[at] = &values[at], ++at), ...);
            Builtin_CallByIndexSlow(self, other, &result, static_cast<int>(kCount), index, argv);
        } else {
            Builtin_NotAvailable(ref.name, &result);
        }
        return result;
    }
    const BuiltinFunctionEntry* entry = &BuiltinFunctions.entries[index];
    // Numbers only, as many as registered: the typed form.
    if constexpr (kCount > 0 && kCount <= kBuiltinTypedFormArguments) {
        if (entry->typedForm.signature != BUILTIN_TYPED_NONE &&
            ((args.Kind() == VALUE_REAL) && ...)) {
            const double reals[kCount] = {args.val...};
            double value;
            if (Builtin_RunTypedForm<static_cast<int>(kCount)>(entry, self, other, reals, &value)) {
                Builtin_SetRealResult(&result, value);
                return result;
            }
        }
    }
    alignas(RValue) unsigned char copies[sizeof(RValue) * (kCount ? kCount : 1)];
    RValue* values = reinterpret_cast<RValue*>(copies);
    [[maybe_unused]] size_t at = 0;
    (Builtin_CopyArgument(&values[at++], args), ...);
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
