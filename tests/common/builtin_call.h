// Calling registered built-ins by name, as a call by index does, and reading
// their results.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/runtime/rvalue.h"

class CInstance;

// Argument values: a number, a string.
inline RValue N(double d) {
    return RValue::Real(d);
}
inline RValue S(const std::string& text) {
    return RValue::Text(text.c_str());
}

// Calls a built-in by name as a call by index does: the entry becomes the
// current one (argument errors name it), arguments short of its registered
// count are undefined, and its texts live for the call.
// Returns its result, or `result` when it sets none; a name nothing has
// registered fails the test.
RValue CallBuiltin(const char* name, std::vector<RValue> args = {}, RValue result = RValue());
// Calls a built-in by name with self and other through the call by index,
// as compiled code calls it; its result (undefined when it sets none).
RValue CallBuiltinAs(CInstance* self, CInstance* other, const char* name,
                     std::vector<RValue> args = {});
// A result as text: a string's text, a number with %.10g, "undefined".
std::string ResultText(const RValue& value);
// A ds map's entries as "key=value" sorted by key and joined by " ";
// "<none>" for a handle naming no map.
std::string DsMapText(int32_t map);
