// The bytecode machine's member access on objects of the runtime: reads that
// run getters, writes that run setters and respect attributes, deletes, and
// the errors the machine throws for containers that are no objects. Status
// 0 done, 1 the container is no object, 2 an exception is propagating.
#pragma once

#include "engine/runtime/rvalue.h"

// out becomes the member's value, undefined when absent.
int JS_MemberGet(const RValue* object, const RValue* key, RValue* out);
int JS_MemberPut(const RValue* object, const RValue* key, const RValue* value);
int JS_MemberDelete(const RValue* object, const RValue* key, bool* deleted);
// A TypeError, or a ReferenceError when reference is set.
void JS_MemberThrow(bool reference, const char* message);
