// Function.prototype: the prototype called as a function, toString, apply,
// call and bind, and the thrower that guards a bound function's "caller"
// and "arguments".
#pragma once

#include "engine/runtime/object_base.h"
#include "engine/runtime/rvalue.h"

// Most arguments apply passes on; a longer array-like is refused with a
// RangeError instead of allocating a record per claimed element.
constexpr double JS_MAX_APPLY_ARGUMENTS = 65536;

// The body of Function.prototype itself: the result becomes undefined.
void JS_FunctionPrototypeCall(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void JS_FunctionToString(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void JS_FunctionApply(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void JS_FunctionCallMember(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void JS_FunctionBind(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
// Throws TypeError "NoMessage" whatever it is called with.
void JS_ThrowTypeErrorCallback(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);

// Gives Function.prototype its body and its members.
void JS_InitFunctionLibrary(ZKObjectBase* functionPrototype);
