// Script objects as json-c values, for the engine's conversion of values
// into JSON (json_encode of a map holding script objects, and the like).
#pragma once

#include "engine/runtime/object_base.h"
#include "engine/runtime/rvalue.h"

struct DsJsonPath;
struct json_object;

// A new json-c value of an object value (the caller owns it; null stands for
// JSON null): an Array is an array of its elements, any other object an
// object of its own enumerable named properties in walk order (an accessor
// pair, a hole: null; no getter is called), each value converted as the
// engine converts values into JSON. A structure reaching itself, or nested
// too deep, is null there. Anything but an object value is null.
json_object* JS_ObjectToJson(const RValue* object);

// The conversion of one object met on the engine's conversion path, which
// the runtime installs as the engine's hook.
json_object* JS_ObjectToJsonOnPath(ZKObjectBase* object, DsJsonPath* path);
