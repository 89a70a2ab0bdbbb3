// The Object constructor (called and constructed), its static functions and
// Object.prototype's members.
#pragma once

#include "engine/runtime/object_base.h"
#include "engine/runtime/rvalue.h"

void JS_ObjectCall(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void JS_ObjectConstruct(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);

// Adds the static functions to the constructor and the members to
// Object.prototype.
void JS_InitObjectLibrary(ZKObjectBase* objectConstructor, ZKObjectBase* objectPrototype);
