// Boolean.prototype's toString and valueOf.
#pragma once

#include "engine/runtime/object_base.h"
#include "engine/runtime/rvalue.h"

void JS_BooleanToString(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void JS_BooleanValueOf(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);

// Adds toString and valueOf to Boolean.prototype.
void JS_InitBooleanLibrary(ZKObjectBase* booleanPrototype);
