// The JSON object of the script runtime: parse (JSON text to plain objects,
// Arrays, reals and strings through json-c) and stringify (script values to
// json-c's text).
#pragma once

#include <string>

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

// The JSON text of a script value, exactly as json-c writes the value
// json-c would make of it (its spaced form: "{ \"a\": 1.0, \"b\": [ null ] }"):
// reals as json-c's doubles ("%.17g", ".0" added to whole numbers, NaN and
// [-]Infinity), strings with json-c's escapes ("/" included, other bytes
// below 32 as \u00xx), int32 and int64 as their low 32 bits, bools,
// undefined and null as null, pointers as their "%p" text, engine arrays as
// one array of all rows, ds map and list references as their JSON forms,
// Arrays as arrays of their elements (holes and accessors as null), other
// objects as objects of their own enumerable properties (accessors as null,
// getters are not called). On a refusal the text is unspecified and the
// reason is returned.
JSJsonRefusal JS_ValueToJsonText(const RValue* value, std::string* text);
