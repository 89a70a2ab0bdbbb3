// JSON.parse over json-c, and the JSON object.
#include "engine/objrt/js_lib_json.h"

#include <json-c/json.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "engine/objrt/js_array.h"
#include "engine/objrt/js_call.h"
#include "engine/objrt/js_convert.h"
#include "engine/objrt/js_element_store.h"
#include "engine/objrt/js_error.h"
#include "engine/objrt/js_object.h"
#include "engine/objrt/js_runtime.h"
#include "engine/runtime/gc_context.h"
#include "engine/runtime/string_values.h"
#include "engine/script/variable_names.h"

namespace {

constexpr uint32_t kJsonMember = JS_ATTR_CONFIGURABLE | JS_ATTR_WRITABLE;
constexpr uint32_t kElementAttributes = JS_ATTR_CONFIGURABLE | JS_ATTR_WRITABLE;

// json-c's error-pointer convention: addresses in the last 4000 bytes.
bool IsErrorPointer(const json_object* j) {
    // A null pointer is not in that range. It passes as a value, which matters because json-c
    // represents the JSON text null by a null pointer.
    return reinterpret_cast<uintptr_t>(j) > static_cast<uintptr_t>(-4000);
}

void ObjectToScript(json_object* json, RValue* out) {
    ZKObjectBase* o = JS_NewObject();
    // The object is handed to out before its members are built. Members convert depth first,
    // through JS_JsonToScriptValue and back into this function for nested objects.
    JS_SetObjectValue(out, o);
    json_object_object_foreach(json, key, member) {
        RValue value;
        JS_JsonToScriptValue(member, &value);
        // The key takes an id of its own unless the name has one: text from
        // anywhere must not grow the names every instance is sized by.
        o->AddValueAt(Variable_KeySlot(key), &value, JS_ATTR_ALL);
    }
}

void ArrayToScript(json_object* json, RValue* out) {
    const size_t n = json_object_array_length(json);
    // Text shorter than the address space cannot hold more elements.
    const auto count = static_cast<uint32_t>(n);
    ZKObjectBase* store = JS_NewArray(out, count);
    // Nested arrays push and pop their own stores while an element converts, so this store is the
    // current one again when the element is written.
    GCContext_Push(store);
    for (uint32_t i = 0; i < count; ++i) {
        RValue value;
        JS_JsonToScriptValue(json_object_array_get_idx(json, i), &value);
        if (!JS_StoreWrite(store, i, &value, kElementAttributes)) break;
    }
    GCContext_Pop();
    // Set from the text's count even when a write failed and ended the loop early; the elements
    // not reached are then missing, but the length is not shortened.
    JS_StoreSetRawLength(store, count);
}

}  // namespace

void JS_JsonToScriptValue(json_object* json, RValue* out) {
    // Clearing first is what makes the null case work: it returns with out left undefined.
    out->ReleaseAndClear();
    // json may be null, json-c's form of a JSON null, so it is tested before its type is asked
    // for.
    switch (json ? json_object_get_type(json) : json_type_null) {
        case json_type_null:
            return;  // undefined
        case json_type_boolean:
            *out = RValue::Real(json_object_get_boolean(json) ? 1 : 0);
            return;
        case json_type_double:
        case json_type_int:
            // Whole numbers keep their value beyond 32 bits (as near as a
            // double holds them).
            *out = RValue::Real(json_object_get_double(json));
            return;
        case json_type_string:
            SetStringValue(out, json_object_get_string(json));
            return;
        case json_type_object:
            ObjectToScript(json, out);
            return;
        case json_type_array:
            ArrayToScript(json, out);
            return;
    }
}

void JS_JsonParse(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    RValue undefined;
    RValue text;
    const int32_t status = JS_ToString(&text, argc > 0 ? &args[0] : &undefined);
    // The conversion has already thrown, so the TypeError below must not be raised on top of it.
    if (status == JS_UNWINDING) return;
    if (status != JS_OK || text.Kind() != VALUE_STRING) {
        JS_ThrowTypeError("Could not convert JSON.parse argument to string before parsing");
        return;
    }
    const char* s = text.pString ? text.pString->Text() : "";
    const size_t length = std::strlen(s);
    // The tokener counts in int.
    if (length >= static_cast<size_t>(INT32_MAX)) {
        JS_ThrowSyntaxError("JSON.parse - error parsing input data");
        return;
    }
    json_tokener* tokener = json_tokener_new();
    // The terminating zero goes to the tokener too: it ends a number or a
    // literal at the top level, which would otherwise wait for more text.
    json_object* json = json_tokener_parse_ex(tokener, s, static_cast<int>(length + 1));
    // The position and the error live in the tokener, so both are read before it is freed.
    const auto offset = static_cast<int32_t>(json_tokener_get_parse_end(tokener));
    const json_tokener_error error = json_tokener_get_error(tokener);
    json_tokener_free(tokener);
    // Stopping short of the end means a character that does not belong. In "[1] x" the array is
    // complete, but the parser stops at position 4, the x.
    if (offset >= 0 && static_cast<size_t>(offset) < length) {
        // A value finished before the stray character still holds a reference and has to be
        // released.
        if (json && !IsErrorPointer(json)) json_object_put(json);
        char message[96];
        std::snprintf(message, sizeof message, "JSON.parse - unexpected non-whitespace character at pos %d of input",
                      offset);
        JS_ThrowSyntaxError(message);
        return;
    }
    // Catches text that breaks off, such as "[1": the parser reached the end, so the position test
    // above does not see it.
    if (error != json_tokener_success || IsErrorPointer(json)) {
        if (json && !IsErrorPointer(json)) json_object_put(json);
        JS_ThrowSyntaxError("JSON.parse - error parsing input data");
        return;
    }
    JS_JsonToScriptValue(json, &result);
    // The script value is built by now, so the parsed tree can go. json_object_put accepts the
    // null pointer that stands for a JSON null.
    json_object_put(json);
}

void JS_JsonStringify(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
    RValue undefined;
    std::string text;
    // A missing argument is written as undefined, which gives the text null.
    const JSJsonRefusal refusal = JS_ValueToJsonText(argc > 0 ? &args[0] : &undefined, &text);
    // After a refusal the text may be half written, so result is left alone and only the error is
    // raised.
    if (refusal == JS_JSON_CYCLE) {
        JS_ThrowTypeError("NoMessage");
        return;
    }
    if (refusal == JS_JSON_TOO_DEEP) {
        JS_ThrowRangeError("NoMessage");
        return;
    }
    result.ReleaseAndClear();
    result = RValue::Text(text.c_str());
}

void JS_InitJSON() {
    ZKObjectBase* json = JS_NewObject();
    json->m_ClassName = "JSON";
    // The context follows the object being filled: json while its members are added, then the
    // global object while "JSON" is bound on it.
    GCContext_Push(json);
    json->AddObject("parse", JS_CreateNativeFunction(JS_JsonParse, 0, false), kJsonMember);
    json->AddObject("stringify", JS_CreateNativeFunction(JS_JsonStringify, 0, false), kJsonMember);
    GCContext_Pop();
    GCContext_Push(JSRuntime.global);
    // Bound only once both members are in place, and without the configurable and writable
    // attributes that the members have.
    JSRuntime.global->AddObject("JSON", json, 0);
    GCContext_Pop();
}
