// Pieces shared by the Array.prototype member files.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/runtime/object_base.h"
#include "engine/runtime/rvalue.h"

// The callable test of the members that take a function: true for a
// function object; otherwise kinds the runtime does not know raise their
// runtime error first, and the TypeError with the message is thrown.
bool JS_ArrayRequireCallable(int argc, RValue* args, const char* message);

// The element store of this when it is an Array, else null.
ZKObjectBase* JS_ArrayStoreOf(CInstance* self);

// The indices below limit that hold a record other than unset, ascending.
// Costs the records the store really has, never the length.
std::vector<uint32_t> JS_StorePresentIndices(ZKObjectBase* store, uint32_t limit);
