// Calls from compiled code that name the typed form the built-in may have.
//
// A built-in's typed form (builtin_functions.h) is what the call by index
// runs for a call of numbers only; it reaches it through the table entry, a
// call through a pointer. Compiled code that knows which form a built-in may
// hold names it, and runs it inline while the entry holds exactly that form:
//
//   CallBuiltinTyped<vertex_position_3d_typed>(bf::vertex_position_3d, self, other,
//                                              result, buffer, x, y, z);
//
// The entry is read at every call, as CallBuiltin reads it: while it holds
// another form, or none (the built-in was replaced), or a value is not a
// number, the call is CallBuiltin's, and so is its outcome. The arguments are
// all values, or all numbers (doubles) standing for values of kind real:
// compiled code that holds its arguments as numbers makes no value records
// for them. The forms named are those of reals only, double (double ...).
#pragma once

#include <cstdint>
#include <cstring>
#include <type_traits>

#include "engine/runtime/rvalue.h"
#include "engine/script/builtin_functions.h"
#include "engine/script/compiled_calls.h"
#include "engine/script/compiled_link.h"

namespace compiled_typed_detail {

// The number of reals a form of reals only takes.
template <typename F>
struct RealForm;
template <typename... Parameters>
struct RealForm<double (*)(Parameters...)> {
    static_assert((std::is_same_v<Parameters, double> && ...), "a form of reals only");
    static constexpr int32_t kArity = static_cast<int32_t>(sizeof...(Parameters));
};

template <auto kForm, typename... Args>
constexpr void Check() {
    static_assert(RealForm<decltype(kForm)>::kArity == static_cast<int32_t>(sizeof...(Args)),
                  "the form takes as many numbers as the call passes");
    static_assert((std::is_same_v<Args, RValue> && ...) || (std::is_same_v<Args, double> && ...),
                  "the arguments are values or numbers, not both");
}

// Whether every argument is a number, and each one's number.
template <typename... Args>
inline bool AllNumbers(const Args&... args) {
    if constexpr ((std::is_same_v<Args, RValue> && ...))
        return ((args.Kind() == VALUE_REAL) && ...);
    else
        return true;
}
inline double NumberOf(const RValue& value) {
    return value.val;
}
inline double NumberOf(double number) {
    return number;
}

// An argument as CallBuiltin takes it: a value as it is, a number as a value
// of kind real.
inline const RValue& ValueOf(const RValue& value) {
    return value;
}
inline RValue ValueOf(double number) {
    return RValue::Real(number);
}

// CallBuiltin out of line, kept out of the code around the inline form: on
// the caller's result, or on a result of its own that is dropped.
template <typename... Args>
[[gnu::noinline, gnu::cold]] RValue& CallOutOfLine(const CompiledFunctionRef& ref, CInstance* self,
                                                   CInstance* other, RValue& result,
                                                   const Args&... args) {
    return CallBuiltin(ref, self, other, result, ValueOf(args)...);
}
template <typename... Args>
[[gnu::noinline, gnu::cold]] void CallDroppingResult(const CompiledFunctionRef& ref,
                                                     CInstance* self, CInstance* other,
                                                     const Args&... args) {
    RValue result;
    CallBuiltin(ref, self, other, result, ValueOf(args)...);
}

}  // namespace compiled_typed_detail

// Whether the entry at a table position (any index: false outside the table)
// holds exactly the typed form kForm, one of reals only.
template <auto kForm>
inline bool Builtin_HasTypedForm(int32_t index) {
    if (!Builtin_IndexValid(index)) return false;
    // The form's address alone names it: no function of another signature has
    // it. Read as bits, whichever member the entry set.
    uintptr_t held;
    static_assert(sizeof held == sizeof(BuiltinTypedFunction), "a form is one pointer");
    std::memcpy(&held, &BuiltinFunctions.entries[index].typedForm.function, sizeof held);
    return held == reinterpret_cast<uintptr_t>(kForm);
}

// The call: the form inline with its number as the result (what the result
// held let go, as the call by index lets it go), or CallBuiltin's call.
template <auto kForm, typename... Args>
inline RValue& CallBuiltinTyped(const CompiledFunctionRef& ref, CInstance* self, CInstance* other,
                                RValue& result, const Args&... args) {
    using namespace compiled_typed_detail;
    Check<kForm, Args...>();
    if (__builtin_expect(Builtin_HasTypedForm<kForm>(ref.index) && AllNumbers(args...), 1)) {
        Builtin_SetRealResult(&result, kForm(NumberOf(args)...));
        return result;
    }
    return CallOutOfLine(ref, self, other, result, args...);
}

// The same call made as a statement: its result is a value of its own that
// nothing reads, dropped once the call returns (as compiled code drops the
// temporary of a call whose value it does not use), so the form's number is
// not kept at all.
template <auto kForm, typename... Args>
inline void CallBuiltinTypedStatement(const CompiledFunctionRef& ref, CInstance* self,
                                      CInstance* other, const Args&... args) {
    using namespace compiled_typed_detail;
    Check<kForm, Args...>();
    if (__builtin_expect(Builtin_HasTypedForm<kForm>(ref.index) && AllNumbers(args...), 1)) {
        kForm(NumberOf(args)...);
        return;
    }
    CallDroppingResult(ref, self, other, args...);
}
