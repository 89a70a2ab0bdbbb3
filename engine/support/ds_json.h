// Maps and lists as JSON text (json-c), for the secure map files and the
// JSON built-ins.
//
// Written form: "{ \"a\": 1.000000, \"b\": \"x\" }", "[ 1, 2 ]"; reals with
// "%lf", integers with "%d" (the low 32 bits), strings escaped by json-c
// (slash included, other bytes below 32 as \u00xx), bools, pointers as their
// "%p" text, engine arrays as one array of all rows. A value marked as a map
// or list is that structure (null when it is gone); a script object is what
// the script object runtime makes of it (null without that runtime). A map,
// list, engine array or script object already being written further up is
// null: a structure reaching itself ends there. So is one nested deeper than
// DS_JSON_MAX_DEPTH, so that no value exhausts the stack. A map key is its
// text, or a plain real key its integer part (a later equal name replaces
// the earlier member and moves to the end); other keys are left out.
// Everything else (undefined included) is null.
//
// Read form: an object becomes a new map and an array a new list, each filled
// before it gets its handle (nested ones get lower handles); numbers,
// integers (through 32 bits) and booleans become reals; a null member is
// left out, a null element becomes 0. Both directions hold DsMutex.
#pragma once

#include <cstdint>
#include <string>

class ZKObjectBase;
struct RValue;
struct json_object;

constexpr int DS_JSON_MAX_DEPTH = 1000;

// The structures one conversion is inside of, outermost first.
struct DsJsonPath;

// Filled in by the script object runtime when it is installed: the json-c
// value of a script object, whose members are converted with
// DsNestedValueToJson on the path handed in. The object is on the path
// already. Empty: script objects write as null.
struct CDsJsonHooks {
    json_object* (*objectToJson)(ZKObjectBase* object, DsJsonPath* path) = nullptr;
};
extern CDsJsonHooks DsJsonHooks;

// The JSON text of a map; false (text untouched) for a handle naming none.
bool DsMapToJsonText(int32_t map, std::string* text);
// A new map from JSON text whose top level is an object; -1 when the text
// does not parse or is not an object.
int32_t JsonTextToDsMap(const char* text);
// The JSON form of a value marked as a map or list (written as above),
// taken under DsMutex; null (JSON null) for anything else. The caller owns it.
json_object* DsValueToJsonObject(const RValue* value);
// The JSON form of any value (written as above), taken under DsMutex; the
// caller owns it (null stands for JSON null).
json_object* ValueToJsonObject(const RValue* value);
// The JSON form of a value met inside a structure that is being converted
// on path; for the hook above (DsMutex is held already).
json_object* DsNestedValueToJson(const RValue* value, DsJsonPath* path);
