// The JSON object of the script runtime: parse (JSON text to plain objects,
// Arrays, reals and strings through json-c) and stringify (script values to
// json-c's text).
#pragma once

#include "engine/runtime/object_base.h"
#include "engine/runtime/rvalue.h"

struct json_object;

// Makes the JSON object with parse and stringify and binds "JSON" on the
// global object.
void JS_InitJSON();

void JS_JsonParse(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void JS_JsonStringify(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);

// out receives the script value of a json-c value: null → undefined, a
// boolean → the real 0 or 1, numbers → reals, strings, objects → plain
// objects (members with attributes 7 in the text's order), arrays → Arrays.
void JS_JsonToScriptValue(json_object* json, RValue* out);

// Why a value has no JSON form.
enum JSJsonRefusal {
    JS_JSON_OK = 0,
    JS_JSON_CYCLE,     // an object or array reaches itself
    JS_JSON_TOO_DEEP,  // nested deeper than JS_JSON_MAX_DEPTH
};
constexpr int JS_JSON_MAX_DEPTH = 1000;

// The json-c value of a script value (the caller owns it; null stands for
// JSON null): reals as doubles, strings, int32 and int64 as their low 32
// bits, bools, undefined and null as null, pointers as their "%p" text,
// engine arrays as one array of all rows, ds map and list references as
// their JSON forms, Arrays as arrays of their elements (holes and accessors
// as null), other objects as JSON objects of their own enumerable
// properties (accessors as null, getters are not called). On a refusal the
// result is null and *refusal says why.
json_object* JS_ValueToJson(const RValue* value, JSJsonRefusal* refusal);
