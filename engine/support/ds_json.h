// Maps and lists as JSON text (json-c), for the secure map files and the
// JSON built-ins.
//
// Written form: "{ \"a\": 1.000000, \"b\": \"x\" }", "[ 1, 2 ]"; reals with
// "%lf", integers with "%d" (the low 32 bits), strings escaped by json-c
// (slash included, other bytes below 32 as \u00xx). A value marked as a map or
// list is that structure (null when it is gone, or when it is already being
// written further up: a structure reaching itself ends there); a map key is
// its text, or a plain real key its integer part (a later equal name
// replaces the earlier member and moves to the end); other keys are left out.
//
// Read form: an object becomes a new map and an array a new list, each filled
// before it gets its handle (nested ones get lower handles); numbers,
// integers (through 32 bits) and booleans become reals; a null member is
// left out, a null element becomes 0. Both directions hold DsMutex.
#pragma once

#include <cstdint>
#include <string>

struct RValue;
struct json_object;

// The JSON text of a map; false (text untouched) for a handle naming none.
bool DsMapToJsonText(int32_t map, std::string* text);
// A new map from JSON text whose top level is an object; -1 when the text
// does not parse or is not an object.
int32_t JsonTextToDsMap(const char* text);
// The JSON form of a value marked as a map or list (written as above),
// taken under DsMutex; null (JSON null) for anything else. The caller owns it.
json_object* DsValueToJsonObject(const RValue* value);
