// What the runtime core asks of the script object runtime (stand-in until
// that runtime is built in this folder): whether it is on, property lookup
// along the prototype chain, and calling a callable value. The stand-in finds
// properties stored as variables and calls script references that wrap a
// built-in.
#pragma once

#include "engine/runtime/rvalue.h"

// The game's script-object flag; off unless the data file switches it on.
bool JS_RuntimeOn();
void JS_SetRuntimeOn(bool on);

// The named property of object or of its prototype chain; unset when none has it.
void JS_GetProperty(ZKObjectBase* object, RValue* result, const char* name);
// True for an object value whose object is a function object (script reference).
bool JS_IsCallable(const RValue* value);
// Calls a callable value with self and the arguments; anything else does nothing.
void JS_CallValue(ZKObjectBase* self, RValue* result, const RValue* function, int argc,
                  RValue* args);
