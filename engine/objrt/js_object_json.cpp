// Script objects as json-c values. The members are converted by the
// engine's value conversion on the same path as the object, so a cycle that
// runs through ds maps and lists is found as surely as one between objects.
#include "engine/objrt/js_object_json.h"

#include <json-c/json.h>

#include "engine/objrt/js_json_members.h"
#include "engine/support/ds_json.h"

json_object* JS_ObjectToJson(const RValue* object) {
    if (object->Kind() != VALUE_OBJECT || !object->pObj) return nullptr;
    return ValueToJsonObject(object);
}

json_object* JS_ObjectToJsonOnPath(ZKObjectBase* object, DsJsonPath* path) {
    if (object->m_ObjectKind == OBJECT_KIND_ACCESSOR) return nullptr;  // no value without its getter
    if (ZKObjectBase* store = JS_JsonArrayStore(object)) {
        json_object* array = json_object_new_array();
        const uint32_t length = JS_StoreLength(store);
        for (uint32_t i = 0; i < length; ++i) {
            const RValue* value = JS_JsonCellValue(JS_StoreCell(store, i));
            json_object_array_add(array, value ? DsNestedValueToJson(value, path) : nullptr);
        }
        return array;
    }
    json_object* json = json_object_new_object();
    JS_ForEachJsonMember(object, [&](const char* name, const RValue* value) {
        json_object_object_add(json, name, value ? DsNestedValueToJson(value, path) : nullptr);
        return true;
    });
    return json;
}
