// Stand-in for the script object runtime, replaced when that runtime is built
// in this folder. It answers what the runtime core and script execution ask
// (engine/runtime/script_objects.h): property lookup along the prototype
// chain, calling a callable value, accessor pairs, function-object tests and
// number conversion. It finds properties stored as variables and calls script
// references that wrap a built-in.
#pragma once

#include "engine/runtime/object_base.h"
#include "engine/runtime/rvalue.h"

// The game's script-object flag (ScriptObjects.on); off unless the data file
// switches it on.
bool JS_RuntimeOn();
void JS_SetRuntimeOn(bool on);

// The named property of object or of its prototype chain; unset when none has it.
void JS_GetProperty(ZKObjectBase* object, RValue* result, const char* name);
// True for an object value whose object is a function object (script reference).
bool JS_IsCallable(const RValue* value);
// Calls a callable value with self and the arguments; anything else does nothing.
void JS_CallValue(ZKObjectBase* self, RValue* result, const RValue* function, int argc,
                  RValue* args);

// An accessor pair (object kind 2): a property whose reads and writes call
// functions (each a callable value, or unset for none).
class CAccessorPair : public ZKObjectBase {
public:
    CAccessorPair();
    ~CAccessorPair() override = default;

    RValue m_Getter = RValue::Unset();
    RValue m_Setter = RValue::Unset();
};
// When accessor is an object value holding an accessor pair, calls its getter
// with thisObject as this and writes the result (unset when it gives none);
// any other value does nothing.
void JS_CallGetter(ZKObjectBase* thisObject, RValue* out, const RValue* accessor);
// Likewise calls the setter with the value as its one argument.
void JS_CallSetter(ZKObjectBase* thisObject, const RValue* value, const RValue* accessor);

// True when the object is a function object (object kind 3).
bool JS_IsFunctionObject(const ZKObjectBase* object);

// Converts a value to a number the way ToNumber does: strings are parsed as
// numeric literals (blank or empty 0, otherwise NaN when not a number),
// numbers, int32, int64 and bools as they are, undefined NaN, null 0. Result
// 0 on success; 1 when the value cannot be converted (the stand-in converts
// no object), and the caller reports its own error.
int JS_ToNumber(RValue* out, const RValue* value);
