// Function objects and calls. A function object is a CScriptRef (object
// kind 3) whose fields are used as:
//   m_Builtin         the native callback (null for script functions)
//   m_NativeMethod    the script record (CScript*) of a script function
//   m_Callable        the closure scope (an object value, or unset)
//   m_BoundSelf       the bound this (an object value, or unset)
//   m_RuntimeExtra[0] the script's code object (CCode*)
//   m_RuntimeExtra[1] the HasInstance hook, m_RuntimeExtra[2] the Construct
//                     hook (null: not a constructor)
// Natives are called with the receiver as both self and other.
#pragma once

#include <cstdint>

#include "engine/runtime/object_base.h"
#include "engine/runtime/rvalue.h"

class CCode;
class CInstance;
class CScript;
class CScriptRef;

// 0 false, 1 true, 2 when the function's prototype holder is not an object.
using JSHasInstanceHook = int32_t (*)(ZKObjectBase* function, const RValue* candidate);

// A bare function object: prototype Function.prototype, class "Function",
// extensible, the default hooks and the default HasInstance hook.
CScriptRef* JS_CreateFunctionObject();
// A native function with a "length" (attributes 0); constructible ones make
// plain objects when constructed.
CScriptRef* JS_CreateNativeFunction(ScriptRefNative callback, double length, bool constructible);
// An accessor pair of two native functions ("length" 0); either may be null.
ZKObjectBase* JS_CreateNativeAccessor(ScriptRefNative getter, ScriptRefNative setter);

// A script function over a code object (script may be null): "length" the
// code's argument count, closure scope the locals of the running bytecode
// frame (none outside one), constructible, and a prototype holder of class
// "FunctionPrototype" whose "constructor" is the function.
CScriptRef* JS_MakeScriptFunction(CScript* script, CCode* code);
// "@@script_ref@@": the function object of the script whose id (100000 +
// index) is argument 0; result untouched without such a script.
void JS_CreateScriptFunction(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
// An Arguments object: "length" the count (attributes 6), the arguments as
// elements (attributes 7) in a store of max(count, the function's "length")
// cells that read undefined where no argument was given, and "callee".
ZKObjectBase* JS_CreateArgumentsObject(CScriptRef* function, int argc, RValue* args, bool omitCallee);

// The bound arguments of a bound function ("[[BoundArgs]]"): copies of up
// to max of them into out; their number (0 for a function bound without
// arguments, or not bound).
int JS_BoundArguments(CScriptRef* function, RValue* out, int max);

// An accessor pair over a built-in variable's getter and setter (either
// may be null): two bare function objects that carry the callback as the
// internal property "[[Call_Cpp_Builtin]]"; getters and setters calls reach
// it with the object read or written and array index 0.
ZKObjectBase* JS_CreateBuiltinAccessor(void* getter, void* setter);

bool JS_IsFunctionObject(const ZKObjectBase* object);
// Object values holding a function object; false for every other kind.
bool JS_IsCallable(const RValue* value);

JSHasInstanceHook JS_HasInstanceHook(const CScriptRef* function);
ScriptRefNative JS_ConstructHook(const CScriptRef* function);
void JS_SetHasInstanceHook(CScriptRef* function, JSHasInstanceHook hook);
void JS_SetConstructHook(CScriptRef* function, ScriptRefNative hook);

// Calls the function with this (a bound this replaces it). Missing
// arguments up to the function's "length" are passed as undefined.
// JS_UNWINDING when an exception propagates out of the call, else JS_OK.
int32_t JS_CallFunction(ZKObjectBase* thisObject, RValue* result, CScriptRef* function, int argc,
                        RValue* args);
// JS_CallFunction for a callable value; JS_FAILED (nothing called) otherwise.
int32_t JS_CallValue(ZKObjectBase* thisObject, RValue* result, const RValue* function, int argc,
                     RValue* args);
// JS_CallValue as the bytecode machine calls: a native body gets the
// machine's other instead of this as its other, and this is not pushed as
// the collector's context (the machine keeps an empty entry there).
int32_t JS_CallValueWithOther(ZKObjectBase* thisObject, CInstance* other, RValue* result, const RValue* function,
                              int argc, RValue* args);
// Calls the getter of an accessor pair with this; out becomes undefined
// when the pair has no getter cell.
int32_t JS_CallGetter(ZKObjectBase* thisObject, RValue* out, const RValue* accessor);
// Calls the setter with the value as its one argument; a pair without a
// setter cell calls nothing and the accessor value becomes undefined.
int32_t JS_CallSetter(ZKObjectBase* thisObject, const RValue* value, RValue* accessor);

// Construct hooks.
void JS_ConstructPlainObject(RValue& result, CInstance* self, CInstance* other, int argc,
                             RValue* args);
// Construction by a script function (self): a new plain object whose
// prototype is the function's prototype holder when that is an object, else
// none; the function runs with it as this and its result is dropped.
void JS_ConstructScriptFunction(RValue& result, CInstance* self, CInstance* other, int argc,
                                RValue* args);
int32_t JS_DefaultHasInstance(ZKObjectBase* function, const RValue* candidate);
