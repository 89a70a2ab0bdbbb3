// Property descriptors between descriptor objects ({value, writable, get,
// set, enumerable, configurable}) and descriptor values (the value or an
// accessor pair, with the attribute bits in its flags; unset: no value).
#pragma once

#include <cstdint>

#include "engine/runtime/rvalue.h"

class ZKObjectBase;

// 0 with out the descriptor value; 1 when the object is not an object or
// mixes data fields with get or set, or get/set is neither a function nor
// undefined. Fields are read without calling accessors.
int32_t JS_ToPropertyDescriptor(RValue* out, const RValue* descriptorObject);
// A new descriptor object for a property value (undefined for an absent or
// undefined one); the result of the last field's definition.
int32_t JS_FromPropertyDescriptor(RValue* out, const RValue* property);
