// A value as the tests write it: its kind and its value ("real 2.5",
// "int32 -7", "int64 5000000000", "bool 1", "\"text\"", "undefined",
// "unset", "array", or "kind N").
#pragma once

#include <cstdio>
#include <string>

#include "engine/runtime/rvalue.h"

inline std::string ValueKindText(const RValue& v) {
    char text[64];
    switch (v.Kind()) {
        case VALUE_STRING: return std::string("\"") + (v.pString ? v.pString->Text() : "") + "\"";
        case VALUE_REAL: std::snprintf(text, sizeof text, "real %.17g", v.val); break;
        case VALUE_INT32: std::snprintf(text, sizeof text, "int32 %d", v.v32); break;
        case VALUE_INT64: std::snprintf(text, sizeof text, "int64 %lld", static_cast<long long>(v.v64)); break;
        case VALUE_BOOL: std::snprintf(text, sizeof text, "bool %g", v.val); break;
        case VALUE_UNDEFINED: return "undefined";
        case VALUE_UNSET: return "unset";
        case VALUE_ARRAY: return "array";
        default: std::snprintf(text, sizeof text, "kind %u", v.Kind()); break;
    }
    return text;
}
